// The map window's view without drawing: zoom, wheel and drag against the projection, the proportions, and the
// window with a renderer that cannot draw it.

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "gfx/null_renderer.h"
#include "gfx/renderer.h"
#include "core/globals.h"
#include "tests/support/log_lines.h"
#include "tests/support/saved_value.h"
#include "ui/driver_mode.h"
#include "vehicle/dynamic_object.h"
#include "ui/map_panel.h"

namespace
{

// Where the projection puts a world point on the map: (horizontal, vertical), each -1..1.
glm::vec2 on_map(glm::mat4 const& Projection, glm::vec3 const& Point)
{
    glm::vec4 const placed = Projection * glm::vec4(Point, 1.f);
    return {placed.x, placed.z};
}

class map_view : public ::testing::Test
{
protected:
    map_view() : m_renderer(std::move(current_renderer)) { current_renderer = std::make_unique<null_renderer>(); }
    ~map_view() override { current_renderer = std::move(m_renderer); }

    std::unique_ptr<gfx_renderer> m_renderer;
};

TEST_F(map_view, another_renderer_leaves_the_window_closing_itself)
{
    log_lines log;
    ui::map_panel panel("Map", true);
    auto const lines = log.take();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "map not supported on old renderer"), 1);
    EXPECT_FALSE(panel.ready());
    panel.render_contents();
    EXPECT_FALSE(panel.is_open);
    panel.is_open = true;
    panel.render_contents();
    EXPECT_FALSE(panel.is_open) << "whenever it is opened";
    EXPECT_EQ(panel.size_min, glm::ivec2(200, 200));
    EXPECT_EQ(panel.size_max, glm::ivec2(1024, 1024));
}

TEST_F(map_view, zooming_in_and_out_gives_back_the_view_and_stays_within_its_limits)
{
    ui::map_panel panel("Map", false);
    panel.pan = {0.3f, -0.2f};
    panel.scale_zoom(2.f);
    EXPECT_FLOAT_EQ(panel.zoom, 0.002f);
    EXPECT_FLOAT_EQ(panel.pan.x, 0.6f) << "the centre of the view stays";
    panel.scale_zoom(0.5f);
    EXPECT_FLOAT_EQ(panel.zoom, 0.001f);
    EXPECT_FLOAT_EQ(panel.pan.x, 0.3f);
    EXPECT_FLOAT_EQ(panel.pan.y, -0.2f);

    for (int step = 0; step < 60; ++step)
    {
        panel.scale_zoom(2.f);
        panel.wheel(3.f, {0.5f, 0.5f}, {400.f, 400.f});
    }
    EXPECT_EQ(panel.zoom, ui::map_panel::zoom_max);
    EXPECT_TRUE(std::isfinite(panel.pan.x) && std::isfinite(panel.pan.y));
    for (int step = 0; step < 60; ++step)
    {
        panel.scale_zoom(0.5f);
        panel.wheel(-3.f, {0.5f, 0.5f}, {400.f, 400.f});
    }
    EXPECT_EQ(panel.zoom, ui::map_panel::zoom_min);
    EXPECT_TRUE(std::isfinite(panel.pan.x) && std::isfinite(panel.pan.y));
}

TEST_F(map_view, a_wheel_step_doubles_the_zoom_and_centres_the_point_under_the_cursor)
{
    // wide, tall and square windows, cursor positions about the image
    struct wheel_case
    {
        glm::vec2 size;
        glm::vec2 cursor; // -1..1 from the top left
    };
    std::vector<wheel_case> const cases{
        {{400.f, 400.f}, {0.5f, -0.25f}}, {{800.f, 400.f}, {-0.6f, 0.3f}}, {{300.f, 900.f}, {0.1f, 0.9f}}};
    for (auto const& item : cases)
    {
        ui::map_panel panel("Map", false);
        panel.pan = {0.1f, 0.2f};
        glm::mat4 const before = panel.projection(item.size);
        // the world point under the cursor: the vertical grows upwards on the map
        glm::vec4 const world = glm::inverse(before) * glm::vec4(item.cursor.x, 0.f, -item.cursor.y, 1.f);
        ASSERT_NEAR(on_map(before, glm::vec3(world)).x, item.cursor.x, 1e-5f);
        panel.wheel(1.f, item.cursor, item.size);
        EXPECT_FLOAT_EQ(panel.zoom, 0.002f);
        glm::vec2 const centred = on_map(panel.projection(item.size), glm::vec3(world));
        EXPECT_NEAR(centred.x, 0.f, 1e-5f);
        EXPECT_NEAR(centred.y, 0.f, 1e-5f);
    }
}

