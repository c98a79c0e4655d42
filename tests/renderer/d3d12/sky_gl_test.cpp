// The sky's tables on the software rasteriser with validation on: texels read back against the atmosphere model on
// the processor, and the colour of the sky at noon and at sunset with the sun placed by the world environment.
#include <cmath>
#include <cstring>
#include <vector>

#include <glm/exponential.hpp>
#include <glm/geometric.hpp>
#include <gtest/gtest.h>

#include "core/globals.h"
#include "renderer/d3d12/frame_math.h"
#include "renderer/d3d12/renderer.h"
#include "renderer/d3d12/sky.h"
#include "tests/renderer/d3d12/sky_fixture.h"

namespace
{

class advanced_sky : public sky_fixture<128>
{
protected:
    void SetUp() override
    {
        sky_fixture::SetUp();
        m_sky = m_renderer.GetSky();
        ASSERT_NE(m_sky, nullptr);
    }

    // The tables for a camera at the origin looking along -z, 45 degrees high, 2500 m far.
    void render_tables()
    {
        auto const projection = frame_math::ReversedDepthProjection(M_PI / 4, 128, 128, far_distance);
        record([&](rhi::command_list& List) { m_sky->RenderLuts(List, projection, glm::dmat4(1.0)); });
    }

    // The sky texture's texel that looks along the world direction (the sky tables' layout).
    static glm::uvec2 sky_texel(glm::vec3 const& Direction)
    {
        float const elevation = std::asin(Direction.y);
        float const l = std::copysign(std::sqrt(std::abs(elevation) / (M_PI / 2)), elevation);
        float u = std::atan2(Direction.x, Direction.z) / (2 * M_PI);
        u -= std::floor(u);
        return {std::min(255u, static_cast<std::uint32_t>(u * 256)),
                std::min(511u, static_cast<std::uint32_t>((1 - l) * 0.5f * 512))};
    }

    static constexpr double far_distance = 2500.0;

