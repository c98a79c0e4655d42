#include "simulation/install.h"

#include <string>

#include "core/installs.h"
#include "events/event_hooks.h"
#include "scene/sound_table.h"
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
    event_hooks::installed().find_sound = [](std::string const& Name) { return Sounds.find(Name); };
}

} // namespace simulation
