// What the legacy renderer's passes draw of the world: the scenery of the region around the pass camera, the
// translucent cells, the sky, the precipitation, the cab and the driven vehicle's translucent parts.
#include "renderer/opengl/opengl_renderer.h"

void opengl_renderer::Render_region() {}

void opengl_renderer::Render_translucent_cells() {}

bool opengl_renderer::Render_environment()
{
    return false;
}

void opengl_renderer::Render_precipitation() {}

bool opengl_renderer::Render_cab(TDynamicObject const*, float, bool)
{
    return false;
}

void opengl_renderer::Render_interior(bool) {}

void opengl_renderer::Render_player_vehicle_translucent() {}
