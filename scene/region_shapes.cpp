// Placing the scenery's static geometry in the region: shapes and lines nodes are moved into place by the reader's
// context, single large triangles are cut at section borders, and each piece is kept in the cell or the section of
// its centre, merged into a neighbour of the same appearance where one is near.

#include <array>
#include <deque>
#include <string_view>
#include <utility>

#include <glm/geometric.hpp>

#include "core/globals.h"
#include "core/log.h"
#include "core/utilities.h"
#include "gfx/renderer.h"
#include "scene/region.h"
#include "scene/scratch_data.h"

namespace scene
{

namespace
{

// Shapes seen only up to this far (squared: 300 m) go into a cell rather than the section.
constexpr double cell_range_squared_max = 90'000.0;
// Neighbours closer than this take a new node of the same ranges and appearance.
constexpr double shape_merge_distance = 25.0;
constexpr double lines_merge_distance = 10.0;

// The trackbed models of switches, which the track network builds by itself when asked to.
constexpr std::array<std::string_view, 15> switch_trackbeds{
    "rkpd34r190-tpd1",       "rkpd34r190-tpd2",       "rkpd34r190-tpd-oil2",
    "rozkrz8r150-1pods-new", "rozkrz8r150-2pods-new", "rozkrz34r150-tpbps-new2",
    "rozkrz34r150-tpd1",     "rz-1200-185",           "zwr41r500",
    "zwrot-tpd-oil1",        "zwrot34r300pods",       "zwrot34r300pods-new",
    "zwrot34r300pods-old",   "zwrotl65r1200pods-new", "zwrotp65r1200pods-new"};

bool switch_trackbed(material_handle Material)
{
    if (!Global.createswitchtrackbeds || Material <= null_material_handle || !current_renderer)
    {
        return false;
    }
    std::string const name = current_renderer->material(Material).name();
    for (auto const trackbed : switch_trackbeds)
    {
        if (contains(name, trackbed))
        {
            return true;
        }
    }
    return false;
}

void report_outside(char const* Kind, std::string const& Name, glm::dvec3 const& Center)
{
    write_error_log(std::string("Bad scenario: ") + Kind + (Name.empty() ? "" : " \"" + Name + "\"") +
                    " placed in location outside region bounds (" + location_to_string(Center) + ")");
}

void grow_to_hold(bounding_area& Area, glm::dvec3 const& Center, float Radius)
{
    Area.radius = std::max(Area.radius, static_cast<float>(glm::distance(Area.center, Center) + Radius));
}

// Nodes of one cell list merge when both ranges are the same and their centres lie close together.
template <typename Node>
bool merged_nearby(std::vector<Node>& List, Node const& Added, double Distance)
{
    for (auto& node : List)
    {
        if (node.range_squared_min == Added.range_squared_min && node.range_squared_max == Added.range_squared_max &&
            glm::distance(node.area.center, Added.area.center) < Distance && node.merge(Added))
        {
            return true;
        }
    }
    return false;
}

} // namespace

void section::insert_shape(shape_node Shape)
{
    float const reach = Shape.radius();
    grow_to_hold(area, Shape.area.center, reach);
    if (Shape.translucent || Shape.range_squared_max <= cell_range_squared_max || Shape.range_squared_min > 0.0)
    {
        cell& home = cell_at(Shape.area.center);
        home.has_content = true;
        grow_to_hold(home.area, Shape.area.center, reach);
        auto& list = Shape.translucent ? home.shapes_translucent : home.shapes_opaque;
        if (!merged_nearby(list, Shape, shape_merge_distance))
        {
            Shape.origin = home.area.center;
            list.push_back(std::move(Shape));
        }
        return;
    }
    // seen from far off: one node per appearance for the whole section
    for (auto& node : shapes)
    {
        if (node.merge(Shape))
        {
            return;
        }
    }
    Shape.origin = area.center;
    shapes.push_back(std::move(Shape));
}

void region::insert_shape(shape_node Shape, scratch_data const& Context, bool Transform)
{
    if (switch_trackbed(Shape.material) || Shape.vertices.empty())
    {
        return;
    }
    std::deque<shape_node> pieces;
    pieces.push_back(std::move(Shape));
    if (Transform)
    {
        place_text_geometry(pieces.front().vertices, pieces.front().area, Context, true);
        // pieces cut off are cut again in their turn; a piece whose centre lies outside the region is left whole,
        // since nothing of it is kept, so that a triangle far outside is not cut without end
        for (std::size_t n = 0; n < pieces.size(); ++n)
        {
            while (contains(pieces[n].area.center) && pieces[n].split_at_section_border(pieces))
            {
            }
        }
    }
    for (auto& piece : pieces)
    {
        piece.invalidate_radius();
        if (contains(piece.area.center))
        {
            section_at(piece.area.center).insert_shape(std::move(piece));
        }
        else
        {
            report_outside("shape node", piece.name, piece.area.center);
        }
    }
}

void region::insert_lines(lines_node Lines, scratch_data const& Context)
{
    if (Lines.vertices.empty())
    {
        return;
    }
    place_text_geometry(Lines.vertices, Lines.area, Context, false);
    Lines.compute_radius();
    if (!contains(Lines.area.center))
    {
        report_outside("lines node", Lines.name, Lines.area.center);
        return;
    }
    // lines leave the radii of their cell and section as they are
    cell& home = section_at(Lines.area.center).cell_at(Lines.area.center);
    home.has_content = true;
    if (!merged_nearby(home.lines, Lines, lines_merge_distance))
    {
        Lines.origin = home.area.center;
        home.lines.push_back(std::move(Lines));
    }
}

} // namespace scene
