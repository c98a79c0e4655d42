// State of the per-step pneumatics: pipes, reservoirs, compressor and brake force.
#pragma once

struct pneumatics_fields
{
    double PipePress = 0.0; // bar, brake pipe after the last step
};
