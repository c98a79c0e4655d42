// The world as the legacy renderer draws it on llvmpipe's compatibility profile: scenery shapes read through the
// scenery-text harness and drawn by whole frames, with vertex buffers and with display lists alike, and the sky's
// shadow colour.
#include <array>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "core/globals.h"
#include "model/model3d.h"
#include "physics/vehicle_parameters.h"
#include "renderer/opengl/render_pass.h"
#include "simulation/world_environment.h"
#include "tests/renderer/opengl/adapter_cases.h"
#include "tests/renderer/opengl/legacy_fixture.h"
#include "tests/renderer/opengl/model_squares.h"
#include "tests/support/scenery_text.h"
#include "tests/track/track_kind.h"
#include "track/track.h"
#include "ui/driver_mode.h"
#include "ui/driving_cameras.h"
#include "vehicle/dynamic_object.h"

namespace
{

// The half height of a square 5 m before the camera (45 degrees) whose 2 x 2 texels are sampled at their centres by
// the centres of the pixels 16 and 47 of the 64 x 64 window.
constexpr float texel_centred = 2.0710678f * 0.96875f;

// a square of two triangles facing +z, centred at (0, 0, z), with texture coordinates 0..1 from its lower left
std::string square_text(std::string const& name, std::string const& range, float z, float half,
                        std::string const& material)
{
    auto const corner = [&](float x, float y, float u, float v) {
        return std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(z) + " 0 0 1 " + std::to_string(u) +
               " " + std::to_string(v);
    };
    return "node " + range + " " + name + " triangles " + material + "\n" + corner(-half, -half, 0, 0) + " end " +
           corner(-half, half, 0, 1) + " end " + corner(half, half, 1, 1) + " end " + corner(-half, -half, 0, 0) +
           " end " + corner(half, half, 1, 1) + " end " + corner(half, -half, 1, 0) + " endtri\n";
}

// a horizontal rectangle (normal up) at the height, from z near to z far and x left to right, both windings so that
// either side shows
std::string floor_text(float y, float near, float far, float left, float right, std::string const& name = "floor")
{
    auto const corner = [&](float x, float z) {
        return std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(z) + " 0 1 0 0 0";
    };
    auto const triangle = [&](std::array<std::pair<float, float>, 3> const& corners) {
        std::string text;
        for (auto const& [x, z] : corners)
        {
            text += corner(x, z) + " end ";
        }
        return text;
    };
    auto text = triangle({{{left, near}, {right, near}, {right, far}}}) +
                triangle({{{left, near}, {right, far}, {left, far}}}) +
                triangle({{{left, near}, {right, far}, {right, near}}}) +
                triangle({{{left, near}, {left, far}, {right, far}}});
    // the last corner closes the list without its own "end"
    text.resize(text.size() - std::string(" end ").size());
    return "node -1 0 " + name + " triangles probe\n" + text + " endtri\n";
}

class legacy_world_test : public legacy_renderer_test
{
protected:
    void SetUp() override
    {
        legacy_renderer_test::SetUp();
        renderer_fixture::write_text("textures/probe.mat", "texture1: checker\n");
        simulation::is_ready = true;
        TViewCamera camera;
        camera.Init(glm::dvec3(0.0), glm::dvec3(0.0), nullptr);
        ui::publish_cameras(camera, camera);
        // no shadow maps: the scene is lit by a white sun from behind the camera
        Global.shadows = false;
    }
    void TearDown() override
    {
        simulation::Region.reset();
        ui::publish_cameras(m_published.main, m_published.debug);
        legacy_renderer_test::TearDown();
    }
    bool start()
    {
        if (!init())
        {
            return false;
        }
        Global.daylight.ambient = glm::vec4(0.f, 0.f, 0.f, 1.f);
        Global.daylight.diffuse = glm::vec4(1.f);
        Global.daylight.specular = glm::vec4(0.f, 0.f, 0.f, 1.f);
        Global.daylight.position = glm::vec3(0.f, 0.f, 1.f);
        Global.daylight.direction = glm::vec3(0.f, 0.f, -1.f);
        return true;
    }
    // a new renderer over an empty region, drawing with vertex buffers or with display lists
    bool restart(bool vbo)
    {
        Global.usevbo = vbo;
        simulation::Region.reset();
        renderer = new opengl_renderer;
        current_renderer.reset(renderer);
        return start();
    }
    static constexpr std::array<bool, 2> banks{true, false};
    static char const* bank_name(bool vbo) { return vbo ? "vertex buffers" : "display lists"; }
    void read_scenery(std::string const& text)
    {
        auto const summary = scenery_text::read(text);
        ASSERT_EQ(summary.unknown_kinds, 0);
    }
    rgba window_pixel(int x, int y)
    {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        auto const found = pixel(x, y);
        bind_target();
        return found;
    }
    static bool near(rgba const& a, rgba const& b, int tolerance)
    {
        for (std::size_t channel = 0; channel < 3; ++channel)
        {
            if (std::abs(a[channel] - b[channel]) > tolerance)
            {
                return false;
            }
        }
        return true;
    }

