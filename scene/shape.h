#pragma once

// The static geometry of the scenery that is not a model: triangle meshes written in the scenery text ("triangles",
// "triangle_strip", "triangle_fan") and the sub-models of terrain models become shape nodes, line drawings ("lines",
// "line_strip", "line_loop") become lines nodes. Both are plain values that the region's cells and sections hold.
// They keep their vertices in world coordinates, in double precision, while the scenery loads and the region merges
// neighbours of the same appearance; when a renderer first draws their section the vertices go to the renderer
// relative to the node's origin (the centre of the cell or section that holds it) and the world copy is released.

#include <deque>
#include <string>
#include <vector>

#include <glm/vec4.hpp>

#include "gfx/geometry_bank.h"
#include "gfx/material.h"
#include "gfx/vertex.h"
#include "scene/scene_node.h"

class cParser;
class TSubModel;

namespace scene
{

class cache_reader;
class cache_writer;
struct scratch_data;

// A straight blend of two vertices: position in double precision, normal and texture coordinates in single
// precision (the normal is not normalised again).
world_vertex interpolate(world_vertex const& A, world_vertex const& B, double T);

// The colours of a shape's material, or a line's colour (diffuse).
struct lighting_data
{
    glm::vec4 diffuse{0.8f, 0.8f, 0.8f, 1.f};
    glm::vec4 ambient{0.2f, 0.2f, 0.2f, 1.f};
    glm::vec4 specular{0.f, 0.f, 0.f, 1.f};

    // All twelve numbers equal; a NaN anywhere makes two records differ.
    bool operator==(lighting_data const& Other) const;
};

class shape_node
{
public:
    // The text of a triangle node after its head; the kind keyword of the head decides how the vertices make
    // triangles. Degenerate triangles are reported and left out; the text may end before its closing word.
    void import(cParser& Input, node_data const& Nodedata);
    // The geometry of a terrain model's sub-model, as the renderer holds it, in the model's own coordinates.
    void import_submodel(TSubModel const& Submodel);

    // The largest distance of a vertex from the centre, computed when it is not known (-1) and kept.
    float radius();
    void invalidate_radius() { area.radius = -1.f; }
    // Takes the other shape's vertices when both share material and colours; the centre moves to the weighted
    // average of both centres.
    bool merge(shape_node const& Other);
    // Cuts a single triangle that reaches more than 200 m past the 1000 m square of its centre at one of that
    // square's borders; the cut-off part is appended to the work list. False when nothing was cut.
    bool split_at_section_border(std::deque<shape_node>& Work);
    // Hands the vertices, relative to the origin, to the renderer as a chunk of triangles in the bank and releases
    // the world copy.
    void create_geometry(gfx::geometry_handle Bank);
    // Empties the vertex and userdata lists.
    void free_geometry();

    // The cache record of the node. The reader asks the current renderer for the material by its stored name.
    void serialize(cache_writer& Output) const;
    void deserialize(cache_reader& Input);

    std::string name;
    bounding_area area;
    double range_squared_min{0.0};
    double range_squared_max{0.0};
    bool visible{true};
    bool translucent{false};
    material_handle material{null_material_handle};
    lighting_data lighting;
    glm::dvec3 origin{0.0};
    gfx::geometry_handle geometry;
    std::vector<world_vertex> vertices; // three a triangle
    // one record a vertex, or none
    std::vector<gfx::vertex_userdata> userdata;
};

class lines_node
{
public:
    // The text of a line node after its head: colour, width and the vertices up to "endline"; the kind keyword of
    // the head decides how the vertices make segments.
    void import(cParser& Input, node_data const& Nodedata);

    // Sets the radius to the largest distance of a vertex from the centre.
    void compute_radius();
    // Takes the other node's segments when both share width and colour.
    bool merge(lines_node const& Other);
    // Hands the vertices, relative to the origin, to the renderer as a chunk of lines and releases the world copy.
    void create_geometry(gfx::geometry_handle Bank);

    void serialize(cache_writer& Output) const;
    void deserialize(cache_reader& Input);

    static constexpr float max_line_width = 30.f;

    std::string name;
    bounding_area area;
    double range_squared_min{0.0};
    double range_squared_max{0.0};
    bool visible{true};
    float line_width{1.f};
    lighting_data lighting; // the line colour is the diffuse one
    glm::dvec3 origin{0.0};
    gfx::geometry_handle geometry;
    std::vector<world_vertex> vertices; // two a segment
};

// Text geometry placed by the reader's context: turned by the "rotate" angles (about z, then x, then y; normals
// too when asked), moved by the innermost "origin", and its centre set to the average of the vertices.
void place_text_geometry(std::vector<world_vertex>& Vertices, bounding_area& Area, scratch_data const& Context,
                         bool Turn_normals);

} // namespace scene
