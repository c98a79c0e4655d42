// The command slot of the vehicle and the commands exchanged with coupled vehicles.
#pragma once

#include <cmath>
#include <limits>
#include <string>

#include <glm/vec3.hpp>

// A command word waiting for the vehicle to carry it out.
struct TVehicleCommand
{
    std::string Command; // empty: none
    double Value1 = 0.0; // for "Load=" and "UnLoad=": the amount still to move
    double Value2 = 0.0; // its sign selects the end through which the command travels on
    int Coupling = 0;    // coupling bits a coupling must hold for the command to pass
    glm::dvec3 Location{0.0};
    int From = -1; // the end it came in through from a neighbour; -1 posted to this vehicle
};

struct vehicle_command_fields
{
    // Read at every step, so kept in the step's own block (step_fields.h): CommandIn.
    std::string CommandLast;          // the last word posted from outside
    double CommandTimer = 0.0;        // s since the last command was posted; the time base of loading
    bool EmergencyBrakeLatch = false; // latched by the "Emergency_brake" command
    int CommandPassFrom = -1;         // while a received command runs: the end it came in through
};

// The coupling bits a switch operation's notify argument sends with: 1 keeps
// the command within a permanently coupled unit (control and permanent
// links), any other value sends it to every control-coupled vehicle. 0 sends
// nothing; the callers test it first.
constexpr int notify_coupling(int Notify)
{
    return Notify == 1 ? 4 | 128 : 4;
}

// A command value as a whole number, rounded down or cut towards 0. Values
// beyond +-INT_MAX give those ends and NaN gives 0, so that no value that
// comes with a command makes an undefined conversion, and the result can be
// negated.
inline int command_floor(double Value)
{
    if (std::isnan(Value))
    {
        return 0;
    }
    double const low = -std::numeric_limits<int>::max();
    double const high = std::numeric_limits<int>::max();
    return static_cast<int>(std::floor(std::fmax(low, std::fmin(high, Value))));
}

inline int command_int(double Value)
{
    if (std::isnan(Value))
    {
        return 0;
    }
    double const low = -std::numeric_limits<int>::max();
    double const high = std::numeric_limits<int>::max();
    return static_cast<int>(std::fmax(low, std::fmin(high, Value)));
}
