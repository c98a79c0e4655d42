// The simulation's frame services: the clock published into the settings, the world's step, the models made and
// deleted while it runs, and the stand-in frame of the driving mode. The commands are in simulation_commands.cpp.

#include "simulation/simulation_state.h"

#include <algorithm>
#include <cmath>

#include "application/command_queue.h"
#include "cab/train_table.h"
#include "core/globals.h"
#include "core/scenario_clock.h"
#include "core/timer.h"
#include "events/event_scheduler.h"
#include "model/anim_model.h"
#include "scene/grouping_registry.h"
#include "scene/region.h"
#include "simulation/state_serializer.h"
#include "simulation/system_memcells.h"
#include "simulation/world_environment.h"
#include "track/traction.h"
#include "vehicle/light_array.h"
#include "vehicle/vehicle_table.h"

namespace simulation
{

bool debug_mode{false};

namespace
{

// The longest step the world takes at once, s; a longer frame is split into equal steps.
constexpr double longest_step = 0.01;

void publish_digits(int Value, float& Units, float& Tens)
{
    Units = static_cast<float>((Value % 10) * 36);
    Tens = static_cast<float>((Value / 10) * 36);
}

} // namespace

void publish_clock()
{
    auto const& clock = scenario_clock_instance();
    Global.day_angle = clock.hour * 15.0 + clock.minute * 0.25 + (clock.second + clock.millisecond * 0.001) / 240.0;
    auto& digits = Global.clock_digit_angles;
    publish_digits(clock.second, digits[0], digits[1]);
    publish_digits(clock.minute, digits[2], digits[3]);
    publish_digits(clock.hour, digits[4], digits[5]);
}

void update(double Dt, int Iterations)
{
    if (Dt == 0.0)
    {
        return;
    }
    TAnimModel::UpdateActiveContainers();
    Powergrid.update(Dt * Iterations);
    Vehicles.update(Dt, Iterations);
}

void radio_message(sound_source& Sound, int Channel)
{
    if (PlayerTrain != nullptr)
    {
        PlayerTrain->QueueRadioMessage(Sound, Channel);
    }
}

TAnimModel* insert_model_node(std::string const& NodeText, std::string const& Name, glm::dvec3 const& Location)
{
    return Serializer.create_model(NodeText, Name, Location);
}

model_removal_hooks& model_removal_hooks::installed()
{
    static model_removal_hooks table;
    return table;
}

void delete_model_instance(TAnimModel* Instance)
{
    if (Instance == nullptr)
    {
        return;
    }
    if (auto const removing = model_removal_hooks::installed().removing; removing != nullptr)
    {
        removing(*Instance);
    }
    if (Region && scene::region::contains(Instance->area.center))
    {
        Region->erase(
            Instance, *Instance,
            scene::instance_flags{Instance->RenderFlags(), static_cast<std::uint32_t>(Instance->skinSet.SkinFlags)});
    }
    scene::Groups.erase_node(Instance->group(), Instance);
    for (auto const& event : Events.events())
    {
        event->forget_node(Instance);
    }
    // the table owns it: the slot empties and the model goes
    Instances.erase(Instance);
}

void run_frame()
{
    publish_clock();
    refresh_system_memcells();
    Environment.update();
    double const dt = timer_sim_delta();
    if (dt != 0.0)
    {
        int const steps = dt > longest_step ? static_cast<int>(std::ceil(dt / longest_step)) : 1;
        update(dt / steps, steps);
    }
    process_commands();
    Lights.update();
}

} // namespace simulation
