// State of the motor protection relays and the indicator values.
#pragma once

struct motor_relay_fields
{
    bool MaxCurrentSwitch = false; // the driver's high current range
};
