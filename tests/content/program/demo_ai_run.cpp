// Loads a scenario in the working folder (the tests give it a scratch copy of content/) as demo_load does and steps
// the simulation with nobody in a cab, as the driving mode steps it. Prints the state of the named vehicle's driver
// every ten seconds, one line each:
//   at <hh:mm:ss> speed <km/h> order <order> wanted <km/h> station <index> timetable <train number> odometer <km>
//     demo_ai_run <scenario> <vehicle> <seconds>
#include <cstdio>
#include <string>

#include "ai/driver.h"
#include "core/globals.h"
#include "core/log.h"
#include "core/scenario_clock.h"
#include "core/timer.h"
#include "events/event_scheduler.h"
#include "physics/vehicle_parameters.h"
#include "scene/region.h"
#include "simulation/simulation_state.h"
#include "simulation/system_memcells.h"
#include "simulation/world_environment.h"
#include "tests/content/program/scenario_load.h"
#include "vehicle/dynamic_object.h"
#include "vehicle/vehicle_table.h"

namespace
{

constexpr double dt = 0.02;

// One frame of the driving mode with no cab: the simulated time moved on (the event queue runs on it), the clock,
// the world, the event queue and the launchers, then the simulation's commands.
void step()
{
    timer_update(false);
    simulation::publish_clock();
    simulation::refresh_system_memcells();
    simulation::Environment.update();
    scenario_clock_instance().advance(dt);
    simulation::update(dt, 1);
    simulation::Events.update();
    if (simulation::Region)
    {
        simulation::Region->update_launchers();
    }
    simulation::process_commands();
}

void report(TDynamicObject const& Vehicle)
{
    auto const& clock = scenario_clock_instance();
    auto const* driver = Vehicle.OwnDriver.get();
    std::printf("at %02d:%02d:%02d speed %.2f order %d wanted %.1f station %d timetable %s odometer %.3f\n", clock.hour,
                clock.minute, clock.second, Vehicle.Physics->Speed, driver != nullptr ? driver->CurrentOrder() : -1,
                driver != nullptr ? driver->VelDesired : -1.0,
                driver != nullptr ? driver->TimetableStationIndex() : -1,
                driver != nullptr ? driver->Timetable.train_number.c_str() : "-", Vehicle.Physics->Odometer);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 4)
    {
        std::fprintf(stderr, "usage: %s <scenario> <vehicle> <seconds>\n", argv[0]);
        return 2;
    }
    double const seconds = std::stod(argv[3]);
    // nobody drives a cab: the player's vehicle is one that is not there
    if (!load_scenario(argv[1], "-"))
    {
        return 1;
    }
    // the driving mode is ready once the scenario stands (nobody's cab to wait for)
    simulation::is_ready = true;
    timer_set_delta_override(dt);
    timer_update(false);
    auto const* vehicle = simulation::Vehicles.find(argv[2]);
    if (vehicle == nullptr)
    {
        std::fprintf(stderr, "no vehicle %s\n", argv[2]);
        log_service_drain();
        return 1;
    }
    report(*vehicle);
    int const steps = static_cast<int>(seconds / dt);
    for (int i = 1; i <= steps; ++i)
    {
        step();
        if (i % static_cast<int>(10.0 / dt) == 0)
        {
            report(*vehicle);
        }
    }
    std::fflush(stdout);
    log_service_drain();
    return 0;
}
