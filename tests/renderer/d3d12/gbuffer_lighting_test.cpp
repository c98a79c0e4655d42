// The forward+ light lists on the processor: the packed light record and the two dispatches.
#include <cmath>

#include <gtest/gtest.h>
#include <glm/gtc/packing.hpp>

#include "renderer/d3d12/gbuffer_lighting.h"

namespace
{

// The expected values are chosen so that the position can be compared exactly: 0.25, -0.5 and
// 12.125 are sums of a few powers of two and survive the step from double to float unchanged.
TEST(forward_plus_lights, a_record_is_relative_to_the_view_origin_in_double_precision_with_half_floats)
{
    GbufferLighting::Light light;
    light.colour = {1.f, 0.5f, 0.25f};
    light.position = {1.0e7 + 0.25, -3.0e6 - 0.5, 12.125};
    light.direction = {0.f, -0.6f, 0.8f};
    light.range = 35.f;
    light.inner_cone_cos = 0.9f;
    light.outer_cone_cos = 0.75f;
    auto const record = GbufferLighting::PackLight(light, {1.0e7, -3.0e6, 0.0});
    // a float would lose the quarter metre 10 000 km from the origin; the difference in doubles keeps it
    EXPECT_EQ(record.position[0], 0.25f);
    EXPECT_EQ(record.position[1], -0.5f);
    EXPECT_EQ(record.position[2], 12.125f);
    EXPECT_EQ(record.range, 35.f);
    // Directions, cone cosines and colour are stored as 16-bit halves. Between 0.5 and 1 a half
    // moves in steps of about 0.0005, so 1e-3 leaves room for rounding, while zero is exact and is
    // compared as such.
    auto const half = [](std::uint16_t value) { return glm::unpackHalf1x16(value); };
    EXPECT_EQ(half(record.direction_inner[0]), 0.f);
    EXPECT_NEAR(half(record.direction_inner[1]), -0.6f, 1e-3f);
    EXPECT_NEAR(half(record.direction_inner[2]), 0.8f, 1e-3f);
    // The fourth half of each group of three carries a cone cosine: the inner one behind the
    // direction, the outer one behind the colour.
    EXPECT_NEAR(half(record.direction_inner[3]), 0.9f, 1e-3f);
    // X, Y, Z of (1, 0.5, 0.25) by the sRGB matrix, worked out by hand
    EXPECT_NEAR(half(record.colour_outer[0]), 0.4123908f + 0.17879217f + 0.0451202f, 1e-3f);
    EXPECT_NEAR(half(record.colour_outer[1]), 0.212639f + 0.35758433f + 0.01804808f, 1e-3f);
    EXPECT_NEAR(half(record.colour_outer[2]), 0.01933082f + 0.05959739f + 0.23763304f, 1e-3f);
    EXPECT_NEAR(half(record.colour_outer[3]), 0.75f, 1e-3f);
}

TEST(forward_plus_lights, the_colour_matrix_maps_the_primaries_to_its_columns_and_white_to_unit_luminance)
{
    struct row
    {
        glm::vec3 rgb, xyz;
    };
    // The white row is the sum of the three columns above it, for example X = 0.4123908 +
    // 0.35758433 + 0.1804808 = 0.95045593, so it also catches a transposed matrix.
    for (auto const& [rgb, xyz] : {row{{1, 0, 0}, {0.4123908f, 0.212639f, 0.01933082f}},
                                   row{{0, 1, 0}, {0.35758433f, 0.71516865f, 0.11919478f}},
                                   row{{0, 0, 1}, {0.1804808f, 0.07219232f, 0.95053214f}},
                                   row{{1, 1, 1}, {0.95045593f, 1.f, 1.08905774f}}})
    {
        auto const converted = GbufferLighting::ToXYZ(rgb);
        for (int axis = 0; axis < 3; ++axis)
        {
            EXPECT_NEAR(converted[axis], xyz[axis], 1e-5f) << rgb.r << rgb.g << rgb.b << " axis " << axis;
        }
    }
}

TEST(forward_plus_lights, dispatches_cover_the_tiles_with_threads_per_tile_and_groups_per_tile)
{
    struct row
    {
        std::uint32_t tiles_x, tiles_y;
        std::array<std::uint32_t, 3> frustum_groups, culling_threads;
    };
    // 1920 by 1080 pixels are 240 by 135 tiles; one tile, and a count one past a whole group
    for (auto const& [tiles_x, tiles_y, frustum_groups, culling_threads] :
         {row{240, 135, {30, 17, 1}, {1920, 1080, 8}}, row{1, 1, {1, 1, 1}, {8, 8, 8}},
          row{9, 16, {2, 2, 1}, {72, 128, 8}}})
    {
        // The frustum pass runs one thread per tile in groups of 8 by 8, rounded up: 240 / 8 = 30
        // and 135 / 8 = 16.9, hence 17 groups. Nine tiles need 2 groups, sixteen also exactly 2.
        auto const frustum = GbufferLighting::FrustumDispatch(tiles_x, tiles_y);
        EXPECT_EQ(frustum.groups, frustum_groups) << tiles_x << " x " << tiles_y;
        EXPECT_EQ(frustum.threads, (std::array<std::uint32_t, 3>{tiles_x, tiles_y, 1}));
        auto const culling = GbufferLighting::CullingDispatch(tiles_x, tiles_y);
        // Culling runs one group per tile, and its thread counts are the group counts times 8 on
        // each axis: 240 * 8 = 1920, 135 * 8 = 1080, 1 * 8 = 8.
        EXPECT_EQ(culling.groups, (std::array<std::uint32_t, 3>{tiles_x, tiles_y, 1}));
        EXPECT_EQ(culling.threads, culling_threads);
        // The four padding words are joined by OR, so a single set bit in any of them fails the
        // check.
        EXPECT_EQ(frustum.padding0 | frustum.padding1 | culling.padding0 | culling.padding1, 0u);
    }
}

} // namespace
