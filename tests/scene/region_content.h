// The static geometry a region holds, gathered for the tests: every shape and lines node in slot order, the section's
// own shapes before the cells' in cell order, the opaque ones of a cell before its translucent ones.
#pragma once

#include <vector>

#include "scene/region.h"

struct region_content
{
    struct shape_place
    {
        scene::shape_node const* node;
        scene::section const* section;
        scene::cell const* cell; // null for a shape of the section's own list
    };
    struct lines_place
    {
        scene::lines_node const* node;
        scene::cell const* cell;
    };

    explicit region_content(scene::region const& Region)
    {
        for (auto const& [slot, section] : Region.made_sections())
        {
            for (auto const& shape : section->shapes)
            {
                shapes.push_back({&shape, section, nullptr});
            }
            for (auto const& cell : section->cells)
            {
                for (auto const* list : {&cell.shapes_opaque, &cell.shapes_translucent})
                {
                    for (auto const& shape : *list)
                    {
                        shapes.push_back({&shape, section, &cell});
                    }
                }
                for (auto const& node : cell.lines)
                {
                    lines.push_back({&node, &cell});
                }
            }
        }
    }

    std::vector<shape_place> shapes;
    std::vector<lines_place> lines;
};
