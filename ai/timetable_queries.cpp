// What the driver, its speed table, the events and the vehicles ask of a loaded timetable.

#include "ai/timetable.h"

bool TTimetable::StopsAtCurrentEntry() const
{
    if (RouteFinished() || current_index < 0)
    {
        return true;
    }
    return entries[current_index].arrival_hour >= 0;
}
