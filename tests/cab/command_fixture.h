// Helpers of the tests of the cab's commands: vehicles read from definitions of the physics tests in a scratch data
// tree, a cab for each driven train with its cab definition and cab model, and commands that travel as the main
// loop moves them (posted, taken from the pending queues, delivered, and taken by the cabs' intake).
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "application/command_queue.h"
#include "cab/driver_cab.h"
#include "cab/train_table.h"
#include "core/coupling_flags.h"
#include "physics/vehicle_parameters.h"
#include "tests/cab/name_model.h"
#include "tests/cab/train_fixture.h"
#include "tests/model/model_test_support.h"
#include "tests/support/files.h"

// The vehicle types of the scratch tree, under "dynamic/test/".
namespace test_types
{
// An electric locomotive with series motors: 6 master positions, 2 secondary.
inline constexpr std::string_view loco = "loco";
// A car of an electric unit with induction motors: 4 master positions, 1 secondary.
inline constexpr std::string_view unit = "unit";
// A diesel-electric locomotive with a shunting mode: 4 master positions, 2 secondary.
inline constexpr std::string_view diesel = "diesel";
// A draisine driven by its rider's pedals.
inline constexpr std::string_view pedals = "pedals";
// The locomotive as a multiple unit's car, whose reverser has a forward-high position beyond forward.
inline constexpr std::string_view ezt = "ezt";
// The unit's car with a combined controller whose first three positions brake: 6 master positions.
inline constexpr std::string_view joint = "joint";
} // namespace test_types

class cab_commands_test : public train_test
{
protected:
    cab_commands_test()
    {
        namespace fs = std::filesystem;
        fs::create_directories("dynamic/test");
        fs::path const physics = fs::path(KQ29_SOURCE_DIR) / "tests/physics/data";
        // with a battery, which a vehicle without its voltage cannot switch
        std::string const battery = "Light: Light=Accumulator LMaxVoltage=110\n";
        auto const series = read_file(physics / "series.fiz") + battery;
        write_file("dynamic/test/loco.fiz", series);
        auto ezt = series;
        ezt.replace(ezt.find("Param. "), 7, "Param. Type=ezt ");
        write_file("dynamic/test/ezt.fiz", ezt);
        write_file("dynamic/test/joint.fiz", read_file(physics / "emu.fiz") +
                                                 "Dimensions: L=25 H=4 W=3\nWheels: D=1 Axle=4 Ad=16 Bd=2.5\n"
                                                 "Cntrl. MCPN=6 SCPN=1 EIMCtrlType=1 DirChangeMaxPos=3\n");
        write_file("dynamic/test/unit.fiz", read_file(physics / "emu.fiz") +
                                                "Dimensions: L=25 H=4 W=3\nWheels: D=1 Axle=4 Ad=16 Bd=2.5\n"
                                                "Cntrl. MCPN=4 SCPN=1\n" + battery);
        write_file("dynamic/test/diesel.fiz", read_file(physics / "de.fiz") +
                                                  "Dimensions: L=15 H=4 W=3\nCntrl. MCPN=4 SCPN=2\n");
        write_file("dynamic/test/pedals.fiz", "Param. Category=train M=300 Vmax=20 PWR=0.3\n"
                                              "Dimensions: L=2 H=1 W=1.5\nWheels: D=0.5 Axle=2 Ad=1.2\n"
                                              "Cntrl. MCPN=1\n"
                                              "Power: EnginePower=Internal PowerType=BioPower\n"
                                              "Engine: EngineType=WheelsDriven Ftmax=400\n");
        drain_mailbox();
    }
    ~cab_commands_test() override
    {
        drain_mailbox();
        simulation::PlayerTrain = nullptr;
    }

    // The cab definition of the type: both cabs with the controls, in the model of their names. Written before the
    // type's first vehicle is read.
    void define_cab(std::string_view Type, std::string const& Controls, std::string const& Nodes)
    {
        std::string const model = "m" + std::to_string(++models()) + ".t3d";
        write_file("dynamic/test/" + model, Nodes);
        // the front cab's block ends at the engine room's header, the rear cab's at the end of the file
        std::string text;
        for (char const* cab : {"1", "0", "2"})
        {
            text += "cab" + std::string(cab) + "definition: -1 0 -1 1 2 1 cab" + cab + "model: " + model + "\n";
            if (std::string_view(cab) != "0")
            {
                text += Controls + "\n";
            }
        }
        write_file("dynamic/test/" + std::string(Type) + ".mmd", text);
    }

