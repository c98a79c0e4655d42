#pragma once

// Registers what the driver's cab provides to the folders below it: the train table's part in the vehicles' step
// and release (the cab a vehicle drops, the distance the driven vehicle moved, the vehicle and cab the user sits
// in) and the player train as the application shell sees it. Programs and tests that link the cab call it once at
// start; a second call does nothing.

namespace cab
{

void install();

} // namespace cab
