/*
 * Makes the interface available to the application: the layers it builds on are installed first,
 * then the drawing back-end, the map object builder and the factory of the driver mode.
 */
#include "ui/install.h"

#include "application/application_mode.h"
#include "application/install.h"
#include "application/ui_layer.h"
#include "core/installs.h"
#include "gfx/install.h"
#include "simulation/install.h"
#include "ui/driver_mode.h"
#include "ui/imgui_backend.h"
#include "ui/map_objects.h"
#include "simulation/map_objects.h"

#include <memory>

namespace ui
{

void install()
{
    installs::scope const scope("ui");
    // A repeated call stops here and leaves the installed back-end alone.
    if (!scope.first())
    {
        return;
    }
    application::install();
    gfx::install();
    simulation::install();
    ui_layer::install_backend(std::make_unique<imgui_backend>());
    map::install_build_map_objects(&map::build_from_scenario);
    register_mode_factory(mode_id::driver, []() { return std::make_shared<driver_mode>(); });
}

} // namespace ui
