// The brake objects built after loading: the distributor valve, the two brake
// handles and the two pipes. Shared: a copy of the physics object works the
// same brake system as its source.
#pragma once

#include <memory>

#include "physics/brake_objects.h"

struct brake_assembly_fields
{
    std::shared_ptr<TBrake> Brake;
    std::shared_ptr<TDriverHandle> Handle;    // train brake handle
    std::shared_ptr<TDriverHandle> LocHandle; // independent brake handle
    std::shared_ptr<TReservoir> Pipe;         // brake pipe
    std::shared_ptr<TReservoir> Pipe2;        // main pipe
    double BrakePipeSize = 0.0;               // bore of the brake pipe and its hoses: 0.792 or 0.507
};
