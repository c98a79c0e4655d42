// The editor over scenery drawn by the OpenGL 3.3 renderer on OpenGL 3.3 core and ES 3.0: a press picks the model
// drawn under the cursor, and a drag takes it to the ground under the cursor, even where the model itself is drawn.
#include <cmath>
#include <optional>
#include <string>

#include <glm/glm.hpp>
#include <gtest/gtest.h>

#include "core/globals.h"
#include "editor/editor_mode.h"
#include "model/anim_model.h"
#include "simulation/simulation_state.h"
#include "tests/application/input_fakes.h"
#include "tests/renderer/opengl/scenery_squares.h"
#include "tests/scene/static_geometry_kinds.h"
#include "tests/support/instance_kind.h"

#include <GLFW/glfw3.h>

namespace
{

// An upright block 4 m wide and 4 m high, its foot at the origin, facing both ways along z (the model files' axes:
// height third, depth second).
std::string block_text()
{
    auto const v = [](float x, float y) { return std::to_string(x) + " 0 " + std::to_string(y) + " 0 0"; };
    std::string faces;
    for (auto const& [a, b, c] : {std::array{v(-2, 0), v(-2, 4), v(2, 4)}, std::array{v(-2, 0), v(2, 4), v(2, 0)},
                                  std::array{v(-2, 0), v(2, 4), v(-2, 4)}, std::array{v(-2, 0), v(2, 0), v(2, 4)}})
    {
        faces += "1 " + a + " " + b + " " + c + "\n";
    }
    return "parent: none type: mesh name: block anim: false\n"
           "ambient: 255 255 255 diffuse: 255 255 255 specular: 0 0 0\n"
           "selfillum: false wire: false wirewidth: 1 opacity: 100 map: none\n"
           "maxdistance: 0 mindistance: 0 transform:\n"
           "1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1\n"
           "numverts: 12\n" +
           faces;
}

class editor_scenery_picks : public scenery_frame_test
{
protected:
    void SetUp() override
    {
        scenery_frame_test::SetUp();
        Global.width = size;
        Global.height = size;
        renderer_fixture::write_text("models/" + model_file(), block_text());
        // the driving view was already the free camera: the editor takes it as it is
        freefly = true;
        place_camera({0.0, 2.0, 10.0});
        ASSERT_TRUE(mode.init());
    }
    void TearDown() override
    {
        if (Global.editor_active)
        {
            mode.exit();
        }
        simulation::Region.reset();
        simulation::Instances.clear();
        scenery_frame_test::TearDown();
    }

    // the model cache keeps a model for the whole run, with the geometry of the renderer of its first read: each
    // context reads a file of its own
    std::string model_file() const { return "block" + std::to_string(static_cast<int>(GetParam())) + ".t3d"; }
    // a few frames drawn, the renderer's picks and the position under the cursor resolved after each
    void frames(int count)
    {
        for (int step = 0; step < count; ++step)
        {
            ASSERT_TRUE(frame());
            renderer->update(0.0);
        }
    }
    // the node a pick of the renderer's own answers at the cursor
    std::optional<scene::basic_node*> picked_at(std::array<int, 2> cursor)
    {
        Global.cursor_position = cursor;
        std::optional<scene::basic_node*> answer;
        renderer->request_node_pick([&](scene::basic_node* node) { answer = node; });
        for (int step = 0; step < 20 && !answer; ++step)
        {
            frames(1);
        }
        return answer;
    }
    // where the view's ray through the cursor meets the ground at height 0, worked out from the colour pass's
    // matrices rather than from its depth
    glm::dvec3 ground_under(std::array<int, 2> cursor) const
    {
        auto const& pass = renderer->colour_pass();
        glm::vec4 const device(static_cast<float>(cursor[0]) / size * 2.f - 1.f,
                               static_cast<float>(size - cursor[1]) / size * 2.f - 1.f, 0.5f, 1.f);
        auto const point = glm::inverse(pass.projection * pass.view) * device;
        glm::dvec3 const ray = glm::dvec3(point) / static_cast<double>(point.w);
        double const reach = -pass.camera_position.y / ray.y;
        return pass.camera_position + ray * reach;
    }
    // how far the ground under the cursor lies from it along z within a pixel up or down: the depth is read at a
    // pixel's centre and turned back into a point at its corner
    double pixel_reach(std::array<int, 2> cursor) const
    {
        return std::abs(ground_under({cursor[0], cursor[1] - 1}).z - ground_under({cursor[0], cursor[1] + 1}).z) /
               2.0;
    }
    // the cursor moved there with the left button held, after the frames that read the depth under it
    void drag_to(std::array<int, 2> cursor)
    {
        Global.cursor_position = cursor;
        frames(4);
        mode.on_cursor_pos(cursor[0], cursor[1]);
    }

