// The plain and packed binary forms of vertices and userdata, little-endian.

#include <glm/gtc/packing.hpp>

#include "core/binary_stream.h"
#include "gfx/vertex.h"

namespace gfx
{

// The order of the fields is the format, and the stream does not record whether a tangent follows.
// The reader must pass the same flag, or it loses its place by 16 bytes at each vertex.
void basic_vertex::serialize(std::ostream& output, bool with_tangent) const
{
    stream_write_f32(output, position.x);
    stream_write_f32(output, position.y);
    stream_write_f32(output, position.z);
    stream_write_f32(output, normal.x);
    stream_write_f32(output, normal.y);
    stream_write_f32(output, normal.z);
    stream_write_f32(output, texture.x);
    stream_write_f32(output, texture.y);
    if (with_tangent)
    {
        stream_write_f32(output, tangent.x);
        stream_write_f32(output, tangent.y);
        stream_write_f32(output, tangent.z);
        stream_write_f32(output, tangent.w);
    }
}

// Without the flag the tangent member keeps the value it had before the call.
void basic_vertex::deserialize(std::istream& input, bool with_tangent)
{
    position.x = stream_read_f32(input);
    position.y = stream_read_f32(input);
    position.z = stream_read_f32(input);
    normal.x = stream_read_f32(input);
    normal.y = stream_read_f32(input);
    normal.z = stream_read_f32(input);
    texture.x = stream_read_f32(input);
    texture.y = stream_read_f32(input);
    if (with_tangent)
    {
        tangent.x = stream_read_f32(input);
        tangent.y = stream_read_f32(input);
        tangent.z = stream_read_f32(input);
        tangent.w = stream_read_f32(input);
    }
}

// Writes 8 + 4 + 2 + 2 bytes, and 4 more for the tangent. The form is lossy: normal and tangent
// components are clamped to -1..1, position and texture rounded to half floats.
void basic_vertex::serialize_packed(std::ostream& output, bool with_tangent) const
{
    stream_write_u64(output, packing::pack_position(position));
    stream_write_u32(output, packing::pack_normal(normal));
    stream_write_u16(output, glm::packHalf1x16(texture.x));
    stream_write_u16(output, glm::packHalf1x16(texture.y));
    if (with_tangent)
    {
        stream_write_u32(output, packing::pack_tangent(tangent));
    }
}

void basic_vertex::deserialize_packed(std::istream& input, bool with_tangent)
{
    position = packing::unpack_position(stream_read_u64(input));
    normal = packing::unpack_normal(stream_read_u32(input));
    // Each coordinate is read in a statement of its own, which fixes the order of the two reads.
    texture.x = glm::unpackHalf1x16(stream_read_u16(input));
    texture.y = glm::unpackHalf1x16(stream_read_u16(input));
    if (with_tangent)
    {
        // The two-bit w comes back as exactly -1, 0 or 1.
        tangent = packing::unpack_tangent(stream_read_u32(input));
    }
}

void vertex_userdata::serialize(std::ostream& output) const
{
    stream_write_f32(output, data.x);
    stream_write_f32(output, data.y);
    stream_write_f32(output, data.z);
    stream_write_f32(output, data.w);
}

void vertex_userdata::deserialize(std::istream& input)
{
    data.x = stream_read_f32(input);
    data.y = stream_read_f32(input);
    data.z = stream_read_f32(input);
    data.w = stream_read_f32(input);
}

// Takes 8 bytes instead of the plain form's 16. Unlike normals, the components are not clamped to
// -1..1, but they are rounded: 0.1 comes back as about 0.09998.
void vertex_userdata::serialize_packed(std::ostream& output) const
{
    stream_write_u64(output, packing::pack_half4(data));
}

void vertex_userdata::deserialize_packed(std::istream& input)
{
    data = packing::unpack_half4(stream_read_u64(input));
}

} // namespace gfx
