#include "events/standin_kinds.h"

namespace
{

std::unique_ptr<basic_event> make_addvalues()
{
    auto event = std::make_unique<updatevalues_event>();
    event->input().flags = 8;
    return event;
}

event_kind const addvalues_kind{"addvalues", &make_addvalues};
event_kind const updatevalues_kind{"updatevalues", &make_kind<updatevalues_event>};
event_kind const copyvalues_kind{"copyvalues", &make_kind<copyvalues_event>};
event_kind const getvalues_kind{"getvalues", &make_kind<getvalues_event>};
event_kind const putvalues_kind{"putvalues", &make_kind<putvalues_event>};
event_kind const whois_kind{"whois", &make_kind<whois_event>};
event_kind const logvalues_kind{"logvalues", &make_kind<logvalues_event>};
event_kind const multiple_kind{"multiple", &make_kind<multi_event>};
event_kind const switch_kind{"switch", &make_kind<switch_event>};
event_kind const trackvel_kind{"trackvel", &make_kind<track_event>};
event_kind const sound_kind{"sound", &make_kind<sound_event>};
event_kind const texture_kind{"texture", &make_kind<texture_event>};
event_kind const animation_kind{"animation", &make_kind<animation_event>};
event_kind const lights_kind{"lights", &make_kind<lights_event>};
event_kind const voltage_kind{"voltage", &make_kind<voltage_event>};
event_kind const visible_kind{"visible", &make_kind<visible_event>};
event_kind const friction_kind{"friction", &make_kind<friction_event>};
event_kind const message_kind{"message", &make_kind<message_event>};

} // namespace
