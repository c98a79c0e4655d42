// Loads a scenario in the working folder (the tests give it a scratch copy of content/) as demo_load does and steps
// the simulation with nobody in a cab, as the driving mode steps it. Prints the state of the named vehicle's driver
// every ten seconds, one line each:
//   at <hh:mm:ss> speed <km/h> order <order> wanted <km/h> station <index> timetable <train number> odometer <km>
// and at the end how the run went, measured at every step over the whole train:
//   overspeed <km/h above the lowest limit of the tracks under the train, at worst>
//   deceleration <m/s², the hardest over one second>
//   stop <hh:mm:ss> head <m past the memory cell, along the run; negative short of it>
// the stop line for the first stand after the train got under way, when a memory cell is named.
//     demo_ai_run <scenario> <vehicle> <seconds> [<stop memory cell>]
#include <algorithm>
#include <cstdio>
#include <string>

#include <glm/geometric.hpp>

#include "ai/driver.h"
#include "core/globals.h"
#include "core/log.h"
#include "core/scenario_clock.h"
#include "core/timer.h"
#include "events/event_scheduler.h"
#include "events/memcell.h"
#include "physics/vehicle_parameters.h"
#include "scene/region.h"
#include "track/track.h"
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

// What the run measures over the whole train.
struct run_figures
{
    double overspeed{0.0};
    double deceleration{0.0};
    double last_speed{0.0};
    bool under_way{false};
    bool stopped{false};
    std::string stop_time;
    double stop_error{0.0};
};

void measure(TDynamicObject const& Vehicle, TMemCell const* Stop, int Step, run_figures& Figures)
{
    auto* driver = Vehicle.OwnDriver.get();
    auto const consist = TAIDriver::ConsistVehicles(driver != nullptr && driver->FirstVehicle != nullptr
                                                        ? driver->FirstVehicle
                                                        : const_cast<TDynamicObject*>(&Vehicle),
                                                    0);
    double const speed = Vehicle.Physics->Speed;
    double limit = -1.0;
    for (auto const* member : consist)
    {
        if (member->CurrentTrack != nullptr)
        {
            double const track = member->CurrentTrack->SpeedLimit();
            if (track > 0.0 && (limit < 0.0 || track < limit))
            {
                limit = track;
            }
        }
    }
    if (limit > 0.0)
    {
        Figures.overspeed = std::max(Figures.overspeed, speed - limit);
    }
    if (Step % static_cast<int>(1.0 / dt) == 0)
    {
        Figures.deceleration = std::max(Figures.deceleration, (Figures.last_speed - speed) / 3.6);
        Figures.last_speed = speed;
    }
    if (speed > 5.0)
    {
        Figures.under_way = true;
    }
    if (Stop != nullptr && Figures.under_way && !Figures.stopped && speed < 0.05 && consist.size() > 1)
    {
        // the head: the end of the first vehicle away from the rest of the train
        auto const& first = *consist.front();
        glm::dvec3 const inward = consist[1]->Position - first.Position;
        auto const& head = glm::dot(first.EndPosition[0] - first.Position, inward) < 0.0 ? first.EndPosition[0]
                                                                                          : first.EndPosition[1];
        glm::dvec3 const forward = glm::normalize(glm::dvec3{-inward.x, 0.0, -inward.z});
        glm::dvec3 const offset = head - Stop->area.center;
        Figures.stop_error = glm::dot(glm::dvec3{offset.x, 0.0, offset.z}, forward);
        auto const& clock = scenario_clock_instance();
        char text[16];
        std::snprintf(text, sizeof(text), "%02d:%02d:%02d", clock.hour, clock.minute, clock.second);
        Figures.stop_time = text;
        Figures.stopped = true;
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 4 && argc != 5)
    {
        std::fprintf(stderr, "usage: %s <scenario> <vehicle> <seconds> [<stop memory cell>]\n", argv[0]);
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
    TMemCell const* stop = nullptr;
    if (argc == 5 && (stop = simulation::Memory.find(argv[4])) == nullptr)
    {
        std::fprintf(stderr, "no memory cell %s\n", argv[4]);
        log_service_drain();
        return 1;
    }
    run_figures figures;
    report(*vehicle);
    int const steps = static_cast<int>(seconds / dt);
    for (int i = 1; i <= steps; ++i)
    {
        step();
        measure(*vehicle, stop, i, figures);
        if (i % static_cast<int>(10.0 / dt) == 0)
        {
            report(*vehicle);
        }
    }
    std::printf("overspeed %.2f\ndeceleration %.2f\n", figures.overspeed, figures.deceleration);
    if (figures.stopped)
    {
        std::printf("stop %s head %.2f\n", figures.stop_time.c_str(), figures.stop_error);
    }
    std::fflush(stdout);
    log_service_drain();
    return 0;
}
