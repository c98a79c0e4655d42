/*
 * Pairs four event type words with the factories of their classes, as constants at namespace
 * scope.
 */
#include "events/standin_kinds.h"

namespace
{

event_kind const switch_kind{"switch", &make_kind<switch_event>};
event_kind const trackvel_kind{"trackvel", &make_kind<track_event>};
event_kind const voltage_kind{"voltage", &make_kind<voltage_event>};
event_kind const friction_kind{"friction", &make_kind<friction_event>};

} // namespace
