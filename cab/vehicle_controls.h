#pragma once

// The controller and brake state of a vehicle's physics as the application shell reads it (the mouse's lever drag,
// the outside links).

#include "application/player_cab.h"

class TVehicleParameters;

namespace cab
{

vehicle_controls controls_of(TVehicleParameters const& Physics);

} // namespace cab
