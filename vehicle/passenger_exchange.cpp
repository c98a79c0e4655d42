// Passenger exchange at stops: the doors through which the load goes, asked of the doors through the operations
// they install.

#include "vehicle/door_hooks.h"
#include "vehicle/dynamic_object.h"

vehicle_door_hooks& vehicle_door_hooks::installed()
{
    static vehicle_door_hooks hooks = physics_doors();
    return hooks;
}

int TDynamicObject::OpenDoorSides() const
{
    auto const hook = vehicle_door_hooks::installed().open_sides;
    return hook != nullptr ? hook(*this) : 0;
}
