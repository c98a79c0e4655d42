// A vehicle for the tests of the brake operations and the speed control, made
// from definition lines and assembled released, with a neighbour coupled
// behind it over the control line too: what the neighbour does shows the
// words the vehicle sent.
#pragma once

#include <string>
#include <vector>

#include "core/coupling_flags.h"
#include "tests/support/air_train.h"

struct operations_rig
{
    // Cab is the vehicle's active and occupied cab; Flags the bits the
    // coupling to the neighbour adds to the coupler and the hoses; Neighbour
    // the neighbour's definition, a wagon unless given.
    explicit operations_rig(std::vector<std::string> const& Lines, int Cab = 1, int Flags = coupling_control,
                            std::vector<std::string> const& Neighbour = wagon_definition())
    {
        train.add(Lines, true, Cab);
        train.add(Neighbour);
        train.front().Couplers[1].CouplingFlags |= Flags;
        train.back().Couplers[0].CouplingFlags |= Flags;
    }

    TVehicleParameters& vehicle() { return train.front(); }
    TVehicleParameters& neighbour() { return train.back(); }

    air_train train;
};
