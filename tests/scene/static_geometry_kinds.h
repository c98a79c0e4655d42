// The triangle and line nodes of the scenery text, read as the scenario loader reads them: the node's text is
// imported into a shape or lines node, which the region places by the reader's context. While the scenery's region
// cache is in use the nodes' text is skipped, and the cache is read into the region after the scenery.
#pragma once

#include <string>

#include "scene/region.h"
#include "scene/shape.h"
#include "tests/support/scenery_text.h"

namespace static_geometry
{

// Skips the rest of a node up to its closing word; true when the cache is in use and the node was skipped.
inline bool skipped(scenery_text::node_record& Record, std::string const& Closing)
{
    if (!Record.scratchpad.binary_terrain)
    {
        return false;
    }
    for (auto token = Record.input.readString(true, scenery_text::delimiters); !token.empty() && token != Closing;
         token = Record.input.readString(true, scenery_text::delimiters))
    {
    }
    return true;
}

inline void read_shape(scenery_text::node_record& Record)
{
    if (skipped(Record, "endtri"))
    {
        return;
    }
    scene::shape_node shape;
    shape.import(Record.input, Record.data);
    simulation::Region->insert_shape(std::move(shape), Record.scratchpad, true);
}

inline void read_lines(scenery_text::node_record& Record)
{
    if (skipped(Record, "endline"))
    {
        return;
    }
    scene::lines_node lines;
    lines.import(Record.input, Record.data);
    simulation::Region->insert_lines(std::move(lines), Record.scratchpad);
}

inline void read_region_cache(scene::scratch_data& Scratchpad)
{
    if (Scratchpad.binary_terrain)
    {
        Scratchpad.binary_terrain = simulation::Region->deserialize(Scratchpad.name);
    }
}

// clang-format off
inline scenery_text::node_kind const kinds[] = {{"triangles", &read_shape}, {"triangle_strip", &read_shape}, {"triangle_fan", &read_shape}, {"lines", &read_lines}, {"line_strip", &read_lines}, {"line_loop", &read_lines}};
inline scenery_text::post_load_step const cache_read{scenery_text::step_region_cache, &read_region_cache};
// clang-format on

} // namespace static_geometry
