#pragma once

// The AI drivers' part in the folders below them: the vehicles make, delete and ask their drivers, the events and
// the tracks ask a driver whether it is in charge and what its train is called. Installed once, by the program's
// start-up and by the tests that link the drivers; a second call does nothing.

namespace ai
{
void install();
}
