// The vehicle's PLC program and its state.
#pragma once

#include "physics/plc_program.h"

struct plc_fields
{
    plc_program Plc; // empty until a program is given; run by the device step
};
