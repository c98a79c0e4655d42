#pragma once

namespace simulation
{

// Installs what the scenario's own subsystem gives the folders below it: the scenery sounds found by name for the
// events, the radio messages for the driven train, the season and weather that the settings reader asks the world
// environment for, the scenario loader as mode 1, the driving mode's frame of the simulation (app_hooks) and the
// view of the vehicles and events for the application shell. The AI drivers' (and so the cab's and the vehicles') come
// first. A second call does nothing. Programs and tests that link this folder call it once before they load a scenario.
void install();

} // namespace simulation
