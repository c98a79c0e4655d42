// How the legacy renderer describes its passes, without GL: the reach of each kind, the cab shadow map's range, the
// sun shadow map's projection on its grid and texel-snapped, and the reflection cube's faces.
#include <cmath>
#include <utility>

#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include "core/globals.h"
#include "physics/vehicle_parameters.h"
#include "renderer/opengl/opengl_renderer.h"
#include "tests/renderer/opengl/drawing_fixture.h"
#include "ui/driver_mode.h"
#include "ui/driving_cameras.h"
#include "vehicle/dynamic_object.h"

namespace
{

using mode = opengl_renderer::rendermode;

class legacy_pass_setup : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TViewCamera camera;
        camera.Init({1000.0, 5.0, -2000.0}, {0.0, 0.3, 0.0}, nullptr);
        ui::publish_cameras(camera, camera);
        opengl_light sun;
        sun.direction = glm::normalize(glm::vec3(0.3f, -0.6f, 0.5f));
        sun.directional = true;
        renderer.set_sun(sun);
    }
    void TearDown() override { ui::publish_cameras(TViewCamera{}, TViewCamera{}); }

    value_guard<bool> m_ready{simulation::is_ready, true};
    value_guard<float> m_range{Global.basedrawrange, 2500.f};
    value_guard<float> m_factor{Global.heightbase, 1.f};
    value_guard<float> m_shadowrange{Global.shadowtune_range, 250.f};
    value_guard<int> m_cabrange{Global.gfx_shadows_cab_range, 0};
    value_guard<TDynamicObject*> m_vehicle{player_vehicle, nullptr};
    opengl_renderer renderer;
};

TEST_F(legacy_pass_setup, each_kind_reaches_as_far_as_its_setting)
{
    struct
    {
        mode kind;
        float range;
    } const cases[]{
        // the colour pass reaches at least 2000 m and at most twice the fog range
        {mode::color, 2500.f},       {mode::shadows, 250.f},        {mode::reflections, 2500.f},
        {mode::pickcontrols, 50.f}, {mode::pickscenery, 1250.f},
    };
    for (auto const& c : cases)
    {
        opengl_renderer::renderpass_config config;
        renderer.setup_pass(config, c.kind);
        EXPECT_EQ(config.draw_mode, c.kind);
        EXPECT_FLOAT_EQ(config.draw_range, c.range) << static_cast<int>(c.kind);
    }
    // before the simulation only the kind is kept
    simulation::is_ready = false;
    opengl_renderer::renderpass_config config;
    renderer.setup_pass(config, mode::color);
    EXPECT_EQ(config.draw_mode, mode::color);
    EXPECT_FLOAT_EQ(config.draw_range, 0.f);
}

TEST_F(legacy_pass_setup, the_cab_shadows_reach_the_setting_within_5_to_100_m_or_the_vehicle)
{
    TDynamicObject vehicle;
    vehicle.Physics = std::make_unique<TVehicleParameters>(0.0, "test", "v1", 0);
    vehicle.Physics->L = 17.5;
    player_vehicle = &vehicle;
    for (auto const& [setting, range] : {std::pair{0, 17.5f}, {3, 5.f}, {40, 40.f}, {250, 100.f}})
    {
        Global.gfx_shadows_cab_range = setting;
        opengl_renderer::renderpass_config config;
        renderer.setup_pass(config, mode::cabshadows);
        EXPECT_FLOAT_EQ(config.draw_range, range) << setting;
        // a box of half the range, at most 10 m, around the main camera
        auto const half = std::min(range * 0.5f, 10.f);
        EXPECT_NEAR(1.f / config.projection[0][0], half, 1e-4f) << setting;
    }
    player_vehicle = nullptr;
}

TEST_F(legacy_pass_setup, the_shadow_projection_lies_on_its_grid_with_the_origin_on_a_texel_corner)
{
    opengl_renderer::renderpass_config config;
    renderer.setup_pass(config, mode::shadows);
    // the projection's bounds before the snap: whole steps of q = 50 m, near and far 500 m further out
    auto const& p = config.projection;
    auto const half = static_cast<float>(renderer.shadow_map_size()) * 0.5f;
    auto const width = 2.f / p[0][0];
    auto const height = 2.f / p[1][1];
    auto const depth = -2.f / p[2][2];
    EXPECT_NEAR(std::remainder(width, 50.f), 0.f, 1e-2f) << width;
    EXPECT_NEAR(std::remainder(height, 50.f), 0.f, 1e-2f) << height;
    EXPECT_NEAR(std::remainder(depth - 1000.f, 50.f), 0.f, 1e-2f) << depth;
    EXPECT_GT(depth, 1000.f);
    // the origin of the world falls on a texel corner
    auto const origin = p * config.modelview * glm::vec4(0.f, 0.f, 0.f, 1.f);
    EXPECT_NEAR(origin.x * half, std::round(origin.x * half), 2e-2f);
    EXPECT_NEAR(origin.y * half, std::round(origin.y * half), 2e-2f);
    // the camera stands at the middle of what the colour camera sees of the first 250 m, looking along the sun
    auto const forward = -glm::vec3(glm::transpose(glm::mat3(config.modelview))[2]);
    EXPECT_NEAR(forward.x, renderer.sun().direction.x, 1e-4f);
    EXPECT_LT(glm::length(config.camera_position - glm::dvec3(1000.0, 5.0, -2000.0)), 250.0);
}

TEST_F(legacy_pass_setup, the_reflection_faces_look_along_the_axes)
{
    struct
    {
        glm::vec3 direction;
        glm::vec3 up;
    } const faces[]{
        {{1.f, 0.f, 0.f}, {0.f, -1.f, 0.f}}, {{-1.f, 0.f, 0.f}, {0.f, -1.f, 0.f}}, {{0.f, 1.f, 0.f}, {0.f, 0.f, 1.f}},
        {{0.f, -1.f, 0.f}, {0.f, 0.f, -1.f}}, {{0.f, 0.f, 1.f}, {0.f, -1.f, 0.f}}, {{0.f, 0.f, -1.f}, {0.f, -1.f, 0.f}},
    };
    for (int face = 0; face < 6; ++face)
    {
        renderer.set_environment_face(face);
        opengl_renderer::renderpass_config config;
        renderer.setup_pass(config, mode::reflections);
        auto const& expected = faces[face];
        auto const rows = glm::transpose(glm::mat3(config.modelview));
        for (int axis = 0; axis < 3; ++axis)
        {
            EXPECT_NEAR(-rows[2][axis], expected.direction[axis], 1e-6f) << face;
            EXPECT_NEAR(rows[1][axis], expected.up[axis], 1e-6f) << face;
        }
        EXPECT_EQ(config.camera_position, glm::dvec3(1000.0, 5.0, -2000.0));
        // a square of 90 degrees
        EXPECT_NEAR(config.projection[0][0], 1.f, 1e-5f);
        EXPECT_NEAR(config.projection[1][1], 1.f, 1e-5f);
    }
}

} // namespace
