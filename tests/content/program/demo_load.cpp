// Loads a scenario in the working folder (the tests give it a scratch copy of content/) with the scenario reader,
// slice after slice as the loader mode does, with the null renderer and the program's own log files, then prints
// what the load placed, one fact a line:
//   vehicle <name> <track> <name of the next vehicle it is coupled to, "-" for none> <coupling flags>
//   driver <vehicle> <"in-charge" or "-"> <timetable name> <stations of its timetable>
//   human <the vehicle "humanctrlvehicle" names, "-" when there is none>
//     demo_load <scenario> <vehicle>
#include <cstdio>
#include <memory>
#include <string>

#include <glm/geometric.hpp>

#include "ai/driver.h"
#include "core/globals.h"
#include "core/log.h"
#include "tests/content/program/scenario_load.h"
#include "track/track.h"
#include "vehicle/dynamic_object.h"
#include "vehicle/vehicle_table.h"

int main(int argc, char** argv)
{
    if (argc != 3)
    {
        std::fprintf(stderr, "usage: %s <scenario> <vehicle>\n", argv[0]);
        return 2;
    }
    if (!load_scenario(argv[1], argv[2]))
    {
        return 1;
    }
    for (auto const& vehicle : simulation::Vehicles)
    {
        std::string next = "-";
        int flags = 0;
        for (auto const& coupler : vehicle->Physics->Couplers)
        {
            for (auto const& other : simulation::Vehicles)
            {
                // the next vehicle of a train stands behind the one before it
                bool const behind = glm::dot(other->Position - vehicle->Position, vehicle->VectorFront) < 0.0;
                if (coupler.Connected == other->Physics.get() && coupler.CouplingFlags != 0 && behind)
                {
                    next = other->Name;
                    flags = coupler.CouplingFlags;
                }
            }
        }
        std::printf("vehicle %s %s %s %d\n", vehicle->Name.c_str(),
                    vehicle->CurrentTrack != nullptr ? vehicle->CurrentTrack->name().c_str() : "-", next.c_str(),
                    flags);
        if (auto const* driver = vehicle->OwnDriver.get(); driver != nullptr)
        {
            std::printf("driver %s %s %s %d\n", vehicle->Name.c_str(),
                        (driver->DriveFlags & drive_flag::in_charge) != 0 ? "in-charge" : "-",
                        driver->Timetable.train_number.c_str(), driver->Timetable.station_count);
        }
    }
    auto const* human = simulation::Vehicles.find(Global.humanctrlvehicle);
    std::printf("human %s\n", human != nullptr ? human->Name.c_str() : "-");
    std::fflush(stdout);
    log_service_drain();
    return 0;
}
