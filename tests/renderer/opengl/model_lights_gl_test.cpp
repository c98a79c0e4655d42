// The lights of models as the OpenGL 3.3 renderer draws them, on OpenGL 3.3 core and ES 3.0: free spot lights with
// their glare and cone (hidden where the last frame's cone was hidden), stars by night, and sub-models fading in or
// out drawn see-through in the opaque walk.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/globals.h"
#include "model/model3d.h"
#include "model/model_cache.h"
#include "simulation/world_environment.h"
#include "tests/renderer/opengl/frame_fixture.h"
#include "tests/renderer/opengl/scenery_squares.h"
#include "tests/support/scenery_text.h"

namespace
{

// a material over a texture of one colour, by default of the probe shader
void one_colour_material(std::string const& material, rgba const& colour, std::string const& shader = "probe")
{
    renderer_fixture::write_tga("textures/" + material + ".tga", {colour, colour, colour, colour});
    renderer_fixture::write_text("textures/" + material + ".mat", "shader: " + shader + "\ntexture1: " + material + "\n");
}

// A free spot light at its model's origin, lit from a threshold of 0.5 of the daylight, its cone 60 degrees wide;
// a light shines down the -z of its own axes, which its transform (a quarter turn about x) turns to the file's -y,
// the model's forward (model files: depth second, height third). Beside it a black housing 3 m below it (out of the view) that gives the model its size.
std::string spot_light_model()
{
    std::string const corners[3]{"-1 0 -3 0 0", "1 0 -3 0 0", "0 0 -2 0 0"};
    return "parent: none type: mesh name: housing anim: false\nambient: 0 0 0 diffuse: 0 0 0 specular: 0 0 0\n"
           "selfillum: false wire: false wirewidth: 1 opacity: 100 map: none\n"
           "maxdistance: 0 mindistance: 0 transform:\n1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1\nnumverts: 3\n1 " +
           corners[0] + " " + corners[1] + " " + corners[2] +
           "\n"
           "parent: none type: freespotlight name: lamp anim: false\n"
           "diffuse: 255 255 255\nselfillum: 0.5\n"
           "nearattenstart: 10 nearattenend: 20 nearattenuse: false farattendecay: 0 farattenend: 100\n"
           "falloffangle: 120 hotspotangle: 60\n"
           "maxdistance: 100 mindistance: 0 transform:\n1 0 0 0 0 0 1 0 0 -1 0 0 0 0 0 1\n";
}

class model_lights_test : public scenery_frame_test
{
protected:
    void SetUp() override
    {
        scenery_frame_test::SetUp();
        std::filesystem::create_directories("models");
        // the process keeps its models by name, with the geometry of the renderer that read them: each test reads
        // files of its own
        static int tests = 0;
        suffix = "_" + std::to_string(++tests);
    }

    // the scenery text of the light model "lamp" 5 m ahead, turned about y by the angle (a reading of scenery
    // replaces the last one)
    std::string lamp_text(float angle)
    {
        auto const file = "lamp" + suffix + ".t3d";
        if (!std::filesystem::exists("models/" + file))
        {
            renderer_fixture::write_text("models/" + file, spot_light_model());
        }
        return "node -1 0 lamp model 0 0 -5 " + std::to_string(angle) + " " + file + " none endmodel\n";
    }
    TSubModel* lamp()
    {
        auto* model = TModelCache::Acquire("lamp" + suffix + ".t3d", false);
        return model != nullptr ? model->FindSubModel("lamp") : nullptr;
    }
    int brightness(int x, int y)
    {
        auto const seen = window_pixel(x, y);
        return seen[0] + seen[1] + seen[2];
    }

