// The world as the OpenGL 3.3 renderer draws it, on OpenGL 3.3 core and ES 3.0: scenery shapes read through the
// scenery-text harness, models and their sub-model walks, and the sky, drawn through `render` and read back.
#include <fstream>

#include <gtest/gtest.h>

#include "core/globals.h"
#include "model/model3d.h"
#include "simulation/world_environment.h"
#include "tests/renderer/opengl/frame_fixture.h"
#include "tests/renderer/opengl/scenery_squares.h"
#include "tests/scene/static_geometry_kinds.h"
#include "tests/support/scenery_text.h"
#include "ui/driver_mode.h"
#include "vehicle/dynamic_object.h"

namespace
{

// The half height of a square 5 m before the camera (45 degrees) whose 2 x 2 texels are sampled at their centres by
// the centres of the pixels 16 and 47 of the 64 x 64 window.
constexpr float texel_centred = 2.0710678f * 0.96875f;

using scenery_squares::square_text;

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

TEST_P(world_test, translucent_squares_blend_the_farther_first)
{
    // two see-through colours (a texture named with '@' and holding alpha makes a shape translucent)
    rgba const red{255, 0, 0, 128};
    rgba const blue{0, 0, 255, 128};
    renderer_fixture::write_tga("textures/red@a.tga", {red, red, red, red});
    renderer_fixture::write_tga("textures/blue@a.tga", {blue, blue, blue, blue});
    renderer_fixture::write_text("textures/glass_red.mat", "shader: probe\ntexture1: red@a\n");
    renderer_fixture::write_text("textures/glass_blue.mat", "shader: probe\ntexture1: blue@a\n");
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

INSTANTIATE_TEST_SUITE_P(contexts, world_test, ::testing::Values(gl_context_kind::core_33, gl_context_kind::es_30),
                         drawing_test::context_name);

} // namespace
