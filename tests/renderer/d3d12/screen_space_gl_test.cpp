// The screen-space shadows and occlusion on the GPU: scenes of planes drawn into the main G-buffer of the renderer
// made offscreen, the pass run, its output read back.
#include <algorithm>
#include <cmath>

#include <gtest/gtest.h>
#include <glm/gtc/matrix_transform.hpp>

#include "renderer/d3d12/contact_shadows.h"
#include "renderer/d3d12/frame_math.h"
#include "renderer/d3d12/ssao.h"
#include "tests/renderer/d3d12/offscreen_renderer.h"

namespace
{

constexpr int side = 128;

class screen_space : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_offscreen.init()); }

    // A concave vertical corner straight ahead, its edge `Distance` metres away: the left wall faces right and the
    // right wall faces left, both at 45 degrees to the view.
    static std::array<glm::vec4, 2> corner(float Distance)
    {
        float const w = Distance / std::sqrt(2.f);
        return {glm::vec4(glm::normalize(glm::vec3(1, 0, 1)), w), glm::vec4(glm::normalize(glm::vec3(-1, 0, 1)), w)};
    }
    // A wall facing the camera `Distance` metres away.
    static std::array<glm::vec4, 2> facing_wall(float Distance)
    {
        return {glm::vec4(0, 0, 1, Distance), glm::vec4(0.f)};
    }

    static float at(std::vector<std::uint8_t> const& Pixels, int X, int Y)
    {
        return Pixels[static_cast<std::size_t>(Y * side + X)] / 255.f;
    }

    vulkan_test::offscreen_renderer m_offscreen{side, side};
    glm::dmat4 m_projection = frame_math::ReversedDepthProjection(glm::radians(60.0), side, side, 500.0);
};

TEST_F(screen_space, contact_shadows_darken_a_wall_next_to_the_one_that_stands_in_the_light)
{
    auto* shadows = m_offscreen.renderer().GetContactShadows();
    ASSERT_NE(shadows, nullptr);
    EXPECT_EQ(shadows->GetOutput()->desc().format, rhi::pixel_format::r8_unorm);
    EXPECT_EQ(m_offscreen.renderer().FindLocal("contact_shadows_output", 1).resource, shadows->GetOutput());
    auto& list = m_offscreen.begin();
    m_offscreen.draw_planes(list, m_projection, corner(1.f));
    // the light travels to the left, from beyond the right wall: the left wall next to the edge is behind it (the
    // right wall faces away from the light and is in its own shadow)
    shadows->UpdateConstants(list, m_projection, glm::dmat4(1.0), glm::dvec3(-1.0, 0.0, 0.0), 7);
    shadows->Dispatch(list);
    m_offscreen.finish();
    auto const pixels = vulkan_test::read_back(m_offscreen.device(), shadows->GetOutput());
    ASSERT_EQ(pixels.size(), static_cast<std::size_t>(side * side));
    int const edge = side / 2;
    for (int y : {20, 64, 100})
    {
        // within 0.1 m of the right wall along the light: a few pixels left of the edge
        float shaded = 0.f;
        for (int x = edge - 4; x < edge - 1; ++x)
        {
            shaded += 1.f - at(pixels, x, y);
        }
        EXPECT_GE(shaded, 2.f) << "row " << y;
        for (int x : {5, 30, edge - 16})
        {
            EXPECT_EQ(at(pixels, x, y), 1.f) << x << ", " << y; // the left wall farther from the edge
        }
    }
}

TEST_F(screen_space, contact_shadows_leave_a_wall_facing_the_light_a_floor_under_grazing_light_and_empty_pixels_lit)
{
    auto* shadows = m_offscreen.renderer().GetContactShadows();
    enum class scene
    {
        wall,  // the light from behind the camera and a little above
        floor, // a floor 1 m below the camera, the light running along it towards the camera
        empty,
    };
    for (auto const shown : {scene::wall, scene::floor, scene::empty})
    {
        auto& list = m_offscreen.begin();
        if (shown == scene::wall)
        {
            m_offscreen.draw_planes(list, m_projection, facing_wall(3.f));
        }
        else if (shown == scene::floor)
        {
            m_offscreen.draw_planes(list, m_projection, {glm::vec4(0, 1, 0, 1), glm::vec4(0.f)});
        }
        else
        {
            list.clear_depth_stencil(m_offscreen.renderer().GetGbuffer()->GetDepth(), rhi::all_subresources, 0.f, 0);
        }
        auto const daylight = shown == scene::floor ? glm::dvec3(0.0, 0.0, 1.0) : glm::dvec3(0.0, -0.3, -1.0);
        shadows->UpdateConstants(list, m_projection, glm::dmat4(1.0), daylight, 0);
        shadows->Dispatch(list);
        m_offscreen.finish();
        auto const pixels = vulkan_test::read_back(m_offscreen.device(), shadows->GetOutput());
        for (int y = 0; y < side; y += 9)
        {
            for (int x = 0; x < side; x += 9)
            {
                ASSERT_EQ(at(pixels, x, y), 1.f) << x << ", " << y << " scene " << static_cast<int>(shown);
            }
        }
    }
}

