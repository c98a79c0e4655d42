/*
 * Registers read_load_weights as a start-up hook, so the weights are read when that hook runs, not
 * here.
 */
#include "physics/install.h"

#include "core/installs.h"
#include "core/startup_hooks.h"
#include "physics/load_weights.h"

void physics::install()
{
    installs::scope const scope("physics");
    if (!scope.first())
    {
        return;
    }
    startup_hooks::installed().read_load_weights = &read_load_weights;
}