    // A vehicle of the type read from its definition, placed on the line at the offset, its front cab occupied and
    // a driver of its own.
    TDynamicObject& load(std::string const& Name, std::string_view Type, double Offset)
    {
        auto& vehicle = *vehicles.emplace_back(std::make_unique<TDynamicObject>());
        double const length = vehicle.Init(Name, "test", "none", std::string(Type), line, Offset, "nobody", 0.0, "",
                                           0.f, "", false, "");
        EXPECT_GT(length, 0.0) << Name;
        vehicle.Physics->CabOccupied = 1;
        vehicle.OwnDriver.reset(new TAIDriver);
        vehicle.OwnDriver->vehicle = &vehicle;
        return vehicle;
    }

    // The cab of the vehicle's train, its cab active; the first one made is the player train.
    TDriverCab& drive(TDynamicObject& Vehicle)
    {
        auto& cab = add_cab(Vehicle);
        cabs.push_back(&cab);
        Vehicle.Physics->ActivateCab(true);
        if (simulation::PlayerTrain == nullptr)
        {
            simulation::PlayerTrain = &cab;
        }
        return cab;
    }

    // The locomotive alone, and a unit of two cars coupled over control cables, the front one driven.
    static constexpr int unit_coupling = coupling_coupler | coupling_brakehose | coupling_control | coupling_permanent;
    void couple(TDynamicObject& Front, TDynamicObject& Rear) { Front.CoupleTo(&Rear, unit_coupling); }

    // Posts the command for the cab (0 addresses the player train), as a key or a panel does.
    static void post(std::string_view Command, std::int32_t Action, double Param1 = 0.0, std::uint16_t Cab = 0)
    {
        post_command(binding_command(std::string(Command)), Param1, 0.0, Action, Cab, glm::vec3(0.f));
    }
    // One step of the main loop for the commands: the pending ones are delivered, every cab takes its own, and the
    // held ones are repeated for the next step.
    void step()
    {
        auto& mailbox = command_mailbox_instance();
        mailbox.push_batch(mailbox.take_pending());
        for (auto* cab : cabs)
        {
            cab->TakeCommands();
        }
        mailbox.repeat_held();
    }
    // A press, a repeat or a release, and the step that runs it.
    void press(std::string_view Command, double Param1 = 0.0, std::uint16_t Cab = 0)
    {
        post(Command, command_press, Param1, Cab);
        step();
    }
    void repeat(std::string_view Command, double Param1 = 0.0, std::uint16_t Cab = 0)
    {
        post(Command, command_repeat, Param1, Cab);
        step();
    }
    void release(std::string_view Command, double Param1 = 0.0, std::uint16_t Cab = 0)
    {
        post(Command, command_release, Param1, Cab);
        step();
    }
    // A press and its release.
    void click(std::string_view Command, double Param1 = 0.0, std::uint16_t Cab = 0)
    {
        press(Command, Param1, Cab);
        release(Command, Param1, Cab);
    }

    // A press and its release within one step, as a key tapped within a frame: a held command gets no repeat.
    void tap(std::string_view Command, double Param1 = 0.0, std::uint16_t Cab = 0)
    {
        post(Command, command_press, Param1, Cab);
        post(Command, command_release, Param1, Cab);
        step();
    }

    // Every queued command dropped, pending and live.
    static void drain_mailbox()
    {
        auto& mailbox = command_mailbox_instance();
        mailbox.take_pending();
        queued_command record;
        for (std::uint32_t index = 0; index <= 0x40; ++index)
        {
            while (mailbox.pop(make_recipient(command_recipient_kind::vehicle, static_cast<std::uint16_t>(index)),
                               record))
            {
            }
        }
    }

    TCabGauge& gauge(TDriverCab& Cab, std::string_view Key) { return Cab.Gauges[cab::key_index(cab::gauge_keys, Key)]; }

    null_renderer_scope renderer;
    reader_scope reader{".t3d", read_name_model};
    // the cabs whose intake runs in a step, in this order
    std::vector<TDriverCab*> cabs;

private:
    static int& models()
    {
        // the model cache keeps what it read for the whole run: every cab model has a name of its own
        static int count = 0;
        return count;
    }
};
