// The events' part in the subsystems around them: the operations the vehicles install for the events, the
// operations of events and memory cells that the node groups of the scene graph call, and those the track network
// calls to find and queue events and to read and write memory cells, which events::install() installs.

#include <memory>
#include <string>

#include "core/installs.h"
#include "events/basic_event.h"
#include "events/event_hooks.h"
#include "events/event_launcher.h"
#include "events/event_scheduler.h"
#include "events/install.h"
#include "events/memcell.h"
#include "scene/kind_hooks.h"
#include "track/track.h"

event_hooks& event_hooks::installed()
{
    static event_hooks hooks;
    static installs::fillers const filled_by{"vehicle", "ai", "simulation"};
    filled_by.check();
    return hooks;
}

std::string const& vehicle_name(TDynamicObject const& Vehicle)
{
    static std::string const none;
    auto const name = event_hooks::installed().vehicle_name;
    return name != nullptr ? name(Vehicle) : none;
}

void events::install_scene_and_track_operations()
{
    auto& scene_hooks = scene::kind_hooks::installed();
    scene_hooks.set_event_group = [](basic_event& Event, scene::group_handle Group) { Event.group(Group); };
    scene_hooks.export_event = [](basic_event const& Event, std::ostream& Output) { Event.export_text(Output); };
    scene_hooks.node_exportable = [](scene::basic_node const& Node)
    {
        auto const* cell = dynamic_cast<TMemCell const*>(&Node);
        return cell == nullptr || cell->exportable();
    };
    // the region's launcher updates
    scene_hooks.launcher_name = [](TEventLauncher const& Launcher) -> std::string const& { return Launcher.name(); };
    scene_hooks.launcher_location = [](TEventLauncher const& Launcher) { return Launcher.location(); };
    scene_hooks.launcher_squared_radius = [](TEventLauncher const& Launcher) { return Launcher.squared_radius(); };
    scene_hooks.launcher_train_triggered = [](TEventLauncher const& Launcher) { return Launcher.train_triggered(); };
    scene_hooks.launcher_conditions_met = [](TEventLauncher const& Launcher) { return Launcher.ConditionsMet(); };
    scene_hooks.launcher_time_triggered = [](TEventLauncher& Launcher) { return Launcher.TimeTriggered(); };
    scene_hooks.launcher_key_triggered = [](TEventLauncher const& Launcher) { return Launcher.KeyTriggered(); };
    scene_hooks.launcher_event_name = [](TEventLauncher const& Launcher, bool Second) -> std::string const*
    {
        auto const* event =
            Second && Launcher.second_event() != nullptr ? Launcher.second_event() : Launcher.first_event();
        return event != nullptr ? &event->name() : nullptr;
    };

    auto& track = track_hooks::installed();
    track.memcell_values = [](TMemCell const& Cell) { return std::array<double, 2>{Cell.Value1(), Cell.Value2()}; };
    track.memcell_update = [](TMemCell& Cell, std::string const& Text, double Value1, double Value2, std::uint32_t Mask)
    { Cell.UpdateValues(Text, Value1, Value2, Mask); };
    track.find_event = [](std::string const& Name) { return simulation::Events.find_event(Name); };
    track.queue_event = [](basic_event& Event, TDynamicObject* Activator)
    { simulation::Events.add_to_queue(Event, Activator); };
    track.event_name = [](basic_event const& Event) -> std::string const& { return Event.name(); };
    track.event_delay = [](basic_event const& Event) { return Event.delay(); };
    track.find_memcell = [](std::string const& Name) { return simulation::Memory.find(Name); };
    track.make_memcell = [](std::string const& Name)
    {
        // a cell of an isolated section, which the scenery did not have and its export leaves out
        scene::node_data data;
        data.name = Name;
        auto cell = std::make_unique<TMemCell>(data);
        cell->exportable(false);
        auto* made = cell.get();
        simulation::Memory.insert(std::move(cell));
        return made;
    };
}
