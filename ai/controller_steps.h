#pragma once

// Moving a vehicle's main controller notch by notch to a position, as the driver's steps do.

#include "physics/vehicle_parameters.h"

namespace ai_controls
{

// Up to the position; whether it rose.
inline bool main_controller_up_to(TVehicleParameters& Vehicle, int Position)
{
    bool rose = false;
    while (Vehicle.MainCtrlPos < Position && Vehicle.MainControllerIncrease(1))
    {
        rose = true;
    }
    return rose;
}

// Down to the position; whether it fell.
inline bool main_controller_down_to(TVehicleParameters& Vehicle, int Position)
{
    bool fell = false;
    while (Vehicle.MainCtrlPos > Position && Vehicle.MainControllerDecrease(1))
    {
        fell = true;
    }
    return fell;
}

} // namespace ai_controls
