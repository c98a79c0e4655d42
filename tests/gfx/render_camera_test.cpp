#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#include "gfx/render_camera.h"

namespace
{

// what the camera needs of a vehicle
struct vehicle
{
    glm::dvec3 Position;
    double half_length;
    double HalfLength() const { return half_length; }
};

TEST(render_camera, identity_matrices_give_the_clip_cube)
{
    render_camera camera;
    camera.update_frustum(glm::mat4(1.f), glm::mat4(1.f));

    // planes x = +-1, y = +-1, z = +-1 facing inwards: right, left, bottom, top, far, near
    glm::vec4 const expected[] = {{-1, 0, 0, 1}, {1, 0, 0, 1},  {0, 1, 0, 1},
                                  {0, -1, 0, 1}, {0, 0, -1, 1}, {0, 0, 1, 1}};
    for (int plane = 0; plane < 6; ++plane)
    {
        SCOPED_TRACE(plane);
        EXPECT_EQ(camera.frustum().planes[plane], expected[plane]);
    }
    EXPECT_EQ(camera.inverse_transform(), glm::mat4(1.f));
    ASSERT_EQ(camera.frustum_points().size(), 8u);
    for (std::size_t corner = 0; corner < 8; ++corner)
    {
        EXPECT_EQ(camera.frustum_points()[corner], ndc_cube_corners[corner]);
    }

    EXPECT_TRUE(camera.visible({0, 0, 0}, 0.5f));
    EXPECT_TRUE(camera.visible({1.4, 0, 0}, 0.5f));
    EXPECT_FALSE(camera.visible({3, 0, 0}, 0.5f));
    EXPECT_FALSE(camera.visible({0, 0, -1.6}, 0.5f));
}

TEST(render_camera, vehicles_count_with_a_quarter_more_than_their_half_length)
{
    render_camera camera;
    camera.update_frustum(glm::mat4(1.f), glm::mat4(1.f));
    // 0.6 beyond the right plane: a radius of 0.5 x 1.25 = 0.625 reaches in, 0.47 x 1.25 = 0.5875 does not
    EXPECT_TRUE(camera.visible_vehicle(vehicle{{1.6, 0, 0}, 0.5}));
    EXPECT_FALSE(camera.visible_vehicle(vehicle{{1.6, 0, 0}, 0.47}));
    EXPECT_FALSE(camera.visible({1.6, 0, 0}, 0.5f));
}

TEST(render_camera, corners_are_relative_to_the_camera)
{
    render_camera camera;
    auto const projection = glm::perspective(glm::radians(90.f), 1.f, 1.f, 100.f);
    // a camera at (1000, 0, 0) looking along -z
    auto const view = glm::translate(glm::mat4(1.f), glm::vec3(-1000.f, 0.f, 0.f));
    camera.update_frustum(projection, view);
    auto const& points = camera.frustum_points();
    ASSERT_EQ(points.size(), 8u);
    // near corners at distance 1, far corners at distance 100, around the camera's own position
    EXPECT_NEAR(points[0].x, -1.f, 1e-4f);
    EXPECT_NEAR(points[0].z, -1.f, 1e-4f);
    EXPECT_NEAR(points[6].x, 100.f, 1e-2f);
    EXPECT_NEAR(points[6].y, 100.f, 1e-2f);
    EXPECT_NEAR(points[6].z, -100.f, 1e-2f);
    for (auto const& point : points)
    {
        EXPECT_FLOAT_EQ(point.w, 1.f);
    }
    // the planes do keep the translation
    EXPECT_TRUE(camera.visible({1000, 0, -50}, 1.f));
    EXPECT_FALSE(camera.visible({0, 0, -50}, 1.f));
}

} // namespace
