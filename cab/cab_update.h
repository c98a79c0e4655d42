#pragma once

// What the cab's step leaves for the driving mode's panels.

#include <array>
#include <string>

namespace cab
{

// The labels of the ten rows of a vehicle's brake values on the vehicle parameters panel: "ch1:  " to "ch9:  ",
// then "ch0:  ". The panel shows row n of the cab's per-vehicle pressures behind label n for a vehicle of the cab's
// train.
std::array<std::string, 10> const& debug_channel_labels();

} // namespace cab
