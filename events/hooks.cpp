// The events' part in the subsystems around them: the operations the vehicles install for the events, the
// operations of events and memory cells that the node groups of the scene graph call, and those the track network
// calls to find and queue events and to read and write memory cells, installed here from a static initialiser.

#include <string>

#include "events/basic_event.h"
#include "events/event_hooks.h"
#include "events/event_scheduler.h"
#include "events/memcell.h"
#include "scene/kind_hooks.h"
#include "track/track.h"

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
    scene_hooks.node_exportable = [](scene::basic_node const& Node)
    {
        auto const* cell = dynamic_cast<TMemCell const*>(&Node);
        return cell == nullptr || cell->exportable();
    };

    auto& track = track_hooks::installed();
    track.memcell_values = [](TMemCell const& Cell) { return std::array<double, 2>{Cell.Value1(), Cell.Value2()}; };
    track.memcell_update = [](TMemCell& Cell, std::string const& Text, double Value1, double Value2, std::uint32_t Mask)
    { Cell.UpdateValues(Text, Value1, Value2, Mask); };
    track.find_event = [](std::string const& Name) { return simulation::Events.find_event(Name); };
    track.queue_event = [](basic_event& Event, TDynamicObject* Activator)
    { simulation::Events.add_to_queue(Event, Activator); };
    return true;
}

bool const installed = install();

} // namespace
