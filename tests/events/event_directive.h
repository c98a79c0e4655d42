// The "event" directive of the scenery-text harness, read the way the scenario loader reads it: make_event takes the
// name and the type; a known kind reads the rest of its definition and goes to the scheduler, and when the scheduler
// keeps it, into the innermost open node group; an unknown kind is skipped up to and including "endevent". After
// reading, the scheduler binds the events.
#pragma once

#include <memory>

#include "events/basic_event.h"
#include "events/event_scheduler.h"
#include "scene/grouping_registry.h"
#include "tests/support/scenery_text.h"

inline void read_event(cParser& Input, scene::scratch_data& Scratchpad)
{
    auto event = make_event(Input);
    if (event == nullptr)
    {
        for (auto token = Input.readString(true, event_delimiters); !token.empty() && token != "endevent";
             token = Input.readString(true, event_delimiters))
        {
        }
        return;
    }
    event->deserialize(Input, Scratchpad);
    if (auto* kept = simulation::Events.insert(std::move(event)))
    {
        scene::Groups.insert_event(scene::Groups.handle(), kept);
    }
}

inline scenery_text::directive const event_directive{"event", &read_event};
inline scenery_text::post_load_step const events_bound{scenery_text::step_events,
                                                       [](scene::scratch_data&) { simulation::Events.init(); }};
