#pragma once

// The AI drivers' part in the folders below them: the vehicles make, delete and ask their drivers and read their
// timetables, the events and the tracks ask a driver whether it is in charge, what its train is called and hand it
// their commands, the cab asks its mode and radio channel and moves it into another vehicle. Installed once, by the
// program's start-up and by the tests that link the drivers, after the cab's; a second call does nothing.

namespace ai
{
void install();
}
