/*
 * Defines the map's redraw flag, which is set from the start.
 */
#include "events/map_objects_changed.h"

namespace map
{
bool objects_changed = true;
}
