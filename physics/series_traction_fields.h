// State of the traction of series-motor vehicles: circuit, motors and their currents.
#pragma once

struct series_traction_fields
{
    double RelayTimer = 0.0;      // s since the last relay step
    double MotorVoltage = 0.0;    // V applied to the motor circuit, signed with the direction
    double MotorCurrent = 0.0;    // A of one motor branch, negative while braking electrically
    bool AutoRelaySwitch = false; // the automatic relay is on
};
