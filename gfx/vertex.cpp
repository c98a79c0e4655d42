/*
 * Packs positions, normals, tangents and four-component values into integers and back, and
 * converts vertices between world coordinates and floats relative to an origin. Each pack function
 * shares its bit layout with the unpack function after it, so the two must change together. The
 * packed stream form of the vertices is built on these pairs.
 */
#include "gfx/vertex.h"

#include <glm/gtc/packing.hpp>

namespace gfx
{

namespace packing
{

// Bits 48-63 stay zero. The step of a half float grows with its size: between 1024 and 2048 it is
// a whole unit, and 65504 is the largest finite value.
std::uint64_t pack_position(glm::vec3 const& position)
{
    return static_cast<std::uint64_t>(glm::packHalf1x16(position.x)) |
           (static_cast<std::uint64_t>(glm::packHalf1x16(position.y)) << 16) |
           (static_cast<std::uint64_t>(glm::packHalf1x16(position.z)) << 32);
}

glm::vec3 unpack_position(std::uint64_t packed)
{
    return {glm::unpackHalf1x16(static_cast<std::uint16_t>(packed)),
            glm::unpackHalf1x16(static_cast<std::uint16_t>(packed >> 16)),
            glm::unpackHalf1x16(static_cast<std::uint16_t>(packed >> 32))};
}

std::uint32_t pack_normal(glm::vec3 const& normal)
{
    return glm::packSnorm3x10_1x2(glm::vec4(normal, 0.f)) & 0x3FFFFFFFu;
}

glm::vec3 unpack_normal(std::uint32_t packed)
{
    return glm::vec3(glm::unpackSnorm3x10_1x2(packed & 0x3FFFFFFFu));
}

std::uint32_t pack_tangent(glm::vec4 const& tangent)
{
    // The two bits of w hold a signed value: +1 is stored as 01, -1 as 11 and 0 as 00, so the
    // handedness survives exactly.
    return glm::packSnorm3x10_1x2(tangent);
}

glm::vec4 unpack_tangent(std::uint32_t packed)
{
    return glm::unpackSnorm3x10_1x2(packed);
}

std::uint64_t pack_half4(glm::vec4 const& value)
{
    return static_cast<std::uint64_t>(glm::packHalf1x16(value.x)) |
           (static_cast<std::uint64_t>(glm::packHalf1x16(value.y)) << 16) |
           (static_cast<std::uint64_t>(glm::packHalf1x16(value.z)) << 32) |
           (static_cast<std::uint64_t>(glm::packHalf1x16(value.w)) << 48);
}

glm::vec4 unpack_half4(std::uint64_t packed)
{
    return {glm::unpackHalf1x16(static_cast<std::uint16_t>(packed)),
            glm::unpackHalf1x16(static_cast<std::uint16_t>(packed >> 16)),
            glm::unpackHalf1x16(static_cast<std::uint16_t>(packed >> 32)),
            glm::unpackHalf1x16(static_cast<std::uint16_t>(packed >> 48))};
}

} // namespace packing

void basic_vertex::from_world(world_vertex const& vertex, glm::dvec3 const& origin)
{
    // Subtracts in double and narrows afterwards: 200000.01 from origin 200000 keeps about 0.01,
    // while a float near 200000 has steps of 1/64.
    position = glm::vec3(vertex.position - origin);
    normal = vertex.normal;
    texture = vertex.texture;
    tangent = glm::vec4(0.f);
}

world_vertex basic_vertex::to_world(glm::dvec3 const& origin) const
{
    return {glm::dvec3(position) + origin, normal, texture};
}

} // namespace gfx
