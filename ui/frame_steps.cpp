/*
 * Passes the steps of a frame straight on to the simulation namespace, keeping no state, so the
 * order of calls is the caller's.
 */
#include "ui/frame_steps.h"

#include "simulation/simulation_state.h"
#include "simulation/system_memcells.h"

namespace ui::frame_steps
{

void publish_clock()
{
    simulation::publish_clock();
}

void refresh_system_memcells()
{
    simulation::refresh_system_memcells();
}

void simulate(double Step, int Iterations)
{
    simulation::update(Step, Iterations);
}

void process_commands()
{
    simulation::process_commands();
}

} // namespace ui::frame_steps
