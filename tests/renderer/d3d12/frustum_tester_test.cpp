// The frustum tester: planes of a reversed-depth camera built by glm, and the sphere and box tests on the
// frustum of the identity matrix (the cube -1..1 in x and y, 0..1 in z), whose planes are exact.
#include <cmath>
#include <vector>

#include <glm/ext/matrix_clip_space.hpp>
#include <glm/ext/matrix_transform.hpp>
#include <glm/geometric.hpp>
#include <gtest/gtest.h>

#include "renderer/d3d12/render_pass.h"
#include "renderer/d3d12/renderer.h"

namespace
{

double signed_distance(NvFrustumTester::plane const& Plane, glm::dvec3 const& Point)
{
    return Plane[0] * Point.x + Plane[1] * Point.y + Plane[2] * Point.z + Plane[3];
}

constexpr double far_distance = 1000.0;

// A camera at the origin looking down (1, 0, -1), 60° high, 4:3; reversed depth: glm's near and far swapped.
class camera_frustum : public ::testing::Test
{
protected:
    void SetUp() override
    {
        auto const projection =
            glm::perspectiveRH_ZO(glm::radians(60.0), 4.0 / 3.0, far_distance, frame_math::near_plane);
        auto const view = glm::lookAtRH(glm::dvec3(0.0), m_forward, glm::dvec3(0.0, 1.0, 0.0));
        m_tester.Build(projection * view);
    }

