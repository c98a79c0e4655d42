// The lights and the picks of the OpenGL 3.3 renderer on OpenGL 3.3 core and ES 3.0, drawn through `render` with the
// content's own material shaders and read back: the vehicle headlights taken into the light block, a headlight and
// the fog on the ground, the cab control and the world position under the cursor.
#include <filesystem>
#include <fstream>
#include <optional>

#include <gtest/gtest.h>

#include "application/player_cab.h"
#include "core/globals.h"
#include "model/model3d.h"
#include "simulation/world_environment.h"
#include "tests/application/fake_cab.h"
#include "tests/renderer/opengl/frame_fixture.h"
#include "tests/renderer/opengl/scenery_squares.h"
#include "tests/support/scenery_text.h"
#include "tests/track/track_fixture.h"
#include "tests/track/track_kind.h"
#include "ui/driver_mode.h"
#include "vehicle/dynamic_object.h"
#include "vehicle/light_array.h"

namespace
{

class lights_picking_test : public scenery_frame_test
{
protected:
    void SetUp() override
    {
        scenery_frame_test::SetUp();
        Global.width = size;
        Global.height = size;
        // the content's material of one texture, on white
        renderer_fixture::write_tga("textures/white.tga", {rgba{255, 255, 255, 255}, rgba{255, 255, 255, 255},
                                                            rgba{255, 255, 255, 255}, rgba{255, 255, 255, 255}});
        renderer_fixture::write_text("textures/lit.mat", "shader: default_1\ntexture1: white\n");
    }
    // a box shading its ground at the origin given (below)
    void box_shadow_at(glm::dvec3 const& origin);
    // night: no sun, no ambient light, no daylight taken off the lamps
    static void night()
    {
        Global.daylight.ambient = glm::vec4(0.f, 0.f, 0.f, 1.f);
        Global.daylight.diffuse = glm::vec4(0.f, 0.f, 0.f, 1.f);
        Global.daylight.intensity = 0.f;
        Global.daylight_level = 0.0;
    }
    // the linear light a pixel shows: the core context writes sRGB, the ES one without the post-processing linear
    float light_of(int value) const { return gles() ? static_cast<float>(value) / 255.f : linear(value); }
    static simulation::vehicle_light lamp(glm::dvec3 const& position, glm::vec3 const& colour, float intensity)
    {
        simulation::vehicle_light light;
        light.position = position;
        light.direction = glm::vec3(0.f, 0.f, -1.f);
        light.color = colour;
        light.intensity = intensity;
        light.count = 2;
        light.states = glm::vec3(1.f);
        return light;
    }

