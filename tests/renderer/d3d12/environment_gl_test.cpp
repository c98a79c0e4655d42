// The environment map on the software rasteriser with validation on: its textures and names, a refresh cycle call
// by call, the lighting of a wall in the cube G-buffer carried into the published irradiance, and the skybox where
// the depth still holds its cleared value.
#include <cmath>
#include <cstring>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include "core/globals.h"
#include "renderer/d3d12/environment.h"
#include "renderer/d3d12/frame_math.h"
#include "renderer/d3d12/gbuffer.h"
#include "renderer/d3d12/renderer.h"
#include "renderer/d3d12/sky.h"
#include "tests/renderer/d3d12/sky_fixture.h"
#include "tests/renderer/d3d12/vulkan_fixture.h"

namespace
{

// An unsigned float of the packed format: `Mantissa` bits over a 5-bit exponent.
float small_float(std::uint32_t Bits, int Mantissa)
{
    std::uint32_t const exponent = (Bits >> Mantissa) & 31;
    std::uint32_t const mantissa = Bits & ((1u << Mantissa) - 1);
    float const fraction = static_cast<float>(mantissa) / static_cast<float>(1u << Mantissa);
    return exponent == 0 ? std::ldexp(fraction, -14) : std::ldexp(1.f + fraction, static_cast<int>(exponent) - 15);
}

glm::vec3 packed_texel(std::vector<std::uint8_t> const& Bytes, std::uint32_t Width, std::uint32_t X, std::uint32_t Y)
{
    std::uint32_t bits = 0;
    std::memcpy(&bits, Bytes.data() + (static_cast<std::size_t>(Y) * Width + X) * 4, 4);
    return {small_float(bits & 0x7ff, 6), small_float((bits >> 11) & 0x7ff, 6), small_float(bits >> 22, 5)};
}

class advanced_environment : public sky_fixture<64>
{
protected:
    void SetUp() override
    {
        sky_fixture::SetUp();
        m_environment = m_renderer.GetEnvironment();
        ASSERT_NE(m_environment, nullptr);
        m_faces = m_renderer.GetEnvironmentGbuffer();
        ASSERT_NE(m_faces, nullptr);
    }
    void render_sky(glm::dmat4 const& View = glm::dmat4(1.0))
    {
        record([&](rhi::command_list& List) {
            m_renderer.GetSky()->RenderLuts(List, frame_math::ReversedDepthProjection(M_PI / 2, 64, 64, 2500), View);
        });
    }

    // One step of the refresh, waited for.
    EnvironmentRefresh::Step const& step()
    {
        m_environment->UpdateDynamicEnvironment(*m_faces);
        m_device->wait_for_idle();
        return m_environment->LastStep();
    }

