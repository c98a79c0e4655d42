// Ambient occlusion on the processor: the constant block, the dispatches and the depth pyramid's levels.
#include <cmath>
#include <cstddef>
#include <cstring>

#include <gtest/gtest.h>
#include <glm/gtc/matrix_transform.hpp>

#include "renderer/d3d12/frame_math.h"
#include "renderer/d3d12/ssao.h"

namespace
{

TEST(ambient_occlusion, a_full_hd_target_dispatches_its_prefilter_main_and_denoise_groups)
{
    // The expected counts are the target's sides divided by a group's pixels and rounded up, so a
    // partial group at the edge still runs. The prefilter covers 16 x 16 pixels a group, main 8 x
    // 8 and denoise 16 x 8: 1080 / 16 = 67.5 gives 68, and 17 x 9 gives 3 x 2 main groups.
    struct row
    {
        std::uint32_t width, height;
        std::array<std::uint32_t, 3> prefilter, main, denoise;
    };
    for (auto const& [width, height, prefilter, main, denoise] :
         {row{1920, 1080, {120, 68, 1}, {240, 135, 1}, {120, 135, 1}},
          row{17, 9, {2, 1, 1}, {3, 2, 1}, {2, 2, 1}}, row{1, 1, {1, 1, 1}, {1, 1, 1}, {1, 1, 1}}})
    {
        auto const groups = NvSsao::DispatchSizes(width, height);
        EXPECT_EQ(groups.prefilter, prefilter) << width << " x " << height;
        EXPECT_EQ(groups.main, main) << width << " x " << height;
        EXPECT_EQ(groups.denoise, denoise) << width << " x " << height;
    }
}

TEST(ambient_occlusion, the_depth_pyramid_has_five_levels_or_the_whole_chain_of_a_smaller_target)
{
    // The larger side sets the chain, capped at five levels: 16 x 4 still reaches five (16, 8, 4,
    // 2, 1), while 15 x 15 stops at four (15, 7, 3, 1).
    struct row
    {
        std::uint32_t width, height, levels;
    };
    for (auto const& [width, height, levels] :
         {row{1920, 1080, 5}, row{16, 16, 5}, row{16, 4, 5}, row{15, 15, 4}, row{8, 3, 4}, row{2, 2, 2},
          row{1, 1, 1}})
    {
        EXPECT_EQ(NvSsao::DepthLevels(width, height), levels) << width << " x " << height;
    }
}

TEST(ambient_occlusion, the_constants_follow_the_projection_and_the_table)
{
    auto const reversed = glm::mat4(frame_math::ReversedDepthProjection(1.2, 1920.0, 1080.0, 3000.0));
    auto const values = NvSsao::MakeConstants(1920, 1080, reversed, 3);
    EXPECT_EQ(values.viewport_size, glm::ivec2(1920, 1080));
    EXPECT_EQ(values.viewport_pixel_size, glm::vec2(1.f / 1920.f, 1.f / 1080.f));
    // reversed depth: [2][3] = -1 and [2][2] > 0 keep their signs
    EXPECT_EQ(values.depth_unpack, glm::vec2(-1.f, reversed[2][2]));
    EXPECT_GT(values.depth_unpack.y, 0.f);
    // The projection's diagonal holds the reciprocals of the half-angle tangents. The field of 1.2
    // radians is the full vertical angle, hence tan(0.6) below.
    float const tan_x = 1.f / reversed[0][0];
    float const tan_y = 1.f / reversed[1][1];
    EXPECT_NEAR(tan_y, std::tan(0.6f), 1e-6f);
    EXPECT_EQ(values.camera_tan_half_fov, glm::vec2(tan_x, tan_y));
    // With a texture coordinate u from 0 to 1, view x is u * 2 tan_x - tan_x, running from -tan_x
    // to tan_x. The y factor is negative because v grows downwards: v = 0 gives +tan_y.
    EXPECT_EQ(values.ndc_to_view_mul, glm::vec2(2.f * tan_x, -2.f * tan_y));
    EXPECT_EQ(values.ndc_to_view_add, glm::vec2(-tan_x, tan_y));
    EXPECT_NEAR(values.ndc_to_view_mul_x_pixel_size.x, 2.f * tan_x / 1920.f, 1e-9f);
    EXPECT_NEAR(values.ndc_to_view_mul_x_pixel_size.y, -2.f * tan_y / 1080.f, 1e-9f);
    struct row
    {
        std::size_t offset;
        float value;
    };
    for (auto const& [offset, value] : {row{56, 10.f}, row{60, .615f}, row{64, 1.457f}, row{68, 0.f}, row{72, 2.2f},
                                        row{76, 1.2f}, row{80, 2.f}, row{84, .7f}, row{88, 3.3f}})
    {
        // Reading by byte offset pins the block's layout, which swapping two members of the same
        // type would break without a compile error.
        float stored = 0.f;
        std::memcpy(&stored, reinterpret_cast<char const*>(&values) + offset, sizeof(stored));
        EXPECT_EQ(stored, value) << offset;
    }
    EXPECT_EQ(offsetof(NvSsao::Constants, noise_index), 92u);
    // a depth that grows with distance (the product of [2][3] and [2][2] positive) has its [2][2] negated
    glm::mat4 forward_depth = glm::perspectiveRH_ZO(1.2f, 16.f / 9.f, 0.1f, 3000.f);
    forward_depth[2][3] = 1.f;
    forward_depth[2][2] = 0.5f;
    EXPECT_EQ(NvSsao::MakeConstants(16, 9, forward_depth, 0).depth_unpack, glm::vec2(1.f, -0.5f));
    // The noise index repeats every 64 frames: 63 stays 63, 64 and 128 give 0, and 100 gives 36.
    for (std::uint64_t frame : {0ull, 1ull, 63ull, 64ull, 100ull, 128ull})
    {
        EXPECT_EQ(NvSsao::MakeConstants(16, 9, reversed, frame).noise_index, frame % 64) << frame;
    }
}

} // namespace
