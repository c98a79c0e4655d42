// State of the per-step pneumatics: pipes, reservoirs, compressor and brake force.
#pragma once

struct pneumatics_fields
{
};
