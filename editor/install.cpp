/*
 * Runs the simulation and user-interface installs, then registers a factory that makes a new
 * editor mode on each call; repeated installs return early.
 */
#include "editor/install.h"

#include "application/application_mode.h"
#include "core/installs.h"
#include "editor/editor_mode.h"
#include "simulation/install.h"
#include "ui/install.h"

namespace editor
{

void install()
{
    installs::scope const scope("editor");
    if (!scope.first())
    {
        return;
    }
    simulation::install();
    ui::install();
    register_mode_factory(mode_id::editor, [] { return std::make_shared<editor_mode>(); });
}

} // namespace editor
