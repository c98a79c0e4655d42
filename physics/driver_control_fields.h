// State of the driver's controls: controllers, reverser and cab activation.
#pragma once

struct driver_control_fields
{
};
