// The screen-space shadows and occlusion on the GPU: scenes of planes drawn into the main G-buffer of the renderer
// made offscreen, the pass run, its output read back.
#include <cmath>

#include <gtest/gtest.h>
#include <glm/gtc/matrix_transform.hpp>

#include "renderer/d3d12/contact_shadows.h"
#include "renderer/d3d12/frame_math.h"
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

TEST_F(screen_space, contact_shadows_leave_a_wall_facing_the_light_and_empty_pixels_lit)
{
    auto* shadows = m_offscreen.renderer().GetContactShadows();
    for (bool drawn : {true, false})
    {
        auto& list = m_offscreen.begin();
        if (drawn)
        {
            m_offscreen.draw_planes(list, m_projection, facing_wall(3.f));
        }
        else
        {
            list.clear_depth_stencil(m_offscreen.renderer().GetGbuffer()->GetDepth(), rhi::all_subresources, 0.f, 0);
        }
        // the light comes from behind the camera and a little above
        shadows->UpdateConstants(list, m_projection, glm::dmat4(1.0), glm::dvec3(0.0, -0.3, -1.0), 0);
        shadows->Dispatch(list);
        m_offscreen.finish();
        auto const pixels = vulkan_test::read_back(m_offscreen.device(), shadows->GetOutput());
        for (int y = 0; y < side; y += 9)
        {
            for (int x = 0; x < side; x += 9)
            {
                ASSERT_EQ(at(pixels, x, y), 1.f) << x << ", " << y << (drawn ? " wall" : " empty");
            }
        }
    }
}

} // namespace
