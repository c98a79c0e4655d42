#pragma once

// What the map view needs of the renderer it draws with: the map draws off-screen with the OpenGL 3.3 renderer's own
// geometry banks, so only that renderer can show it. Its folder installs the operations from its install(); until
// then (and with any other renderer current) the map is not supported and its window closes.

#include <vector>

#include "gfx/geometry_bank.h"

class TAnimModel;

namespace ui
{

struct map_drawing_hooks
{
    using handle_iterator = std::vector<gfx::geometry_handle>::const_iterator;

    static bool stand_in_supported() { return false; }

    // the current renderer is the one the map draws with
    bool (*supported)() = &stand_in_supported;
    // draw the chunks with positions, normals and texture coordinates, the bound program and blocks as they are
    void (*draw_geometry)(gfx::geometry_handle Handle) = nullptr;
    void (*draw_geometry_range)(handle_iterator First, handle_iterator Last) = nullptr;
    // brings the model's lights up to date for the frame, as drawing it would
    void (*update_model)(TAnimModel& Model) = nullptr;

    // The one set of installed operations.
    static map_drawing_hooks& installed();
};

} // namespace ui
