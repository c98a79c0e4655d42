#pragma once

// Vertex records of all drawable geometry and their two binary forms.

#include <cstdint>
#include <iosfwd>
#include <vector>

#include <glm/glm.hpp>

// A vertex of scenery shapes and lines, kept in world coordinates.
struct world_vertex
{
    glm::dvec3 position{0.0};
    glm::vec3 normal{0.f};
    glm::vec2 texture{0.f};
};

namespace gfx
{

// OpenGL primitive codes, whatever the renderer's API.
enum primitive_type : int
{
    points = 0,
    lines = 1,
    line_loop = 2,
    line_strip = 3,
    triangles = 4,
    triangle_strip = 5,
    triangle_fan = 6
};

struct basic_vertex
{
    glm::vec3 position{0.f};
    glm::vec3 normal{0.f};
    glm::vec2 texture{0.f};
    // xyz the tangent, w its handedness (+1 or -1); w is 0 while no tangent was computed
    glm::vec4 tangent{0.f};

    basic_vertex() = default;
    basic_vertex(glm::vec3 const& position, glm::vec3 const& normal, glm::vec2 const& texture)
        : position(position), normal(normal), texture(texture)
    {
    }

    // plain form: float32 fields, 32 bytes (48 with the tangent)
    void serialize(std::ostream& output, bool with_tangent) const;
    void deserialize(std::istream& input, bool with_tangent);
    // packed form: half-float position and texture, 10-10-10-2 normal and tangent, 16 bytes (20 with the tangent)
    void serialize_packed(std::ostream& output, bool with_tangent) const;
    void deserialize_packed(std::istream& input, bool with_tangent);

    // position relative to the origin; the tangent is left zero
    void from_world(world_vertex const& vertex, glm::dvec3 const& origin);
    world_vertex to_world(glm::dvec3 const& origin) const;
};
static_assert(sizeof(basic_vertex) == 48);

// Extra per-vertex data, kept beside the vertices of a chunk when a model declares it.
struct vertex_userdata
{
    glm::vec4 data{0.f};

    void serialize(std::ostream& output) const;
    void deserialize(std::istream& input);
    void serialize_packed(std::ostream& output) const;
    void deserialize_packed(std::istream& input);
};
static_assert(sizeof(vertex_userdata) == 16);

using vertex_array = std::vector<basic_vertex>;
using userdata_array = std::vector<vertex_userdata>;
using index_array = std::vector<std::uint32_t>;

// The packings of the binary forms, exposed for the model and cache code and for tests.
namespace packing
{
std::uint64_t pack_position(glm::vec3 const& position);
glm::vec3 unpack_position(std::uint64_t packed);
// 10-10-10 signed-normalised; bits 30-31 stay zero and are ignored when read
std::uint32_t pack_normal(glm::vec3 const& normal);
glm::vec3 unpack_normal(std::uint32_t packed);
// 10-10-10-2 signed-normalised, w in bits 30-31
std::uint32_t pack_tangent(glm::vec4 const& tangent);
glm::vec4 unpack_tangent(std::uint32_t packed);
// four half floats, component 0 in the lowest bits
std::uint64_t pack_half4(glm::vec4 const& value);
glm::vec4 unpack_half4(std::uint64_t packed);
} // namespace packing

// Computes the tangents of the triangles of a vertex list in place (see geometry.cpp).
void calculate_tangents(vertex_array& vertices, index_array const& indices, int type);
// Merges equal vertices that lie close together in the list and builds the index list that addresses them.
void calculate_indices(index_array& indices, vertex_array& vertices, userdata_array& userdata, float scale);
// The same with an explicit window of positions compared with each vertex.
void calculate_indices(index_array& indices, vertex_array& vertices, userdata_array& userdata, float scale, int window);

} // namespace gfx
