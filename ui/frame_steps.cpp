#include "ui/frame_steps.h"

#include "application/command_queue.h"
#include "vehicle/vehicle_table.h"

// The simulation state does not run its own frame steps yet: until it does, the vehicles move here, and the
// commands addressed to the simulation are taken and dropped, so that they do not pile up.
namespace ui::frame_steps
{

void publish_clock() {}

void refresh_system_memcells() {}

void simulate(double Step, int Iterations)
{
    if (Step == 0.0)
    {
        return;
    }
    simulation::Vehicles.update(Step, Iterations);
}

void process_commands()
{
    queued_command record;
    while (command_mailbox_instance().pop(make_recipient(command_recipient_kind::simulation), record))
    {
    }
}

} // namespace ui::frame_steps