    Sky* m_sky = nullptr;
};

TEST_F(advanced_sky, the_transmittance_table_holds_the_models_transmittance_by_altitude_and_angle)
{
    m_bodies.at(2026, 172, 12 * 60);
    render_tables();
    auto const* pass = m_sky->TransmittancePass();
    ASSERT_NE(pass, nullptr);
    auto const& desc = pass->Texture()->desc();
    EXPECT_EQ(desc.width, 128u);
    EXPECT_EQ(desc.height, 128u);
    EXPECT_EQ(desc.format, rhi::pixel_format::rgba8_unorm);
    auto const bytes = vulkan_test::read_back(*m_device, pass->Texture());
    struct texel
    {
        std::uint32_t x, y;
    };
    // straight up, near the horizon on both sides, and rays into the ground, from the ground to 100 km
    for (auto const& [x, y] : {texel{127, 0}, texel{127, 127}, texel{100, 10}, texel{70, 40}, texel{66, 3},
                               texel{60, 90}, texel{60, 0}, texel{20, 64}, texel{0, 0}, texel{90, 120}})
    {
        // the table's axes: u = 0.5 + 0.5 sign(mu) sqrt|mu|, v = sqrt(altitude / 100 km)
        double const t = (x + 0.5) / 128.0 * 2 - 1;
        double const mu = std::copysign(t * t, t);
        double const v = (y + 0.5) / 128.0;
        double const altitude = v * v * 100000.0;
        sky_light::SkyLightModel const model(m_sky->settings, 172, altitude);
        auto const expected =
            model.Transmittance(glm::vec3(static_cast<float>(std::sqrt(1 - mu * mu)), static_cast<float>(mu), 0.f));
        for (int lane = 0; lane < 4; ++lane)
        {
            float const stored = bytes[(y * 128 + x) * 4 + lane] / 255.f;
            EXPECT_NEAR(stored, expected[lane], 2.5f / 255.f + 0.01f * expected[lane])
                << "texel " << x << ", " << y << " (mu " << mu << ", " << altitude << " m), lane " << lane;
        }
    }
}

TEST_F(advanced_sky, the_aerial_volume_is_registered_and_thins_the_view_with_its_slices_distance)
{
    m_bodies.at(2026, 172, 12 * 60);
    render_tables();
    auto const* aerial = m_sky->AerialLut();
    ASSERT_NE(aerial, nullptr);
    auto const found = m_renderer.FindResource("sky_aerial_lut", 1);
    EXPECT_EQ(found.resource, aerial->AerialLut());
    auto const& desc = aerial->AerialLut()->desc();
    EXPECT_EQ(desc.width, 128u);
    EXPECT_EQ(desc.height, 256u);
    EXPECT_EQ(desc.array_size, 16u);
    // the middle of the view looks along -z, level: its transmittance to the end of a slice is the model's along
    // that horizontal ray, slice i ending at far * ((i + 1) / 16)^2
    sky_light::SkyLightModel const model(m_sky->settings, 172, 0.0);
    for (std::uint32_t slice : {0u, 7u, 15u})
    {
        auto const bytes = vulkan_test::read_back(*m_device, aerial->AerialLut(), slice, 0);
        // texel (64, 128) lies half a texel off the middle: its ray is level within a fraction of a degree
        auto const stored = half_texel(bytes, 128, 64, 128);
        double const distance = far_distance * std::pow((slice + 1) / 16.0, 2);
        glm::dvec4 depth(0.0);
        int const steps = 400;
        for (int i = 0; i < steps; ++i)
        {
            double const s = (i + 0.5) * distance / steps;
            double const altitude = std::hypot(s, sky_light::ground_radius) - sky_light::ground_radius;
            depth += glm::dvec4(model.Extinction(altitude).sum) * (distance / steps);
        }
        auto const transmittance = glm::exp(-depth);
        double const mean = (transmittance.x + transmittance.y + transmittance.z + transmittance.w) / 4;
        EXPECT_NEAR(stored.a, mean, 0.01) << "slice " << slice;
        EXPECT_GT(stored.r + stored.g + stored.b, 0.f) << "slice " << slice;
    }
}

TEST_F(advanced_sky, the_noon_sky_is_blue_overhead_and_the_sunset_sky_red_near_the_sun)
{
    // midsummer at noon: the sun high in the south
    m_bodies.at(2026, 172, 12 * 60);
    auto const noon_sun = simulation::Environment.sun.direction();
    ASSERT_GT(noon_sun.y, 0.7f);
    render_tables();
    auto const* aerial = m_sky->AerialLut();
    auto const& texture = aerial->SkyTexture();
    EXPECT_EQ(texture->desc().width, 256u);
    EXPECT_EQ(texture->desc().height, 512u);
    auto const noon = vulkan_test::read_back(*m_device, texture);
    auto const zenith = half_texel(noon, 256, 10, 0);
    EXPECT_GT(zenith.b, zenith.g);
    EXPECT_GT(zenith.g, zenith.r);
    EXPECT_GT(zenith.r, 0.f);
    auto const noon_colour = m_sky->SunColor();

    // the same day in the evening, the sun 2 degrees above the horizon
    ASSERT_TRUE(m_bodies.first(2026, 172, 17 * 60, 23 * 60, 1, [](sky_sun const& Sun, sky_moon const&) {
        return Sun.direction().y < std::sin(2.0 * M_PI / 180.0);
    }));
    auto const sun = simulation::Environment.sun.direction();
    EXPECT_NEAR(sun.y, std::sin(2.0 * M_PI / 180.0), 0.005);
    render_tables();
    auto const evening = vulkan_test::read_back(*m_device, texture);
    // a few degrees above the sun, towards it
    auto const towards = glm::normalize(glm::vec3(sun.x, sun.y + 0.05f, sun.z));
    auto const at = sky_texel(towards);
    auto const near_sun = half_texel(evening, 256, at.x, at.y);
    EXPECT_GT(near_sun.r, near_sun.b) << near_sun.r << " " << near_sun.g << " " << near_sun.b;
    auto const evening_colour = m_sky->SunColor();
    EXPECT_LT(evening_colour.y, noon_colour.y);
    EXPECT_GT(evening_colour.x / evening_colour.z, noon_colour.x / noon_colour.z);
}

TEST_F(advanced_sky, after_sunset_the_moon_lights_the_world_once_it_gives_light)
{
    ASSERT_TRUE(m_bodies.moonlit_night(2026));
    EXPECT_EQ(m_sky->SunColor(), glm::vec3(0.f));
    auto const light = m_sky->DominantLight();
    EXPECT_EQ(light.direction, simulation::Environment.moon.direction());
    EXPECT_GT(light.colour.y, 0.f);

    // and a night with neither: no light, and the sun's direction
    ASSERT_TRUE(m_bodies.dark_night(2026));
    auto const dark = m_sky->DominantLight();
    EXPECT_EQ(dark.colour, glm::vec3(0.f));
    EXPECT_EQ(dark.direction, simulation::Environment.sun.direction());
}

} // namespace
