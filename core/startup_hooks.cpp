/*
 * Hands out the one startup_hooks object, created on the first call.
 */
#include "core/startup_hooks.h"

#include "core/installs.h"

startup_hooks& startup_hooks::installed()
{
    static startup_hooks hooks;
    static installs::fillers const filled_by{"physics"};
    filled_by.check();
    return hooks;
}
