// The brake objects built after loading: the distributor valve, the two brake
// handles and the two pipes. Shared: a copy of the physics object works the
// same brake system as its source.
#pragma once

#include <memory>

#include "physics/brake_objects.h"

struct brake_assembly_fields
{
    // Read at every step, so kept in the step's own block (step_fields.h): Brake, Handle, LocHandle, Pipe, Pipe2,
    // BrakePipeSize.
};
