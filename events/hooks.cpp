// The events' part in the subsystems around them: the operations the vehicles install for the events, and the
// operations of events that the node groups of the scene graph call, installed here from a static initialiser.

#include <string>

#include "events/basic_event.h"
#include "events/event_hooks.h"
#include "scene/kind_hooks.h"

event_hooks& event_hooks::installed()
{
    static event_hooks hooks;
    return hooks;
}

std::string const& vehicle_name(TDynamicObject const& Vehicle)
{
    static std::string const none;
    auto const name = event_hooks::installed().vehicle_name;
    return name != nullptr ? name(Vehicle) : none;
}

namespace
{

bool install()
{
    auto& scene_hooks = scene::hooks();
    scene_hooks.set_event_group = [](basic_event& Event, scene::group_handle Group) { Event.group(Group); };
    scene_hooks.export_event = [](basic_event const& Event, std::ostream& Output) { Event.export_text(Output); };
    return true;
}

bool const installed = install();

} // namespace
