// The triangle and line nodes of the scenery text, read as the scenario loader reads them: the node's text is
// imported into a shape or lines node, which the region places by the reader's context.
#pragma once

#include "scene/region.h"
#include "scene/shape.h"
#include "tests/support/scenery_text.h"

namespace static_geometry
{

inline void read_shape(scenery_text::node_record& Record)
{
    scene::shape_node shape;
    shape.import(Record.input, Record.data);
    simulation::Region->insert_shape(std::move(shape), Record.scratchpad, true);
}

inline void read_lines(scenery_text::node_record& Record)
{
    scene::lines_node lines;
    lines.import(Record.input, Record.data);
    simulation::Region->insert_lines(std::move(lines), Record.scratchpad);
}

// clang-format off
inline scenery_text::node_kind const kinds[] = {{"triangles", &read_shape}, {"triangle_strip", &read_shape}, {"triangle_fan", &read_shape}, {"lines", &read_lines}, {"line_strip", &read_lines}, {"line_loop", &read_lines}};
// clang-format on

} // namespace static_geometry
