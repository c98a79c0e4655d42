// The world as the OpenGL 3.3 renderer draws it, on OpenGL 3.3 core and ES 3.0: scenery shapes read through the
// scenery-text harness, models and their sub-model walks, and the sky, drawn through `render` and read back.
#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <sstream>

#include <gtest/gtest.h>

#include "core/globals.h"
#include "model/model3d.h"
#include "simulation/sky_dome.h"
#include "simulation/world_environment.h"
#include "tests/renderer/opengl/frame_fixture.h"
#include "tests/renderer/opengl/model_squares.h"
#include "tests/renderer/opengl/scenery_squares.h"
#include "tests/scene/static_geometry_kinds.h"
#include "tests/support/instance_kind.h"
#include "tests/support/scenery_text.h"
#include "tests/track/traction_kind.h"
#include "ui/driver_mode.h"
#include "vehicle/dynamic_object.h"

namespace
{

// The half height of a square 5 m before the camera (45 degrees) whose 2 x 2 texels are sampled at their centres by
// the centres of the pixels 16 and 47 of the 64 x 64 window.
constexpr float texel_centred = 2.0710678f * 0.96875f;

using model_squares::square_submodel;
using scenery_squares::square_text;

// A material of the probe shader over a texture of one colour: `texture` names the texture file (with '@' in the
// name a texture whose alpha makes its shapes see-through).
void one_colour_material(std::string const& material, std::string const& texture, rgba const& colour)
{
    renderer_fixture::write_tga("textures/" + texture + ".tga", {colour, colour, colour, colour});
    renderer_fixture::write_text("textures/" + material + ".mat", "shader: probe\ntexture1: " + texture + "\n");
}

class world_test : public scenery_frame_test
{
protected:
    void expect_window_pixel(int x, int y, rgba const& expected)
    {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        gl_binding_cache::reset();
        expect_pixel(x, y, expected);
        bind_target();
    }
    // Starts the renderer, draws a frame of the sky alone and keeps its pixel at (sky_x, 32), then draws the model
    // of the text 5 m before the camera. The process keeps its models by name: each context reads a file of its
    // own, with its own renderer's materials.
    void draw_model_before_sky(std::string const& stem, std::string const& text, int sky_x, rgba& sky)
    {
        auto const file = stem + "_" + std::to_string(static_cast<int>(GetParam())) + ".t3d";
        renderer_fixture::write_text("models/" + file, text);
        ASSERT_TRUE(init());
        ASSERT_TRUE(frame());
        sky = window_pixel(sky_x, 32);
        read_scenery("node -1 0 " + stem + " model 0 0 -5 0 " + file + " none endmodel\n");
        ASSERT_TRUE(frame());
    }
};

TEST_P(world_test, a_textured_square_shows_its_texels)
{
    ASSERT_TRUE(init());
    read_scenery(square_text("wall", "-1 0", -5.f, texel_centred, "probe"));
    ASSERT_TRUE(frame());
    // the camera looks down -z at the square's middle: its four texels show in the four quarters of the window
    expect_window_pixel(16, 16, renderer_fixture::checker[0]);
    expect_window_pixel(47, 16, renderer_fixture::checker[1]);
    expect_window_pixel(16, 47, renderer_fixture::checker[2]);
    expect_window_pixel(47, 47, renderer_fixture::checker[3]);
    EXPECT_GE(renderer->colour_pass().draw_stats.shapes, 1u);
}

TEST_P(world_test, a_shape_beyond_its_range_is_absent)
{
    ASSERT_TRUE(init());
    // seen up to 20 m
    read_scenery(square_text("wall", "20 0", -5.f, texel_centred, "probe"));
    ASSERT_TRUE(frame());
    expect_window_pixel(16, 16, renderer_fixture::checker[0]);
    // 25 m before it: out of its range
    place_camera({0.0, 0.0, 20.0});
    ASSERT_TRUE(frame());
    EXPECT_NE(window_pixel(16, 16), renderer_fixture::checker[0]);
    EXPECT_EQ(renderer->colour_pass().draw_stats.shapes, 0u);
}

TEST_P(world_test, frames_after_the_first_show_the_same_texels_through_the_post_processing)
{
    Global.gfx_skippipeline = false;
    ASSERT_TRUE(init());
    read_scenery(square_text("wall", "-1 0", -5.f, texel_centred, "probe"));
    // the post-processing of a frame leaves its own textures on the units the materials use
    std::vector<std::array<rgba, 4>> frames;
    for (int frame_number = 0; frame_number < 3; ++frame_number)
    {
        ASSERT_TRUE(frame());
        frames.push_back({window_pixel(16, 16), window_pixel(47, 16), window_pixel(16, 47), window_pixel(47, 47)});
    }
    EXPECT_EQ(frames[1], frames[0]);
    EXPECT_EQ(frames[2], frames[0]);
    // red stays red through the tone curve
    EXPECT_GT(frames[0][0][0], 200);
    EXPECT_LT(frames[0][0][1], 20);
}

TEST_P(world_test, a_motion_that_is_not_a_number_is_no_motion_to_the_blur)
{
    Global.gfx_skippipeline = false;
    renderer_fixture::write_text("textures/wild.mat", "shader: wild_motion\ntexture1: checker\n");
    ASSERT_TRUE(init());
    read_scenery(square_text("wall", "-1 0", -5.f, texel_centred, "wild"));
    ASSERT_TRUE(frame());
    // through the tone curve: red stays red and white white, not what a sample at no place gives
    auto const red = window_pixel(16, 16);
    auto const white = window_pixel(47, 47);
    EXPECT_GT(red[0], 200);
    EXPECT_LT(red[1], 20);
    EXPECT_GT(white[0], 200);
    EXPECT_GT(white[1], 200);
    EXPECT_GT(white[2], 200);
}

TEST_P(world_test, translucent_squares_blend_the_farther_first)
{
    // two see-through colours (a texture named with '@' and holding alpha makes a shape translucent)
    rgba const red{255, 0, 0, 128};
    rgba const blue{0, 0, 255, 128};
    one_colour_material("glass_red", "red@a", red);
    one_colour_material("glass_blue", "blue@a", blue);
    ASSERT_TRUE(init());
    // the near blue square comes first in the text, the far red one (in a cell of its own) after it; the far one
    // covers the view as the near one does
    read_scenery(square_text("near", "-1 0", -5.f, 4.f, "glass_blue") +
                 square_text("far", "-1 0", -600.f, 480.f, "glass_red"));
    ASSERT_TRUE(frame());
    // over black: far red first, then the near blue over it leaves more blue than red; the other order the reverse
    auto const seen = window_pixel(32, 32);
    EXPECT_GT(seen[2], seen[0]) << seen[0] << " " << seen[1] << " " << seen[2];
    EXPECT_GT(seen[0], 10) << "the far square shows through";
}

TEST_P(world_test, the_low_poly_interior_of_the_users_unit_is_drawn_in_rain)
{
    value_guard<bool> const free_camera{freefly, false};
    value_guard<bool> const cab{Global.rendercab, true};
    value_guard<TDynamicObject*> const user{player_vehicle};
    ASSERT_TRUE(init());
    // a white square 5 m ahead of the vehicle's centre (model files: depth second, height third), both windings
    std::string const corners[4]{"-1 -5 -1 0 0", "-1 -5 1 0 0", "1 -5 1 0 0", "1 -5 -1 0 0"};
    std::ofstream("inside.t3d")
        << "parent: none type: mesh name: inside anim: false\n"
           "ambient: 255 255 255 diffuse: 255 255 255 specular: 0 0 0\n"
           "selfillum: false wire: false wirewidth: 1 opacity: 100 map: none\n"
           "maxdistance: 0 mindistance: 0 transform:\n1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1\nnumverts: 12\n"
        << "1 " << corners[0] << " " << corners[1] << " " << corners[2] << "\n1 " << corners[0] << " " << corners[2]
        << " " << corners[3] << "\n1 " << corners[0] << " " << corners[2] << " " << corners[1] << "\n1 "
        << corners[0] << " " << corners[3] << " " << corners[2] << "\n";
    TModel3d interior;
    ASSERT_TRUE(interior.Load("inside", false));
    TDynamicObject vehicle;
    player_vehicle = &vehicle;
    Global.overcast = 1.5f;
    // lit by the ambient light whichever way its faces turn
    Global.daylight.ambient = glm::vec4(0.5f, 0.5f, 0.5f, 1.f);
    ASSERT_TRUE(frame());
    auto const without = window_pixel(32, 32);
    vehicle.InteriorModel = &interior;
    ASSERT_TRUE(frame());
    auto const with = window_pixel(32, 32);
    EXPECT_GT(with[0], without[0] + 30) << with[0] << " against " << without[0];
    bind_target();
}

TEST_P(world_test, a_draw_range_factor_of_0_draws_the_camera_section_only)
{
    ASSERT_TRUE(init());
    value_guard<float> const factor{Global.heightbase};
    // a square just beyond the border of the camera's 1 km section, 10 m ahead
    read_scenery(square_text("wall", "-1 0", -1005.f, 2.f * texel_centred, "probe"));
    place_camera({0.0, 0.0, -995.0});
    ASSERT_TRUE(frame());
    expect_window_pixel(16, 16, renderer_fixture::checker[0]);
    Global.heightbase = 0.f;
    ASSERT_TRUE(frame());
    EXPECT_NE(window_pixel(16, 16), renderer_fixture::checker[0]) << "a neighbouring section is drawn";
    EXPECT_EQ(renderer->colour_pass().draw_stats.shapes, 0u);
    // 5 m nearer the camera stands in the square's section: it is drawn again
    place_camera({0.0, 0.0, -1000.5});
    ASSERT_TRUE(frame());
    auto const near = window_pixel(16, 16);
    EXPECT_GT(near[0], near[1] + 40) << near[0] << " " << near[1];
}

// The dome's colours as they were before a test moved its sun, sent again to the renderer afterwards.
class dome_guard
{
public:
    dome_guard() : m_saved(simulation::Environment.dome) {}
    ~dome_guard()
    {
        simulation::Environment.dome = m_saved;
        simulation::Environment.dome.dirty = true;
    }
    dome_guard(dome_guard const&) = delete;
    dome_guard& operator=(dome_guard const&) = delete;

private:
    sky_dome m_saved;
};

TEST_P(world_test, the_sky_shows_the_dome_colours_at_noon_and_at_midnight)
{
    dome_guard const dome;
    // a clear sky
    value_guard<float> const turbidity{Global.sky_turbidity, 3.f};
    ASSERT_TRUE(init());
    auto& sky = simulation::Environment.dome;
    // the direction of the pixel row 56 of the 64 high window, 45 degrees high, straight ahead
    auto const up = std::atan((56.5f / 32.f - 1.f) * std::tan(glm::radians(22.5f)));
    glm::vec3 const seen(0.f, std::sin(up), -std::cos(up));
    auto const dome_colour = [&] {
        std::size_t nearest = 0;
        for (std::size_t index = 0; index < sky.vertices().size(); ++index)
        {
            if (glm::dot(glm::normalize(sky.vertices()[index]), seen) >
                glm::dot(glm::normalize(sky.vertices()[nearest]), seen))
            {
                nearest = index;
            }
        }
        return sky.colours()[nearest];
    };
    std::array<rgba, 2> pixels;
    std::array<glm::vec3, 2> expected;
    // the sun high in the south behind the camera's right shoulder at noon, as far below the horizon at midnight
    for (int const night : {0, 1})
    {
        SCOPED_TRACE(night ? "midnight" : "noon");
        auto const elevation = glm::radians(night ? -40.f : 50.f);
        sky.set_sun_direction(glm::vec3(0.5f * std::cos(elevation), std::sin(elevation), 0.866f * std::cos(elevation)));
        ASSERT_TRUE(frame());
        pixels[night] = window_pixel(32, 56);
        expected[night] = dome_colour();
        // the core context writes through an sRGB window, the ES one as it stands; the pixel lies between the
        // dome's vertices, whose colours it blends
        for (int channel = 0; channel < 3; ++channel)
        {
            auto const value = pixels[night][channel];
            auto const read = gles() ? static_cast<float>(value) / 255.f : linear(value);
            EXPECT_NEAR(read, expected[night][channel], 0.2f * expected[night][channel] + 0.01f)
                << "channel " << channel << " reads " << value << " of " << expected[night][channel];
        }
    }
    // a blue day sky, a dark night one
    EXPECT_GT(pixels[0][2], pixels[0][0]);
    EXPECT_GT(pixels[0][2], 4 * pixels[1][2]);
}

TEST_P(world_test, a_wire_shows_its_colour_unless_its_flags_or_wire_count_hide_it)
{
    value_guard<bool> const load{Global.loadtraction, true};
    value_guard<bool> const debug{debug_traction, false};
    struct wire_case
    {
        char const* name;
        int flags;      // the integer after the wire thickness
        int wire_count; // 0: no wire
        bool drawn;
    };
    ASSERT_TRUE(init());
    for (auto const& [name, flags, wire_count, drawn] :
         {wire_case{"copper", 0, 2, true}, wire_case{"oxidised copper", 1, 2, true},
          wire_case{"flag 128", 128, 2, false}, wire_case{"no wire", 0, 0, false}})
    {
        SCOPED_TRACE(name);
        // a copper contact wire 40 m long across the view 10 m ahead, its carrier 1.5 m above, both below the sky
        std::ostringstream text;
        text << "node -1 0 w traction none 3000 1000 0.1 cu 1 " << flags
             << " -20 -3.5 -10 20 -3.5 -10 -20 -2 -10 20 -2 -10 1.2 25 " << wire_count << " 0 vis endtraction\n";
        read_scenery(text.str());
        auto* wire = simulation::Traction.find("w");
        ASSERT_NE(wire, nullptr);
        ASSERT_TRUE(frame());
        EXPECT_EQ(renderer->colour_pass().draw_stats.traction, drawn ? 1u : 0u);
        auto const colour = wire->WireColor();
        int lit = 0;
        for (int y = 0; y < 22; ++y)
        {
            for (int x = 0; x < 64; ++x)
            {
                auto const seen = window_pixel(x, y);
                // the ground below the sky is black; the copper's dark colour (about 6, 4, 2 where ES writes it
                // unencoded) stays above it
                if (seen[0] + seen[1] + seen[2] == 0)
                {
                    continue;
                }
                ++lit;
                for (int channel = 0; channel < 3; ++channel)
                {
                    auto const read = gles() ? static_cast<float>(seen[channel]) / 255.f : linear(seen[channel]);
                    EXPECT_NEAR(read, colour[channel], 0.03f) << "at " << x << ", " << y << " channel " << channel;
                }
            }
        }
        EXPECT_EQ(lit > 0, drawn) << lit << " pixels lit";
        simulation::Region.reset();
        simulation::Traction.clear();
        simulation::Powergrid.clear();
    }
}

TEST_P(world_test, a_model_draws_its_opaque_and_translucent_submodels_each_in_its_own_walk)
{
    rgba const red{255, 0, 0, 255};
    rgba const blue{0, 0, 255, 128};
    one_colour_material("solid_red", "solid_red", red);
    one_colour_material("glass_blue", "blue@a", blue);
    // the opaque one at x 0.2..2 and the half see-through one at -2..-0.2, which the model's axes turn to the
    // left and the right of the view
    rgba sky{};
    ASSERT_NO_FATAL_FAILURE(draw_model_before_sky("masks",
                                                  square_submodel("solid", 0.2f, 2.f, 100, "solid_red") +
                                                      square_submodel("glass", -2.f, -0.2f, 50, "glass_blue"),
                                                  47, sky));
    auto const left = window_pixel(16, 32);
    auto const right = window_pixel(47, 32);
    EXPECT_GT(left[0], 200);
    EXPECT_LT(left[2], 20);
    // blended once over the sky: half the blue and half the sky; drawn in the opaque walk as well, it would blend
    // over itself and hide the sky
    auto const read = [&](int value) { return gles() ? static_cast<float>(value) / 255.f : linear(value); };
    EXPECT_NEAR(read(right[0]), 0.5f * read(sky[0]), 0.05f) << right[0] << " over " << sky[0];
    EXPECT_NEAR(read(right[2]), 0.5f * read(sky[2]) + 0.5f, 0.05f) << right[2] << " over " << sky[2];
    EXPECT_GT(read(sky[0]), 0.2f) << "the sky is not behind the glass";
}

TEST_P(world_test, a_model_within_the_draw_range_is_drawn_and_one_beyond_it_is_not)
{
    value_guard<float> const range{Global.basedrawrange, 2000.f};
    value_guard<float> const factor{Global.heightbase, 1.f};
    // the fog lies far enough not to shorten the range
    Global.fog_end = 5000.f;
    one_colour_material("solid_red", "solid_red", rgba{255, 0, 0, 255});
    // 40 m across: big enough on the screen at every distance here
    auto const file = "board_" + std::to_string(static_cast<int>(GetParam())) + ".t3d";
    renderer_fixture::write_text("models/" + file, square_submodel("board", -20.f, 20.f, 100, "solid_red", "none", 20.f));
    ASSERT_TRUE(init());
    read_scenery("node -1 0 near model 0 0 -500 0 " + file + " none endmodel\n" + "node -1 0 far model 0 0 -2400 0 " +
                 file + " none endmodel\n");
    ASSERT_TRUE(frame());
    EXPECT_EQ(renderer->colour_pass().draw_stats.models, 1u) << "500 m is within 2000 m and 2400 m beyond";
    // with a longer range the far one is drawn too: nothing else keeps it out
    Global.basedrawrange = 3000.f;
    ASSERT_TRUE(frame());
    EXPECT_EQ(renderer->colour_pass().draw_stats.models, 2u);
}

TEST_P(world_test, a_submodel_mapped_to_a_bare_texture_shows_its_texels_tinted_by_its_diffuse_colour)
{
    // textures without a material file of their own: the renderer's one-texture material shader draws them
    struct bare_case
    {
        std::string name;
        rgba texel;
        int opacity;
        std::string diffuse;
    };
    std::vector<bare_case> const cases{{"green", {0, 255, 0, 255}, 100, "255 255 255"},
                                       {"white", {255, 255, 255, 255}, 100, "255 0 255"},
                                       {"blue@a", {0, 0, 255, 128}, 50, "255 255 255"}};
    std::string text;
    float x = -2.f;
    for (auto const& [name, texel, opacity, diffuse] : cases)
    {
        renderer_fixture::write_tga("textures/bare_" + name + ".tga", {texel, texel, texel, texel});
        text += square_submodel(name, x, x + 1.2f, opacity, "bare_" + name, "none", 2.f,
                                "1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1", diffuse);
        x += 1.4f;
    }
    // lit by an even grey light: the shader lights what it draws
    value_guard<decltype(Global.daylight)> const daylight{Global.daylight};
    Global.daylight.ambient = glm::vec4(0.5f, 0.5f, 0.5f, 1.f);
    rgba sky{};
    ASSERT_NO_FATAL_FAILURE(draw_model_before_sky("bare", text, 32, sky));
    // the model's axes turn its x to the left of the view: the first square on the right, the last on the left
    auto const green = window_pixel(54, 32);
    auto const magenta = window_pixel(32, 32);
    auto const glass = window_pixel(10, 32);
    EXPECT_GT(green[1], 60) << green[0] << " " << green[1] << " " << green[2];
    EXPECT_LT(green[0], 20);
    EXPECT_LT(green[2], 20);
    // the diffuse colour tints the texels, its own opacity (a fourth of 1/255) leaves them opaque
    EXPECT_GT(magenta[0], 60) << magenta[0] << " " << magenta[1] << " " << magenta[2];
    EXPECT_GT(magenta[2], 60);
    EXPECT_LT(magenta[1], 20);
    // the texture's alpha of a half see-through square: blended half over the sky, whose red and green it lacks
    auto const read = [&](int value) { return gles() ? static_cast<float>(value) / 255.f : linear(value); };
    EXPECT_NEAR(read(glass[0]), 0.5f * read(sky[0]), 0.05f) << glass[0] << " over " << sky[0];
    EXPECT_NEAR(read(glass[1]), 0.5f * read(sky[1]), 0.05f) << glass[1] << " over " << sky[1];
    EXPECT_GT(read(sky[0]), 0.2f) << "the sky is not behind the glass";
}

TEST_P(world_test, a_text_submodel_draws_the_glyph_of_each_character_side_by_side)
{
    std::map<char, rgba> const colours{{'A', {255, 0, 0, 255}}, {'B', {0, 255, 0, 255}}, {'C', {0, 0, 255, 255}}};
    // the sign stands 1 mm up on its model's origin: a transform of its own, which takes the turn into the scene's
    // axes, so that its glyphs' transforms are the advance from one character to the next
    std::string model = "parent: none type: text name: sign anim: false diffuse: 255 255 255 selfillum: false "
                        "maxdistance: 0 mindistance: 0 transform:\n1 0 0 0 0 1 0 0 0 0 1 0 0 0 0.001 1\n";
    for (auto const& [character, colour] : colours)
    {
        std::string const name(1, character);
        one_colour_material("glyph_" + name, "glyph_" + name, colour);
        // a glyph 1 m square, seen through (as the letters of a font are), moving the next one 1.2 m along x
        model += square_submodel(name, -0.5f, 0.5f, 99, "glyph_" + name, "sign", 0.5f,
                                 "1 0 0 0 0 1 0 0 0 0 1 0 1.2 0 0 1");
    }
    std::filesystem::create_directories("models");
    auto const file = "sign_" + std::to_string(static_cast<int>(GetParam())) + ".t3d";
    renderer_fixture::write_text("models/" + file, model);
    ASSERT_TRUE(init());
    // the model stands 2.4 m along x from the view's middle, so the three glyph places lie at the pixel columns
    // 50 (the first, 1.2 m from the model's origin, which the model's axes turn to the right), 32 and 13
    struct text_case
    {
        char const* text;
        std::array<char, 3> seen; // the glyph at each place, 0 for none
    };
    for (auto const& [text, seen] : {text_case{"ABC", {'A', 'B', 'C'}}, text_case{"AXC", {'A', 'C', 0}},
                                     text_case{"", {0, 0, 0}}})
    {
        SCOPED_TRACE(std::string("text \"") + text + "\"");
        read_scenery(std::string("node -1 0 sign model 2.4 0 -5 0 ") + file + " *" + text + " endmodel\n");
        ASSERT_TRUE(frame());
        std::array<int, 3> const columns{50, 32, 13};
        for (std::size_t place = 0; place < 3; ++place)
        {
            auto const pixel = window_pixel(columns[place], 32);
            if (seen[place] == 0)
            {
                // the sky, grey
                EXPECT_LT(std::abs(pixel[0] - pixel[2]), 30) << "place " << place;
                continue;
            }
            auto const& expected = colours.at(seen[place]);
            for (int channel = 0; channel < 3; ++channel)
            {
                EXPECT_NEAR(pixel[channel], expected[channel], 2) << "place " << place << " channel " << channel;
            }
        }
        simulation::Region.reset();
    }
}

TEST_P(world_test, the_reflections_fidelity_chooses_what_the_environment_map_shows)
{
    if (gles())
    {
        GTEST_SKIP() << "the cube map's faces are read back as floats on OpenGL 3.3 only";
    }
    rgba const red{255, 0, 0, 255};
    rgba const green{0, 255, 0, 255};
    one_colour_material("solid_red", "solid_red", red);
    one_colour_material("solid_green", "solid_green", green);
    value_guard<int> const fidelity{Global.gfx_reflections_fidelity};
    // only travel redraws the map: each frame below draws it anew at a new place
    value_guard<double> const rate{Global.gfx_reflections_framerate, std::numeric_limits<double>::infinity()};
    Global.gfx_envmap_enabled = true;
    ASSERT_TRUE(init());
    // at each of three places 1001 m apart (each of them redraws the map), a red wall seen from any distance (a
    // shape of its section) behind a small green square of a cell (seen up to 290 m; a reflection adds 250 m to every distance), both in the middle of the face
    // looking down -z
    std::array<double, 3> const places{0.0, -1001.0, -2002.0};
    std::string scenery;
    for (std::size_t index = 0; index < places.size(); ++index)
    {
        auto const z = static_cast<float>(places[index]);
        scenery += square_text("wall" + std::to_string(index), "-1 0", z - 20.f, 30.f, "solid_red") +
                   square_text("sign" + std::to_string(index), "290 0", z - 10.f, 2.f, "solid_green");
    }
    read_scenery(scenery);
    auto* cube = renderer->environment_map();
    ASSERT_NE(cube, nullptr);
    auto const face_centre = [&] {
        GLuint framebuffer = 0;
        glGenFramebuffers(1, &framebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_CUBE_MAP_NEGATIVE_Z, cube->id(), 0);
        std::array<float, 4> value{-1.f, -1.f, -1.f, -1.f};
        glReadPixels(512, 512, 1, 1, GL_RGBA, GL_FLOAT, value.data());
        glDeleteFramebuffers(1, &framebuffer);
        gl_binding_cache::reset();
        bind_target();
        return glm::vec3(value[0], value[1], value[2]);
    };
    struct fidelity_case
    {
        int fidelity;
        bool cell_shown;
    };
    for (auto const [level, cell_shown] : {fidelity_case{0, false}, fidelity_case{1, true}, fidelity_case{2, true}})
    {
        SCOPED_TRACE("fidelity " + std::to_string(level));
        Global.gfx_reflections_fidelity = level;
        glm::dvec3 const camera(0.0, 0.0, places[static_cast<std::size_t>(level)]);
        place_camera(camera);
        ASSERT_TRUE(frame());
        ASSERT_EQ(renderer->environment_update_location(), camera);
        auto const seen = face_centre();
        if (cell_shown)
        {
            EXPECT_GT(seen.g, 0.5f) << seen.r << " " << seen.g << " " << seen.b;
            EXPECT_LT(seen.r, 0.1f);
        }
        else
        {
            EXPECT_GT(seen.r, 0.5f) << seen.r << " " << seen.g << " " << seen.b;
            EXPECT_LT(seen.g, 0.1f);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(contexts, world_test, ::testing::Values(gl_context_kind::core_33, gl_context_kind::es_30),
                         drawing_test::context_name);

} // namespace
