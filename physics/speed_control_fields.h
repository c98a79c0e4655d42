// The speed-control unit: its "SpeedControl:" keys and its state.
#pragma once

// What the speed-control unit is doing.
struct TSpeedCtrlUnit
{
    bool IsActive = false;           // engaged
    bool Blocked = false;            // it may not act
    bool StrongBrakeRequest = false; // it asks for full service braking
    bool ReleaseRequest = false;     // it accelerates, or the train stands
    bool Parking = false;            // it holds the train at standstill
};

struct speed_control_fields
{
    bool BrakeIntervention = false; // the unit may move the train brake handle
    double SpeedCtrlDelay = 2.0;    // s
    double MaxVel = 120.0;          // km/h
    double Offset = -0.5;           // km/h added to the target speed
    double kPpos = 0.5;
    double kPneg = 0.5;

    TSpeedCtrlUnit SpeedCtrlUnit;
    double EimcValue = 0.0; // the induction-motor controller value in force, -1..1, negative when braking
};
