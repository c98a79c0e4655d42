#pragma once

// The scenario's tables as the application shell reads them (application/simulation_view.h): the main loop's
// checksum and the outside program see the loaded vehicles and events.

class TDynamicObject;
class simulated_vehicle;

namespace simulation
{

// Installs the view over the vehicle table and the event scheduler in place of the one installed before, which goes
// on answering for the tracks and the isolated sections.
void install_scenario_view();

// The shell's view of the vehicle; null for none.
simulated_vehicle* view_of(TDynamicObject* Vehicle);

} // namespace simulation
