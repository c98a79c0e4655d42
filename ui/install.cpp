#include "ui/install.h"

#include "application/install.h"
#include "application/ui_layer.h"
#include "core/installs.h"
#include "gfx/install.h"
#include "ui/imgui_backend.h"

#include <memory>

namespace ui
{

void install()
{
    installs::scope const scope("ui");
    if (!scope.first())
    {
        return;
    }
    application::install();
    gfx::install();
    ui_layer::install_backend(std::make_unique<imgui_backend>());
}

} // namespace ui
