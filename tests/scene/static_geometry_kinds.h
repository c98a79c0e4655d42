// The triangle and line nodes of the scenery text, read as the scenario loader reads them; while the scenery's
// region cache is in use the nodes' text is skipped, and the cache is read into the region after the scenery.
#pragma once

#include "scene/region.h"
#include "scene/scenery_nodes.h"
#include "tests/support/scenery_text.h"

namespace static_geometry
{

inline void read_region_cache(scene::scratch_data& Scratchpad)
{
    if (Scratchpad.binary_terrain)
    {
        Scratchpad.binary_terrain = simulation::Region->deserialize(Scratchpad.name);
    }
}

// clang-format off
inline scenery_text::node_kind const kinds[] = {{"triangles", &scene::read_shape_node}, {"triangle_strip", &scene::read_shape_node}, {"triangle_fan", &scene::read_shape_node}, {"lines", &scene::read_lines_node}, {"line_strip", &scene::read_lines_node}, {"line_loop", &scene::read_lines_node}};
inline scenery_text::post_load_step const cache_read{scenery_text::step_region_cache, &read_region_cache};
// clang-format on

} // namespace static_geometry