    glm::dvec3 const m_forward = glm::normalize(glm::dvec3(1.0, 0.0, -1.0));
    NvRenderer::FrustumTester m_tester;
};

TEST_F(camera_frustum, the_planes_are_unit_and_the_far_and_near_ends_are_planes_four_and_five)
{
    auto const& planes = m_tester.Planes();
    for (auto const& plane : planes)
    {
        EXPECT_NEAR(std::hypot(plane[0], plane[1], plane[2]), 1.0, 1e-12);
    }
    auto const inside = m_forward * 500.0;
    EXPECT_NEAR(signed_distance(planes[4], inside), far_distance - 500.0, 1e-9);
    EXPECT_NEAR(signed_distance(planes[5], inside), 500.0 - frame_math::near_plane, 1e-9);
    // the projection agrees with the renderer's own
    NvRenderer::FrustumTester renderer_planes;
    auto const view = glm::lookAtRH(glm::dvec3(0.0), m_forward, glm::dvec3(0.0, 1.0, 0.0));
    renderer_planes.Build(frame_math::ReversedDepthProjection(glm::radians(60.0), 4.0, 3.0, far_distance) * view);
    for (std::size_t n = 0; n < 6; ++n)
    {
        for (std::size_t c = 0; c < 4; ++c)
        {
            EXPECT_NEAR(renderer_planes.Planes()[n][c], planes[n][c], 1e-9) << n << ", " << c;
        }
    }
}

TEST_F(camera_frustum, points_in_front_are_inside_and_each_way_out_fails_its_plane)
{
    auto const left = glm::dvec3(glm::rotate(glm::dmat4(1.0), glm::radians(60.0), glm::dvec3(0.0, 1.0, 0.0)) *
                                 glm::dvec4(m_forward, 0.0));
    auto const up =
        glm::dvec3(glm::rotate(glm::dmat4(1.0), glm::radians(45.0), glm::cross(m_forward, {0.0, 1.0, 0.0})) *
                   glm::dvec4(m_forward, 0.0));
    struct row
    {
        char const* name;
        glm::dvec3 point;
        bool visible;
        int failing_plane; // -1: none
    };
    std::vector<row> const rows{
        {"ahead", m_forward * 500.0, true, -1},
        {"just before the far end", m_forward * (far_distance - 1.0), true, -1},
        {"beyond the far end", m_forward * (far_distance + 1.0), false, 4},
        {"nearer than the near plane", m_forward * 0.05, false, 5},
        {"to the left", left * 100.0, false, 0},
        {"above", up * 100.0, false, 3},
    };
    for (auto const& entry : rows)
    {
        EXPECT_EQ(m_tester.SphereVisible(entry.point, 0.0), entry.visible) << entry.name;
        EXPECT_EQ(m_tester.AabbVisible(entry.point, glm::dvec3(0.0)), entry.visible) << entry.name;
        for (int n = 0; n < 6; ++n)
        {
            EXPECT_EQ(signed_distance(m_tester.Planes()[n], entry.point) < 0.0, n == entry.failing_plane)
                << entry.name << ", plane " << n;
        }
    }
    // a box around a point ahead is visible, one behind the camera is not
    EXPECT_TRUE(m_tester.AabbVisible(m_forward * 500.0, glm::dvec3(1.0)));
    EXPECT_FALSE(m_tester.AabbVisible(m_forward * -50.0, glm::dvec3(1.0)));
}

class unit_frustum : public ::testing::Test
{
protected:
    void SetUp() override { m_tester.Build(glm::dmat4(1.0)); }
    NvRenderer::FrustumTester m_tester;
};

TEST_F(unit_frustum, a_sphere_outside_by_exactly_its_radius_is_visible_and_a_little_farther_culled)
{
    struct row
    {
        glm::dvec3 centre;
        double radius;
        bool visible;
    };
    std::vector<row> const rows{
        {{-3.0, 0.0, 0.5}, 2.0, true},    {{-3.001, 0.0, 0.5}, 2.0, false}, {{0.0, 1.5, 0.5}, 0.5, true},
        {{0.0, 1.5001, 0.5}, 0.5, false}, {{0.0, 0.0, -0.25}, 0.25, true},  {{0.0, 0.0, 1.25}, 0.2, false},
        {{0.0, 0.0, 0.5}, 0.0, true},
    };
    for (auto const& entry : rows)
    {
        EXPECT_EQ(m_tester.SphereVisible(entry.centre, entry.radius), entry.visible)
            << entry.centre.x << ", " << entry.centre.y << ", " << entry.centre.z << " r " << entry.radius;
    }
}

TEST_F(unit_frustum, a_box_whose_corners_lie_on_a_plane_is_culled)
{
    struct row
    {
        glm::dvec3 centre;
        glm::dvec3 half;
        bool visible;
    };
    std::vector<row> const rows{
        {{-1.0, 0.0, 0.5}, {0.0, 0.5, 0.25}, false}, // flat on the left plane
        {{1.5, 0.0, 0.5}, {0.5, 0.5, 0.25}, false},  // touching the right plane from outside
        {{1.5, 0.0, 0.5}, {0.501, 0.5, 0.25}, true}, // reaching over it
        {{0.0, 0.0, 0.0}, {0.5, 0.5, 0.0}, false},   // flat on the far end
        {{0.0, 0.0, 0.5}, {0.1, 0.1, 0.1}, true},    // inside
    };
    for (auto const& entry : rows)
    {
        EXPECT_EQ(m_tester.AabbVisible(entry.centre, entry.half), entry.visible) << entry.centre.x;
        EXPECT_EQ(m_tester.BoxVisible(glm::dmat4x3(1.0), entry.centre, entry.half), entry.visible) << entry.centre.x;
    }
}

TEST_F(unit_frustum, a_turning_box_is_tested_where_its_transform_puts_it)
{
    // a bar 6 long in x, turned about z around its centre at (2.5, 0, 0.5): visible while its end reaches over x = 1
    struct row
    {
        double degrees;
        bool visible;
    };
    std::vector<row> const rows{{0.0, true}, {30.0, true}, {70.0, false}, {90.0, false}, {180.0, true}, {250.0, false}};
    glm::dvec3 const half(3.0, 0.2, 0.2);
    for (auto const& entry : rows)
    {
        auto const turn = glm::rotate(glm::dmat4(1.0), glm::radians(entry.degrees), glm::dvec3(0.0, 0.0, 1.0));
        glm::dmat4x3 transform(turn);
        transform[3] = glm::dvec3(2.5, 0.0, 0.5);
        EXPECT_EQ(m_tester.BoxVisible(transform, glm::dvec3(0.0), half), entry.visible) << entry.degrees;
        // the box's own centre moves with the transform too
        transform[3] = glm::dvec3(0.0, 0.0, 0.5);
        auto const centre = glm::dvec3(glm::transpose(glm::dmat3(turn)) * glm::dvec3(2.5, 0.0, 0.0));
        EXPECT_EQ(m_tester.BoxVisible(transform, centre, half), entry.visible) << entry.degrees;
    }
    // a square turned by 45° beyond the corner x = y = 1: its left tip lies inside x <= 1 and its lower tip inside
    // y <= 1, so no single plane culls it, though no point of it is inside both (the test is conservative)
    auto const diamond = glm::dmat4x3(glm::rotate(glm::dmat4(1.0), glm::radians(45.0), glm::dvec3(0.0, 0.0, 1.0)));
    glm::dmat4x3 beyond_corner = diamond;
    beyond_corner[3] = glm::dvec3(1.2, 1.2, 0.5);
    double const half_side = 0.3 / std::sqrt(2.0);
    EXPECT_TRUE(m_tester.BoxVisible(beyond_corner, glm::dvec3(0.0), glm::dvec3(half_side, half_side, 0.1)));
    beyond_corner[3] = glm::dvec3(1.4, 1.4, 0.5);
    EXPECT_FALSE(m_tester.BoxVisible(beyond_corner, glm::dvec3(0.0), glm::dvec3(half_side, half_side, 0.1)));
}

TEST(frustum_tester, a_degenerate_matrix_leaves_its_planes_undivided)
{
    NvRenderer::FrustumTester tester;
    glm::dmat4 flat(0.0);
    flat[3][3] = 1.0; // every row but the last is zero
    tester.Build(flat);
    for (auto const& plane : tester.Planes())
    {
        for (double component : plane)
        {
            EXPECT_TRUE(std::isfinite(component));
        }
    }
    EXPECT_EQ(tester.Planes()[0], (NvFrustumTester::plane{0.0, 0.0, 0.0, 1.0}));
    EXPECT_EQ(tester.Planes()[4], (NvFrustumTester::plane{0.0, 0.0, 0.0, 0.0}));
}

TEST(frustum_tester, a_pass_without_a_tester_passes_everything)
{
    NvRenderer::RenderPass pass;
    EXPECT_TRUE(pass.SphereVisible(glm::dvec3(1e9), 0.0));
    EXPECT_TRUE(pass.AabbVisible(glm::dvec3(1e9), glm::dvec3(0.0)));
    NvRenderer::FrustumTester tester;
    tester.Build(glm::dmat4(1.0));
    pass.frustum = &tester;
    EXPECT_FALSE(pass.SphereVisible(glm::dvec3(1e9), 0.0));
    EXPECT_FALSE(pass.BoxVisible(glm::dmat4x3(1.0), glm::dvec3(1e9), glm::dvec3(0.0)));
}

} // namespace
