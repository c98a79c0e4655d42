#include "application/install.h"

#include "application/pokeys.h"
#include "core/installs.h"
#include "core/settings_hooks.h"

void application::install()
{
    installs::scope const scope("application");
    if (!scope.first())
    {
        return;
    }
    // the settings hand the cab feedback mode and port over at the end of every reading
    settings_hooks::installed().feedback_mode_set = &PoKeys::ModeSet;
}
