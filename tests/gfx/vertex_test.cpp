/*
 * Checks the binary forms of vertices and vertex user data by writing them to string streams and
 * reading them back. The plain form must return the same values, while the packed form may lose
 * precision within stated bounds. Exact byte and bit patterns are checked too, since a round trip
 * alone would pass if writer and reader shared the same wrong layout. The last test moves a vertex
 * between double precision world coordinates and single precision ones around an origin.
 */
#include <cmath>
#include <cstdint>
#include <sstream>

#include <gtest/gtest.h>

#include "gfx/vertex.h"

namespace
{

std::string bytes_of(gfx::basic_vertex const& vertex, bool packed, bool with_tangent)
{
    std::ostringstream output;
    if (packed)
    {
        vertex.serialize_packed(output, with_tangent);
    }
    else
    {
        vertex.serialize(output, with_tangent);
    }
    return output.str();
}

gfx::basic_vertex sample_vertex()
{
    gfx::basic_vertex vertex({1.5f, -2.25f, 1000.7f}, glm::normalize(glm::vec3(0.3f, -0.4f, 0.8f)), {0.25f, -3.5f});
    vertex.tangent = glm::vec4(glm::normalize(glm::vec3(0.8f, 0.6f, 0.f)), -1.f);
    return vertex;
}

TEST(vertex_forms, plain_round_trip_keeps_every_bit)
{
    auto const vertex = sample_vertex();
    for (bool const with_tangent : {false, true})
    {
        SCOPED_TRACE(with_tangent);
        auto const bytes = bytes_of(vertex, false, with_tangent);
        // Position, normal and texture take 3 + 3 + 2 floats of 4 bytes, 32 in all; the tangent
        // adds 4 floats, giving 48.
        EXPECT_EQ(bytes.size(), with_tangent ? 48u : 32u);
        std::istringstream input(bytes);
        gfx::basic_vertex read;
        read.deserialize(input, with_tangent);
        // Reading exactly to the end leaves the stream good, while asking for one byte more would
        // set its end and fail bits. Together with the size check this shows that the reader takes
        // no more than was written.
        EXPECT_TRUE(input.good());
        EXPECT_EQ(read.position, vertex.position);
        EXPECT_EQ(read.normal, vertex.normal);
        EXPECT_EQ(read.texture, vertex.texture);
        EXPECT_EQ(read.tangent, with_tangent ? vertex.tangent : glm::vec4(0.f));
    }
    // little-endian float32: 1.5 is 00 00 C0 3F
    EXPECT_EQ(bytes_of(sample_vertex(), false, false).substr(0, 4), std::string("\x00\x00\xC0\x3F", 4));
}

TEST(vertex_forms, packed_round_trip_is_close)
{
    auto const vertex = sample_vertex();
    for (bool const with_tangent : {false, true})
    {
        SCOPED_TRACE(with_tangent);
        auto const bytes = bytes_of(vertex, true, with_tangent);
        // Four half floats of position take 8 bytes, the normal 4 and the texture 4, giving 16;
        // the packed tangent adds 4.
        EXPECT_EQ(bytes.size(), with_tangent ? 20u : 16u);
        std::istringstream input(bytes);
        gfx::basic_vertex read;
        read.deserialize_packed(input, with_tangent);
        EXPECT_TRUE(input.good());
        // half floats keep 11 significant bits, 10-bit normals steps of 1/511
        for (int axis = 0; axis < 3; ++axis)
        {
            // The bound is relative because the step of a half float grows with its value: near
            // 1000.7 the step is 0.5, so 1000.5 comes back, 0.2 off where about 0.98 is allowed.
            EXPECT_NEAR(read.position[axis], vertex.position[axis], std::abs(vertex.position[axis]) / 1024.f);
            EXPECT_NEAR(read.normal[axis], vertex.normal[axis], 1.f / 511.f);
        }
        EXPECT_EQ(read.texture, vertex.texture); // both are exact in half precision
        if (with_tangent)
        {
            EXPECT_NEAR(read.tangent.x, vertex.tangent.x, 1.f / 511.f);
            EXPECT_NEAR(read.tangent.y, vertex.tangent.y, 1.f / 511.f);
            EXPECT_EQ(read.tangent.z, 0.f);
            EXPECT_EQ(read.tangent.w, -1.f);
        }
        else
        {
            EXPECT_EQ(read.tangent, glm::vec4(0.f));
        }
    }
}

TEST(vertex_forms, packed_layout)
{
    gfx::basic_vertex vertex({1.f, -2.f, 0.5f}, {0.f, 0.f, 1.f}, {1.f, 0.5f});
    vertex.tangent = {1.f, 0.f, 0.f, -1.f};
    auto const bytes = bytes_of(vertex, true, true);
    // The cast to unsigned char comes first because plain char may be signed: 0xC0 would otherwise
    // widen to 0xFFFFFFC0 and spoil the values put together from it.
    auto const byte = [&](std::size_t index)
    { return static_cast<unsigned>(static_cast<unsigned char>(bytes[index])); };
    auto const u16 = [&](std::size_t at) { return byte(at) | byte(at + 1) << 8; };
    auto const u32 = [&](std::size_t at) { return u16(at) | u16(at + 2) << 16; };
    // position: x, y, z half floats in bits 0-47, bits 48-63 zero
    EXPECT_EQ(u16(0), 0x3C00u);
    // A half float has its sign in bit 15 and an exponent biased by 15 from bit 10, so -2 is
    // 0x8000 | 16 << 10 = 0xC000, and 0.5 is 14 << 10 = 0x3800.
    EXPECT_EQ(u16(2), 0xC000u);
    EXPECT_EQ(u16(4), 0x3800u);
    EXPECT_EQ(u16(6), 0u);
    // the normal (0, 0, 1): 511 in bits 20-29
    EXPECT_EQ(u32(8), 0x1FF00000u);
    EXPECT_EQ(u16(12), 0x3C00u);
    EXPECT_EQ(u16(14), 0x3800u);
    // tangent x = 511, w = -1 sets bits 30 and 31
    EXPECT_EQ(u32(16), 0xC00001FFu);
}

TEST(vertex_forms, ten_bit_packing)
{
    using namespace gfx::packing;
    EXPECT_EQ(pack_normal({0.f, 0.f, 1.f}), 0x1FF00000u);
    EXPECT_EQ(pack_normal({0.f, 0.f, -1.f}), 0x20100000u); // -511 in two's complement, 10 bits
    EXPECT_EQ(pack_normal({2.f, 0.f, 0.f}), 0x1FFu);       // clamped to 1
    // The sign w is a two-bit two's complement number in bits 30-31: -1 is 11, giving 0xC0000000,
    // and 1 is 01, giving 0x40000000.
    EXPECT_EQ(pack_tangent({0.f, 0.f, 0.f, -1.f}), 0xC0000000u);
    EXPECT_EQ(pack_tangent({0.f, 0.f, 0.f, 1.f}), 0x40000000u);
    // bits 30-31 of a normal are ignored when read
    EXPECT_EQ(unpack_normal(0xC0000000u | 0x1FF00000u), glm::vec3(0.f, 0.f, 1.f));
    EXPECT_EQ(unpack_tangent(0xC0000000u).w, -1.f);
    // -512 reads back clamped to -1
    EXPECT_EQ(unpack_normal(0x200u).x, -1.f);
}

// IEEE binary16 patterns of Python's struct module ('e' format, round to nearest even)
struct half_reference
{
    float value;
    // The expected pattern of the packed value, with the sign in the top bit.
    std::uint16_t bits;
    // What the pattern unpacks to, which differs from the value wherever packing had to round.
    float back;
};

TEST(vertex_forms, half_floats_agree_with_reference)
{
    // 65519 lies just below 65520, the midpoint between 65504 and the next step, so it still
    // rounds down to the largest finite half instead of overflowing.
    half_reference const references[] = {
        {0.0f, 0x0000, 0.0f},
        {-0.0f, 0x8000, -0.0f},
        {1.0f, 0x3C00, 1.0f},
        {-2.0f, 0xC000, -2.0f},
        {3.14159f, 0x4248, 3.140625f},
        {-0.0001f, 0x868E, -0.00010001659393310547f},
        {1.f / 3.f, 0x3555, 0.333251953125f},
        {65504.0f, 0x7BFF, 65504.0f},
        {65519.0f, 0x7BFF, 65504.0f},
        {1000.7f, 0x63D1, 1000.5f},
        {-123.456f, 0xD7B7, -123.4375f},
        {6.1e-05f, 0x03FF, 6.097555160522461e-05f},               // largest subnormal
        {1e-07f, 0x0002, 1.1920928955078125e-07f},                // subnormal
        {5.960464477539063e-08f, 0x0001, 5.960464477539063e-08f}, // smallest subnormal
        {2.9e-08f, 0x0000, 0.0f},                                 // below half the smallest: zero
    };
    for (auto const& reference : references)
    {
        SCOPED_TRACE(reference.value);
        auto const packed = gfx::packing::pack_half4(glm::vec4(reference.value, 0.f, 0.f, 0.f));
        EXPECT_EQ(packed & 0xFFFF, reference.bits);
        // Negative zero compares equal to zero here, so its sign is proved only by the pattern
        // 0x8000 checked before.
        EXPECT_EQ(gfx::packing::unpack_half4(packed).x, reference.back);
        auto const position = gfx::packing::pack_position(glm::vec3(0.f, 0.f, reference.value));
        // The shift leaves z in the low 16 bits with the unused bits 48-63 above it, so equality
        // also proves that those are zero.
        EXPECT_EQ(position >> 32, reference.bits);
    }
    // overflow goes to infinity
    EXPECT_EQ(gfx::packing::pack_half4(glm::vec4(1e5f, -1e5f, 0.f, 0.f)) & 0xFFFFFFFF, 0xFC007C00u);
    // The infinity, 0x7C00 in a half float, must survive unpacking too and not turn into a large
    // finite number.
    EXPECT_TRUE(std::isinf(gfx::packing::unpack_position(gfx::packing::pack_position({1e5f, 0.f, 0.f})).x));
}

TEST(userdata_forms, round_trips_and_component_order)
{
    gfx::vertex_userdata const userdata{{1.f, -2.f, 0.5f, 3.14159f}};
    std::ostringstream plain, packed;
    userdata.serialize(plain);
    userdata.serialize_packed(packed);
    EXPECT_EQ(plain.str().size(), 16u);
    // The length is asserted before the bytes are compared: four half floats of 2 bytes each.
    ASSERT_EQ(packed.str().size(), 8u);
    // component 0 in bits 0-15 ... component 3 in bits 48-63
    EXPECT_EQ(packed.str(), std::string("\x00\x3C\x00\xC0\x00\x38\x48\x42", 8));

    gfx::vertex_userdata read;
    std::istringstream plain_input(plain.str());
    read.deserialize(plain_input);
    EXPECT_EQ(read.data, userdata.data);
    std::istringstream packed_input(packed.str());
    read.deserialize_packed(packed_input);
    // Only the last component changes: 3.14159 is stored as 0x4248, which is 3.140625.
    EXPECT_EQ(read.data, glm::vec4(1.f, -2.f, 0.5f, 3.140625f));
}

TEST(world_vertex, conversion_around_an_origin)
{
    // The offsets from the origin, such as 500123.25 - 500000 = 123.25, are sums of a few powers
    // of two. They fit a float exactly, so the way back can be compared without a tolerance.
    world_vertex const vertex{{500123.25, 12.5, -250000.75}, {0.f, 1.f, 0.f}, {0.5f, 0.25f}};
    glm::dvec3 const origin{500000.0, 0.0, -250000.0};
    gfx::basic_vertex local;
    // Starts non-zero so that the later check shows from_world clearing the tangent; a
    // world_vertex is built here without one.
    local.tangent = glm::vec4(1.f);
    local.from_world(vertex, origin);
    EXPECT_EQ(local.position, glm::vec3(123.25f, 12.5f, -0.75f));
    EXPECT_EQ(local.normal, vertex.normal);
    EXPECT_EQ(local.texture, vertex.texture);
    EXPECT_EQ(local.tangent, glm::vec4(0.f));
    auto const back = local.to_world(origin);
    EXPECT_EQ(back.position, vertex.position);
    EXPECT_EQ(back.normal, vertex.normal);
    EXPECT_EQ(back.texture, vertex.texture);
}

} // namespace
