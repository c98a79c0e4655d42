// What the tests of the AI drivers share: a scratch data tree whose vehicle folder "test" holds the physics
// definitions of the physics tests and a road vehicle of its own, the scenery text of a straight track with vehicles
// on it read into empty tables, and the drivers' operations installed.
#pragma once

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "ai/driver.h"
#include "ai/install.h"
#include "core/globals.h"
#include "tests/support/files.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/vehicle_entry.h"
#include "tests/track/track_fixture.h"
#include "vehicle/dynamic_object.h"
#include "vehicle/light_array.h"
#include "vehicle/vehicle_table.h"

class AiScenery : public ::testing::Test
{
protected:
    AiScenery() : m_physicslog(physicslog)
    {
        ai::install();
        namespace fs = std::filesystem;
        fs::create_directories("dynamic/test");
        for (auto const* type : {"series", "emu", "dh", "diesel", "de"})
        {
            // the scenery places only vehicles with a length
            auto text = read_file(fs::path(KQ29_SOURCE_DIR) / "tests/physics/data" / (std::string(type) + ".fiz"));
            if (text.find("Dimensions:") == std::string::npos)
            {
                auto const param = text.find("Param.");
                text.insert(text.find('\n', param) + 1, "Dimensions: L=15 H=4 W=3\n");
            }
            write_file(fs::path("dynamic/test") / (std::string(type) + ".fiz"), text);
        }
        write_file("dynamic/test/car.fiz", "Param. Category=road M=1500 Vmax=120\n"
                                           "Dimensions: L=4.5 H=1.5 W=1.8\n"
                                           "Wheels: D=0.6 Axle=2 Ad=2.6\n");
        simulation::Vehicles.clear();
        simulation::Lights.data.clear();
    }
    ~AiScenery() override
    {
        clear_vehicles();
        physicslog = m_physicslog;
    }

    // Takes every vehicle off its track and out of the tables.
    static void clear_vehicles()
    {
        simulation::Lights.data.clear();
        for (auto const& vehicle : simulation::Vehicles)
        {
            if (vehicle != nullptr && vehicle->CurrentTrack != nullptr)
            {
                vehicle->CurrentTrack->RemoveOccupant(vehicle.get());
            }
        }
        simulation::Vehicles.clear();
    }

    // A vehicle entry of the type from the folder "test" at the offset of the track "tr".
    static std::string vehicle(std::string const& Name, std::string const& Type, std::string const& Driver,
                               double Offset)
    {
        return "node -1 0 " + Name + " dynamic test none " + Type + " tr " + std::to_string(Offset) + " " + Driver +
               " 0 0 enddynamic\n";
    }
    // Reads the vehicles onto a straight track "tr" of 1000 m.
    static void read(std::string const& Vehicles)
    {
        scenery_text::read(straight("tr", rail_head, "", 1000.0) + Vehicles);
    }
    static TDynamicObject& find(std::string const& Name)
    {
        auto* found = simulation::Vehicles.find(Name);
        if (found == nullptr)
        {
            throw std::runtime_error("no vehicle named " + Name);
        }
        return *found;
    }

private:
    scratch_folder m_folder;
    track_tables m_tables;
    bool m_physicslog;
};