    std::string suffix;
    value_guard<double> m_daylight{Global.daylight_level};
    value_guard<float> m_overcast{Global.overcast, 0.f};
};

TEST_P(model_lights_test, a_spot_light_glares_towards_the_camera_by_night_and_shows_only_its_cone_by_day)
{
    ASSERT_TRUE(init());
    ASSERT_TRUE(frame());
    // the sky below the light
    auto const sky = brightness(32, 40);
    struct light_case
    {
        char const* name;
        float angle;     // the model's turn: unturned its light looks at the camera
        double daylight; // against the light's threshold of 0.5
        bool facing;
        unsigned drawn; // the housing and the light's glare and cone, its cone alone, nothing of it
    };
    std::vector<int> seen;
    for (auto const& [name, angle, daylight, facing, drawn] :
         {light_case{"facing, by night", 0.f, 0.0, true, 3u}, light_case{"facing, by day", 0.f, 1.0, true, 2u},
          light_case{"from behind, by night", 180.f, 0.0, false, 1u}})
    {
        SCOPED_TRACE(name);
        Global.daylight_level = daylight;
        read_scenery(lamp_text(angle));
        ASSERT_TRUE(frame());
        auto* light = lamp();
        ASSERT_NE(light, nullptr);
        // the view cosine is written back whatever is drawn
        if (facing)
        {
            EXPECT_GT(light->cosView, 0.9f);
        }
        else
        {
            EXPECT_LT(light->cosView, -0.9f);
        }
        EXPECT_EQ(renderer->colour_pass().draw_stats.submodels, drawn);
        seen.push_back(brightness(32, 40));
        simulation::Region.reset();
    }
    ASSERT_EQ(seen.size(), 3u);
    // by night the glare over the cone, by day the cone alone over the sky, from behind the sky alone
    EXPECT_GT(seen[0], seen[1] + 30) << seen[0] << " against " << seen[1];
    EXPECT_GT(seen[1], sky + 10) << seen[1] << " against " << sky;
    EXPECT_NEAR(seen[2], sky, 6);
}

TEST_P(model_lights_test, a_glare_is_hidden_where_its_cone_was_hidden_in_the_last_frame)
{
    rgba const grey{100, 100, 100, 255};
    one_colour_material("wall_grey", grey);
    ASSERT_TRUE(init());
    Global.daylight_level = 0.0;
    struct wall_case
    {
        char const* name;
        float depth; // of the wall, the light standing 5 m ahead
        bool glare;
    };
    for (auto const& [name, depth, glare] :
         {wall_case{"the wall behind the light", -8.f, true}, wall_case{"the wall before the light", -3.f, false}})
    {
        SCOPED_TRACE(name);
        auto const wall_text = scenery_squares::square_text("wall", "-1 0", depth, 6.f, "wall_grey");
        read_scenery(wall_text);
        ASSERT_TRUE(frame());
        auto const wall = brightness(32, 40);
        // the glare is drawn without the depth test: only the occlusion query of the cone, read in the next frame,
        // keeps it off a wall before the light
        read_scenery(wall_text + lamp_text(0.f));
        // each frame finished, so that the next one finds its query's answer (without it the glare is drawn)
        ASSERT_TRUE(frame());
        glFinish();
        ASSERT_TRUE(frame());
        if (glare)
        {
            EXPECT_GT(brightness(32, 40), wall + 60);
        }
        else
        {
            EXPECT_NEAR(brightness(32, 40), wall, 6);
        }
        simulation::Region.reset();
    }
}

TEST_P(model_lights_test, the_sky_shows_its_stars_in_their_colours_by_night_only)
{
    auto const file = "stars" + suffix + ".t3d";
    // one red star 5 m straight ahead and one green 1 m to its left (model files: x mirrored, depth second)
    renderer_fixture::write_text("models/" + file,
                                 "parent: none type: stars name: sky anim: false\ndiffuse: 255 255 255\n"
                                 "selfillum: 0.5\nmaxdistance: 0 mindistance: 0 transform:\n"
                                 "1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1\nnumverts: 2\n"
                                 "x 0 -5 0 255 s  1 -5 0 65280 s\n");
    ASSERT_TRUE(init());
    auto* stars = TModelCache::Acquire(file, false);
    ASSERT_NE(stars, nullptr);
    // the star sphere unturned: no tilt, at the day's start
    value_guard<TModel3d*> const model{simulation::Environment.stars.model, stars};
    value_guard<float> const tilt{simulation::Environment.stars.latitude, 0.f};
    value_guard<double> const hour{Global.day_angle, 0.0};
    for (double const daylight : {0.0, 1.0})
    {
        SCOPED_TRACE(daylight == 0.0 ? "night" : "day");
        Global.daylight_level = daylight;
        ASSERT_TRUE(frame());
        auto const red = window_pixel(32, 32);
        // 1 m to the left at 5 m: 0.2 / tan(22.5 degrees) of the half window, 15 pixels
        auto const green = window_pixel(17, 32);
        if (daylight == 0.0)
        {
            // added to the sky
            EXPECT_GT(red[0], red[1] + 25) << red[0] << " " << red[1] << " " << red[2];
            EXPECT_GT(green[1], green[0] + 25) << green[0] << " " << green[1] << " " << green[2];
        }
        else
        {
            EXPECT_LT(std::abs(red[0] - red[1]), 8) << red[0] << " " << red[1] << " " << red[2];
            EXPECT_LT(std::abs(green[1] - green[0]), 8) << green[0] << " " << green[1] << " " << green[2];
        }
    }
}

TEST_P(model_lights_test, a_submodel_fading_out_blends_over_what_lies_behind_it)
{
    rgba const red{255, 0, 0, 255};
    rgba const blue{0, 0, 255, 255};
    // the glass in a shader that shows the sub-model's visibility as its alpha, as the content's shaders do
    one_colour_material("solid_red", red, "faded");
    one_colour_material("solid_blue", blue);
    auto const file = "fading" + suffix + ".t3d";
    // a red square, 4 m wide, of both windings
    std::string const corners[4]{"-2 0 -2 0 0", "-2 0 2 0 0", "2 0 2 0 0", "2 0 -2 0 0"};
    renderer_fixture::write_text(
        "models/" + file,
        "parent: none type: mesh name: lamp_glass anim: false\nambient: 255 255 255 diffuse: 255 255 255 "
        "specular: 0 0 0\nselfillum: false wire: false wirewidth: 1 opacity: 100 map: solid_red\n"
        "maxdistance: 0 mindistance: 0 transform:\n1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1\nnumverts: 12\n1 " +
            corners[0] + " " + corners[1] + " " + corners[2] + "\n1 " + corners[0] + " " + corners[2] + " " +
            corners[3] + "\n1 " + corners[0] + " " + corners[2] + " " + corners[1] + "\n1 " + corners[0] + " " +
            corners[3] + " " + corners[2] + "\n");
    ASSERT_TRUE(init());
    // before a blue wall
    read_scenery("node -1 0 glass model 0 0 -5 0 " + file + " none endmodel\n" +
                 scenery_squares::square_text("wall", "-1 0", -8.f, 10.f, "solid_blue"));
    auto* model = TModelCache::Acquire(file, false);
    ASSERT_NE(model, nullptr);
    auto* glass = model->FindSubModel("lamp_glass");
    ASSERT_NE(glass, nullptr);
    struct fade_case
    {
        float level;
        int red_low, red_high;
        int blue_low, blue_high;
    };
    // in linear light half of each; the core context's window encodes it (0.5 -> 188)
    int const half = gles() ? 128 : 188;
    for (auto const& [level, red_low, red_high, blue_low, blue_high] :
         {fade_case{1.f, 250, 255, 0, 5}, fade_case{0.5f, half - 8, half + 8, half - 8, half + 8}})
    {
        SCOPED_TRACE("visibility " + std::to_string(level));
        glass->lightLevel = level;
        ASSERT_TRUE(frame());
        auto const seen = window_pixel(32, 32);
        EXPECT_GE(seen[0], red_low) << seen[0] << " " << seen[1] << " " << seen[2];
        EXPECT_LE(seen[0], red_high);
        EXPECT_GE(seen[2], blue_low);
        EXPECT_LE(seen[2], blue_high);
    }
    glass->lightLevel = 1.f;
}

INSTANTIATE_TEST_SUITE_P(contexts, model_lights_test,
                         ::testing::Values(gl_context_kind::core_33, gl_context_kind::es_30),
                         drawing_test::context_name);

} // namespace
