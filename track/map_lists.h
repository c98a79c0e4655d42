#pragma once

// What the map view gathers from the tracks every time it draws: handles of the prebuilt map line chunks of the
// tracks that hold vehicles, of the tracks behind and ahead of them, and of one branch of a switch. The map view
// draws the listed chunks.

#include <vector>

#include "gfx/geometry_bank.h"

struct map_lists
{
    std::vector<gfx::geometry_handle> occupied;
    std::vector<gfx::geometry_handle> highlight;
    std::vector<gfx::geometry_handle> switch_branch;
};
