// Triangle and line records (scene/scenery_nodes.h).

#include "scene/scenery_nodes.h"

#include <string>
#include <utility>

#include "core/globals.h"
#include "core/parser.h"
#include "scene/region.h"
#include "scene/scratch_data.h"
#include "scene/shape.h"

namespace scene
{

namespace
{

// The switch-trackbed includes, whose triangles the tracks replace with their own trackbeds.
bool switch_trackbed_file(std::string const& File)
{
    // The shortest name that can match is "scenery/zwr.inc": 11 characters of prefix and 4 of
    // suffix make the 15.
    return File.size() >= 15 && File.starts_with("scenery/zwr") && File.ends_with(".inc");
}

} // namespace

void read_shape_node(node_record& Record)
{
    if (Record.scratchpad.binary_terrain ||
        (Global.createswitchtrackbeds && switch_trackbed_file(Record.input.currentFileName())))
    {
        // The record is still read to its closing word, so that the loader finds the next
        // directive after it and not a stray vertex.
        skip_until(Record.input, "endtri");
        return;
    }
    shape_node shape;
    shape.import(Record.input, Record.data);
    simulation::Region->insert_shape(std::move(shape), Record.scratchpad, true);
}

void read_lines_node(node_record& Record)
{
    // Only the binary terrain flag matters here; the trackbed setting drops triangles but leaves
    // line drawings in place.
    if (Record.scratchpad.binary_terrain)
    {
        skip_until(Record.input, "endline");
        return;
    }
    lines_node lines;
    lines.import(Record.input, Record.data);
    simulation::Region->insert_lines(std::move(lines), Record.scratchpad);
}

} // namespace scene