    recording_cursor pointer;
    editor::editor_mode mode{pointer};

    value_guard<int> m_windowwidth{Global.width};
    value_guard<int> m_windowheight{Global.height};
    value_guard<std::array<int, 2>> m_cursor{Global.cursor_position};
    value_guard<bool> m_freefly{freefly};
    value_guard<bool> m_debugmode{debugmode, false};
    value_guard<bool> m_picking{Global.cab_control_mouse_mode, false};
    value_guard<bool> m_editoractive{Global.editor_active, false};
    value_guard<bool> m_shift{Global.shift_state, false};
    value_guard<bool> m_ctrl{Global.ctrl_state, false};
    value_guard<bool> m_alt{Global.alt_state, false};
};

TEST_P(editor_scenery_picks, a_press_picks_the_drawn_model_and_a_drag_puts_it_on_the_ground_under_the_cursor)
{
    ASSERT_TRUE(init());
    read_scenery("node 900 0 block model 0 0 0 0 " + model_file() + " none endmodel\n" +
                 scenery_squares::ground_text("ground", 0.f, 9.f, -60.f, 30.f, "lit"));
    auto* block = simulation::Instances.find("block");
    ASSERT_NE(block, nullptr);
    mode.enter();
    frames(2);

    // the press over the block picks it a frame or a few later
    Global.cursor_position = {size / 2, size / 2};
    mode.on_cursor_pos(size / 2, size / 2);
    mode.on_mouse_button(GLFW_MOUSE_BUTTON_LEFT, GLFW_PRESS, 0);
    for (int step = 0; step < 20 && mode.selection() == nullptr; ++step)
    {
        frames(1);
    }
    ASSERT_EQ(mode.selection(), static_cast<scene::basic_node*>(block));
    EXPECT_EQ(block->area.center, glm::dvec3(0.0));

    // onto the ground nearer the camera, left of the middle; without ctrl the height stays
    std::array<int, 2> const nearer{24, 56};
    drag_to(nearer);
    auto const ground = ground_under(nearer);
    ASSERT_GT(ground.z, 1.0) << "the cursor shows the ground before the block";
    EXPECT_NEAR(block->area.center.x, ground.x, 0.25);
    EXPECT_NEAR(block->area.center.z, ground.z, pixel_reach(nearer));
    EXPECT_EQ(block->area.center.y, 0.0);
    EXPECT_TRUE(block->dirty());

    // a point the block now covers: the drag reads the ground behind it, not the block's face
    std::array<int, 2> const covered{24, 44};
    auto const there = picked_at(covered);
    ASSERT_TRUE(there.has_value());
    ASSERT_EQ(*there, static_cast<scene::basic_node*>(block)) << "the block is drawn under the cursor";
    auto const before = block->area.center;
    drag_to(covered);
    auto const behind = ground_under(covered);
    ASSERT_LT(behind.z + pixel_reach(covered), before.z - 1.0);
    EXPECT_NEAR(block->area.center.x, behind.x, 0.25);
    EXPECT_NEAR(block->area.center.z, behind.z, pixel_reach(covered));
    EXPECT_LT(block->area.center.z, before.z - 1.0) << "not onto the block's own face";

    // the release ends the drag: the cursor moves on, the block stays
    mode.on_mouse_button(GLFW_MOUSE_BUTTON_LEFT, GLFW_RELEASE, 0);
    auto const placed = block->area.center;
    drag_to(nearer);
    EXPECT_EQ(block->area.center, placed);
    bind_target();
}

INSTANTIATE_TEST_SUITE_P(contexts, editor_scenery_picks,
                         ::testing::Values(gl_context_kind::core_33, gl_context_kind::es_30),
                         drawing_test::context_name);

} // namespace
