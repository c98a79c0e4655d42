// Tangents and index lists of vertex lists.

#include <cmath>

#include "core/globals.h"
#include "gfx/vertex.h"

namespace gfx
{

namespace
{

// Any unit vector perpendicular to the normal; (1, 0, 0) for a normal without a direction.
glm::vec3 perpendicular_to(glm::vec3 const& normal)
{
    auto const length = glm::length(normal);
    // Written as a negated test so that a NaN length, which fails every comparison, also ends up
    // here.
    if (!(length > 0.f) || !std::isfinite(length))
    {
        return {1.f, 0.f, 0.f};
    }
    auto const n = normal / length;
    // cross with the axis least aligned with the normal
    auto const axis = std::abs(n.x) < 0.9f ? glm::vec3(1.f, 0.f, 0.f) : glm::vec3(0.f, 1.f, 0.f);
    // The 0.9 limit keeps the cross product well away from zero length: with |n.x| below 0.9 it is
    // longer than 0.43, and otherwise |n.y| is at most about 0.44 and it is at least 0.9 long.
    return glm::normalize(glm::cross(n, axis));
}

bool finite(glm::vec3 const& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

} // namespace

// Adds up the texture directions of the triangles around each vertex, then makes the sums into a
// unit tangent perpendicular to the normal, with the handedness in w.
void calculate_tangents(vertex_array& vertices, index_array const& indices, int type)
{
    // Only the first vertex is looked at. The last loop writes 1 or -1 into every w, so a second
    // call on the same list returns here.
    if (vertices.empty() || vertices.front().tangent.w != 0.f)
    {
        return;
    }
    if (type != triangles && type != triangle_strip && type != triangle_fan)
    {
        return;
    }
    // Seven elements give two triangles in a triangle list, with the last element left over, but
    // five in a strip or a fan.
    auto const count = indices.empty() ? vertices.size() : indices.size();
    // fewer than three elements make no triangles
    std::size_t const triangle_count = count < 3 ? 0 : (type == triangles ? count / 3 : count - 2);

    std::vector<glm::vec3> sdirs(vertices.size(), glm::vec3(0.f));
    std::vector<glm::vec3> tdirs(vertices.size(), glm::vec3(0.f));
    // Indices must be below vertices.size(): they address the vertices and both lists of sums
    // directly.
    auto element = [&](std::size_t position) -> std::size_t { return indices.empty() ? position : indices[position]; };

    for (std::size_t t = 0; t < triangle_count; ++t)
    {
        std::size_t e1, e2, e3;
        if (type == triangles)
        {
            e1 = 3 * t, e2 = 3 * t + 1, e3 = 3 * t + 2;
        }
        else if (type == triangle_strip)
        {
            // every other triangle of a strip is wound the other way
            if (t % 2 == 0)
            {
                e1 = t, e2 = t + 1, e3 = t + 2;
            }
            else
            {
                // Triangle 1 reads elements 2, 1, 3, which gives it the same winding as the even
                // ones.
                e1 = t + 1, e2 = t, e3 = t + 2;
            }
        }
        else
        {
            e1 = 0, e2 = t + 1, e3 = t + 2;
        }
        auto const i1 = element(e1), i2 = element(e2), i3 = element(e3);
        auto const& v1 = vertices[i1];
        auto const& v2 = vertices[i2];
        auto const& v3 = vertices[i3];

        auto const edge1 = v2.position - v1.position;
        auto const edge2 = v3.position - v1.position;
        auto const s1 = v2.texture.x - v1.texture.x;
        auto const t1 = v2.texture.y - v1.texture.y;
        auto const s2 = v3.texture.x - v1.texture.x;
        auto const t2 = v3.texture.y - v1.texture.y;
        auto denominator = s1 * t2 - s2 * t1;
        // The denominator is zero when the three texture points coincide or lie on a line.
        // Dividing by 1 instead keeps infinities and NaN out of the sums that neighbouring
        // triangles share.
        if (denominator == 0.f)
        {
            denominator = 1.f;
        }
        auto const r = 1.f / denominator;
        // sdir is how far the position moves per unit of texture x, tdir per unit of texture y.
        // Edges (1,0,0) and (0,1,0) with texture steps (1,0) and (0,1) give exactly those two
        // edges.
        auto const sdir = (t2 * edge1 - t1 * edge2) * r;
        auto const tdir = (s1 * edge2 - s2 * edge1) * r;
        for (auto const index : {i1, i2, i3})
        {
            // The directions are added without normalising, so a triangle whose texture is
            // stretched over a longer distance weighs more.
            sdirs[index] += sdir;
            tdirs[index] += tdir;
        }
    }

    for (std::size_t index = 0; index < vertices.size(); ++index)
    {
        auto& vertex = vertices[index];
        auto const& n = vertex.normal;
        auto const& sdir = sdirs[index];
        auto const& tdir = tdirs[index];
        // Takes away the part of sdir along the normal; this is exact only for a normal of unit
        // length.
        auto tangent = sdir - n * glm::dot(n, sdir);
        auto const length = glm::length(tangent);
        // a degenerate texture mapping (no texture gradient, or one along the normal) leaves no direction
        // to normalise; any direction in the surface's plane is as good as another then
        if (!(length > 1e-12f) || !finite(tangent))
        {
            tangent = perpendicular_to(n);
        }
        else
        {
            tangent /= length;
        }
        // With n (0,0,1) and sdir (1,0,0) the cross product is (0,1,0), so a tdir of (0,1,0) gives
        // 1 and a mirrored mapping gives -1. A zero product counts as 1, so w never becomes 0.
        auto const handedness = glm::dot(glm::cross(n, sdir), tdir) < 0.f ? -1.f : 1.f;
        vertex.tangent = glm::vec4(tangent, handedness);
    }
}

namespace
{

// The comparison is strict: at a tolerance of 0 even identical values are not near, and neither is
// NaN at any tolerance.
inline bool near(float const a, float const b, float const tolerance)
{
    return std::abs(a - b) < tolerance;
}

// The tangent takes no part, so merged vertices keep the tangent of the first one.
inline bool equal(basic_vertex const& a, basic_vertex const& b, float const tolerance)
{
    return near(a.position.x, b.position.x, tolerance) && near(a.position.y, b.position.y, tolerance) &&
           near(a.position.z, b.position.z, tolerance) && near(a.normal.x, b.normal.x, tolerance) &&
           near(a.normal.y, b.normal.y, tolerance) && near(a.normal.z, b.normal.z, tolerance) &&
           near(a.texture.x, b.texture.x, tolerance) && near(a.texture.y, b.texture.y, tolerance);
}

inline bool equal(vertex_userdata const& a, vertex_userdata const& b, float const tolerance)
{
    return near(a.data.x, b.data.x, tolerance) && near(a.data.y, b.data.y, tolerance) &&
           near(a.data.z, b.data.z, tolerance) && near(a.data.w, b.data.w, tolerance);
}

} // namespace

void calculate_indices(index_array& indices, vertex_array& vertices, userdata_array& userdata, float scale)
{
    calculate_indices(indices, vertices, userdata, scale, Global.convertindexrange);
}

// Merges nearly equal vertices and lists for each old position the vertex it became: A, B, A, C
// with a window of 3 or more gives vertices A, B, C and indices 0, 1, 0, 2. Userdata must be empty
// or hold one entry per vertex.
void calculate_indices(index_array& indices, vertex_array& vertices, userdata_array& userdata, float scale, int window)
{
    auto const count = vertices.size();
    auto const has_userdata = !userdata.empty();
    // One tolerance serves positions, normals and texture coordinates alike: a scale of 100 allows
    // 0.001 in each.
    auto const tolerance = scale * 0.00001f;
    // A window of 0 or less, and also of 1, leaves nothing to compare, so every vertex is kept.
    auto const range = window > 0 ? static_cast<std::size_t>(window) : 0;

    indices.resize(count);
    for (std::size_t position = 0; position < count; ++position)
    {
        indices[position] = static_cast<std::uint32_t>(position);
    }

    vertex_array merged_vertices;
    userdata_array merged_userdata;
    merged_vertices.reserve(count);
    if (has_userdata)
    {
        merged_userdata.reserve(count);
    }

    for (std::size_t k = 0; k < count; ++k)
    {
        // An entry starts as its own position and is lowered only by a merge, since the number of
        // a kept vertex is never above that vertex's old position.
        if (indices[k] < k)
        {
            // merged into an earlier vertex
            continue;
        }
        auto const index = static_cast<std::uint32_t>(merged_vertices.size());
        indices[k] = index;
        auto const& vertex = vertices[k];
        // The window counts the vertex itself: with a range of 3, vertex 10 is compared with 11
        // and 12. This bounds the work on long lists.
        auto const end = std::min(count, k + range);
        for (std::size_t i = k + 1; i < end; ++i)
        {
            if (equal(vertices[i], vertex, tolerance) && (!has_userdata || equal(userdata[i], userdata[k], tolerance)))
            {
                // Nearness does not carry over, so a later kept vertex may take over an entry: for
                // x of 0, 1.5 and 0.8 tolerances, the third vertex goes first to 0 and then to 1.
                indices[i] = index;
            }
        }
        merged_vertices.push_back(vertex);
        if (has_userdata)
        {
            merged_userdata.push_back(userdata[k]);
        }
    }

    vertices = std::move(merged_vertices);
    if (has_userdata)
    {
        userdata = std::move(merged_userdata);
    }
}

} // namespace gfx
