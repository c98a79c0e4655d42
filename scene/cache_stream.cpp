/*
 * Packs scene data into a flat byte string and reads it back in the same order. Nothing written
 * here names or tags a field, so each take must mirror the matching put, with the same origin and
 * the same choice about userdata. The writer appends to its output; the reader moves a cursor
 * towards the end and throws cache_damaged when a string or count would run past it.
 */
#include "scene/cache_stream.h"

#include <algorithm>

#include "scene/scene_node.h"

namespace scene
{

namespace
{

// A vertex as the cache stores it: the fields of a basic_vertex without the tangent.
struct cached_vertex
{
    glm::vec3 position;
    glm::vec3 normal;
    glm::vec2 texture;
};
// Vertices are copied as raw bytes, so padding or a changed field would shift the stride; these
// checks stop the build instead.
static_assert(sizeof(cached_vertex) == cached_vertex_size);
static_assert(sizeof(gfx::vertex_userdata) == cached_userdata_size);

} // namespace

void cache_writer::put_string(std::string_view Text)
{
    // Cut at the first NUL, because take_string stops there and would leave the rest to be read as
    // the next field.
    m_output.append(Text.substr(0, Text.find('\0')));
    m_output.push_back('\0');
}

void cache_writer::put_vertices(std::span<world_vertex const> Vertices, glm::dvec3 const& Origin,
                                std::span<gfx::vertex_userdata const> Userdata)
{
    // The flag is not stored. If Userdata is not empty, it needs at least one entry per vertex.
    bool const with_userdata = !Userdata.empty();
    std::size_t const stride = cached_vertex_size + (with_userdata ? cached_userdata_size : 0);
    std::size_t at = m_output.size();
    m_output.resize(at + Vertices.size() * stride);
    char* output = m_output.data();
    for (std::size_t n = 0; n < Vertices.size(); ++n, at += stride)
    {
        gfx::basic_vertex local;
        local.from_world(Vertices[n], Origin);
        cached_vertex const stored{local.position, local.normal, local.texture};
        std::memcpy(output + at, &stored, cached_vertex_size);
        if (with_userdata)
        {
            std::memcpy(output + at + cached_vertex_size, &Userdata[n], cached_userdata_size);
        }
    }
}

std::string cache_reader::take_string(char const* What)
{
    char const* const terminator = std::find(m_cursor, m_end, '\0');
    if (terminator == m_end)
    {
        throw cache_damaged(std::string("cut short in ") + What);
    }
    std::string text(m_cursor, terminator);
    m_cursor = terminator + 1;
    return text;
}

std::uint32_t cache_reader::take_count(std::size_t Size, char const* What)
{
    std::uint32_t const count = take_u32(What);
    // Dividing avoids the overflow that count * Size could hit. With 100 bytes left and Size 32, 3
    // passes and 4 throws. Size must not be zero.
    if (count > left() / Size)
    {
        throw cache_damaged(std::string(What) + " count " + std::to_string(count) + " runs past the end of the file");
    }
    return count;
}

void cache_reader::take_vertices(std::uint32_t Count, glm::dvec3 const& Origin, bool With_userdata,
                                 std::vector<world_vertex>& Vertices, std::vector<gfx::vertex_userdata>& Userdata)
{
    std::size_t const stride = cached_vertex_size + (With_userdata ? cached_userdata_size : 0);
    if (Count > left() / stride)
    {
        throw cache_damaged("vertex count " + std::to_string(Count) + " runs past the end of the file");
    }
    char const* input = advance(Count * stride, "vertices");
    // Reserved only after the bounds check, so a damaged count can't demand a huge allocation. New
    // vertices go after those already in the vector.
    Vertices.reserve(Vertices.size() + Count);
    if (With_userdata)
    {
        Userdata.reserve(Userdata.size() + Count);
    }
    for (std::size_t n = 0; n < Count; ++n, input += stride)
    {
        cached_vertex stored;
        std::memcpy(&stored, input, cached_vertex_size);
        // as basic_vertex::to_world does, here where the compiler sees it
        Vertices.push_back({glm::dvec3(stored.position) + Origin, stored.normal, stored.texture});
        if (With_userdata)
        {
            gfx::vertex_userdata& extra = Userdata.emplace_back();
            std::memcpy(&extra, input + cached_vertex_size, cached_userdata_size);
        }
    }
}

void bounding_area::serialize(cache_writer& Output) const
{
    Output.put_dvec3(center);
    Output.put(radius);
}

void bounding_area::deserialize(cache_reader& Input)
{
    center = Input.take_dvec3("area");
    // The larger radius wins, so loading never shrinks one already set: stored 5 over a current 8
    // stays 8.
    radius = std::max(Input.take<float>("area"), radius);
}

} // namespace scene
