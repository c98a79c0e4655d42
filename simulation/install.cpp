#include "simulation/install.h"

#include <string>

#include "events/event_hooks.h"
#include "scene/sound_table.h"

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
    event_hooks::installed().find_sound = [](std::string const& Name) { return Sounds.find(Name); };
}

} // namespace simulation
