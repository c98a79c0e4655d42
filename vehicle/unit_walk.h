#pragma once

// Walks along a train over its couplings, at the level of the vehicles' physics objects.

#include <algorithm>
#include <vector>

#include "core/coupling_flags.h"
#include "physics/vehicle_parameters.h"

namespace unit_walk
{

constexpr int longest_walk = 300;

// The vehicles reached from Start through its end End over couplings with
// every bit of Mask, Start not counted; at most Limit of them, and a ring ends
// where it began.
inline std::vector<TVehicleParameters*> walk(TVehicleParameters const& Start, int End, int Mask, int Limit)
{
    std::vector<TVehicleParameters*> found;
    TVehicleParameters const* vehicle = &Start;
    int end = End;
    while (static_cast<int>(found.size()) < Limit)
    {
        auto const& coupler = vehicle->Couplers[end];
        TVehicleParameters* next = coupler.Connected;
        if (next == nullptr || (coupler.CouplingFlags & Mask) != Mask || next == &Start)
        {
            break;
        }
        found.push_back(next);
        end = 1 - coupler.ConnectedEnd;
        vehicle = next;
    }
    return found;
}

// The unit over its control couplings, from its end on the occupied cab's
// side to the other.
inline std::vector<TVehicleParameters*> unit_of(TVehicleParameters& Vehicle, int CabSide)
{
    int const towards = (CabSide >= 0) ? 0 : 1;
    auto ahead = walk(Vehicle, towards, coupling_control, longest_walk);
    std::vector<TVehicleParameters*> unit(ahead.rbegin(), ahead.rend());
    unit.push_back(&Vehicle);
    // on a ring the walk ahead found every vehicle already
    for (auto* behind : walk(Vehicle, 1 - towards, coupling_control, longest_walk))
    {
        if (std::find(unit.begin(), unit.end(), behind) != unit.end())
        {
            break;
        }
        unit.push_back(behind);
    }
    return unit;
}

} // namespace unit_walk
