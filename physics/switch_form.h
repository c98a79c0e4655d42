// The common form of a switch operation, shared by the groups whose switches
// follow it.
#pragma once

#include <string_view>

class TVehicleParameters;

// Sets the switch and, with Notify other than 0, sends its word to the
// coupled vehicles (1 within the permanently coupled unit, other values the
// control-coupled train) with ActiveCab as the second value. The start mode
// may keep the switch as it is (Changes false); the word goes out all the
// same. True when the switch changed.
bool set_switch(TVehicleParameters& V, bool& Switch, bool State, int Notify, std::string_view Word,
                bool Changes = true);
