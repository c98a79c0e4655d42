// The frame's processor-side values: projections, the camera-relative view, the cube faces and their switches.
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include "renderer/d3d12/frame_math.h"

namespace
{

TEST(frame_math, the_projection_is_the_right_handed_zero_to_one_one_with_near_and_far_swapped)
{
    struct sizes
    {
        double fovy_degrees, width, height, far;
    };
    for (auto const& [fovy, width, height, far] :
         {sizes{45, 1280, 720, 2500}, sizes{90, 128, 128, 750}, sizes{20, 600, 800, 12.5}})
    {
        double const radians = fovy * M_PI / 180.0;
        auto const ours = frame_math::ReversedDepthProjection(radians, width, height, far);
        // glm takes the near distance before the far one; handing it far first and 0.1 second
        // turns the depth range round, so 0.1 m maps to 1 and far maps to 0.
        auto const expected = glm::perspectiveRH_ZO(radians, width / height, far, 0.1);
        for (int column = 0; column < 4; ++column)
        {
            for (int row = 0; row < 4; ++row)
            {
                // The bound scales with the expected entry and has a floor of 1e-15, because a
                // purely relative bound would be zero for the matrix's zero entries.
                EXPECT_NEAR(ours[column][row], expected[column][row], 1e-12 * std::abs(expected[column][row]) + 1e-15)
                    << fovy << " " << width << "x" << height << " " << far << " [" << column << "][" << row << "]";
            }
        }
        // the near plane lands at depth 1, the far one at 0
        auto const near_point = ours * glm::dvec4(0, 0, -0.1, 1);
        // View space looks down −z, so a point at distance d has z = −d; dividing by w gives the
        // depth that is stored.
        auto const far_point = ours * glm::dvec4(0, 0, -far, 1);
        EXPECT_NEAR(near_point.z / near_point.w, 1.0, 1e-9);
        EXPECT_NEAR(far_point.z / far_point.w, 0.0, 1e-9);
    }
}

TEST(frame_math, a_far_distance_not_beyond_the_near_plane_is_raised_to_one_metre)
{
    auto const one_metre = frame_math::ReversedDepthProjection(1.0, 4, 3, 1.0);
    // 0.1 is the near distance itself, so equality counts as not beyond: far − near would be 0 and
    // the depth terms would divide by it.
    for (double far : {0.0, 0.1, -5.0})
    {
        auto const projection = frame_math::ReversedDepthProjection(1.0, 4, 3, far);
        EXPECT_EQ(projection, one_metre) << far;
        EXPECT_TRUE(std::isfinite(projection[3][2]));
    }
}

TEST(frame_math, the_view_rotation_keeps_the_rotation_and_drops_the_camera_position)
{
    glm::dvec3 const position(120.0, 35.0, -4000.0);
    auto const rotation = glm::rotate(glm::dmat4(1.0), 0.7, glm::dvec3(0, 1, 0));
    // Translating by −position after the rotation leaves a rotated offset in the last column; the
    // result must have that column back at (0, 0, 0, 1), within the rounding that coordinates in
    // the thousands bring.
    auto const view = glm::translate(rotation, -position);
    auto const relative = frame_math::ViewRotation(view, position);
    for (int column = 0; column < 4; ++column)
    {
        for (int row = 0; row < 4; ++row)
        {
            EXPECT_NEAR(relative[column][row], rotation[column][row], 1e-9);
        }
    }
}

TEST(frame_math, each_cube_face_looks_along_its_axis)
{
    // Index is the face number. The x pair starts with the negative axis, while the y and z pairs
    // start with the positive one.
    glm::dvec3 const axes[6] = {{-1, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (int face = 0; face < 6; ++face)
    {
        // a point along the face's direction is straight ahead: on the view's −z axis
        auto const ahead = frame_math::CubeFaceView(face) * glm::dvec4(axes[face] * 10.0, 1.0);
        EXPECT_NEAR(ahead.x, 0.0, 1e-12) << face;
        EXPECT_NEAR(ahead.y, 0.0, 1e-12) << face;
        EXPECT_NEAR(ahead.z, -10.0, 1e-12) << face;
    }
}

TEST(frame_math, the_reflections_fidelity_chooses_what_the_cube_faces_draw)
{
    using switches = frame_math::DrawSwitches;
    struct row
    {
        int fidelity;
        // Braces fill the switches by position, so reordering the fields of DrawSwitches changes
        // what the rows below mean.
        switches expected;
    };
    // shapes, lines, animated models, dynamics, tracks, instances, sort batches, sort transparents
    for (auto const& [fidelity, expected] :
         {row{-1, switches{false, false, false, false, false, true, true, true}},
          row{0, switches{true, false, false, false, true, true, true, true}},
          row{1, switches{true, false, true, false, true, true, true, true}},
          row{2, switches{true, true, true, true, true, true, true, true}}})
    {
        // Starting from default switches, −1 leaves only instances and the two sorts, 0 adds
        // shapes and tracks, 1 adds animated models, and 2 adds lines and dynamics.
        EXPECT_EQ(frame_math::CubeFaceSwitches(switches{}, fidelity), expected) << fidelity;
    }
    // a switch that is off stays off at every fidelity
    switches off;
    // Fidelity 2 would draw all of these, so a false in the result can only come from the input;
    // lines, left alone, must stay on.
    off.shapes = off.dynamics = off.instances = false;
    auto const face = frame_math::CubeFaceSwitches(off, 2);
    EXPECT_FALSE(face.shapes);
    EXPECT_FALSE(face.dynamics);
    EXPECT_FALSE(face.instances);
    EXPECT_TRUE(face.lines);
}

} // namespace
