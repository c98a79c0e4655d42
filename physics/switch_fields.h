// The switches of electrical and auxiliary equipment and the motor blowers.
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

struct switch_fields
{
    bool Mains = false; // the main switch is closed
    bool BatterySwitch = false;
    bool HeatingSwitch = false;
    bool Sanding = false;                      // sand is being dropped
    std::array<TMotorBlowers, 2> MotorBlowers; // 0 front, 1 rear
};
