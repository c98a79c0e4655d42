// State of the per-step device update: supply, pantographs, converter, blowers and power over couplings.
#pragma once

struct device_step_fields
{
};
