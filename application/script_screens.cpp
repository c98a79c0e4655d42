#include "application/script_screens.h"

#include "application/installable_factory.h"
#include "core/installs.h"

namespace
{

using script_screen_slot = installable_factory<script_screen_tasks, script_screens_standin>;

} // namespace

void set_script_screen_factory(script_screen_factory factory)
{
    script_screen_slot::install(std::move(factory));
}

std::unique_ptr<script_screen_tasks> make_script_screen_tasks()
{
    static installs::fillers const filled_by{"python"};
    filled_by.check();
    return script_screen_slot::make();
}

script_screen_hooks& script_screen_hooks::installed()
{
    static script_screen_hooks hooks;
    static installs::fillers const filled_by{"python"};
    filled_by.check();
    return hooks;
}
