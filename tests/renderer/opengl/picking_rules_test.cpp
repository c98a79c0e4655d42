// The picks' rules that need no GL: what a read pixel answers, which pixel lies under the cursor, and the world
// point a depth read stands for.
#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include "renderer/opengl/opengl33_renderer.h"
#include "renderer/opengl/render_pass.h"

namespace
{

using namespace renderer_opengl;
using pixel = std::array<std::uint8_t, 4>;

TEST(control_picks, a_pixel_answers_a_control_a_surface_or_nothing)
{
    struct row
    {
        pixel read;
        std::size_t controls;
        std::size_t surfaces;
        int control;
        int surface;
        glm::vec2 position;
    };
    for (auto const& [read, controls, surfaces, control, surface, position] : {
             // black: nothing was drawn there
             row{{0, 0, 0, 255}, 5, 5, -1, -1, {0.f, 0.f}},
             // index k is entry k of the list (1-based in the colour)
             row{{0, 0, 1, 255}, 2, 0, 0, -1, {0.f, 0.f}},
             row{{0, 0, 2, 255}, 2, 0, 1, -1, {0.f, 0.f}},
             row{{0, 1, 2, 255}, 300, 0, 257, -1, {0.f, 0.f}},
             // beyond a short control list the red byte counts down the surfaces, green and blue are the place
             row{{254, 128, 64, 255}, 2, 2, -1, 1, {128.f / 255.f, 64.f / 255.f}},
             row{{255, 0, 255, 255}, 2, 1, -1, 0, {0.f, 1.f}},
             // an index beyond both lists is nothing, never a stale entry
             row{{254, 128, 64, 255}, 2, 1, -1, -1, {0.f, 0.f}},
             row{{0, 0, 3, 255}, 2, 0, -1, -1, {0.f, 0.f}},
         })
    {
        auto const answer = decode_control_pick(read, controls, surfaces);
        EXPECT_EQ(answer.control, control) << int(read[0]) << " " << int(read[1]) << " " << int(read[2]);
        EXPECT_EQ(answer.surface, surface) << int(read[0]) << " " << int(read[1]) << " " << int(read[2]);
        EXPECT_NEAR(answer.position.x, position.x, 1e-6f);
        EXPECT_NEAR(answer.position.y, position.y, 1e-6f);
    }
    // the surface drawn second sits at about (0.502, 0.251)
    auto const second = decode_control_pick({254, 128, 64, 255}, 1, 2);
    EXPECT_NEAR(second.position.x, 0.502f, 5e-4f);
    EXPECT_NEAR(second.position.y, 0.251f, 5e-4f);
}

TEST(node_picks, a_pixel_answers_an_entry_of_the_list_or_nothing)
{
    EXPECT_EQ(decode_node_pick({0, 0, 0, 255}, 3), -1);
    EXPECT_EQ(decode_node_pick({0, 0, 1, 255}, 3), 0);
    EXPECT_EQ(decode_node_pick({0, 0, 3, 255}, 3), 2);
    EXPECT_EQ(decode_node_pick({0, 0, 4, 255}, 3), -1);
    EXPECT_EQ(decode_node_pick({1, 0, 0, 255}, 65536), 65535);
}

TEST(pick_colours, every_index_comes_back_from_its_colour)
{
    for (std::size_t index : {1u, 2u, 255u, 256u, 65535u, 65536u, 1234567u})
    {
        auto const colour = opengl33_renderer::pick_color(index);
        pixel const read{static_cast<std::uint8_t>(std::lround(colour.r * 255.f)),
                         static_cast<std::uint8_t>(std::lround(colour.g * 255.f)),
                         static_cast<std::uint8_t>(std::lround(colour.b * 255.f)), 255};
        EXPECT_EQ(pick_index(read), index);
    }
}

TEST(cursor_pixels, the_cursor_maps_into_the_target_upside_down_and_held_inside)
{
    glm::ivec2 const target(1024, 1024);
    struct row
    {
        glm::ivec2 cursor;
        glm::ivec2 window;
        glm::ivec2 expected;
    };
    for (auto const& [cursor, window, expected] : {
             row{{0, 0}, {1280, 720}, {0, 1023}},
             row{{640, 360}, {1280, 720}, {512, 512}},
             row{{1279, 719}, {1280, 720}, {1023, 1}},
             // a cursor outside the window (dragged beyond it) stays on the edge
             row{{-40, 900}, {1280, 720}, {0, 0}},
             row{{5000, -10}, {1280, 720}, {1023, 1023}},
         })
    {
        auto const found = cursor_pixel(cursor, window, target);
        ASSERT_TRUE(found.has_value());
        EXPECT_EQ(*found, expected) << cursor.x << ", " << cursor.y;
    }
    // a minimised window has no area: nothing to pick, no division by zero
    EXPECT_FALSE(cursor_pixel({10, 10}, {0, 720}, target).has_value());
    EXPECT_FALSE(cursor_pixel({10, 10}, {1280, 0}, target).has_value());
}

TEST(depth_reads, a_depth_stands_for_the_point_it_was_drawn_from)
{
    glm::ivec2 const target(64, 64);
    glm::mat4 const view = glm::lookAt(glm::vec3(0.f), glm::vec3(0.f, 0.f, -1.f), glm::vec3(0.f, 1.f, 0.f));
    for (bool clip_control : {true, false})
    {
        SCOPED_TRACE(clip_control ? "clip control" : "no clip control");
        // the renderer's reversed depth: 1 at the near plane of 0.1 m, 0 far away
        glm::mat4 projection = glm::perspective(glm::radians(90.f), 1.f, 0.1f, 1000.f);
        glm::mat4 reverse(1.f);
        if (clip_control)
        {
            reverse[2][2] = -0.5f;
            reverse[3][2] = 0.5f;
        }
        else
        {
            reverse[2][2] = -1.f;
        }
        projection = reverse * projection;
        // a point 5 m ahead, drawn at the middle pixel
        glm::vec4 const clip = projection * view * glm::vec4(0.f, 0.f, -5.f, 1.f);
        float const device = clip.z / clip.w;
        float const depth = clip_control ? device : 0.5f * device + 0.5f;
        auto const point = unprojected_depth({32, 32}, target, depth, projection * view, clip_control);
        ASSERT_TRUE(point.has_value());
        EXPECT_NEAR(point->x, 0.f, 1e-3f);
        EXPECT_NEAR(point->y, 0.f, 1e-3f);
        EXPECT_NEAR(point->z, -5.f, 1e-2f);
        // the cleared depth is the far plane in both depth ranges: the last position stays
        EXPECT_FALSE(unprojected_depth({32, 32}, target, 0.f, projection * view, clip_control).has_value());
    }
}

} // namespace
