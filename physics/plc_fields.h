// The vehicle's PLC program and its state.
#pragma once

#include "physics/plc_program.h"

struct plc_fields
{
    // Read at every step, so kept in the step's own block (step_fields.h): Plc.
};
