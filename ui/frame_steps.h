#pragma once

// The simulation state's share of the driving mode's frame: the clock and the system memory cells brought up to
// date, the simulation's sub-steps, and the commands addressed to the simulation.

namespace ui::frame_steps
{

// The scenario clock into the settings' clock angles.
void publish_clock();
// The memory cells of weather, time and date.
void refresh_system_memcells();
// Iterations sub-steps of Step seconds: the scenery's animations, the power sources and the vehicles. Nothing for a
// step of 0.
void simulate(double Step, int Iterations);
// Runs the commands addressed to the simulation, in order.
void process_commands();

} // namespace ui::frame_steps
