// The door operations the load exchange at stops asks of the vehicle, carried
// out by the doors of its physics object.
#include <cstddef>

#include "vehicle/door_hooks.h"
#include "vehicle/dynamic_object.h"

namespace
{

// The exchange's sides 1 and 2 are the physics object's door sides 1 and 0,
// as the door commands along the train name them.
std::size_t door_index(int Side)
{
    return Side == 1 ? 1 : 0;
}

} // namespace

vehicle_door_hooks& vehicle_door_hooks::installed()
{
    static vehicle_door_hooks hooks = physics_doors();
    return hooks;
}

vehicle_door_hooks vehicle_door_hooks::physics_doors()
{
    vehicle_door_hooks hooks;
    hooks.open_or_opening = [](TDynamicObject const& Vehicle, int Side)
    {
        auto const& door = Vehicle.Physics->Doors[door_index(Side)];
        return door.IsOpen || door.IsOpening;
    };
    // the passengers' own buttons
    hooks.operate = [](TDynamicObject& Vehicle, int Side, bool Open)
    { Vehicle.Physics->OperateDoors(static_cast<int>(door_index(Side)), Open, 0); };
    hooks.control_mode = [](TDynamicObject const& Vehicle) { return Vehicle.Physics->CloseCtrl; };
    return hooks;
}
