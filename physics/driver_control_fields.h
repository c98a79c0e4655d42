// State of the driver's controls: controllers, reverser and cab activation.
#pragma once

struct driver_control_fields
{
    int ActiveDir = 0;        // reverser: -1 backward, 0 neutral, 1 forward, relative to the active cab
    int ActiveCab = 0;        // 1 front, -1 rear, 0 none
    int CabDir = 0;           // ActiveCab * ActiveDir: the direction relative to the vehicle
    int UCBrakePositions = 0; // the universal controller's brake positions below its power positions
};
