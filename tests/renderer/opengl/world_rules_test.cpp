// The rules of the world's drawing that need no GL: which models the opaque and translucent walks take by their
// flags and skin word, the sun's colour by its elevation, the moon's atlas cell by its phase and the shadows' colour.
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "renderer/opengl/opengl33_renderer.h"
#include "renderer/opengl/render_pass.h"

namespace
{

using namespace renderer_opengl;

TEST(model_walks, masks_follow_the_skin_word)
{
    struct row
    {
        std::uint32_t flags;
        std::uint32_t word;
        bool opaque;
        bool translucent;
    };
    for (auto const& [flags, word, opaque, translucent] : {
             // plain opaque and plain translucent geometry under the default word
             row{0x10, 0x30300030, true, false},
             row{0x20, 0x30300030, false, true},
             row{0x30, 0x30300030, true, true},
             // geometry of replaceable skin 1: opaque by default, translucent once the word marks skin 1 so
             row{0x01, 0x30300030, true, false},
             row{0x01, 0x31300031, false, true},
             // children and siblings count in their bytes
             row{0x100000, 0x30300030, true, false},
             row{0x20000000, 0x30300030, false, true},
             // 0 stands for the default word
             row{0x10, 0, true, false},
         })
    {
        EXPECT_EQ(model_walked(flags, word, false), opaque) << std::hex << flags << " " << word;
        EXPECT_EQ(model_walked(flags, word, true), translucent) << std::hex << flags << " " << word;
    }
    EXPECT_EQ(walk_mask(0x30300030, true), 0x30300030u);
    EXPECT_EQ(walk_mask(0x30300030, false), 0x3F3F003Fu);
}

TEST(sky_bodies, the_sun_turns_white_yellow_from_12_degrees_and_the_moon_takes_its_cell)
{
    for (float const elevation : {12.f, 45.f, -12.f})
    {
        auto const colour = sun_colour(elevation);
        EXPECT_NEAR(colour.r, 1.f, 1e-6f);
        EXPECT_NEAR(colour.g, 0.949f, 1e-3f);
        EXPECT_NEAR(colour.b, 0.906f, 1e-3f);
    }
    auto const horizon = sun_colour(0.f);
    EXPECT_NEAR(horizon.r, 0.9216f, 1e-3f);
    EXPECT_NEAR(horizon.g, 0.549f, 1e-3f);
    EXPECT_NEAR(horizon.b, 0.141f, 1e-3f);

    struct row
    {
        float phase;
        glm::vec2 cell;
    };
    for (auto const& [phase, cell] : {row{0.f, {0.f, 1.f}}, row{3.f, {0.333f, 1.f}}, row{14.f, {0.333f, 0.667f}},
                                      row{27.f, {0.333f, 0.333f}}, row{29.f, {0.f, 1.f}}, row{50.f, {0.66f, 0.333f}}})
    {
        EXPECT_EQ(moon_atlas_cell(phase), cell) << phase;
    }
}

TEST(sky_bodies, the_shadow_colour_follows_the_sun_and_the_overcast)
{
    glm::vec4 const base(0.25f, 0.30f, 0.35f, 1.f);
    EXPECT_EQ(shadow_colour(30.f, -10.f, 0.f), base);
    // half way down the six degrees below the horizon
    auto const dusk = shadow_colour(-3.f, -10.f, 0.f);
    EXPECT_NEAR(dusk.r, 0.625f, 1e-6f);
    EXPECT_EQ(shadow_colour(-10.f, -10.f, 0.f), glm::vec4(1.f));
    // a risen moon at deep night brings the base back
    EXPECT_EQ(shadow_colour(-20.f, 5.f, 0.f), base);
    // the overcast lifts each channel by its distance to white
    auto const overcast = shadow_colour(30.f, -10.f, 0.5f);
    EXPECT_NEAR(overcast.r, 0.625f, 1e-6f);
    EXPECT_NEAR(overcast.b, 0.675f, 1e-6f);
    EXPECT_EQ(shadow_colour(30.f, -10.f, 2.f), glm::vec4(1.f));
}

TEST(precipitation, leans_with_the_wind_and_the_motion_never_about_no_axis)
{
    struct row
    {
        glm::vec3 wind;
        glm::vec3 motion;
        bool by_camera;
        float speed;
        std::optional<float> degrees;
    };
    for (auto const& [wind, motion, by_camera, speed, degrees] : {
             // still air and a still camera, or a t straight down or up: nothing to lean about, no NaN
             row{{0.f, 0.f, 0.f}, {0.f, 0.f, 0.f}, true, 0.f, std::nullopt},
             row{{0.f, -4.f, 0.f}, {0.f, 0.f, 0.f}, true, 0.f, std::nullopt},
             row{{0.f, 0.f, 0.f}, {0.f, 3.f, 0.f}, false, 80.f, std::nullopt},
             // free flight: 5 degrees per unit of |t|, at most 45
             row{{2.f, 0.f, 0.f}, {0.f, 0.f, 0.f}, true, 0.f, 5.f},
             row{{0.f, 0.f, 0.f}, {0.f, 0.f, -3.f}, true, 0.f, 15.f},
             row{{40.f, 0.f, 0.f}, {0.f, 0.f, 0.f}, true, 0.f, 45.f},
             // in the cab the vehicle's speed leans it: 0.2 degrees per km/h, at most 45
             row{{2.f, 0.f, 0.f}, {0.f, 0.f, 0.f}, false, 100.f, 20.f},
             row{{2.f, 0.f, 0.f}, {0.f, 0.f, 0.f}, false, 400.f, 45.f},
         })
    {
        auto const tilt = renderer_opengl::precipitation_lean(wind, motion, by_camera, speed);
        ASSERT_EQ(tilt.has_value(), degrees.has_value()) << wind.x << " " << wind.y << " " << motion.y;
        if (tilt)
        {
            EXPECT_NEAR(tilt->degrees, *degrees, 1e-4f);
            EXPECT_NEAR(glm::length(tilt->axis), 1.f, 1e-5f);
            EXPECT_EQ(tilt->axis.y, 0.f);
            // the axis lies across t
            EXPECT_NEAR(glm::dot(tilt->axis, 0.5f * wind - motion), 0.f, 1e-5f);
        }
    }
}

TEST(vehicle_interiors, are_lit_less_than_the_outside_by_day)
{
    struct row
    {
        float shade;
        float daylight;
        float overcast;
        float level;
    };
    for (auto const& [shade, daylight, overcast, level] : {
             // no light level of its own counts as 1; at night the 0.3 floor of the dimming holds
             row{0.f, 0.f, 0.f, 0.85f},
             // full day, clear sky: half the daylight comes off
             row{0.f, 1.f, 0.f, 0.5f},
             // overcast takes from the daylight before it dims
             row{0.f, 1.f, 0.5f, 0.75f},
             // a shaded vehicle (a tunnel) dims from its own level
             row{0.2f, 1.f, 0.f, 0.05f},
             row{0.1f, 1.f, 0.f, 0.f},
         })
    {
        EXPECT_NEAR(opengl33_renderer::interior_light_level(shade, daylight, overcast), level, 1e-6f)
            << shade << " " << daylight << " " << overcast;
    }
}

// The scene's framebuffer holds the motion target beside the colour while motion blur is on: a material shader that
// leaves it unwritten leaves undefined values there (NaN now and then on llvmpipe), which the blur turns into garbage
// whatever its shutter. The program's materials and the tests' own write it.
TEST(material_shaders, write_the_motion_the_blur_reads)
{
    namespace fs = std::filesystem;
    int checked = 0;
    for (auto const& folder : {fs::path(KQ29_SOURCE_DIR) / "content" / "shaders", fs::path(KQ29_TEST_DATA_DIR) / "shaders"})
    {
        for (auto const& entry : fs::directory_iterator(folder))
        {
            auto const name = entry.path().filename().string();
            if (!name.starts_with("mat_") || entry.path().extension() != ".frag")
            {
                continue;
            }
            std::ostringstream text;
            text << std::ifstream(entry.path()).rdbuf();
            EXPECT_NE(text.str().find("out_motion ="), std::string::npos) << entry.path();
            ++checked;
        }
    }
    EXPECT_GE(checked, 4);
}

} // namespace
