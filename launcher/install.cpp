/*
 * Installs the simulation and the user interface, then registers the factory that makes the
 * launcher mode, with a named scope letting only the first call through.
 */
#include "launcher/install.h"

#include "application/application_mode.h"
#include "core/installs.h"
#include "launcher/launcher_mode.h"
#include "simulation/install.h"
#include "ui/install.h"

#include <memory>

namespace launcher
{

void install()
{
    installs::scope const scope("launcher");
    if (!scope.first())
    {
        return;
    }
    simulation::install();
    ui::install();
    register_mode_factory(mode_id::launcher, []() { return std::make_shared<launcher_mode>(); });
}

} // namespace launcher
