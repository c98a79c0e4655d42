// The environment refresh's course over the calls of a cycle, by the texel budget, and the push constants of its
// convolutions.
#include <numeric>
#include <vector>

#include <gtest/gtest.h>

#include "renderer/d3d12/environment.h"
#include "renderer/d3d12/frame_math.h"

namespace
{

struct call
{
    bool snapshot;
    std::vector<int> stages; // of the dispatches, in order
    std::uint32_t tiled_texels; // of the tiled stages 1 and 3, per face
    bool publish;
};

std::vector<call> one_cycle(std::uint32_t Size, std::uint32_t Mips)
{
    EnvironmentRefresh refresh(Size, Mips, 6, 256);
    std::vector<call> calls;
    do
    {
        auto const step = refresh.Advance();
        call made{step.snapshot, {}, 0, step.publish};
        for (auto const& dispatch : step.dispatches)
        {
            made.stages.push_back(dispatch.stage);
            made.tiled_texels += dispatch.width * dispatch.height;
        }
        calls.push_back(made);
    } while (refresh.stage != 0 && calls.size() < 100);
    return calls;
}

TEST(environment_refresh, a_cycle_of_a_256_cube_takes_five_calls_within_the_budget)
{
    auto const calls = one_cycle(256, 9);
    ASSERT_EQ(calls.size(), 5u);
    // the snapshot
    EXPECT_TRUE(calls[0].snapshot);
    EXPECT_TRUE(calls[0].stages.empty());
    // the lighting of level 0: one tile of 256 x 256, the whole budget
    EXPECT_EQ(calls[1].stages, std::vector<int>{1});
    EXPECT_EQ(calls[1].tiled_texels, 65536u);
    // levels 1 to 8 of the mip chain and the diffuse convolution; the specular level 0 does not fit what is left
    EXPECT_EQ(calls[2].stages, (std::vector<int>{1, 1, 1, 1, 1, 1, 1, 1, 2}));
    EXPECT_EQ(calls[2].tiled_texels, 21845u);
    // the specular level 0
    EXPECT_EQ(calls[3].stages, std::vector<int>{3});
    EXPECT_EQ(calls[3].tiled_texels, 65536u);
    // the specular levels 1 to 5, and the publishing
    EXPECT_EQ(calls[4].stages, (std::vector<int>{3, 3, 3, 3, 3}));
    EXPECT_EQ(calls[4].tiled_texels, 21824u);
    EXPECT_TRUE(calls[4].publish);
    for (std::size_t n = 0; n < 4; ++n)
    {
        EXPECT_FALSE(calls[n].publish) << n;
    }
}

TEST(environment_refresh, a_512_cube_spends_four_calls_on_the_tiles_of_its_first_level)
{
    EnvironmentRefresh refresh(512, 10, 6, 256);
    EXPECT_TRUE(refresh.Advance().snapshot);
    std::vector<std::pair<std::uint32_t, std::uint32_t>> tiles;
    for (int n = 0; n < 4; ++n)
    {
        auto const step = refresh.Advance();
        ASSERT_EQ(step.dispatches.size(), 1u) << n;
        auto const& dispatch = step.dispatches.front();
        EXPECT_EQ(dispatch.stage, 1);
        EXPECT_EQ(dispatch.level, 0u);
        EXPECT_EQ(dispatch.width * dispatch.height, 65536u);
        tiles.emplace_back(dispatch.tile_x, dispatch.tile_y);
    }
    EXPECT_EQ(tiles, (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{0, 0}, {256, 0}, {0, 256}, {256, 256}}));
    // then level 1 (256 x 256) takes the whole next call
    auto const next = refresh.Advance();
    ASSERT_EQ(next.dispatches.size(), 1u);
    EXPECT_EQ(next.dispatches.front().level, 1u);
    // and the whole cycle ends with the publishing, every call within the budget
    auto const calls = one_cycle(512, 10);
    EXPECT_TRUE(calls.back().publish);
    for (auto const& made : calls)
    {
        EXPECT_LE(made.tiled_texels, 65536u);
    }
    EXPECT_EQ(std::accumulate(calls.begin(), calls.end(), 0u,
                              [](std::uint32_t sum, call const& made) { return sum + made.tiled_texels; }),
              (512u * 512u + 256u * 256u + 128u * 128u + 64u * 64u + 32u * 32u + 16u * 16u + 8u * 8u + 4u * 4u +
               2u * 2u + 1u) +
                  (512u * 512u + 256u * 256u + 128u * 128u + 64u * 64u + 32u * 32u + 16u * 16u));
}

TEST(environment_refresh, the_convolutions_push_the_values_of_their_stage)
{
    EXPECT_EQ(SpecularRoughness(0, 6), 0.f);
    EXPECT_FLOAT_EQ(SpecularRoughness(5, 6), 1.f);
    EXPECT_FLOAT_EQ(SpecularRoughness(2, 6), 0.16f);
    struct row
    {
        IblConstants constants;
        float roughness, samples, source, bias;
        std::uint32_t tile_x, tile_y;
    };
    for (auto const& [constants, roughness, samples, source, bias, x, y] : {
             row{IblConstants::GenerateMip(256, 0), 0.f, 32.f, 2048.f, 0.f, 256, 0},
             row{IblConstants::Diffuse(256), 0.f, 32.f, 256.f, 1.f, 0, 0},
             row{IblConstants::Specular(0, 6, 256, 256, 0, 0), 0.f, 32.f, 256.f, 0.f, 0, 0},
             row{IblConstants::Specular(0, 6, 512, 256, 256, 0), 0.f, 32.f, 512.f, -1.f, 256, 0},
             row{IblConstants::Specular(5, 6, 256, 256, 0, 0), 1.f, 32.f, 256.f, 1.f, 0, 0},
             row{IblConstants::IntegrateBrdf(), 0.f, 4096.f, 2048.f, 0.f, 0, 0},
         })
    {
        EXPECT_EQ(constants.one, 1.f);
        EXPECT_FLOAT_EQ(constants.roughness, roughness);
        EXPECT_EQ(constants.sample_count, samples);
        EXPECT_EQ(constants.source_size, source);
        EXPECT_FLOAT_EQ(constants.lod_bias, bias);
        EXPECT_EQ(constants.tile_x, x);
        EXPECT_EQ(constants.tile_y, y);
        EXPECT_EQ(constants.unused, 0u);
    }
}

TEST(environment_refresh, the_faces_inverse_projection_undoes_their_reversed_depth_projection)
{
    auto const inverse = VeEnvironment::InverseFaceProjection(750.0);
    // a point 10 m in front of a face, at the corner of its 90 degree view
    glm::vec4 const view(10.f, 10.f, -10.f, 1.f);
    auto const clip = glm::mat4(frame_math::ReversedDepthProjection(M_PI / 2, 1.0, 1.0, 750.0)) * view;
    auto const ndc = clip / clip.w;
    EXPECT_NEAR(ndc.x, 1.f, 1e-5f);
    EXPECT_NEAR(ndc.y, 1.f, 1e-5f);
    EXPECT_GT(ndc.z, 0.f);
    EXPECT_LT(ndc.z, 1.f);
    auto const back = inverse * ndc;
    for (int axis = 0; axis < 3; ++axis)
    {
        EXPECT_NEAR(back[axis] / back.w, view[axis], 1e-3f) << axis;
    }
}

} // namespace