    value_guard<int> m_windowwidth{Global.width};
    value_guard<int> m_windowheight{Global.height};
    value_guard<std::array<int, 2>> m_cursor{Global.cursor_position};
    value_guard<double> m_daylightlevel{Global.daylight_level};
    value_guard<std::vector<simulation::vehicle_light>> m_scenelights{simulation::Lights.data};
    value_guard<bool> m_rendercab{Global.rendercab};
    value_guard<bool> m_freefly{freefly, false};
    value_guard<bool> m_picking{Global.cab_control_mouse_mode, false};
    value_guard<TDynamicObject*> m_player{player_vehicle};
};

TEST_P(lights_picking_test, the_nearest_lights_for_their_strength_take_the_slots)
{
    night();
    ASSERT_TRUE(init());
    // at equal distance the brighter light comes first; a light beyond 1000 m takes no slot; intensity 0 ends the
    // walk
    simulation::Lights.data = {
        lamp({0.0, 0.0, -100.0}, {1.f, 0.f, 0.f}, 1.f),
        lamp({0.0, 0.0, 100.0}, {0.f, 1.f, 0.f}, 2.f),
        lamp({0.0, 0.0, 0.0}, {0.f, 0.f, 1.f}, 0.f),
        lamp({1500.0, 0.0, 0.0}, {1.f, 1.f, 1.f}, 5.f),
    };
    ASSERT_TRUE(frame());
    auto const& block = renderer->light_block();
    ASSERT_EQ(block.lights_count, 3u);
    EXPECT_EQ(block.lights[0].type, gl::light_dir);
    // two lamps lit: intensity 2 x 0.5
    EXPECT_EQ(block.lights[1].type, gl::light_headlights);
    EXPECT_EQ(block.lights[1].color, glm::vec3(0.f, 1.f, 0.f));
    EXPECT_EQ(block.lights[2].color, glm::vec3(1.f, 0.f, 0.f));
    // view space: the camera looks down -z from the origin
    EXPECT_NEAR(block.lights[1].pos.z, 100.f, 1e-3f);
    EXPECT_NEAR(block.lights[2].pos.z, -100.f, 1e-3f);
    EXPECT_EQ(block.lights[1].headlight_weights, glm::vec4(1.f, 1.f, 1.f, 0.f));
    EXPECT_NEAR(block.lights[1].linear, 0.015f, 1e-6f);
    EXPECT_NEAR(block.lights[1].quadratic, 0.0015f, 1e-6f);

    // by day the daylight takes the lamps' colour away
    Global.daylight_level = 1.0;
    ASSERT_TRUE(frame());
    EXPECT_EQ(renderer->light_block().lights[1].color, glm::vec3(0.f));

    // no renderer light slots: only the sun
    Global.dynamiclights = 0;
    ASSERT_TRUE(restart());
    ASSERT_TRUE(frame());
    EXPECT_EQ(renderer->light_block().lights_count, 1u);
}

TEST_P(lights_picking_test, a_headlight_brightens_the_ground_before_it_at_night)
{
    night();
    place_camera({0.0, 2.0, 0.0});
    simulation::Lights.data = {lamp({0.0, 2.0, 0.0}, {1.f, 1.f, 1.f}, 1.f)};
    ASSERT_TRUE(init());
    read_scenery(scenery_squares::ground_text("ground", 0.f, 1.f, -60.f, 30.f, "lit"));
    ASSERT_TRUE(frame());
    // about 5.5 m ahead on the ground
    auto const lit = window_pixel(32, 20);
    EXPECT_GT(light_of(lit[0]), 0.015f) << lit[0];

    // with no light slots the ground stays dark
    simulation::Region.reset();
    Global.dynamiclights = 0;
    ASSERT_TRUE(restart());
    read_scenery(scenery_squares::ground_text("ground", 0.f, 1.f, -60.f, 30.f, "lit"));
    ASSERT_TRUE(frame());
    auto const dark = window_pixel(32, 20);
    EXPECT_LT(light_of(dark[0]), 0.002f) << dark[0];
}

TEST_P(lights_picking_test, the_fog_hides_what_lies_beyond_twice_its_range)
{
    // two walls: a near one to the left, a far one to the right
    auto const wall = [](std::string const& name, float x, float z, float half) {
        auto const corner = [&](float cx, float cy) {
            return std::to_string(cx) + " " + std::to_string(cy) + " " + std::to_string(z) + " 0 0 1 0 0";
        };
        return "node -1 0 " + name + " triangles lit\n" + corner(x - half, -half) + " end " + corner(x - half, half) +
               " end " + corner(x + half, half) + " end " + corner(x - half, -half) + " end " +
               corner(x + half, half) + " end " + corner(x + half, -half) + " endtri\n";
    };
    Global.overcast = 0.f;
    ASSERT_TRUE(init());
    read_scenery(wall("near", -25.f, -50.f, 20.f) + wall("far", 200.f, -400.f, 160.f));
    Global.fog_end = 25000.f;
    ASSERT_TRUE(frame());
    auto const near_clear = window_pixel(16, 32);
    auto const far_clear = window_pixel(48, 32);
    // a fog range of 200 m
    Global.fog_end = 200.f;
    ASSERT_TRUE(frame());
    auto const near_fogged = window_pixel(16, 32);
    auto const far_fogged = window_pixel(48, 32);
    auto const fog = Global.fog_colour;
    for (std::size_t channel = 0; channel < 3; ++channel)
    {
        // 50 m: all but a few percent of its colour stays
        EXPECT_NEAR(near_fogged[channel], near_clear[channel], 12) << channel;
        // 400 m: the fog's colour, all but a few percent
        EXPECT_NEAR(light_of(far_fogged[channel]), fog[static_cast<int>(channel)], 0.04f) << channel;
    }
    EXPECT_NE(far_fogged, far_clear);
}

// A square of the "lit" material 5 m ahead, centred at x, facing the camera, with the given normal at its corners.
std::string facing_square(std::string const& name, float x, glm::vec3 const& normal)
{
    auto const corner = [&](float cx, float cy) {
        return std::to_string(cx) + " " + std::to_string(cy) + " -5 " + std::to_string(normal.x) + " " +
               std::to_string(normal.y) + " " + std::to_string(normal.z) + " 0 0";
    };
    float const half = 0.6f;
    return "node -1 0 " + name + " triangles lit\n" + corner(x - half, -half) + " end " + corner(x - half, half) +
           " end " + corner(x + half, half) + " end " + corner(x - half, -half) + " end " + corner(x + half, half) +
           " end " + corner(x + half, -half) + " endtri\n";
}

TEST_P(lights_picking_test, the_sun_lights_each_face_by_its_turn_towards_it)
{
    // the sun 45 degrees high, from between +x and +z: a face up takes cos 45, a face to +x half of it, a face
    // to -x none but the ambient light
    Global.daylight.direction = glm::normalize(glm::vec3(-0.5f, -0.70710678f, -0.5f));
    Global.daylight.ambient = glm::vec4(0.2f, 0.2f, 0.2f, 1.f);
    Global.daylight.diffuse = glm::vec4(0.6f, 0.6f, 0.6f, 1.f);
    Global.daylight.intensity = 1.f;
    ASSERT_TRUE(init());
    read_scenery(facing_square("up", -1.4f, {0.f, 1.f, 0.f}) + facing_square("side", 0.f, {1.f, 0.f, 0.f}) +
                 facing_square("away", 1.4f, {-1.f, 0.f, 0.f}));
    ASSERT_TRUE(frame());
    auto const up = light_of(window_pixel(13, 32)[0]);
    auto const side = light_of(window_pixel(32, 32)[0]);
    auto const away = light_of(window_pixel(51, 32)[0]);
    EXPECT_GT(up, side);
    EXPECT_GT(side, away);
    ASSERT_GT(away, 0.f);
    // the shaders' formula over what the light block holds: colour x (ambient + sun x max(n . l, 0)), n and l in
    // the view space of a camera looking down -z
    auto const& block = renderer->light_block();
    auto const towards = -block.lights[0].dir;
    ASSERT_GT(block.ambient.r, 0.f);
    EXPECT_NEAR((up - away) / away, block.lights[0].color.r * std::max(towards.y, 0.f) / block.ambient.r, 0.1f);
    EXPECT_NEAR((side - away) / away, block.lights[0].color.r * std::max(towards.x, 0.f) / block.ambient.r, 0.1f);
}

// A box of the "lit2" material standing on the ground, x0..x1 and z0..z1, as high as given: its top and its four
// walls, each seen from both sides.
std::string box_text(std::string const& name, float x0, float x1, float z0, float z1, float height)
{
    std::string text = "node -1 0 " + name + " triangles lit2\n";
    auto const corner = [](glm::vec3 const& p, glm::vec3 const& n) {
        return std::to_string(p.x) + " " + std::to_string(p.y) + " " + std::to_string(p.z) + " " +
               std::to_string(n.x) + " " + std::to_string(n.y) + " " + std::to_string(n.z) + " 0 0 end ";
    };
    auto const face = [&](glm::vec3 const& a, glm::vec3 const& b, glm::vec3 const& c, glm::vec3 const& d,
                          glm::vec3 const& n) {
        text += corner(a, n) + corner(b, n) + corner(c, n) + corner(a, n) + corner(c, n) + corner(d, n);
        text += corner(a, n) + corner(c, n) + corner(b, n) + corner(a, n) + corner(d, n) + corner(c, n);
    };
    float const h = height;
    face({x0, h, z0}, {x1, h, z0}, {x1, h, z1}, {x0, h, z1}, {0.f, 1.f, 0.f});
    face({x0, 0, z1}, {x1, 0, z1}, {x1, h, z1}, {x0, h, z1}, {0.f, 0.f, 1.f});
    face({x0, 0, z0}, {x1, 0, z0}, {x1, h, z0}, {x0, h, z0}, {0.f, 0.f, -1.f});
    face({x0, 0, z0}, {x0, 0, z1}, {x0, h, z1}, {x0, h, z0}, {-1.f, 0.f, 0.f});
    face({x1, 0, z0}, {x1, 0, z1}, {x1, h, z1}, {x1, h, z0}, {1.f, 0.f, 0.f});
    // the last vertex closes the node without an "end" of its own, which would swallow the next node
    text.erase(text.size() - 4);
    return text + "endtri\n";
}

// The box and its ground placed at the origin given, the camera 3 m up and 5 m behind them: the box's shadow at noon,
// none at midnight.
void lights_picking_test::box_shadow_at(glm::dvec3 const& origin)
{
    value_guard<bool> const shadows{Global.gfx_shadowmap_enabled, true};
    value_guard<sky_sun> const sun{simulation::Environment.sun};
    // the sun's light 45 degrees high from between +x and +z: the box's shadow falls towards -x and -z
    Global.daylight.direction = glm::normalize(glm::vec3(-0.5f, -0.70710678f, -0.5f));
    Global.daylight.ambient = glm::vec4(0.2f, 0.2f, 0.2f, 1.f);
    Global.daylight.diffuse = glm::vec4(0.6f, 0.6f, 0.6f, 1.f);
    Global.daylight.intensity = 1.f;
    // 3 m up, 5 m behind a 2 m box of 2 x 2 m standing 4..6 m ahead
    place_camera(origin + glm::dvec3(0.0, 3.0, 5.0));
    renderer_fixture::write_text("textures/lit2.mat", "shader: default_1\ntexture1: white\n");
    ASSERT_TRUE(init());
    read_scenery("origin " + std::to_string(origin.x) + " " + std::to_string(origin.y) + " " +
                      std::to_string(origin.z) + "\n" + box_text("box", -1.f, 1.f, -6.f, -4.f, 2.f) +
                      scenery_squares::ground_text("ground", 0.f, 5.f, -40.f, 20.f, "lit") + "endorigin\n");
    // the ground at (-2, 0, -7), in the shadow left of the box, and at (1.5, 0, -4.5), in the sun beside it
    auto const shaded = [&] { return light_of(window_pixel(20, 12)[0]); };
    auto const lit = [&] { return light_of(window_pixel(44, 8)[0]); };
    struct sun_case
    {
        char const* name;
        int hour;
        bool shadow;
    };
    for (auto const& [name, hour, shadow] : {sun_case{"noon", 12, true}, sun_case{"midnight", 0, false}})
    {
        SCOPED_TRACE(name);
        simulation::Environment.sun.set_time_override(hour, 0, 0);
        simulation::Environment.sun.update();
        // the shadow colour of one frame serves the next
        ASSERT_TRUE(frame());
        ASSERT_TRUE(frame());
        auto const& block = renderer->light_block();
        auto const sunlight = block.lights[0].color.r * std::max(-block.lights[0].dir.y, 0.f);
        auto const tone = renderer->model_block().shadow_tone;
        if (shadow)
        {
            ASSERT_LT(tone, 0.5f);
            // the sun's own light in the shadow's tone
            EXPECT_NEAR(shaded() / lit(), (block.ambient.r + sunlight * tone) / (block.ambient.r + sunlight), 0.05f)
                << shaded() << " against " << lit();
        }
        else
        {
            EXPECT_FLOAT_EQ(tone, 1.f);
            EXPECT_NEAR(shaded(), lit(), 0.02f);
        }
    }
}

TEST_P(lights_picking_test, a_box_shades_the_ground_by_the_shadow_tone_while_the_sun_is_up)
{
    box_shadow_at(glm::dvec3(0.0));
}

// the light's box lies kilometres from the world's origin, where the sun's depth range has to follow it
TEST_P(lights_picking_test, a_box_far_from_the_origin_casts_its_shadow_as_well)
{
    box_shadow_at(glm::dvec3(2500.0, 12.0, -1800.0));
}

TEST_P(lights_picking_test, a_node_pick_answers_the_track_under_the_cursor)
{
    track_tables const tables;
    place_camera({0.0, 3.0, 5.0});
    renderer_fixture::write_text("textures/lit2.mat", "shader: default_1\ntexture1: white\n");
    ASSERT_TRUE(init());
    read_scenery("node -1 0 lead track normal 60 1.435 0.15 -1 20 0 flat vis lit 4 lit 0.6 0.9 0.9 "
                 "0 0 -60 0  0 0 0  0 0 0  0 0 0 0 0 endtrack\n");
    ASSERT_TRUE(frame());
    EXPECT_GT(renderer->colour_pass().draw_stats.paths, 0u);
    auto const ask = [&](std::array<int, 2> cursor) {
        Global.cursor_position = cursor;
        std::optional<scene::basic_node*> answer;
        renderer->request_node_pick([&](scene::basic_node* picked) { answer = picked; });
        for (int step = 0; step < 20 && !answer; ++step)
        {
            renderer->update(0.0);
        }
        return answer;
    };
    // below the middle of the view the track runs away from the camera
    auto const on_track = ask({32, 50});
    ASSERT_TRUE(on_track.has_value());
    EXPECT_EQ(*on_track, static_cast<scene::basic_node*>(&track("lead")));
    EXPECT_EQ(renderer->last_picked_node(), *on_track);
    // the sky above it is nothing
    auto const sky = ask({32, 5});
    ASSERT_TRUE(sky.has_value());
    EXPECT_EQ(*sky, nullptr);
    bind_target();
}

// A cab of two controls, "top" over the middle of the view and "bottom" under it, 5 m ahead and behind so that the
// way the vehicle faces does not matter.
std::string cab_text()
{
    auto const quad = [](float y0, float y1, float z) {
        // the model files' axes: height third, depth second
        auto const v = [&](float x, float y) {
            return std::to_string(x) + " " + std::to_string(z) + " " + std::to_string(y) + " 0 0";
        };
        // both windings: seen from either side
        return "1 " + v(-3, y0) + " " + v(-3, y1) + " " + v(3, y1) + "\n1 " + v(-3, y0) + " " + v(3, y1) + " " +
               v(3, y0) + "\n1 " + v(-3, y0) + " " + v(3, y1) + " " + v(-3, y1) + "\n1 " + v(-3, y0) + " " +
               v(3, y0) + " " + v(3, y1) + "\n";
    };
    auto const node = [&](std::string const& name, float y0, float y1) {
        return "parent: none type: mesh name: " + name +
               " anim: false\n"
               "ambient: 255 255 255 diffuse: 255 255 255 specular: 0 0 0\n"
               "selfillum: false wire: false wirewidth: 1 opacity: 100 map: none\n"
               "maxdistance: 0 mindistance: 0 transform:\n"
               "1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1\n"
               "numverts: 24\n" +
               quad(y0, y1, -5.f) + quad(y0, y1, 5.f);
    };
    return node("top", 0.5f, 4.f) + node("bottom", -4.f, -0.5f);
}

struct cab_scene
{
    TModel3d model;
    TDynamicObject vehicle;
    fake_cab cab{1};
};

TEST_P(lights_picking_test, a_control_pick_answers_the_control_under_the_cursor)
{
    ASSERT_TRUE(init());
    auto scene = std::make_unique<cab_scene>();
    std::ofstream("cab.t3d") << cab_text();
    ASSERT_TRUE(scene->model.Load("cab", false));
    scene->vehicle.CabModel = &scene->model;
    scene->vehicle.InteriorView = true;
    player_vehicle = &scene->vehicle;
    set_player_train_source([cab = &scene->cab] { return cab; });
    struct source_reset
    {
        ~source_reset() { set_player_train_source({}); }
    } const reset;
    ASSERT_TRUE(frame());

    struct row
    {
        std::array<int, 2> cursor;
        char const* control;
    };
    for (auto const& [cursor, control] : {row{{32, 12}, "top"}, row{{32, 52}, "bottom"}, row{{32, 32}, nullptr}})
    {
        SCOPED_TRACE(control != nullptr ? control : "between the controls");
        Global.cursor_position = cursor;
        std::optional<TSubModel*> answer;
        renderer->request_control_pick([&](TSubModel* picked, glm::vec2) { answer = picked; });
        // answered one or a few frames later, never at once
        EXPECT_FALSE(answer.has_value());
        for (int step = 0; step < 20 && !answer; ++step)
        {
            renderer->update(0.0);
        }
        ASSERT_TRUE(answer.has_value());
        TSubModel* const expected = control != nullptr ? scene->model.FindSubModel(control) : nullptr;
        if (control != nullptr)
        {
            ASSERT_NE(expected, nullptr);
        }
        EXPECT_EQ(*answer, expected);
        EXPECT_EQ(renderer->last_picked_control(), expected);
    }

    // without the cab drawn the answer comes at once, and is none
    Global.rendercab = false;
    std::optional<TSubModel*> answer;
    renderer->request_control_pick([&](TSubModel* picked, glm::vec2) { answer = picked; });
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(*answer, nullptr);
    EXPECT_EQ(renderer->queued_control_picks(), 0u);
    bind_target();
}

TEST_P(lights_picking_test, a_minimised_window_picks_nothing_and_keeps_the_mouse_position)
{
    ASSERT_TRUE(init());
    ASSERT_TRUE(frame());
    Global.width = 0;
    std::optional<TSubModel*> answer;
    renderer->request_control_pick([&](TSubModel* picked, glm::vec2) { answer = picked; });
    renderer->update(0.0);
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(*answer, nullptr);
    auto const before = renderer->mouse_world_position();
    EXPECT_EQ(renderer->resolve_mouse_world_position(), before + renderer->colour_pass().camera_position);
    bind_target();
}

TEST_P(lights_picking_test, the_mouse_world_position_is_the_point_under_the_cursor)
{
    ASSERT_TRUE(init());
    read_scenery(scenery_squares::square_text("wall", "-1 0", -5.f, 1.f, "lit"));
    auto const resolved = [&] {
        glm::dvec3 position{0.0};
        // the first call asks for the depth, a later one reads it
        for (int step = 0; step < 4; ++step)
        {
            EXPECT_TRUE(frame());
            position = renderer->resolve_mouse_world_position();
        }
        return position;
    };
    Global.cursor_position = {32, 32};
    glm::dvec3 position{0.0};
    position = resolved();
    EXPECT_NEAR(position.x, 0.0, 0.1);
    EXPECT_NEAR(position.y, 0.0, 0.1);
    EXPECT_NEAR(position.z, -5.0, 0.05);
    // a corner shows only the far plane: the last position stays
    Global.cursor_position = {1, 1};
    position = resolved();
    EXPECT_NEAR(position.z, -5.0, 0.05);
    bind_target();
}

INSTANTIATE_TEST_SUITE_P(contexts, lights_picking_test,
                         ::testing::Values(gl_context_kind::core_33, gl_context_kind::es_30),
                         drawing_test::context_name);

} // namespace
