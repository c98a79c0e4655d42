// Auto exposure on the software rasteriser: the exposure it leaves for known pictures, read back, against the rule
// its luminance shader documents (log-average luminance limited to the EV range, adapted by a tenth of the
// difference of the logarithms each frame, exposure 0.18 / luminance).
#include <cmath>

#include "renderer/d3d12/auto_exposure.h"
#include "renderer/d3d12/config.h"
#include "tests/renderer/d3d12/pass_fixture.h"

namespace
{

using pass_test::image;

TEST(auto_exposure_sizes, groups_tiles_and_mip_count_follow_the_image_size)
{
    struct row
    {
        std::uint32_t width, height;
        std::uint32_t mips, tiles_x, tiles_y, groups_x, groups_y, apply_x, apply_y;
    };
    for (auto const& r : {
             row{1920, 1080, 10, 30, 16, 30, 17, 240, 135},
             row{1024, 1024, 10, 16, 16, 16, 17, 128, 128},
             // below 64 pixels the tile texture is still 1 by 1
             row{40, 20, 5, 1, 1, 1, 1, 5, 3},
             row{1, 1, 0, 1, 1, 1, 1, 1, 1},
         })
    {
        auto const sizes = VeAutoExposure::DispatchesFor(r.width, r.height);
        SCOPED_TRACE(std::to_string(r.width) + " x " + std::to_string(r.height));
        EXPECT_EQ(sizes.mip_count, r.mips);
        EXPECT_EQ(sizes.tiles_width, r.tiles_x);
        EXPECT_EQ(sizes.tiles_height, r.tiles_y);
        EXPECT_EQ(sizes.luminance_groups_x, r.groups_x);
        EXPECT_EQ(sizes.luminance_groups_y, r.groups_y);
        EXPECT_EQ(sizes.apply_groups_x, r.apply_x);
        EXPECT_EQ(sizes.apply_groups_y, r.apply_y);
    }
}

// The grey of the given luminance (equal channels, so the luminance is the channel value).
glm::vec4 grey(float Luminance)
{
    return glm::vec4(Luminance, Luminance, Luminance, 1.f);
}

class auto_exposure : public pass_test::offscreen_renderer
{
protected:
    // A pass over its own picture of the size, published in a registry between the pass and the renderer.
    void make(std::uint32_t Width, std::uint32_t Height)
    {
        m_scene = make_texture(image(Width, Height));
        m_parent.RegisterResource(false, "scene_lit_texture", m_scene, 1);
        m_pass = std::make_unique<VeAutoExposure>(&m_parent, m_backend, &m_config);
        ASSERT_TRUE(m_pass->Init());
    }

    // One frame over the picture; the exposure and adapted luminance it leaves.
    glm::vec2 frame(image const& Picture)
    {
        upload(m_scene, Picture);
        run([&](rhi::command_list& List) { m_pass->Render(List); });
        auto const output = read(m_pass->ExposureTexture());
        return {output.at(0, 0).x, output.at(0, 0).y};
    }