TEST_F(map_view, a_drag_in_pan_mode_moves_the_map_with_the_mouse)
{
    ui::map_panel panel("Map", false);
    glm::vec2 const size{500.f, 250.f};
    panel.pan = {0.1f, 0.1f};
    glm::vec3 const point{120.f, 0.f, -40.f};
    glm::vec2 const before = on_map(panel.projection(size), point);
    panel.drag({25.f, -10.f}, size);
    EXPECT_FLOAT_EQ(panel.pan.x, 0.1f - 2.f * 25.f / 500.f);
    EXPECT_FLOAT_EQ(panel.pan.y, 0.1f + 2.f * 10.f / 250.f);
    glm::vec2 const after = on_map(panel.projection(size), point);
    // a drag right and up moves the point right and up, the vertical in the window's downward pixels
    EXPECT_GT(after.x, before.x);
    EXPECT_GT(after.y, before.y);
}

TEST_F(map_view, the_follow_modes_centre_the_camera_or_the_driven_vehicle_and_undo_a_drag)
{
    saved_value<camera_record> camera{Global.camera};
    saved_value<bool> free_camera{freefly, true};
    saved_value<TDynamicObject*> driven{player_vehicle, nullptr};
    glm::vec2 const size{400.f, 400.f};
    ui::map_panel panel("Map", false);
    Global.camera.position = {300.0, 10.0, -120.0};
    Global.camera.angle = {0.0, 0.0, 0.0};

    panel.mode = ui::map_panel::mode_follow_camera;
    panel.drag({40.f, 40.f}, size);
    glm::mat4 projection = panel.projection(size);
    glm::vec2 const centre = on_map(projection, glm::vec3(Global.camera.position));
    EXPECT_NEAR(centre.x, 0.f, 1e-5f);
    EXPECT_NEAR(centre.y, 0.f, 1e-5f);
    // the free camera turns the map by pi: a point ahead of the camera (+z) shows below the centre
    EXPECT_LT(on_map(projection, {300.f, 0.f, -20.f}).y, 0.f);
    // without the free camera and without a driven vehicle, the same turn
    freefly = false;
    EXPECT_EQ(panel.projection(size), projection);

    // following the driven vehicle: its heading points up the map
    TDynamicObject vehicle;
    vehicle.Position = {-500.0, 0.0, 800.0};
    vehicle.VectorFront = {1.0, 0.0, 0.0};
    vehicle.DirectionFlag = 1;
    player_vehicle = &vehicle;
    panel.mode = ui::map_panel::mode_follow_vehicle;
    panel.drag({-30.f, 10.f}, size);
    projection = panel.projection(size);
    glm::vec2 const on_vehicle = on_map(projection, glm::vec3(vehicle.Position));
    EXPECT_NEAR(on_vehicle.x, 0.f, 1e-5f);
    EXPECT_NEAR(on_vehicle.y, 0.f, 1e-5f);
    glm::vec2 const ahead = on_map(projection, glm::vec3(vehicle.Position) + glm::vec3(50.f, 0.f, 0.f));
    EXPECT_NEAR(ahead.x, 0.f, 1e-4f);
    EXPECT_GT(ahead.y, 0.f);
    // reversed in its train, its front is the other way
    vehicle.DirectionFlag = 0;
    glm::vec2 const behind = on_map(panel.projection(size), glm::vec3(vehicle.Position) + glm::vec3(50.f, 0.f, 0.f));
    EXPECT_LT(behind.y, 0.f);
}

TEST_F(map_view, the_map_keeps_square_proportions)
{
    struct aspect_case
    {
        glm::vec2 size;
        glm::vec3 scale;
    };
    std::vector<aspect_case> const cases{
        {{300.f, 600.f}, {2.f, 1.f, 1.f}}, // taller: x stretched by h / w
        {{600.f, 300.f}, {1.f, 1.f, 2.f}}, // wider: the vertical by w / h
        {{400.f, 400.f}, {1.f, 1.f, 1.f}},
    };
    for (auto const& item : cases)
    {
        glm::mat4 const aspect = ui::map_panel::aspect(item.size);
        EXPECT_EQ(glm::vec3(aspect[0][0], aspect[1][1], aspect[2][2]), item.scale);
        // a square of the world shows as a square of pixels
        ui::map_panel panel("Map", false);
        glm::mat4 const projection = panel.projection(item.size);
        glm::vec2 const corner = on_map(projection, {100.f, 0.f, 100.f}) - on_map(projection, {0.f, 0.f, 0.f});
        EXPECT_FLOAT_EQ(std::abs(corner.x) * item.size.x, std::abs(corner.y) * item.size.y);
    }
}

} // namespace
