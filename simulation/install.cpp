#include "simulation/install.h"

#include <memory>
#include <string>

#include "ai/install.h"
#include "application/application_mode.h"
#include "application/subsystem_hooks.h"
#include "core/installs.h"
#include "core/settings_hooks.h"
#include "events/event_hooks.h"
#include "scene/sound_table.h"
#include "simulation/scenarioloader_mode.h"
#include "simulation/simulation_state.h"
#include "simulation/simulation_view.h"
#include "simulation/world_environment.h"
#include "vehicle/install.h"

namespace simulation
{

void install()
{
    installs::scope const scope("simulation");
    if (!scope.first())
    {
        return;
    }
    vehicle::install();
    // the trainsets' drivers, and with them the cabs
    ai::install();
    event_hooks::installed().find_sound = [](std::string const& Name) { return Sounds.find(Name); };
    settings_hooks::installed().set_season_and_weather = [](float Day_of_year)
    { Environment.set_season_and_weather(static_cast<int>(Day_of_year)); };
    event_hooks::installed().radio_message = &radio_message;
    register_mode_factory(mode_id::scenarioloader, []() { return std::make_shared<scenarioloader_mode>(); });
    // the driving mode's frame, in place of the vehicles' lights alone, which it ends with
    app_hooks::installed().simulation_update = &run_frame;
    install_scenario_view();
}

} // namespace simulation