// The occlusion of a scene of planes drawn into the G-buffer, after all five passes.
class ambient_occlusion : public screen_space
{
protected:
    std::vector<std::uint8_t> occlusion(std::array<glm::vec4, 2> const& Planes, std::uint64_t Frame = 0)
    {
        auto* ssao = m_offscreen.renderer().GetSsao();
        auto& list = m_offscreen.begin();
        m_offscreen.draw_planes(list, m_projection, Planes);
        ssao->Render(list, glm::mat4(m_projection), Frame);
        m_offscreen.finish();
        return vulkan_test::read_back(m_offscreen.device(), ssao->GetOutput());
    }
};

TEST_F(ambient_occlusion, the_textures_are_made_for_the_target_and_the_output_is_published)
{
    auto* ssao = m_offscreen.renderer().GetSsao();
    ASSERT_NE(ssao, nullptr);
    struct row
    {
        rhi::texture_handle texture;
        char const* name;
        rhi::pixel_format format;
        std::uint32_t mips;
    };
    for (auto const& [texture, name, format, mips] :
         {row{ssao->working_depths, "XeGTAO Working Depths", rhi::pixel_format::r32_float, 5},
          row{ssao->working_edges, "XeGTAO Working Edges", rhi::pixel_format::r8_unorm, 1},
          row{ssao->debug_image, "XeGTAO Debug Image", rhi::pixel_format::r11g11b10_float, 1},
          row{ssao->working_ao_a, "XeGTAO Working AO Term A", rhi::pixel_format::r8_uint, 1},
          row{ssao->working_ao_b, "XeGTAO Working AO Term B", rhi::pixel_format::r8_uint, 1},
          row{ssao->output_ao, "XeGTAO Output AO", rhi::pixel_format::r8_unorm, 1}})
    {
        EXPECT_EQ(texture->desc().debug_name, name);
        EXPECT_EQ(texture->desc().format, format) << name;
        EXPECT_EQ(texture->desc().mip_levels, mips) << name;
        EXPECT_EQ(texture->desc().width, static_cast<std::uint32_t>(side)) << name;
    }
    EXPECT_TRUE(ssao->output_ao->desc().is_typeless);
    // before either pass first runs, the lighting reads no occlusion and no contact shadow
    for (auto const& output : {ssao->GetOutput(), m_offscreen.renderer().GetContactShadows()->GetOutput()})
    {
        auto const texels = vulkan_test::read_back(m_offscreen.device(), output);
        EXPECT_EQ(std::count(texels.begin(), texels.end(), 255), side * side) << output->desc().debug_name;
    }
    EXPECT_EQ(ssao->constants->desc().byte_size, 96u);
    EXPECT_EQ(m_offscreen.renderer().FindLocal("ssao_output_ao", 1).resource, ssao->GetOutput());
}

TEST_F(ambient_occlusion, a_wall_facing_the_camera_is_unoccluded)
{
    for (std::uint64_t frame : {0ull, 37ull})
    {
        auto const pixels = occlusion(facing_wall(4.f), frame);
        for (int y = 4; y < side; y += 12)
        {
            for (int x = 4; x < side; x += 12)
            {
                EXPECT_GE(at(pixels, x, y), 0.9f) << x << ", " << y << " frame " << frame;
            }
        }
    }
}

TEST_F(ambient_occlusion, the_inside_corner_of_two_walls_darkens_towards_its_edge)
{
    auto const pixels = occlusion(corner(3.f));
    int const edge = side / 2;
    for (int y : {32, 64, 96})
    {
        // the mean over a few columns, against the sampling noise
        auto const mean = [&](int x0) {
            float sum = 0.f;
            for (int x = x0; x < x0 + 4; ++x)
            {
                sum += at(pixels, x, y);
            }
            return sum / 4.f;
        };
        float const far_left = mean(4);
        float const middle_left = mean(edge / 2 - 2);
        float const near_edge_left = mean(edge - 6);
        float const near_edge_right = mean(edge + 2);
        float const far_right = mean(side - 8);
        EXPECT_LT(near_edge_left, middle_left - 0.05f) << "row " << y;
        EXPECT_LT(middle_left, far_left + 0.02f) << "row " << y;
        EXPECT_LT(near_edge_right, far_right - 0.05f) << "row " << y;
        EXPECT_LT(near_edge_left, 0.8f) << "row " << y;
    }
}

TEST(ambient_occlusion_small_target, a_target_too_small_for_five_depth_levels_takes_its_whole_chain_and_still_runs)
{
    vulkan_test::offscreen_renderer offscreen(8, 6);
    ASSERT_TRUE(offscreen.init());
    auto* ssao = offscreen.renderer().GetSsao();
    EXPECT_EQ(ssao->working_depths->desc().mip_levels, 4u);
    auto const projection = frame_math::ReversedDepthProjection(glm::radians(60.0), 8, 6, 500.0);
    auto& list = offscreen.begin();
    offscreen.draw_planes(list, projection, {glm::vec4(0, 0, 1, 2), glm::vec4(0.f)});
    ssao->Render(list, glm::mat4(projection), 1);
    offscreen.finish();
    for (auto const value : vulkan_test::read_back(offscreen.device(), ssao->GetOutput()))
    {
        EXPECT_GE(value, 230);
    }
}

} // namespace
