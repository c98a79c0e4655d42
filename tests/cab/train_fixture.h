// Helpers of the cab object's tests: vehicles with physics objects on a straight line of the test's, faked AI
// drivers behind the operations the vehicles and the cab ask of them, the train table and the network id counter
// put back afterwards, and the cab definition files in a scratch folder with short waves to read.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cab/driver_cab.h"
#include "cab/driver_hooks.h"
#include "cab/install.h"
#include "cab/train_table.h"
#include "core/globals.h"
#include "tests/cab/cab_fixture.h"
#include "tests/vehicle/vehicle_fixture.h"
#include "vehicle/vehicle_table.h"

// The cab's operations of the fake drivers while it lives: a driver is in AI mode while it is in `ai`; a transfer
// moves the driver into the target vehicle.
class fake_cab_driver_hooks
{
public:
    fake_cab_driver_hooks()
    {
        auto& hooks = cab_driver_hooks::installed();
        hooks.ai_mode = [](TAIDriver const& Driver) { return ai().count(&Driver) != 0; };
        hooks.sync_direction = [](TAIDriver& Driver) { ++Driver.consist_checks; };
        hooks.resync_reverser = [](TAIDriver& Driver) { Driver.route = 7; };
        hooks.transfer_to_vehicle = [](TDynamicObject& From, TDynamicObject& To)
        {
            To.OwnDriver = std::move(From.OwnDriver);
            To.OwnDriver->vehicle = &To;
        };
        // a driver listens on the channel it was tuned to, else on the one its direction gives
        hooks.radio_channel = [](TAIDriver const& Driver)
        {
            auto const tuned = channels().find(&Driver);
            return tuned != channels().end() ? tuned->second : Driver.direction;
        };
        hooks.set_radio_channel = [](TAIDriver& Driver, int Channel) { channels()[&Driver] = Channel; };
    }
    ~fake_cab_driver_hooks()
    {
        cab_driver_hooks::installed() = cab_driver_hooks{};
        ai().clear();
        channels().clear();
    }
    fake_cab_driver_hooks(fake_cab_driver_hooks const&) = delete;
    fake_cab_driver_hooks& operator=(fake_cab_driver_hooks const&) = delete;

    static std::set<TAIDriver const*>& ai()
    {
        static std::set<TAIDriver const*> drivers;
        return drivers;
    }
    static std::map<TAIDriver const*, int>& channels()
    {
        static std::map<TAIDriver const*, int> tuned;
        return tuned;
    }
};

class train_test : public ::testing::Test
{
protected:
    train_test()
        : m_counter(cab::network_id_counter()), m_freefly(freefly), m_debug(debugmode),
          m_sound(Global.soundenabled)
    {
        cab::install();
        write_cab_sounds();
        cab::network_id_counter() = 0;
        freefly = false;
        debugmode = false;
        Global.soundenabled = true;
        // three pieces of 1 km
        line = &network.straight("line", {0.0, 0.0, 0.0}, {0.0, 0.0, 1000.0});
        auto& middle = network.straight("middle", {0.0, 0.0, 1000.0}, {0.0, 0.0, 2000.0});
        end = &network.straight("end", {0.0, 0.0, 2000.0}, {0.0, 0.0, 3000.0});
        test_network::join(*line, 1, middle, 0);
        test_network::join(middle, 1, *end, 0);
    }
    ~train_test() override
    {
        simulation::Trains.clear();
        PoKeys::BitsClear(~0);
        cab::network_id_counter() = m_counter;
        freefly = m_freefly;
        debugmode = m_debug;
        Global.soundenabled = m_sound;
    }

    // A vehicle of the type "ep" in the folder of the test, at the offset along the line, with a driver of its own.
    TDynamicObject& add_vehicle(std::string const& Name, double Offset, bool Driver = true)
    {
        auto& vehicle = *vehicles.emplace_back(make_vehicle(Name));
        vehicle.AssetFolder = "";
        vehicle.Physics->TypeName = "ep";
        vehicle.AxleCount = 2;
        vehicle.AxleDistance = 14.f;
        vehicle.PlaceOnTrack(line, Offset, false);
        if (Driver)
        {
            vehicle.OwnDriver.reset(new TAIDriver);
            vehicle.OwnDriver->vehicle = &vehicle;
        }
        return vehicle;
    }
    // A cab bound to the vehicle, in the train table under its name.
    TDriverCab& add_cab(TDynamicObject& Vehicle)
    {
        auto cab = std::make_unique<TDriverCab>();
        cab->InitForVehicle(&Vehicle, true);
        auto& made = *cab;
        simulation::Trains.insert(std::move(cab), Vehicle.Name);
        return made;
    }

    scratch_folder folder;
    fake_audio_renderer audio;
    fake_driver_hooks drivers;
    fake_cab_driver_hooks cab_drivers;
    test_network network;
    TTrack* line{nullptr};
    TTrack* end{nullptr};
    std::vector<std::unique_ptr<TDynamicObject>> vehicles;

private:
    std::uint16_t m_counter;
    bool m_freefly;
    bool m_debug;
    bool m_sound;
};
