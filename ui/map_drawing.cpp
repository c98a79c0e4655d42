/*
 * Keeps the one operation table and runs the filler check on every access.
 */
#include "ui/map_drawing.h"

#include "core/installs.h"

namespace ui
{

map_drawing_hooks& map_drawing_hooks::installed()
{
    static map_drawing_hooks hooks;
    static installs::fillers const filled_by{"renderer_opengl"};
    filled_by.check();
    return hooks;
}

} // namespace ui
