// State of the per-step pneumatics: pipes, reservoirs, compressor and brake force.
#pragma once

struct pneumatics_fields
{
    double PipePress = 0.0;            // bar, brake pipe after the last step
    double BatteryVoltage = 0.0;       // V; the definition gives the starting value
    float BatteryNominalVoltage = 0.f; // V
};
