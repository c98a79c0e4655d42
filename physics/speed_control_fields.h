// The speed-control unit: its "SpeedControl:" keys and its state; and the
// demand of the induction-motor controller.
#pragma once

#include <array>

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
    // "SpeedControl:"
    bool SpeedCtrl = false;         // the vehicle has a speed-control unit
    double SpeedCtrlDelay = 2.0;    // s
    bool SpeedCtrlTypeTime = false; // the set speed is changed over time ("SpeedCtrlType=Time")
    int SpeedCtrlATOF = 0;          // bit value 2: a train brake application switches the unit off
    std::array<double, 10> SpeedButtons{30.0, 40.0, 50.0, 60.0, 70.0, 80.0, 90.0, 100.0, 110.0, 120.0}; // km/h
    bool OverrideManual = false;    // while the unit acts, any power demand is full power
    bool BrakeIntervention = false; // the unit may move the train brake handle
    double InitPwr = 1.0;           // the output's limit below MaxPwrVel
    double MaxPwrVel = -1.0;        // km/h
    double StartVel = -1.0;         // km/h below which the unit gives nothing unless the controller is at its top
    double VelStep = 5.0;           // km/h, a step of the target speed
    double PwrStep = 0.1;           // a step of the power set-point
    double MinPwr = 0.0;            // range of the power set-point
    double MaxPwr = 1.0;
    double MinVel = 0.0; // km/h, range of the target speed
    double MaxVel = 120.0;
    double Offset = -0.5; // km/h added to the target speed
    double kPpos = 0.5;   // proportional gains for a positive and a negative speed error
    double kPneg = 0.5;
    double kIpos = 0.0; // integral gains for a non-negative and a negative integral
    double kIneg = 0.0;
    double BrakeIntMaxVel = 30.0; // km/h, the highest speed a diesel's unit brakes at
    double PowerUpSpeed = 1000.0; // the output's rates, per second
    double PowerDownSpeed = 1000.0;

    // the unit
    TSpeedCtrlUnit SpeedCtrlUnit;
    double SpeedCtrlValue = 0.0;     // km/h, the set point given to the unit
    double SpeedCtrlTargetVel = 0.0; // km/h
    double SpeedCtrlPowerSet = 1.0;  // the power set-point P, 0..1
    double SpeedCtrlOutput = 1.0;    // -1..1; 1 while the unit is inactive
    double SpeedCtrlIntegral = 0.0;

    // the induction-motor controller
    double EimcDemand = 0.0;        // -1..1 from the driver's controller, negative when braking
    double EimcValue = 0.0;         // the value in force: the demand limited by the unit's output
    int EimcPrevPos = 0;            // main controller position of the last step
    double EimcPosTimer = 0.0;      // s at that position
    double LocalBrakeEDShare = 0.0; // share of the independent brake the electric brake takes over, 0..1
    double EimcCabInput = 0.0;      // a demand the cab writes directly
};
