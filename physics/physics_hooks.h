// What the physics needs of the vehicles, which are built above it: the
// physics object of a neighbouring vehicle, whose record names the vehicle
// only. vehicle::install() installs it:
//
//     physics_hooks::installed().vehicle_physics = [](TDynamicObject const& Vehicle) { ... };
//
// Until it is installed a neighbour that is not coupled has no physics to push
// against, and a coupled one is reached through its coupler alone.
#pragma once

class TDynamicObject;
class TVehicleParameters;

struct physics_hooks
{
    TVehicleParameters* (*vehicle_physics)(TDynamicObject const& Vehicle) = nullptr;

    static physics_hooks& installed();
};
