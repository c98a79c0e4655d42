// The switches of electrical and auxiliary equipment, the motor blowers and
// the pantograph valves.
#pragma once

#include <array>

struct TMotorBlowers
{
    int Start = 0; // start mode
    bool Switch = false;
    bool SwitchOff = false;
    bool IsActive = false;
    float Speed = 0.f;          // positive: a factor of the engine speed; negative: fixed revolutions
    float SustainTime = 0.f;    // s the blowers keep running at standstill
    float StartVelocity = -1.f; // -1: no speed rule
    float Revolutions = 0.f;
    float StopTimer = 0.f;
};

// A pantograph valve: whether air may reach the pantographs behind it.
struct TPantValve
{
    int Start = 0; // start mode
    bool Raise = false;
    bool Lower = false;
    bool IsOpen = false;
    bool Solenoid = false;
    bool Spring = false;
};

// The valve of one pantograph and whether air reaches it.
struct TPantograph : TPantValve
{
    bool IsUp = false;
};

struct switch_fields
{
    bool Mains = false; // the main switch is closed
    bool BatterySwitch = false;
    bool HeatingSwitch = false;
    bool Sanding = false;                                      // sand is being dropped
    double SandAmount = 0.0;                                   // sand left
    std::array<TMotorBlowers, 2> MotorBlowers;                 // 0 front, 1 rear
    TPantValve PantsValve{0, false, false, false, true, true}; // the common valve of all pantographs
    std::array<TPantograph, 2> Pantographs;                    // 0 front, 1 rear
};
