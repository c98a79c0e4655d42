/*
 * Handles event and script records during scenery loading, passing ownership of a finished event
 * to the scheduler.
 */
#include "events/scenery_records.h"

#include <memory>
#include <utility>

#include "core/globals.h"
#include "core/parser.h"
#include "events/basic_event.h"
#include "events/event_scheduler.h"
#include "events/lua_host.h"
#include "scene/grouping_registry.h"
#include "scene/scratch_data.h"

void read_event_record(cParser& Input, scene::scratch_data& Scratchpad)
{
    auto event = make_event(Input);
    if (event == nullptr)
    {
        // An empty token ends the skip too, so a record without "endevent" cannot loop forever at
        // the end of the input.
        for (auto token = Input.readString(true, event_delimiters); !token.empty() && token != "endevent";
             token = Input.readString(true, event_delimiters))
        {
        }
        return;
    }
    event->deserialize(Input, Scratchpad);
    // A null answer means the event was not kept, so no group may refer to it.
    if (auto* kept = simulation::Events.insert(std::move(event)))
    {
        scene::Groups.insert_event(scene::Groups.handle(), kept);
    }
}

void read_lua_record(cParser& Input)
{
    Lua.run_file(Global.scenery_path + Input.readString(false, event_delimiters));
}
