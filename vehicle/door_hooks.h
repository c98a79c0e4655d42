#pragma once

// What the load exchange at stops needs of the doors: whether a side is open or opening, and the door buttons with
// the door control mode. The set starts with the operations of the physics object's doors (door_operations.cpp); the
// sides that stand open for an exchange are counted by TDynamicObject::OpenDoorSides. A member left empty means no
// door is open, the buttons do nothing and the vehicle has no door control mode (-1).

class TDynamicObject;

struct vehicle_door_hooks
{
    // Side: 1 or 2, the physics object's sides.
    bool (*open_or_opening)(TDynamicObject const& Vehicle, int Side) = nullptr;
    void (*operate)(TDynamicObject& Vehicle, int Side, bool Open) = nullptr;
    int (*control_mode)(TDynamicObject const& Vehicle) = nullptr;

    // The one set of installed operations.
    static vehicle_door_hooks& installed();
    // The operations of the physics object's doors: the side's state, its
    // door button and who closes the doors.
    static vehicle_door_hooks physics_doors();
};
