// The speed-control unit: its "SpeedControl:" keys and its state.
#pragma once

struct speed_control_fields
{
    double SpeedCtrlDelay = 2.0; // s
    double MaxVel = 120.0;       // km/h
    double Offset = -0.5;        // km/h added to the target speed
    double kPpos = 0.5;
    double kPneg = 0.5;
};
