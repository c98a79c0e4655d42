#pragma once

// The vehicle's full per-step update: overhead power, the rail-joint clatter, the wheel angles, the pantographs, the
// wipers and mirrors, the cab binding and the ED-brake blending.

#include <array>
#include <vector>

// What the last blending of the unit's brakes found and asked for.
struct TEdBrakeValues
{
    double Mass = 0.0;              // kg of the unit
    double DecelerationLimit = 0.0; // m/s²
    double Total = 0.0;             // N the unit is to brake with
    double Pneumatic = 0.0;         // N the air brakes could give at most
    double ED = 0.0;                // N asked of the electric brake
    double ActualED = 0.0;          // N the electric brake gives
    double PneumaticDemand = 0.0;   // N left for the air brakes
    int Capped = 0;                 // vehicles whose air brake share was capped
};

// How one wiper runs through its strokes; its position is the vehicle's WiperStates entry.
struct wiper_motion
{
    double SinceTop{0.0};  // s since it last reached the end of its stroke
    double SinceRest{0.0}; // s since it last lay at rest
    bool Returning{false}; // on its way back to rest
    int Mode{0};           // the wiper mode it runs in, taken at rest
};

struct vehicle_update_fields
{
    bool HasCab{false};        // a cab object is bound to the vehicle; set by the cab
    bool LeftByDriver{false};  // the user left the cab for another vehicle of the train; set by the cab
    float CabLightLevel{0.f};  // the light level of the cab the driver sits in, 0..1; set by the cab
    double WireVoltage{0.0};   // V from the overhead wire (or the vehicle's own supply) for this step
    double PowerLossTime{0.0}; // s without wire voltage
    double JointSpacing{-1.0}; // m between rail joints of the track the clatter points were set for; -1 none
    // the voltage at the front and rear pantograph, which the pantograph step writes
    std::array<double, 2> PantographVoltages{};
    // rotation angles, degrees 0..360, of the small wheels, the driven wheels and the trailing wheels, and how far
    // each turned in the last step
    std::array<double, 3> WheelAngle{};
    std::array<double, 3> WheelAngleRate{};
    double PantographRaiseRate{0.0};        // rad the pantographs' lower arms may rise by this step
    std::array<bool, 2> PantographWasUp{};  // the front and rear pantograph were up at the last update
    std::vector<wiper_motion> Wipers;       // one per wiper, as WiperStates
    std::array<double, 2> MirrorPosition{}; // of the mirrors of side 0 and side 1, 0 folded .. 1 out
    // the ED-brake log (its file is EdBrakeLog)
    double EdBrakeLogTime = 0.0; // s since the file was opened
    double EdBrakeLogIdle = 0.0; // s standing or under power while it is open
    int EdBrakeLogCounter = 0;   // files opened so far
    // the blending
    double EdBrakeShare = 0.0;     // N of electric brake asked for in the last step
    double EdBrakeRiseTimer = 0.0; // s a rise of the electric brake share has waited
    bool EdBrakeHold = false;      // the unit is held at standstill
    bool EdBrakeHoldRelease = false;
    TEdBrakeValues EdBrakeValues;
};
