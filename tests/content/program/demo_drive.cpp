// Loads a scenario in the working folder (the tests give it a scratch copy of content/) as demo_load does, enters
// the vehicle as the driving mode does, drives it off from its cab with the commands a user's keys post (reverser
// forward, train brake released, master controller up) through the mailbox as the main loop moves them, and steps
// the simulation. Prints the driven vehicle's state, one fact a line:
//   entered <vehicle>
//   at <second> speed <km/h> controller <position> reverser <direction> handle <notch> cab <active cab>
//      mains <0|1> cylinder <bar> pipe <bar>
//     demo_drive <scenario> <vehicle> <seconds> <notches>
#include <cstdio>
#include <memory>
#include <string>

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

void click(char const* Command)
{
    for (auto const action : {command_press, command_release})
    {
        post_command(binding_command(Command), 0.0, 0.0, action, 0, glm::vec3(0.f));
        step();
    }
}

void report(double Second, TVehicleParameters const& V)
{
    std::printf("at %.0f speed %.2f controller %d reverser %d handle %d cab %d mains %d cylinder %.2f pipe %.2f\n",
                Second, V.Speed, V.MainCtrlPos, V.ActiveDir, V.BrakeCtrlPosNo, V.ActiveCab, V.Mains ? 1 : 0,
                V.BrakePress, V.PipePress);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 5)
    {
        std::fprintf(stderr, "usage: %s <scenario> <vehicle> <seconds> <notches>\n", argv[0]);
        return 2;
    }
    double const seconds = std::stod(argv[3]);
    int const notches = std::stoi(argv[4]);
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
    click("aidriverdisable");
    // the cab comes dark: the driver switches it on
    click("cabactivationenable");

    auto const& physics = *vehicle->Physics;
    click("reverserforward");
    click("trainbrakerelease");
    for (int i = 0; i < notches; ++i)
    {
        click("mastercontrollerincrease");
    }
    report(0.0, physics);
    int const steps = static_cast<int>(seconds / dt);
    for (int i = 1; i <= steps; ++i)
    {
        step();
        if (i % static_cast<int>(10.0 / dt) == 0)
        {
            report(i * dt, physics);
        }
    }
    std::fflush(stdout);
    simulation::Trains.clear();
    log_service_drain();
    return 0;
}
