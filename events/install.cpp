/*
 * Makes the events usable by the rest of the program. A constant table pairs each type keyword
 * with a function that makes an event of that kind, and install() registers it row by row. The
 * same call then fills the hook tables of the neighbouring subsystems and gives the script host
 * its functions.
 */
#include "events/install.h"

#include "core/installs.h"
#include "events/basic_event.h"
#include "events/instance_events.h"
#include "events/lua_host.h"
#include "events/multi_event.h"
#include "events/script_api.h"
#include "events/sound_message_events.h"
#include "events/track_power_events.h"
#include "events/value_events.h"
#include "events/vehicle_command_events.h"
#include "track/install.h"

namespace
{

struct kind_row
{
    char const* keyword;
    event_maker maker;
};

// Every kind of event by the type keyword of its definition.
constexpr kind_row kinds[] = {
    {"addvalues", &make_addvalues_event},
    {"animation", &make_kind<animation_event>},
    {"copyvalues", &make_kind<copyvalues_event>},
    {"friction", &make_kind<friction_event>},
    {"getvalues", &make_kind<getvalues_event>},
    {"lights", &make_kind<lights_event>},
    {"logvalues", &make_kind<logvalues_event>},
    {"message", &make_kind<message_event>},
    {"multiple", &make_kind<multi_event>},
    {"putvalues", &make_kind<putvalues_event>},
    {"sound", &make_kind<sound_event>},
    {"switch", &make_kind<switch_event>},
    {"texture", &make_kind<texture_event>},
    {"trackvel", &make_kind<track_event>},
    {"updatevalues", &make_kind<updatevalues_event>},
    {"visible", &make_kind<visible_event>},
    {"voltage", &make_kind<voltage_event>},
    {"whois", &make_kind<whois_event>},
};

} // namespace

void events::install()
{
    installs::scope const scope("events");
    if (!scope.first())
    {
        return;
    }
    // The two steps below write into the hooks of the track network, so that is installed first.
    track::install();
    for (auto const& kind : kinds)
    {
        register_event_kind(kind.keyword, kind.maker);
    }
    // Both calls fill the same track_hooks but different members: this one those for events and
    // memory cells, the next one those for model instances.
    install_scene_and_track_operations();
    install_model_operations();
    Lua.install_script_functions(script_functions());
}