    VeEnvironment* m_environment = nullptr;
    NvGbuffer* m_faces = nullptr;
};

TEST_F(advanced_environment, init_makes_the_cubes_and_the_brdf_table_and_publishes_them_by_name)
{
    ASSERT_EQ(m_environment->Size(), 256u);
    struct row
    {
        rhi::texture_handle texture;
        char const* name;
        std::uint32_t size, mips;
        rhi::pixel_format format;
    };
    for (auto const& [texture, name, size, mips, format] :
         {row{m_environment->Skybox(), "Skybox", 256, 9, rhi::pixel_format::r11g11b10_float},
          row{m_environment->DynamicSkybox(1), "Dynamic Skybox", 256, 9, rhi::pixel_format::r11g11b10_float},
          row{m_environment->DiffuseIbl(0), "Dynamic Diffuse IBL[0]", 64, 1, rhi::pixel_format::r11g11b10_float},
          row{m_environment->SpecularIbl(1), "Dynamic Specular IBL[1]", 256, 6, rhi::pixel_format::r11g11b10_float},
          row{m_environment->BrdfLut(), "BRDF LUT", 512, 1, rhi::pixel_format::rg16_float}})
    {
        ASSERT_NE(texture, nullptr) << name;
        auto const& desc = texture->desc();
        EXPECT_EQ(desc.debug_name, name);
        EXPECT_EQ(desc.width, size) << name;
        EXPECT_EQ(desc.mip_levels, mips) << name;
        EXPECT_EQ(desc.format, format) << name;
    }
    EXPECT_EQ(m_environment->EnvmapSkyTexture()->desc().width, 256u);
    EXPECT_EQ(m_environment->EnvmapAerialLut()->desc().array_size, 16u);
    EXPECT_EQ(m_renderer.FindResource("env_dynamic_diffuse", 1).resource, m_environment->DiffuseIbl(0));
    EXPECT_EQ(m_renderer.FindResource("env_dynamic_specular", 1).resource, m_environment->SpecularIbl(0));
    EXPECT_EQ(m_renderer.FindResource("env_brdf_lut", 1).resource, m_environment->BrdfLut());
    // the deferred lighting registers its own of the same description under the same name later
    EXPECT_NE(m_renderer.FindResource("sampler_linear_clamp_v_repeat_h", 11).resource, nullptr);

    // the split-sum table: a smooth surface seen head-on reflects its reflectance (scale near 1, bias near 0); what
    // a surface reflects with a full reflectance (scale + bias) is never more than what falls on it, and a rough one
    // loses some of it to its microfacets' shadowing
    auto const table = vulkan_test::read_back(*m_device, m_environment->BrdfLut());
    auto const at = [&](std::uint32_t X, std::uint32_t Y) {
        std::uint16_t halves[2];
        std::memcpy(halves, table.data() + (static_cast<std::size_t>(Y) * 512 + X) * 4, 4);
        return glm::vec2(vulkan_test::half_to_float(halves[0]), vulkan_test::half_to_float(halves[1]));
    };
    auto const smooth_head_on = at(511, 0);
    EXPECT_NEAR(smooth_head_on.x, 1.f, 0.05f);
    EXPECT_NEAR(smooth_head_on.y, 0.f, 0.02f);
    for (std::uint32_t y = 0; y < 512; y += 73)
    {
        for (std::uint32_t x = 0; x < 512; x += 73)
        {
            auto const texel = at(x, y);
            EXPECT_GE(texel.x, 0.f) << x << ", " << y;
            EXPECT_GE(texel.y, 0.f) << x << ", " << y;
            EXPECT_LE(texel.x + texel.y, 1.02f) << x << ", " << y;
        }
    }
    EXPECT_LT(at(511, 511).x + at(511, 511).y, 0.95f);
}

TEST_F(advanced_environment, a_cycle_takes_five_calls_and_the_faces_wait_until_it_has_finished)
{
    m_bodies.at(2026, 172, 12 * 60);
    render_sky();
    // no query yet: the first frame draws the faces
    EXPECT_TRUE(m_environment->ShouldRenderFaces());
    EXPECT_TRUE(step().snapshot);
    EXPECT_FALSE(m_environment->ShouldRenderFaces());
    struct expected
    {
        std::size_t dispatches;
        bool publish;
    };
    for (auto const& [dispatches, publish] :
         {expected{1, false}, expected{9, false}, expected{1, false}, expected{5, true}})
    {
        auto const& made = step();
        EXPECT_FALSE(made.snapshot);
        EXPECT_EQ(made.dispatches.size(), dispatches);
        EXPECT_EQ(made.publish, publish);
        // finished on the GPU, the faces may be drawn again only once the cycle is published
        EXPECT_EQ(m_environment->ShouldRenderFaces(), publish);
    }
    EXPECT_EQ(m_environment->GetDynamicIndex(), 0);
    // the next call starts the next cycle
    EXPECT_TRUE(step().snapshot);
}

TEST_F(advanced_environment, a_red_wall_behind_the_camera_tints_the_published_irradiance_red)
{
    // noon: the sun high in the south (-z), lighting a wall that stands to the north (+z) and faces it
    m_bodies.at(2026, 172, 12 * 60);
    render_sky();
    record([&](rhi::command_list& List) {
        m_faces->Clear(List);
        rhi::texture_subresources const north{0, 1, 4, 1}; // the face of world +z
        List.clear_texture_float(m_faces->GetDiffuse(), north, {1.f, 0.f, 0.f, 0.f});
        List.clear_texture_float(m_faces->GetNormal(), north, {0.5f, 0.5f, 0.f, 0.f}); // (0, 0, -1)
        List.clear_texture_float(m_faces->GetParams(), north, {0.f, 0.5f, 0.5f, 1.f});
        List.clear_depth_stencil(m_faces->GetDepth(), north, 0.5f, 0);
    });
    int calls = 0;
    while (!step().publish && calls < 10)
    {
        ++calls;
    }
    ASSERT_LT(calls, 10);

    // the working cube: the wall lit red on its face, the open sky overhead blue
    auto const lit = vulkan_test::read_back(*m_device, m_environment->DynamicSkybox(1), 4, 0);
    auto const wall = packed_texel(lit, 256, 128, 128);
    EXPECT_GT(wall.r, 4 * (wall.g + wall.b)) << wall.r << " " << wall.g << " " << wall.b;
    auto const up = packed_texel(vulkan_test::read_back(*m_device, m_environment->DynamicSkybox(1), 2, 0), 256, 128,
                                 128);
    EXPECT_GT(up.b, up.g);
    EXPECT_GT(up.g, up.r);

    // the published irradiance around the normal towards the wall is red; the one towards the south is not
    auto const north = packed_texel(vulkan_test::read_back(*m_device, m_environment->DiffuseIbl(0), 4, 0), 64, 32, 32);
    auto const south = packed_texel(vulkan_test::read_back(*m_device, m_environment->DiffuseIbl(0), 5, 0), 64, 32, 32);
    auto const redness = [](glm::vec3 const& Colour) { return Colour.r / (Colour.g + Colour.b); };
    EXPECT_GT(redness(north), 1.f) << north.r << " " << north.g << " " << north.b;
    EXPECT_GT(redness(north), 2 * redness(south)) << south.r << " " << south.g << " " << south.b;
    // and so is the sharpest specular level
    auto const mirror =
        packed_texel(vulkan_test::read_back(*m_device, m_environment->SpecularIbl(0), 4, 0), 256, 128, 128);
    EXPECT_GT(redness(mirror), 2.f);
}

TEST_F(advanced_environment, the_skybox_shows_only_where_the_depth_holds_its_cleared_value)
{
    m_bodies.at(2026, 172, 12 * 60);
    // looking straight up
    auto const view = glm::lookAtRH(glm::dvec3(0.0), glm::dvec3(0, 1, 0), glm::dvec3(0, 0, -1));
    auto const projection = frame_math::ReversedDepthProjection(M_PI / 2, 64, 64, 2500);
    render_sky(view);
    auto* gbuffer = m_renderer.GetGbuffer();
    for (float depth : {0.f, 1e-6f, 0.5f, 1.f})
    {
        record([&](rhi::command_list& List) {
            gbuffer->Clear(List);
            List.clear_depth_stencil(gbuffer->GetDepth(), rhi::all_subresources, depth, 0);
            m_environment->DrawSkybox(List, glm::dmat4(1.0), projection, view, glm::dmat4(1.0));
        });
        auto const emission = vulkan_test::read_back(*m_device, gbuffer->GetEmission());
        auto const width = gbuffer->GetEmission()->desc().width;
        auto const centre = half_texel(emission, width, width / 2, width / 2);
        if (depth == 0.f)
        {
            EXPECT_GT(centre.b, centre.g);
            EXPECT_GT(centre.g, centre.r);
            EXPECT_GT(centre.r, 0.f);
        }
        else
        {
            EXPECT_EQ(centre, glm::vec4(0.f)) << depth;
        }
        // the other targets keep what the clear left
        auto const normal = vulkan_test::read_back(*m_device, gbuffer->GetNormal());
        std::uint32_t bits = 0;
        std::memcpy(&bits, normal.data(), 4);
        EXPECT_NEAR(static_cast<double>(bits & 0x3ff), 511.5, 0.5) << depth; // 0.5 in ten bits
    }
}

} // namespace