    ui::driving_cameras const m_published{ui::published_cameras()};
    value_guard<camera_record> m_camera{Global.camera};
    value_guard<camera_record> m_debugcamera{Global.debug_camera};
    value_guard<float> m_zoom{Global.zoom_factor, 1.f};
};

TEST_P(legacy_world_test, a_textured_square_shows_its_texels_with_either_kind_of_bank)
{
    std::array<std::array<rgba, 4>, 2> seen{};
    for (bool const vbo : {true, false})
    {
        SCOPED_TRACE(vbo ? "vertex buffers" : "display lists");
        Global.usevbo = vbo;
        simulation::Region.reset();
        renderer = new opengl_renderer;
        current_renderer.reset(renderer);
        ASSERT_TRUE(start());
        read_scenery(square_text("wall", "-1 0", -5.f, texel_centred, "probe"));
        ASSERT_TRUE(renderer->render());
        auto& found = seen[vbo ? 0 : 1];
        found = {window_pixel(16, 16), window_pixel(47, 16), window_pixel(16, 47), window_pixel(47, 47)};
        EXPECT_GE(renderer->colour_pass().draw_stats.shapes, 1u);
        // the quarters take the texels times the shape's colour (0.8 by default), lit by the white sun straight on
        for (std::size_t quarter = 0; quarter < 4; ++quarter)
        {
            auto const& texel = renderer_fixture::checker[quarter];
            rgba const lit{texel[0] * 4 / 5, texel[1] * 4 / 5, texel[2] * 4 / 5, 255};
            EXPECT_TRUE(near(found[quarter], lit, 3))
                << quarter << ": " << found[quarter][0] << " " << found[quarter][1] << " " << found[quarter][2];
        }
    }
    // both banks give the same picture
    for (std::size_t quarter = 0; quarter < 4; ++quarter)
    {
        EXPECT_TRUE(near(seen[0][quarter], seen[1][quarter], 2)) << quarter;
    }
}

TEST_P(legacy_world_test, a_square_at_twice_the_fog_range_takes_mostly_the_fog_colour)
{
    for (bool const vbo : banks)
    {
        SCOPED_TRACE(bank_name(vbo));
        ASSERT_TRUE(restart(vbo));
        Global.fog_end = 50.f;
        Global.overcast = 0.f;
        value_guard<glm::vec3> fog_colour{Global.fog_colour, glm::vec3(0.f, 0.f, 1.f)};
        read_scenery(square_text("far", "-1 0", -100.f, 60.f, "probe") +
                     square_text("near", "-1 0", -10.f, 1.f, "probe"));
        ASSERT_TRUE(renderer->render());
        auto const far = window_pixel(4, 4);
        EXPECT_GT(far[2], 200) << far[0] << " " << far[1] << " " << far[2];
        // the near square's red texel keeps most of its own colour
        auto const near_texel = window_pixel(28, 28);
        EXPECT_GT(near_texel[0], 140) << near_texel[0] << " " << near_texel[1] << " " << near_texel[2];
        EXPECT_LT(near_texel[2], 80) << near_texel[0] << " " << near_texel[1] << " " << near_texel[2];
    }
}

TEST_P(legacy_world_test, the_sun_at_45_degrees_lights_a_top_face_more_than_a_side_face)
{
    for (bool const vbo : {true, false})
    {
        SCOPED_TRACE(vbo ? "vertex buffers" : "display lists");
        Global.usevbo = vbo;
        simulation::Region.reset();
        renderer = new opengl_renderer;
        current_renderer.reset(renderer);
        ASSERT_TRUE(start());
        // the sun 45 degrees up, from the side: it grazes the wall before the camera and falls on the floor
        Global.daylight.position = glm::normalize(glm::vec3(1.f, 1.f, 0.f));
        Global.daylight.direction = -Global.daylight.position;
        read_scenery(floor_text(-1.f, -2.f, -6.f, -3.f, 3.f) + square_text("wall", "-1 0", -6.f, 2.f, "probe"));
        ASSERT_TRUE(renderer->render());
        auto const top = window_pixel(36, 13);
        auto const side = window_pixel(36, 45);
        auto const brightness = [](rgba const& colour) { return colour[0] + colour[1] + colour[2]; };
        EXPECT_GT(brightness(top), brightness(side) + 100)
            << top[0] << " " << top[1] << " " << top[2] << " / " << side[0] << " " << side[1] << " " << side[2];
    }
}

TEST_P(legacy_world_test, a_roof_casts_its_shadow_on_the_floor_by_the_shadow_colour)
{
    value_guard<float> shadow_depth{Global.shadowtune_range, 20.f};
    for (bool const vbo : banks)
    {
        SCOPED_TRACE(bank_name(vbo));
        Global.shadows = true;
        ASSERT_TRUE(restart(vbo));
        // the sun 45 degrees up from the left; a roof over the left half, half a metre above the floor, shades a strip
        // 0.5 m wide right of its edge
        Global.daylight.position = glm::normalize(glm::vec3(-1.f, 1.f, 0.f));
        Global.daylight.direction = -Global.daylight.position;
        read_scenery(floor_text(-1.f, -3.f, -9.f, -4.f, 4.f) + floor_text(-0.5f, -3.f, -9.f, -4.f, 0.f, "roof"));
        ASSERT_TRUE(renderer->render());
        EXPECT_NE(renderer->shadow_color(), glm::vec4(1.f));
        auto const shaded = window_pixel(35, 16);
        auto const lit = window_pixel(52, 16);
        auto const brightness = [](rgba const& colour) { return colour[0] + colour[1] + colour[2]; };
        EXPECT_GT(brightness(lit), brightness(shaded) + 60)
            << lit[0] << " " << lit[1] << " " << lit[2] << " / " << shaded[0] << " " << shaded[1] << " " << shaded[2];
        // the shaded floor takes the lit colour times the shadow colour
        auto const colour = renderer->shadow_color();
        EXPECT_NEAR(shaded[0], lit[0] * colour.r, 8);
        EXPECT_NEAR(shaded[2], lit[2] * colour.b, 8);
    }
}

TEST_P(legacy_world_test, a_path_in_a_tunnel_is_lit_at_a_fifth_and_the_sun_is_whole_again_after_it)
{
    for (bool const vbo : banks)
    {
        SCOPED_TRACE(bank_name(vbo));
        std::array<int, 2> seen{};
        for (auto const& [environment, index] : {std::pair{"flat", 0}, std::pair{"tunnel", 1}})
        {
            SCOPED_TRACE(environment);
            ASSERT_TRUE(restart(vbo));
            Global.daylight.position = glm::vec3(0.f, 1.f, 0.f);
            Global.daylight.direction = glm::vec3(0.f, -1.f, 0.f);
            TViewCamera camera;
            camera.Init(glm::dvec3(0.0, 2.0, 3.0), glm::dvec3(0.0), nullptr);
            ui::publish_cameras(camera, camera);
            read_scenery(std::string("node -1 0 t track normal 60 1.435 0.15 -1 20 0 ") + environment +
                         " vis probe 4 probe 0.6 0.9 0.9 0 0 -60 0  0 0 0  0 0 0  0 0 0 0 0 endtrack\n");
            ASSERT_TRUE(renderer->render());
            EXPECT_GE(renderer->colour_pass().draw_stats.paths, 1u);
            auto const found = window_pixel(32, 8);
            seen[static_cast<std::size_t>(index)] = found[0] + found[1] + found[2];
            GLfloat diffuse[4]{};
            glGetLightfv(GL_LIGHT0, GL_DIFFUSE, diffuse);
            EXPECT_FLOAT_EQ(diffuse[0], 1.f);
            EXPECT_FLOAT_EQ(diffuse[1], 1.f);
        }
        ASSERT_GT(seen[0], 60);
        EXPECT_NEAR(static_cast<float>(seen[1]) / static_cast<float>(seen[0]), 0.2f, 0.06f)
            << seen[0] << " " << seen[1];
    }
}

TEST_P(legacy_world_test, a_node_pick_returns_the_track_under_the_cursor)
{
    for (bool const vbo : banks)
    {
        SCOPED_TRACE(bank_name(vbo));
        ASSERT_TRUE(restart(vbo));
        TViewCamera camera;
        camera.Init(glm::dvec3(0.0, 2.0, 3.0), glm::dvec3(0.0), nullptr);
        ui::publish_cameras(camera, camera);
        read_scenery("node -1 0 t track normal 60 1.435 0.15 -1 20 0 flat vis probe 4 probe 0.6 0.9 0.9 "
                     "0 0 -60 0  0 0 0  0 0 0  0 0 0 0 0 endtrack\n");
        scene::basic_node* picked = nullptr;
        // below the middle of the window, where the bed lies; then the sky above the horizon
        for (auto const& [y, track] : {std::pair{56, true}, std::pair{4, false}})
        {
            SCOPED_TRACE(y);
            Global.cursor_position = {32, y};
            renderer->request_node_pick([&](scene::basic_node* node) { picked = node; });
            renderer->resolve_node_pick();
            bind_target();
            ASSERT_EQ(renderer->pickable_nodes().size(), 1u);
            EXPECT_EQ(picked != nullptr, track);
            if (track)
            {
                EXPECT_EQ(picked, renderer->pickable_nodes().front());
            }
        }
    }
}

TEST_P(legacy_world_test, wireframe_draws_no_sky_but_still_follows_the_sun_with_the_shadow_colour)
{
    ASSERT_TRUE(start());
    auto& environment = simulation::Environment;
    auto const expected = renderer_opengl::shadow_colour(static_cast<float>(environment.sun.elevation()),
                                                         static_cast<float>(environment.moon.elevation()),
                                                         Global.overcast);
    Global.wireframe = true;
    renderer->set_shadow_color(glm::vec4(0.f));
    EXPECT_FALSE(renderer->Render_environment());
    EXPECT_EQ(renderer->shadow_color(), expected);
    Global.wireframe = false;
    EXPECT_TRUE(renderer->Render_environment());
    EXPECT_EQ(renderer->shadow_color(), expected);
}

TEST_P(legacy_world_test, the_sky_dome_shows_its_colours_at_noon_and_at_night)
{
    auto& environment = simulation::Environment;
    // a clear sky, as the weather of a sunny day sets it
    value_guard<float> turbidity{Global.sky_turbidity, 3.f};
    // the sun and the dome as they stood, with their time override
    value_guard<sky_sun> sun{environment.sun};
    value_guard<sky_dome> dome{environment.dome};
    for (bool const vbo : banks)
    {
        SCOPED_TRACE(bank_name(vbo));
        std::array<int, 2> brightness{};
        for (auto const& [hour, index] : {std::pair{12, 0}, std::pair{0, 1}})
        {
            SCOPED_TRACE(hour);
            ASSERT_TRUE(restart(vbo));
            Global.fog_end = 10000.f;
            Global.overcast = 0.f;
            environment.sun.set_time_override(hour, 0, 0);
            environment.sun.update();
            environment.dome.set_sun_direction(environment.sun.direction());
            EXPECT_EQ(environment.sun.elevation() > 0.0, hour == 12);
            ASSERT_TRUE(renderer->render());
            // the pixel high above the horizon, and the dome's corner nearest the direction it is seen in
            int const x = 32;
            int const y = 58;
            auto const seen = window_pixel(x, y);
            auto const far = renderer->colour_pass().camera.inverse_transform() *
                             glm::vec4((x + 0.5f) / 32.f - 1.f, (y + 0.5f) / 32.f - 1.f, 1.f, 1.f);
            auto const near = renderer->colour_pass().camera.inverse_transform() *
                              glm::vec4((x + 0.5f) / 32.f - 1.f, (y + 0.5f) / 32.f - 1.f, -1.f, 1.f);
            auto const direction = glm::normalize(glm::vec3(far) / far.w - glm::vec3(near) / near.w);
            auto const& corners = environment.dome.vertices();
            auto const& colours = environment.dome.colours();
            ASSERT_EQ(corners.size(), colours.size());
            std::size_t nearest = 0;
            for (std::size_t corner = 0; corner < corners.size(); ++corner)
            {
                if (glm::dot(glm::normalize(corners[corner]), direction) >
                    glm::dot(glm::normalize(corners[nearest]), direction))
                {
                    nearest = corner;
                }
            }
            auto const expected = glm::clamp(colours[nearest], 0.f, 1.f) * 255.f;
            for (int channel = 0; channel < 3; ++channel)
            {
                EXPECT_NEAR(seen[static_cast<std::size_t>(channel)], expected[channel], 12.f) << channel;
            }
            brightness[static_cast<std::size_t>(index)] = seen[0] + seen[1] + seen[2];
        }
        EXPECT_GT(brightness[0], brightness[1] + 150) << brightness[0] << " " << brightness[1];
    }
}

// One sub-model of four corners over the whole target (NDC, z 0) with the material, in a model of its own.
struct one_node_model
{
    TModel3d model;
    TSubModel node;

