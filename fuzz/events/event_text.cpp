// Scenery text with the "event" directive and the "memcell", "eventlauncher", "model", "track", "traction" and
// "tractionpowersource" node kinds: every input is read as a whole scenery, its event definitions made into events of
// every registered kind (and the tests' probe kind, whose part of the text is open-ended and which may be instant,
// passive, bound or queue itself), inserted into the scheduler with its duplicate-name rules and bound; its memory
// cells read, placed and bound to their tracks and ":sent" events; its launchers read, kept by the scheduler or the
// region and bound; its wires and power sources read and bound into their network. Then every cell is compared with
// and written from its own values, a few simulation steps launch what is due (the region's launchers near the camera
// and radio calls on both channels among them), everything is exported, and the events, cells, launchers, models,
// tracks, wires and power sources are let go.

#include <sstream>

#include "application/command_queue.h"
#include "core/timer.h"
#include "events/event_scheduler.h"
#include "events/memcell.h"
#include "scene/grouping_registry.h"
#include "scene/region.h"
#include "tests/events/event_directive.h"
#include "tests/events/launcher_kind.h"
#include "tests/events/memcell_kind.h"
#include "tests/events/probe_kind.h"
#include "model/anim_model.h"
#include "model/particles.h"
#include "tests/support/instance_kind.h"
#include "tests/support/scenery_text_fuzz.h"
#include "tests/track/track_kind.h"
#include "tests/track/traction_kind.h"
#include "track/isolated.h"

namespace
{

// What the values of a cell make of it: every operator and mode over its own text and numbers, the text's prefix up
// to a star, an appended text, and the values as a command that was handed on.
void work(TMemCell& Cell)
{
    std::string const text = Cell.Text();
    double const value_1 = Cell.Value1();
    double const value_2 = Cell.Value2();
    for (std::int32_t mode = -1; mode <= 3; ++mode)
    {
        for (std::int32_t op = -1; op <= 6; ++op)
        {
            Cell.Compare(text, value_2, value_1, 7, op, op, 5 - op, mode);
            Cell.Compare(text.substr(0, text.size() / 2) + "*", value_1, value_2, 1 | 8, op, 0, 0, mode);
        }
    }
    Cell.UpdateValues(text, value_2, value_1, static_cast<std::uint32_t>(text.size()) & 15u);
    Cell.ReportCommandSent();
    Cell.LogValues();
}

scenery_text::after_input const events_released{
    []()
    {
        for (auto const& cell : simulation::Memory)
        {
            work(*cell);
        }
        simulation::is_ready = true;
        for (int step = 0; step < 4; ++step)
        {
            timer_set_delta_override(30.0);
            timer_update(false);
            simulation::Events.update();
            if (simulation::Region)
            {
                simulation::Region->update_launchers();
            }
            simulation::Events.trigger_radio_launchers(TEventLauncher::radio_call1, {0.0, 0.0, 0.0});
            simulation::Events.trigger_radio_launchers(TEventLauncher::radio_call3, {0.0, 0.0, 0.0});
        }
        // the launchers' "queueevent" commands go unread
        command_mailbox_instance().take_pending();
        std::ostringstream text;
        scene::Groups.export_as_text(text, false);
        simulation::Events.export_as_text(text);
        simulation::Memory.log_all();
        // the groups point at the events, the cells and the launchers, the cells at the tracks: all go, in that
        // order
        scene::Groups = scene::grouping_registry();
        simulation::Events = event_scheduler();
        simulation::Memory.clear();
        simulation::Instances.clear();
        simulation::Particles.clear();
        simulation::path_table.clear();
        simulation::Traction.clear();
        simulation::Powergrid.clear();
        TIsolated::DeleteAll();
        probe_event::launches.clear();
        timer_reset();
    }};

} // namespace
