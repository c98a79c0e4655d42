/*
 * Plugs the null renderer and the vertex array switch into the registries that other code
 * consults; the scope lets only the first call through.
 */
#include "gfx/install.h"

#include <memory>

#include "core/installs.h"
#include "core/settings_hooks.h"
#include "gfx/gl/vao.h"
#include "gfx/null_renderer.h"

void gfx::install()
{
    installs::scope const scope("gfx");
    if (!scope.first())
    {
        return;
    }
    gfx_renderer_factory::get_instance().register_renderer(
        "null", []() -> std::unique_ptr<gfx_renderer> { return std::make_unique<null_renderer>(); });
    settings_hooks::installed().disable_vertex_array_objects = &gl::disable_vertex_array_objects;
}
