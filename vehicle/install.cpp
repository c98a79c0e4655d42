/*
 * Sets up physics, then events, then the vehicle operations, and returns early on a repeated call.
 */
#include "vehicle/install.h"

#include "core/installs.h"
#include "events/install.h"
#include "physics/install.h"

void vehicle::install()
{
    installs::scope const scope("vehicle");
    if (!scope.first())
    {
        return;
    }
    physics::install();
    events::install();
    install_vehicle_operations();
}