    one_node_model(opengl_renderer& renderer, material_handle material, int type)
    {
        gfx::vertex_array quad{{{-1.f, -1.f, 0.f}, {0.f, 0.f, 1.f}, {0.f, 0.f}},
                               {{1.f, -1.f, 0.f}, {0.f, 0.f, 1.f}, {1.f, 0.f}},
                               {{-1.f, 1.f, 0.f}, {0.f, 0.f, 1.f}, {0.f, 1.f}},
                               {{1.f, 1.f, 0.f}, {0.f, 0.f, 1.f}, {1.f, 1.f}}};
        gfx::userdata_array none;
        node.geometry = renderer.insert_geometry(quad, none, renderer.create_geometry_bank(), GL_TRIANGLE_STRIP);
        node.type = type;
        node.material = material;
        node.flags = 0x10 | 0x20;
        model.flags = 0x10 | 0x20;
        model.root = &node;
    }
    ~one_node_model() { model.root = nullptr; }
};

TEST_P(legacy_world_test, a_model_within_the_draw_range_is_drawn_and_one_beyond_it_is_not)
{
    value_guard<float> const range{Global.basedrawrange, 2000.f};
    Global.heightbase = 1.f;
    // the fog lies far enough not to shorten the range
    Global.fog_end = 5000.f;
    // 40 m across: big enough on the screen at every distance here
    renderer_fixture::write_text("models/legacy_board.t3d",
                                 model_squares::square_submodel("board", -20.f, 20.f, 100, "probe", "none", 20.f));
    ASSERT_TRUE(start());
    read_scenery("node -1 0 near model 0 0 -500 0 legacy_board.t3d none endmodel\n"
                 "node -1 0 far model 0 0 -2400 0 legacy_board.t3d none endmodel\n");
    ASSERT_TRUE(renderer->render());
    EXPECT_EQ(renderer->colour_pass().draw_stats.models, 1u) << "500 m is within 2000 m and 2400 m beyond";
    // with a longer range the far one is drawn too: nothing else keeps it out
    Global.basedrawrange = 3000.f;
    ASSERT_TRUE(renderer->render());
    EXPECT_EQ(renderer->colour_pass().draw_stats.models, 2u);
}

TEST_P(legacy_world_test, an_opacity_other_than_0_and_half_sets_the_alpha_test_for_its_sub_model_alone)
{
    ASSERT_TRUE(start());
    // a white texel of alpha 0.4
    renderer_fixture::write_tga("textures/dim.tga", {rgba{255, 255, 255, 102}, rgba{255, 255, 255, 102},
                                                      rgba{255, 255, 255, 102}, rgba{255, 255, 255, 102}});
    struct
    {
        char const* opacity;
        char const* name;
        bool shows;
    } const cases[]{{"0.3", "dim_30", true}, {"0.5", "dim_50", false}, {"0", "dim_0", false}};
    for (auto const& c : cases)
    {
        SCOPED_TRACE(c.opacity);
        std::string const name = c.name;
        renderer_fixture::write_text("textures/" + name + ".mat", std::string("texture1: dim\nopacity: ") + c.opacity + "\n");
        auto const material = renderer->fetch_material(name);
        ASSERT_NE(material, null_material_handle);
        one_node_model quad(*renderer, material, submodel_type::mesh);
        renderer->Render_pass(opengl_renderer::rendermode::color);
        bind_target();
        renderer->setup_drawing(false);
        renderer->setup_units(true, false, false);
        glDisable(GL_LIGHTING);
        glDisable(GL_CULL_FACE);
        glDisable(GL_DEPTH_TEST);
        OpenGLMatrices.mode(opengl_matrix_stacks::projection);
        OpenGLMatrices.load_identity();
        OpenGLMatrices.mode(opengl_matrix_stacks::modelview);
        OpenGLMatrices.load_identity();
        clear();
        EXPECT_TRUE(renderer->Render(quad.model, nullptr, 1.0, glm::vec3(0.f), glm::vec3(0.f), false));
        auto const found = pixel(32, 32);
        EXPECT_EQ(found[0] > 200, c.shows) << found[0];
        GLfloat reference = 0.f;
        glGetFloatv(GL_ALPHA_TEST_REF, &reference);
        EXPECT_FLOAT_EQ(reference, 0.5f);
    }
}

TEST_P(legacy_world_test, a_glare_seen_from_behind_its_cone_draws_nothing_and_keeps_its_view_cosine)
{
    ASSERT_TRUE(start());
    one_node_model glare(*renderer, null_material_handle, submodel_type::free_spotlight);
    glare.node.cosFalloff = 0.5f;
    glare.node.cosHotspot = 0.9f;
    glare.node.selfIllumination = 2.f;
    value_guard<double> night{Global.daylight_level, 0.0};
    renderer->Render_pass(opengl_renderer::rendermode::color);
    bind_target();
    OpenGLMatrices.mode(opengl_matrix_stacks::projection);
    OpenGLMatrices.load_identity();
    OpenGLMatrices.mode(opengl_matrix_stacks::modelview);
    OpenGLMatrices.load_identity();
    clear();
    // 5 m before the camera it shines along -z, away from it
    renderer->Render(glare.model, nullptr, 1.0, glm::vec3(0.f, 0.f, -5.f), glm::vec3(0.f), false);
    EXPECT_NEAR(glare.node.cosView, -1.f, 1e-5f);
    expect_pixel(32, 32, {0, 0, 0, 255});
    // turned about, it faces the camera
    renderer->Render(glare.model, nullptr, 1.0, glm::vec3(0.f, 0.f, -5.f), glm::vec3(0.f, 180.f, 0.f), false);
    EXPECT_NEAR(glare.node.cosView, 1.f, 1e-5f);
}

// A square of 2 h x 2 h facing the camera at the depth of the model's own axes, clockwise as the scenery winds.
struct square_model
{
    TModel3d model;
    TSubModel node;

