#include "ui/install.h"

#include "application/ui_layer.h"
#include "ui/imgui_backend.h"

#include <memory>

namespace ui
{

void install()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    ui_layer::install_backend(std::make_unique<imgui_backend>());
}

} // namespace ui