    VeConfig m_config;
    VeResourceRegistry m_parent{&m_renderer};
    rhi::texture_handle m_scene;
    std::unique_ptr<VeAutoExposure> m_pass;
};

TEST_F(auto_exposure, the_textures_counter_and_constants_are_as_published)
{
    make(1920, 1080);
    auto const& tiles = m_pass->TilesTexture()->desc();
    EXPECT_EQ(tiles.debug_name, "Auto Exposure 6th Mip");
    EXPECT_EQ(tiles.width, 30u);
    EXPECT_EQ(tiles.height, 16u);
    EXPECT_EQ(tiles.format, rhi::pixel_format::r32_float);
    auto const& output = m_pass->ExposureTexture()->desc();
    EXPECT_EQ(output.debug_name, "Auto Exposure Output (FSR2)");
    EXPECT_EQ(output.format, rhi::pixel_format::rg16_float);
    EXPECT_EQ(output.width, 1u);
    EXPECT_EQ(m_pass->Counter()->desc().debug_name, "Auto Exposure Atomic Counter");
    EXPECT_EQ(m_pass->Counter()->desc().byte_size, 4u);
    EXPECT_EQ(m_pass->Counter()->desc().struct_stride, 4u);

    // the limits are read from the configuration at every frame
    m_config.min_luminance_ev = -5.f;
    m_config.max_luminance_ev = 7.f;
    auto const constants = m_pass->CurrentConstants();
    EXPECT_EQ(constants.mip_count, 10u);
    EXPECT_EQ(constants.group_count, 510u);
    EXPECT_EQ(constants.min_luminance, .01f);
    EXPECT_EQ(constants.min_luminance_ev, -5.f);
    EXPECT_EQ(constants.max_luminance_ev, 7.f);
}

TEST_F(auto_exposure, a_missing_lit_scene_fails_initialisation_through_the_registry)
{
    VeResourceRegistry alone;
    VeAutoExposure pass(&alone, m_backend, &m_config);
    EXPECT_THROW(pass.Init(), std::runtime_error);
}

TEST_F(auto_exposure, the_first_frame_takes_the_log_average_and_scales_the_scene_by_it)
{
    // sizes with partial tiles, an extra row of groups, and fewer than 64 pixels
    for (auto const [width, height] : {std::pair{128u, 128u}, {100u, 70u}, {200u, 64u}, {40u, 20u}})
    {
        SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
        make(width, height);
        // half the pixels at 0.5, half at 2: the log average is 1
        image picture(width, height);
        for (std::uint32_t y = 0; y < height; ++y)
        {
            for (std::uint32_t x = 0; x < width; ++x)
            {
                picture.at(x, y) = grey((x + y) % 2 == 0 ? .5f : 2.f);
            }
        }
        if (width * height % 2 != 0)
        {
            continue;
        }
        auto const exposure = frame(picture);
        EXPECT_NEAR(exposure.x, .18f, .18f * 2e-3f);
        EXPECT_NEAR(exposure.y, 1.f, 2e-3f);
        // the scene was multiplied in place
        auto const scaled = read(m_scene);
        for (auto const [x, y] : {std::pair{0u, 0u}, {1u, 0u}, {width - 1, height - 1}, {width / 2, height / 3}})
        {
            auto const expected = picture.at(x, y).x * exposure.x;
            EXPECT_NEAR(scaled.at(x, y).x, expected, expected * 2e-3f) << x << ", " << y;
            EXPECT_EQ(scaled.at(x, y).w, 1.f);
        }
        // the counter is back at 0: the next frame over the same picture measures the same
        auto const again = frame(picture);
        EXPECT_NEAR(again.x, exposure.x, exposure.x * 2e-3f);
    }
}

TEST_F(auto_exposure, luminance_outside_the_ev_range_is_held_at_the_limit)
{
    struct row
    {
        float luminance;
        float min_ev, max_ev;
        float expected_luminance;
    };
    for (auto const& r : {row{100.f, -3.f, 3.f, 8.f}, row{.001f, -3.f, 3.f, .125f}, row{.5f, -3.f, 3.f, .5f},
                          row{100.f, -3.f, 5.f, 32.f}, row{3.f, 2.f, 3.f, 4.f}})
    {
        SCOPED_TRACE(r.luminance);
        m_config.min_luminance_ev = r.min_ev;
        m_config.max_luminance_ev = r.max_ev;
        make(96, 80);
        auto const exposure = frame(image(96, 80, grey(r.luminance)));
        EXPECT_NEAR(exposure.y, r.expected_luminance, r.expected_luminance * 2e-3f);
        EXPECT_NEAR(exposure.x, .18f / r.expected_luminance, .18f / r.expected_luminance * 2e-3f);
    }
}

TEST_F(auto_exposure, a_change_of_luminance_is_followed_by_the_documented_rule)
{
    // a step across the whole default range, 3 EV down to -3 EV
    make(128, 72);
    frame(image(128, 72, grey(8.f)));
    double adapted = 3.0;
    double const measured = -3.0;
    for (int step = 1; step <= 58; ++step)
    {
        // the scene is lit anew each frame; the pass scaled the last one in place
        auto const exposure = frame(image(128, 72, grey(.125f)));
        adapted += (measured - adapted) * .1;
        auto const rule = .18 / std::exp2(adapted);
        ASSERT_NEAR(exposure.x, rule, rule * .01) << "frame " << step;
        if (step == 20)
        {
            EXPECT_GT(std::abs(exposure.x - .18f / .125f), .18f / .125f * .1f) << "not yet adapted";
        }
        if (step == 58) // the count the shader documents
        {
            EXPECT_NEAR(exposure.x, .18f / .125f, .18f / .125f * .01f);
        }
    }
}

} // namespace
