// Bloom on the software rasteriser: its pass list for known sizes, and what it makes of a single bright texel,
// read back from mip 0 of its texture.
#include <cmath>

#include "renderer/d3d12/bloom.h"
#include "tests/renderer/d3d12/pass_fixture.h"

namespace
{

using pass_test::image;

// Keeps the input texture as a member so that make() can hand it to a pass and apply() can later
// upload into that same texture. make() therefore has to come first, and a second make() in one
// test would leave the older pass reading a texture that apply() no longer fills.
class bloom : public pass_test::offscreen_renderer
{
protected:
    std::unique_ptr<Bloom> make(std::uint32_t Width, std::uint32_t Height)
    {
        auto pass = std::make_unique<Bloom>(m_backend);
        m_input = make_texture(image(Width, Height));
        EXPECT_TRUE(pass->Init(m_input));
        return pass;
    }

    // Picture needs the size that was given to make(), since it goes into the texture created
    // there. The settings of Pass may be changed between two calls without another Init.
    image apply(Bloom& Pass, image const& Picture)
    {
        upload(m_input, Picture);
        run([&](rhi::command_list& List) { Pass.Render(List); });
        return read(Pass.Output());
    }

    rhi::texture_handle m_input;
};

// Halving with rounding down gives heights 1080, 540, 270, 135, 67, 33 and 16, which are the seven
// levels. The thirteen passes are one prefilter, six steps down to mip 6, five steps up to mip 1
// and the final apply into mip 0.
TEST_F(bloom, a_full_hd_input_gets_thirteen_passes_down_to_30_by_16_and_back)
{
    auto const pass = make(1920, 1080);
    auto const& texture = pass->Output()->desc();
    EXPECT_EQ(texture.mip_levels, 7u);
    EXPECT_EQ(texture.format, rhi::pixel_format::rgba16_float);
    EXPECT_EQ(texture.width, 1920u);
    struct row
    {
        char const* shader;
        std::uint32_t width, height, source, target;
    };
    // Width and height are those of the target mip; 135 halved to 67 shows the rounding down. The
    // way up stops at mip 1, because mip 0 is left to bloom_apply, which reads mip 1.
    std::vector<row> const expected{
        {"bloom_prefilter", 1920, 1080, 0, 0},  {"bloom_downsample", 960, 540, 0, 1},
        {"bloom_downsample", 480, 270, 1, 2},   {"bloom_downsample", 240, 135, 2, 3},
        {"bloom_downsample", 120, 67, 3, 4},    {"bloom_downsample", 60, 33, 4, 5},
        {"bloom_downsample", 30, 16, 5, 6},     {"bloom_upsample", 60, 33, 6, 5},
        {"bloom_upsample", 120, 67, 5, 4},      {"bloom_upsample", 240, 135, 4, 3},
        {"bloom_upsample", 480, 270, 3, 2},     {"bloom_upsample", 960, 540, 2, 1},
        {"bloom_apply", 1920, 1080, 1, 0},
    };
    ASSERT_EQ(pass->Passes().size(), expected.size());
    for (std::size_t index = 0; index < expected.size(); ++index)
    {
        auto const& got = pass->Passes()[index];
        SCOPED_TRACE(index + 1);
        EXPECT_EQ(got.shader, expected[index].shader);
        EXPECT_EQ(got.width, expected[index].width);
        EXPECT_EQ(got.height, expected[index].height);
        EXPECT_EQ(got.source_mip, expected[index].source);
        EXPECT_EQ(got.target_mip, expected[index].target);
        EXPECT_NE(got.bindings, nullptr);
        EXPECT_NE(got.pipeline, nullptr);
    }
}

TEST_F(bloom, a_small_input_keeps_to_its_mip_chain_and_leaves_out_the_missing_level)
{
    // 40 x 20 has six levels: mip 5 is 1 x 1, and the passes naming mip 6 are gone
    auto const pass = make(40, 20);
    EXPECT_EQ(pass->Output()->desc().mip_levels, 6u);
    // One prefilter, five down, four up and one apply make 11, so index 5 is the last step down
    // and index 6 the first step up. The assertion stops the test here, as the indexing below
    // relies on the count.
    ASSERT_EQ(pass->Passes().size(), 11u);
    auto const& last_down = pass->Passes()[5];
    EXPECT_EQ(last_down.shader, "bloom_downsample");
    EXPECT_EQ(last_down.target_mip, 5u);
    EXPECT_EQ(last_down.width, 1u);
    // 20 >> 5 is 0, so the height has to be held at 1.
    EXPECT_EQ(last_down.height, 1u);
    auto const& first_up = pass->Passes()[6];
    EXPECT_EQ(first_up.shader, "bloom_upsample");
    EXPECT_EQ(first_up.source_mip, 5u);
    EXPECT_EQ(first_up.target_mip, 4u);
    // and it runs: a bright texel still blooms
    image picture(40, 20);
    picture.at(20, 10) = glm::vec4(100.f, 100.f, 100.f, 1.f);
    auto const result = apply(*pass, picture);
    EXPECT_GT(result.at(22, 10).x, 0.f);
}

TEST_F(bloom, the_constants_follow_the_settings_and_a_knee_of_0_is_a_hard_threshold)
{
    Bloom pass(m_backend);
    EXPECT_EQ(pass.threshold, 3.f);
    EXPECT_EQ(pass.knee, .6f);
    EXPECT_EQ(pass.mix_factor, .04f);
    auto constants = pass.CurrentConstants();
    EXPECT_EQ(constants.threshold, 3.f);
    // Derived values get a tolerance of a few float steps: 3 - .6 = 2.4, 2 * .6 = 1.2, and .25 /
    // .6 is about .417. Plain copies of a setting are compared exactly.
    EXPECT_FLOAT_EQ(constants.threshold_minus_knee, 2.4f);
    EXPECT_FLOAT_EQ(constants.knee_twice, 1.2f);
    EXPECT_FLOAT_EQ(constants.quarter_over_knee, .25f / .6f);
    EXPECT_EQ(constants.mix_factor, .04f);
    pass.knee = 0.f;
    constants = pass.CurrentConstants();
    // .25 / 0 is positive infinity in IEEE arithmetic, while the other two derived values contain
    // no division and stay finite.
    EXPECT_TRUE(std::isinf(constants.quarter_over_knee));
    EXPECT_GT(constants.quarter_over_knee, 0.f);
    EXPECT_TRUE(std::isfinite(constants.threshold_minus_knee));
    EXPECT_TRUE(std::isfinite(constants.knee_twice));
}

// A picture of a dim background with one texel of 100.
constexpr std::uint32_t wide = 1024;
constexpr std::uint32_t high = 256;
constexpr std::uint32_t spot_x = 512;
constexpr std::uint32_t spot_y = 128;
// .5 lies below 2.4, where the knee begins, so the background adds nothing to the glow. A half
// float holds it exactly, which the exact comparisons below rely on.
constexpr float background = .5f;

image spot_picture()
{
    image picture(wide, high, glm::vec4(background, background, background, 1.f));
    picture.at(spot_x, spot_y) = glm::vec4(100.f, 100.f, 100.f, 1.f);
    return picture;
}

TEST_F(bloom, one_bright_texel_gets_a_halo_symmetric_about_it_falling_with_distance)
{
    auto const pass = make(wide, high);
    auto const result = apply(*pass, spot_picture());
    EXPECT_GT(result.at(spot_x, spot_y).x, 100.f);
    EXPECT_EQ(result.at(spot_x, spot_y).w, 1.f);
    // glow above the background on both sides along both axes, less at each doubling of the distance
    auto const glow = [&](int Dx, int Dy) { return result.at(spot_x + Dx, spot_y + Dy).x - background; };
    // (at the spot itself half floats of 100 are too coarse to compare the glow)
    float before_x = INFINITY;
    float before_y = before_x;
    for (int distance : {1, 2, 4, 8, 16, 32})
    {
        SCOPED_TRACE(distance);
        auto const right = glow(distance, 0);
        auto const left = glow(-distance, 0);
        auto const down = glow(0, distance);
        auto const up = glow(0, -distance);
        for (float value : {right, left, down, up})
        {
            EXPECT_GT(value, 0.f);
        }
        // the pyramid's texels fall on either side of the spot's texel: symmetric within a fifth
        EXPECT_NEAR(left, right, .2f * std::max(left, right));
        EXPECT_NEAR(up, down, .2f * std::max(up, down));
        EXPECT_NEAR(left, up, .2f * std::max(left, up));
        // The larger side at this distance must be below the smaller side at the previous one, so
        // a drop on one side cannot hide a rise on the other. The infinite start lets distance 1
        // pass.
        EXPECT_LT(std::max(left, right), before_x);
        EXPECT_LT(std::max(up, down), before_y);
        before_x = std::min(left, right);
        before_y = std::min(up, down);
    }
    // far from the spot the picture is unchanged, exactly
    for (std::uint32_t x : {0u, 50u, 200u, 830u, 1023u})
    {
        for (std::uint32_t y : {0u, 128u, 255u})
        {
            EXPECT_EQ(result.at(x, y).x, background) << x << ", " << y;
            EXPECT_EQ(result.at(x, y).z, background) << x << ", " << y;
        }
    }
}

TEST_F(bloom, thresholds_above_the_texel_leave_the_picture_as_it_was_and_a_knee_of_0_stays_finite)
{
    auto const pass = make(wide, high);
    // Even the lower end of the knee, 150 - .6 = 149.4, is above the texel's 100, so nothing
    // should get through the prefilter.
    pass->threshold = 150.f;
    auto const picture = spot_picture();
    auto result = apply(*pass, picture);
    for (std::uint32_t x = spot_x - 40; x <= spot_x + 40; ++x)
    {
        ASSERT_EQ(result.at(x, spot_y).x, picture.at(x, spot_y).x) << x;
    }

    pass->threshold = 3.f;
    // The infinite constant now reaches the shader, where a product with zero would give NaN.
    // Blurring could carry that to other texels, so the whole picture is checked and not just the
    // spot.
    pass->knee = 0.f;
    result = apply(*pass, picture);
    for (auto const& texel : result.texels)
    {
        ASSERT_TRUE(std::isfinite(texel.x) && std::isfinite(texel.y) && std::isfinite(texel.z));
    }
    EXPECT_GT(result.at(spot_x + 3, spot_y).x, background);
    EXPECT_EQ(result.at(0, 0).x, background);
}

TEST_F(bloom, render_is_framed_by_its_marker_and_the_window_opens_on_request)
{
    auto const pass = make(64, 32);
    auto list = m_device->create_command_list();
    list->open();
    pass->Render(*list);
    list->close();
    vulkan_test::run(*m_device, *list);
    EXPECT_EQ(list->marker_names(), std::vector<std::string>{"Bloom"});
    EXPECT_FALSE(pass->SettingsWindowOpen());
    pass->OpenSettingsWindow();
    EXPECT_TRUE(pass->SettingsWindowOpen());
}

} // namespace
