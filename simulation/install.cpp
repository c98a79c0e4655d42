#include "simulation/install.h"

#include <memory>
#include <string>

#include "ai/install.h"
#include "application/application_mode.h"
#include "events/event_hooks.h"
#include "scene/sound_table.h"
#include "simulation/scenarioloader_mode.h"

namespace simulation
{

void install()
{
    static bool installed = false;
    if (installed)
    {
        return;
    }
    installed = true;
    // the trainsets' drivers, and with them the cabs
    ai::install();
    event_hooks::installed().find_sound = [](std::string const& Name) { return Sounds.find(Name); };
    register_mode_factory(mode_id::scenarioloader, []() { return std::make_shared<scenarioloader_mode>(); });
}

} // namespace simulation
