// What the OpenGL 3.3 renderer computes without a graphics context: the matrix stacks and the model hooks they
// fill, the projections of a planar screen, the light order and the pick colours.
#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include "model/model3d.h"
#include "model/model_hooks.h"
#include "renderer/opengl/matrix_stacks.h"
#include "renderer/opengl/opengl33_renderer.h"
#include "renderer/opengl/viewports.h"

namespace
{

// The stacks of the process, unmirrored and back at one identity when the test ends.
struct fresh_stacks
{
    fresh_stacks() { reset(); }
    ~fresh_stacks() { reset(); }
    static void reset()
    {
        OpenGLMatrices.mirrored = false;
        for (auto const stack : {opengl_matrix_stacks::modelview, opengl_matrix_stacks::projection,
                                 opengl_matrix_stacks::texture})
        {
            OpenGLMatrices.mode(stack);
            while (OpenGLMatrices.depth(stack) > 1)
            {
                OpenGLMatrices.pop_matrix();
            }
            OpenGLMatrices.load_identity();
        }
        OpenGLMatrices.mode(opengl_matrix_stacks::modelview);
    }
};

TEST(matrix_stacks, the_only_matrix_stays_and_the_model_hooks_move_the_top)
{
    fresh_stacks stacks;
    OpenGLMatrices.translate({1.f, 2.f, 3.f});
    OpenGLMatrices.pop_matrix();
    EXPECT_EQ(OpenGLMatrices.depth(opengl_matrix_stacks::modelview), 1u);
    EXPECT_EQ(OpenGLMatrices.data()[3], glm::vec4(1.f, 2.f, 3.f, 1.f));
    OpenGLMatrices.push_matrix();
    OpenGLMatrices.rotate(glm::radians(90.f), {0.f, 0.f, 1.f});
    OpenGLMatrices.pop_matrix();
    EXPECT_EQ(OpenGLMatrices.data()[3], glm::vec4(1.f, 2.f, 3.f, 1.f));
    EXPECT_NEAR(OpenGLMatrices.data()[0].x, 1.f, 1e-6f);

    // a sub-model's animation reads and writes the renderer's top, which the tests' installs put in the hooks
    TSubModel submodel;
    submodel.translation = {0.f, 0.f, 5.f};
    submodel.AnimateMatrixStack(submodel_animation::translate);
    EXPECT_EQ(OpenGLMatrices.data()[3], glm::vec4(1.f, 2.f, 8.f, 1.f));
}

TEST(screen_projection, a_symmetric_screen_culls_with_the_frustum_and_draws_depth_near_over_distance)
{
    viewport_config::screen_corners const screen{{-1.f, -1.f, -1.f}, {1.f, -1.f, -1.f}, {-1.f, 1.f, -1.f}, {}};
    float const znear = 0.1f;
    float const zfar = 100.f;
    for (bool const clip_control : {true, false})
    {
        auto const [culling, drawing] = renderer_opengl::perspective_projection(screen, znear, zfar, clip_control);
        auto const frustum = glm::frustum(-0.1f, 0.1f, -0.1f, 0.1f, znear, zfar);
        for (int column = 0; column < 4; ++column)
        {
            for (int row = 0; row < 4; ++row)
            {
                EXPECT_NEAR(culling[column][row], frustum[column][row], 1e-4f);
            }
        }
        for (float const distance : {0.1f, 1.f, 10.f, 100.f})
        {
            auto const clip = drawing * glm::vec4(0.3f * distance, -0.2f * distance, -distance, 1.f);
            auto const depth = clip.z / clip.w;
            // reversed: with clip control n / d; without it the frustum's depth turned over, 1 at the near plane and
            // -1 (window depth 0) at the far one
            auto const expected = clip_control ? znear / distance
                                               : 2.f * zfar * znear / ((zfar - znear) * distance) -
                                                     (zfar + znear) / (zfar - znear);
            EXPECT_NEAR(depth, expected, 1e-4f) << distance;
        }
    }
}

TEST(light_order, unlit_lights_go_last_and_the_rest_by_distance_over_intensity)
{
    struct light
    {
        glm::dvec3 position;
        float intensity;
    };
    glm::dvec3 const camera{0.0};
    light const near_dim{{2.0, 0.0, 0.0}, 0.1f};    // 40
    light const far_bright{{0.0, 5.0, 0.0}, 1.f};   // 25
    light const unlit{{0.1, 0.0, 0.0}, 0.f};
    EXPECT_TRUE(light_comes_first(far_bright, near_dim, camera));
    EXPECT_FALSE(light_comes_first(near_dim, far_bright, camera));
    EXPECT_TRUE(light_comes_first(near_dim, unlit, camera));
    EXPECT_FALSE(light_comes_first(unlit, near_dim, camera));
    EXPECT_FALSE(light_comes_first(unlit, unlit, camera));
}

TEST(pick_colour, encodes_the_index_in_three_bytes)
{
    EXPECT_EQ(opengl33_renderer::pick_color(0x123456) * 255.f, glm::vec3(0x12, 0x34, 0x56));
}

} // namespace