    square_model(opengl_renderer& renderer, material_handle material, float depth, float h, int flags)
    {
        gfx::vertex_array quad{{{-h, -h, depth}, {0.f, 0.f, 1.f}, {0.f, 0.f}},
                               {{-h, h, depth}, {0.f, 0.f, 1.f}, {0.f, 1.f}},
                               {{h, -h, depth}, {0.f, 0.f, 1.f}, {1.f, 0.f}},
                               {{h, h, depth}, {0.f, 0.f, 1.f}, {1.f, 1.f}}};
        gfx::userdata_array none;
        node.geometry = renderer.insert_geometry(quad, none, renderer.create_geometry_bank(), GL_TRIANGLE_STRIP);
        node.type = submodel_type::mesh;
        node.material = material;
        node.flags = flags;
        model.flags = flags;
        model.root = &node;
    }
    ~square_model() { model.root = nullptr; }
};

TEST_P(legacy_world_test, in_rain_the_driven_vehicles_glass_is_drawn_after_its_cab_and_not_in_the_cell_walk)
{
    value_guard<TDynamicObject*> const driven{player_vehicle, nullptr};
    ASSERT_TRUE(start());
    Global.overcast = 1.6f;
    // a pane of white texels of alpha 0.4, blended, and a red cab wall behind it
    renderer_fixture::write_tga("textures/dim.tga", {rgba{255, 255, 255, 102}, rgba{255, 255, 255, 102},
                                                      rgba{255, 255, 255, 102}, rgba{255, 255, 255, 102}});
    renderer_fixture::write_text("textures/glass.mat", "texture1: dim\nopacity: 0\n");
    renderer_fixture::write_tga("textures/red.tga", {rgba{255, 0, 0, 255}, rgba{255, 0, 0, 255},
                                                      rgba{255, 0, 0, 255}, rgba{255, 0, 0, 255}});
    renderer_fixture::write_text("textures/wall.mat", "texture1: red\n");
    auto const glass = renderer->fetch_material("glass");
    auto const red = renderer->fetch_material("wall");
    ASSERT_NE(glass, null_material_handle);
    ASSERT_NE(red, null_material_handle);
    square_model pane(*renderer, glass, 0.f, 1.f, 0x20);
    square_model cab(*renderer, red, -8.f, 3.f, 0x10);
    read_scenery("node -1 0 t track normal 60 1.435 0.15 -1 20 0 flat vis probe 4 probe 0.6 0.9 0.9 "
                 "0 0 -60 0  0 0 0  0 0 0  0 0 0 0 0 endtrack\n");
    auto* path = simulation::path_table.find("t");
    ASSERT_NE(path, nullptr);
    TDynamicObject vehicle;
    vehicle.Position = {0.0, 0.0, -5.0};
    vehicle.MainModel = &pane.model;
    vehicle.CabModel = &cab.model;
    vehicle.InteriorView = true;
    // the skins' word of a vehicle without replaceable skins: opaque and translucent parts both drawn
    vehicle.Skins.SkinFlags = 0x30300030;
    // 4 m long: big enough on the screen to be drawn
    vehicle.Physics = std::make_unique<TVehicleParameters>(0.0, "test", "v1", 0);
    vehicle.Physics->L = 4.0;
    vehicle.Physics->W = 2.0;
    vehicle.Physics->H = 2.0;
    path->occupants.push_back(&vehicle);
    player_vehicle = &vehicle;
    ASSERT_TRUE(renderer->render());
    path->occupants.clear();
    // above the bed, which the camera sees edge on across the middle: the wall shows through the glass; had the
    // glass been drawn with the cells, before the wall, the wall behind it would have failed the depth test
    auto const seen = window_pixel(32, 40);
    EXPECT_GT(seen[0], seen[1] + 60) << seen[0] << " " << seen[1] << " " << seen[2];
    EXPECT_GT(seen[1], 20) << "the glass over the wall";
}

// a texture of one colour and its material
material_handle one_colour(opengl_renderer& renderer, std::string const& name, rgba const& colour)
{
    renderer_fixture::write_tga("textures/" + name + ".tga", {colour, colour, colour, colour});
    renderer_fixture::write_text("textures/" + name + ".mat", "texture1: " + name + "\n");
    return renderer.fetch_material(name);
}

// a 4 m vehicle of the physics' measures standing on a track along the view, 3 m below the camera
TTrack* stand_on_track(TDynamicObject& vehicle, glm::dvec3 const& position)
{
    auto const summary = scenery_text::read("node -1 0 t track normal 60 1.435 0.15 -1 20 0 flat vis probe 4 probe "
                                            "0.6 0.9 0.9 0 -3 -60 0  0 0 0  0 0 0  0 -3 0 0 0 endtrack\n");
    EXPECT_EQ(summary.unknown_kinds, 0);
    auto* path = simulation::path_table.find("t");
    vehicle.Position = position;
    vehicle.Skins.SkinFlags = 0x30300030;
    vehicle.Physics = std::make_unique<TVehicleParameters>(0.0, "test", "v1", 0);
    vehicle.Physics->L = 4.0;
    vehicle.Physics->W = 2.0;
    vehicle.Physics->H = 2.0;
    if (path != nullptr)
    {
        path->occupants.push_back(&vehicle);
    }
    return path;
}

// a frame into the window, which the reads after the frame before left unbound
bool window_frame(opengl_renderer& renderer)
{
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return renderer.render();
}

bool reddish(rgba const& seen)
{
    return seen[0] > seen[1] + 80 && seen[0] > seen[2] + 80;
}

TEST_P(legacy_world_test, a_coupler_adapter_stands_beyond_the_end_it_is_fitted_to)
{
    for (bool const vbo : banks)
    {
        SCOPED_TRACE(bank_name(vbo));
        ASSERT_TRUE(restart(vbo));
        auto const red = one_colour(*renderer, "adapter_red", {255, 0, 0, 255});
        auto const blue = one_colour(*renderer, "body_blue", {0, 0, 255, 255});
        // the body: a blue square at the vehicle's middle; the adapter a red one half as wide at its own origin
        square_model body(*renderer, blue, 0.f, 1.f, 0x10);
        square_model adapter(*renderer, red, 0.f, 0.5f, 0x10);
        TDynamicObject vehicle;
        auto* path = stand_on_track(vehicle, {0.0, 0.0, -10.0});
        ASSERT_NE(path, nullptr);
        vehicle.MainModel = &body.model;

        for (auto const& which : adapter_cases::cases)
        {
            SCOPED_TRACE(which.name);
            adapter_cases::fit(vehicle, adapter.model, which);
            ASSERT_TRUE(window_frame(*renderer));
            auto const centre = window_pixel(32, 32);
            EXPECT_EQ(reddish(centre), which.seen) << centre[0] << " " << centre[1] << " " << centre[2];
            // the body around it in any case
            auto const edge = window_pixel(32, 24);
            EXPECT_GT(edge[2], edge[0] + 80) << edge[0] << " " << edge[1] << " " << edge[2];
        }
        path->occupants.clear();
    }
}

TEST_P(legacy_world_test, in_rain_the_low_poly_interiors_of_the_driven_unit_are_drawn_with_the_cab)
{
    value_guard<TDynamicObject*> const driven{player_vehicle, nullptr};
    value_guard<bool> const free_camera{freefly, false};
    for (bool const vbo : banks)
    {
        SCOPED_TRACE(bank_name(vbo));
        ASSERT_TRUE(restart(vbo));
        auto const red = one_colour(*renderer, "inside_red", {255, 0, 0, 255});
        auto const grey = one_colour(*renderer, "cab_grey", {128, 128, 128, 255});
        // the driven vehicle's cab wall behind the driver, and its low-poly interior 5 m ahead
        square_model cab(*renderer, grey, 5.f, 1.f, 0x10);
        square_model inside(*renderer, red, -5.f, 1.f, 0x10);
        TDynamicObject vehicle;
        vehicle.CabModel = &cab.model;
        vehicle.InteriorView = true;
        vehicle.Skins.SkinFlags = 0x30300030;
        vehicle.Physics = std::make_unique<TVehicleParameters>(0.0, "test", "v1", 0);
        player_vehicle = &vehicle;
        struct weather_case
        {
            float overcast;
            bool interior;
            bool drawn;
        };
        for (auto const& [cloud, interior, drawn] :
             {weather_case{1.6f, false, false}, weather_case{1.6f, true, true}, weather_case{0.5f, true, false}})
        {
            SCOPED_TRACE("overcast " + std::to_string(cloud) + (interior ? ", an interior" : ", no interior"));
            Global.overcast = cloud;
            vehicle.InteriorModel = interior ? &inside.model : nullptr;
            ASSERT_TRUE(window_frame(*renderer));
            auto const seen = window_pixel(32, 32);
            EXPECT_EQ(reddish(seen), drawn) << seen[0] << " " << seen[1] << " " << seen[2];
        }
    }
}

TEST_P(legacy_world_test, the_sky_shows_the_star_sphere_by_night_only)
{
    value_guard<TModel3d*> const stars{simulation::Environment.stars.model};
    value_guard<float> const tilt{simulation::Environment.stars.latitude, 0.f};
    value_guard<double> const hour{Global.day_angle, 0.0};
    value_guard<double> const daylight{Global.daylight_level};
    for (bool const vbo : banks)
    {
        SCOPED_TRACE(bank_name(vbo));
        ASSERT_TRUE(restart(vbo));
        // one red star 5 m straight ahead, drawn below the daylight level 0.5
        TModel3d sphere;
        TSubModel star;
        gfx::vertex_array point{{{0.f, 0.f, -5.f}, {1.f, 0.f, 0.f}, {0.f, 0.f}}};
        gfx::userdata_array none;
        star.geometry = renderer->insert_geometry(point, none, renderer->create_geometry_bank(), GL_POINTS);
        star.type = submodel_type::stars;
        star.flags = 0x10;
        star.selfIllumination = 0.5f;
        sphere.flags = 0x10;
        sphere.root = &star;
        simulation::Environment.stars.model = &sphere;
        std::array<rgba, 2> seen;
        for (int const night : {0, 1})
        {
            Global.daylight_level = night ? 0.0 : 1.0;
            ASSERT_TRUE(window_frame(*renderer));
            seen[static_cast<std::size_t>(night)] = window_pixel(32, 32);
        }
        simulation::Environment.stars.model = nullptr;
        sphere.root = nullptr;
        // by night the red star over the sky, by day the sky alone
        EXPECT_GT(seen[1][0], seen[1][1] + 100) << seen[1][0] << " " << seen[1][1] << " " << seen[1][2];
        EXPECT_LT(seen[0][0], seen[0][1] + 40) << seen[0][0] << " " << seen[0][1] << " " << seen[0][2];
    }
}

TEST_P(legacy_world_test, a_vehicle_beyond_the_reflection_range_is_missing_from_the_environment_map)
{
    value_guard<int> const fidelity{Global.gfx_reflections_fidelity, 2};
    value_guard<float> const range{Global.gfx_reflections_range_vehicles};
    struct range_case
    {
        float range;
        bool seen;
    };
    for (bool const vbo : banks)
    {
        SCOPED_TRACE(bank_name(vbo));
        // a red vehicle 50 m ahead, in the middle of the map's face down -z; its measure there is 100 m
        for (auto const& [reach, seen] : {range_case{250.f, true}, range_case{40.f, false}})
        {
            SCOPED_TRACE("range " + std::to_string(reach));
            Global.gfx_reflections_range_vehicles = reach;
            // a new renderer fills its map with its first frame
            ASSERT_TRUE(restart(vbo));
            auto const red = one_colour(*renderer, "body_red", {255, 0, 0, 255});
            square_model body(*renderer, red, 0.f, 3.f, 0x10);
            TDynamicObject vehicle;
            auto* path = stand_on_track(vehicle, {0.0, 0.0, -50.0});
            ASSERT_NE(path, nullptr);
            vehicle.MainModel = &body.model;
            ASSERT_TRUE(window_frame(*renderer));
            path->occupants.clear();
            ASSERT_NE(renderer->reflection_cube(), 0u);
            std::vector<std::uint8_t> face(static_cast<std::size_t>(opengl_renderer::reflection_size) *
                                           opengl_renderer::reflection_size * 4);
            glBindTexture(GL_TEXTURE_CUBE_MAP, renderer->reflection_cube());
            glGetTexImage(GL_TEXTURE_CUBE_MAP_NEGATIVE_Z, 0, GL_RGBA, GL_UNSIGNED_BYTE, face.data());
            glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
            opengl_texture::reset_unit_cache();
            auto const middle = (static_cast<std::size_t>(opengl_renderer::reflection_size / 2) *
                                     opengl_renderer::reflection_size +
                                 opengl_renderer::reflection_size / 2) *
                                4;
            rgba const centre{face[middle], face[middle + 1], face[middle + 2], face[middle + 3]};
            EXPECT_EQ(reddish(centre), seen) << int(centre[0]) << " " << int(centre[1]) << " " << int(centre[2]);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(contexts, legacy_world_test, ::testing::Values(gl_context_kind::compat_21),
                         drawing_test::context_name);

} // namespace
