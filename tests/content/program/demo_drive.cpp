// Loads a scenario in the working folder (the tests give it a scratch copy of content/) as demo_load does, enters
// the vehicle as the driving mode does and works its cab with the commands a user's keys post, through the mailbox
// as the main loop moves them, stepping the simulation between them. The steps after the vehicle, in order:
//   <command>           the key pressed and released
//   <command>@<seconds> the key held down so long, then released
//   wait=<seconds>      the simulation runs on; the state is printed every 10 s and at the end
// Prints the driven vehicle's state, one fact a line:
//   entered <vehicle>
//   at <second> speed <km/h> controller <position> reverser <direction> handle <notch> cab <active cab>
//      battery <0|1> pantograph <volts> mains <0|1> compressor <0|1> reservoir <bar> tank <bar> cylinder <bar>
//      pipe <bar>
//   top <km/h>          the highest speed seen while the simulation ran on
//   driver <vehicle> timetable <train> speed <km/h> odometer <km>   for each other vehicle with a driver
//     demo_drive <scenario> <vehicle> <step>...
#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>

#include "ai/driver.h"
#include "application/command_queue.h"
#include "cab/driver_cab.h"
#include "cab/train_table.h"
#include "core/globals.h"
#include "core/log.h"
#include "core/timer.h"
#include "physics/vehicle_parameters.h"
#include "simulation/simulation_state.h"
#include "tests/content/program/scenario_load.h"
#include "vehicle/dynamic_object.h"
#include "vehicle/vehicle_table.h"

namespace
{

constexpr double dt = 0.01;

// One step of the main loop: the commands delivered, the simulation stepped, the cabs updated, held commands
// repeated.
void step()
{
    auto& mailbox = command_mailbox_instance();
    mailbox.push_batch(mailbox.take_pending());
    simulation::process_commands();
    simulation::update(dt, 1);
    simulation::Trains.update(dt);
    mailbox.repeat_held();
}

double clock = 0.0;
double top_speed = 0.0; // km/h, the highest of the driven vehicle

void report(TVehicleParameters const& V)
{
    std::printf("at %.0f speed %.2f controller %d reverser %d handle %d cab %d battery %d pantograph %.0f mains %d "
                "compressor %d reservoir %.2f tank %.2f cylinder %.2f pipe %.2f\n",
                clock, V.Speed, V.MainCtrlPos, V.ActiveDir, V.BrakeCtrlPosNo, V.ActiveCab, V.BatterySwitch ? 1 : 0,
                V.PantographVoltage, V.Mains ? 1 : 0, V.CompressorFlag ? 1 : 0, V.MainResPress, V.PantPress, V.BrakePress,
                V.PipePress);
}

void run_for(double Seconds, TVehicleParameters const* Report)
{
    int const steps = static_cast<int>(Seconds / dt + 0.5);
    for (int i = 1; i <= steps; ++i)
    {
        step();
        clock += dt;
        if (Report != nullptr)
        {
            top_speed = std::max(top_speed, Report->Speed);
        }
        if (Report != nullptr && (i % static_cast<int>(10.0 / dt) == 0 || i == steps))
        {
            report(*Report);
        }
    }
}

// A key pressed, held for the given time (at least one step) and released.
void press(std::string const& Command, double Seconds)
{
    post_command(binding_command(Command), 0.0, 0.0, command_press, 0, glm::vec3(0.f));
    run_for(std::max(Seconds, dt), nullptr);
    post_command(binding_command(Command), 0.0, 0.0, command_release, 0, glm::vec3(0.f));
    run_for(dt, nullptr);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3)
    {
        std::fprintf(stderr, "usage: %s <scenario> <vehicle> <step>...\n", argv[0]);
        return 2;
    }
    if (!load_scenario(argv[1], argv[2]))
    {
        return 1;
    }
    timer_set_delta_override(dt);
    timer_update(false);

    auto* const vehicle = simulation::Vehicles.find(Global.humanctrlvehicle);
    if (vehicle == nullptr)
    {
        std::fprintf(stderr, "no vehicle %s\n", Global.humanctrlvehicle.c_str());
        return 1;
    }
    // the driving mode's entry: from the free camera into the vehicle, then its cab is the player train
    freefly = true;
    post_command(command_named("entervehicle"), 0.0, 0.0, command_press, 0, glm::vec3(vehicle->Position),
                 vehicle->Name);
    auto& mailbox = command_mailbox_instance();
    mailbox.push_batch(mailbox.take_pending());
    simulation::process_commands();
    simulation::PlayerTrain = simulation::Trains.find(vehicle->Name);
    if (simulation::PlayerTrain == nullptr)
    {
        std::fprintf(stderr, "no cab for %s\n", vehicle->Name.c_str());
        log_service_drain();
        return 1;
    }
    freefly = false;
    std::printf("entered %s\n", vehicle->Name.c_str());
    press("aidriverdisable", 0.0);

    auto const& physics = *vehicle->Physics;
    report(physics);
    for (int i = 3; i < argc; ++i)
    {
        std::string const item = argv[i];
        if (item.starts_with("wait="))
        {
            run_for(std::stod(item.substr(5)), &physics);
        }
        else if (auto const at = item.find('@'); at != std::string::npos)
        {
            press(item.substr(0, at), std::stod(item.substr(at + 1)));
        }
        else
        {
            press(item, 0.0);
        }
    }
    report(physics);
    std::printf("top %.2f\n", top_speed);
    for (auto const& other : simulation::Vehicles)
    {
        if (auto const* driver = other->OwnDriver.get(); driver != nullptr && other.get() != vehicle)
        {
            std::printf("driver %s timetable %s speed %.2f odometer %.3f\n", other->Name.c_str(),
                        driver->Timetable.train_number.c_str(), other->Physics->Speed, other->Physics->Odometer);
        }
    }
    std::fflush(stdout);
    simulation::Trains.clear();
    log_service_drain();
    return 0;
}
