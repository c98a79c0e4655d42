/*
 * Checks how a sub-model's animation kind, together with the clock, the current instance and
 * one-off transforms, changes the matrix a node is drawn with. Tests set the inputs, send a matrix
 * through AnimationTransform or AnimateMatrixStack, and compare the result with one built directly
 * from GLM calls. The setters and the transform both look at the static
 * TSubModel::currentInstance, so it has to be set before each of them. The clock, Global and the
 * modelview are shared by the whole program too, so a test sets those it needs before the call
 * under test. The last tests cover accumulated transforms, positions and heights.
 */
#include <cmath>
#include <limits>
#include <string>

#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include "core/globals.h"
#include "core/scenario_clock.h"
#include "model/model3d.h"
#include "model/model_hooks.h"
#include "tests/model/model_test_support.h"

namespace
{

constexpr glm::vec3 up{0.f, 1.f, 0.f};

// glm::rotate takes radians, so degrees are converted here and the expected angles below can stay
// in degrees.
glm::mat4 turned(float degrees)
{
    return glm::rotate(glm::mat4(1.f), glm::radians(degrees), up);
}

// Matrices are indexed column first, so a wrong translation shows up as [3][row]. The tolerance is
// absolute, which suits entries of a few units. EXPECT rather than ASSERT lets one failure list
// every element that differs.
void expect_near(glm::mat4 const& actual, glm::mat4 const& expected, char const* what)
{
    for (int column = 0; column < 4; ++column)
    {
        for (int row = 0; row < 4; ++row)
        {
            EXPECT_NEAR(actual[column][row], expected[column][row], 1e-5f)
                << what << " [" << column << "][" << row << "]";
        }
    }
}

class animation_test : public ::testing::Test
{
protected:
    model_settings_scope settings;
    TModel3d model;
    TSubModel* node = make_node(model, "hand");

    // 13:20:30.500, with the day angle the simulation publishes for it
    void set_clock()
    {
        auto& clock = scenario_clock_instance();
        clock.hour = 13;
        clock.minute = 20;
        clock.second = 30;
        clock.millisecond = 500;
        // 15 degrees an hour, a quarter of a degree a minute and 1/240 of a degree a second: 195 +
        // 5 + 0.127 = 200.127 degrees. It has to agree with the hour, minute and second above,
        // since some kinds are checked against the clock and others against this angle.
        Global.day_angle = 13 * 15.0 + 20 * 0.25 + 30.5 / 240.0;
        Global.latitude = 52.0;
    }
};

TEST_F(animation_test, clock_hands_wind_and_sky_at_one_twenty_pm)
{
    set_clock();
    float const day = static_cast<float>(Global.day_angle);
    struct hand
    {
        int kind;
        float degrees;
    };
    // The jump kinds drop the smaller units: 30 s * 6 = 180 and 20 min * 6 = 120, while the smooth
    // ones keep them: 30.5 * 6 = 183 and 120 + 30.5 * 0.1 = 123.05. The hour jumps depend on the
    // 13 alone, as 13 * 15 = 195 and 13 * 3.75 = 48.75. The smooth hour hand is at twice the day
    // angle, 400.25 degrees, which is 40.25 past a full turn. For the wind, 30.5 * 30 = 915
    // degrees, or 195 after two turns, hence minus the sine of 15.
    hand const cases[] = {
        {submodel_animation::seconds_jump, 180.f},
        {submodel_animation::minutes_jump, 120.f},
        {submodel_animation::hours_jump, 195.f},
        {submodel_animation::hours24_jump, 48.75f},
        {submodel_animation::seconds, 183.f},
        {submodel_animation::minutes, 123.05f},
        {submodel_animation::hours, day * 2.f},
        {submodel_animation::hours24, day},
        // 1.5 sin(30.5 pi / 6) = -1.5 sin(15 degrees)
        {submodel_animation::wind, -1.5f * 0.25881904f},
        {submodel_animation::sky, 52.f - day},
        {submodel_animation::none, 0.f},
        {submodel_animation::digital, 0.f},
        {submodel_animation::other, 0.f},
    };
    // Starting from a translation shows on which side the turn is multiplied: start * turn leaves
    // the translation column alone, while turn * start would swing (1, 2, 3) about the axis.
    glm::mat4 const start = glm::translate(glm::mat4(1.f), glm::vec3(1.f, 2.f, 3.f));
    for (auto const& c : cases)
    {
        glm::mat4 matrix = start;
        node->AnimationTransform(matrix, c.kind);
        expect_near(matrix, start * turned(c.degrees), std::to_string(c.kind).c_str());
    }
}

TEST_F(animation_test, set_rotations_and_translations_act_for_their_owner_only)
{
    // Only the addresses of these two matter; they tell one owner from another.
    int instance_a = 0;
    int instance_b = 0;
    TSubModel::currentInstance = &instance_a;
    node->AnimRotate(glm::vec3(1.f, 0.f, 0.f), 90.f);
    EXPECT_EQ(node->animation, submodel_animation::rotate);
    EXPECT_EQ(node->activeAnimation, submodel_animation::rotate);

    glm::mat4 for_a{1.f};
    node->AnimationTransform(for_a, node->activeAnimation);
    expect_near(for_a, glm::rotate(glm::mat4(1.f), glm::radians(90.f), glm::vec3(1.f, 0.f, 0.f)), "A");

    // The node still holds its 90 degrees and its kind, but it belongs to A, so a transform made
    // while B is current leaves the matrix as it was.
    TSubModel::currentInstance = &instance_b;
    glm::mat4 for_b{1.f};
    node->AnimationTransform(for_b, node->activeAnimation);
    expect_near(for_b, glm::mat4(1.f), "B");

    // an angle of 0 keeps the kind but takes the node for the current instance
    TSubModel* const other = make_node(model, "other");
    other->AnimRotate(up, 0.f);
    EXPECT_EQ(other->animation, submodel_animation::none);
    EXPECT_EQ(other->owner, &instance_b);
    glm::mat4 unturned{1.f};
    // The kind is passed explicitly and the owner is the current instance, so neither of them is
    // what prevents the turn here; the angle of 0 is.
    other->AnimationTransform(unturned, submodel_animation::rotate);
    expect_near(unturned, glm::mat4(1.f), "no angle, no axis");
    // an axis of no length gives no direction to turn about: no turn, rather than a matrix of NaN
    other->AnimRotate(glm::vec3(0.f), 30.f);
    // The kind depends on the angle alone: 30 is not 0, so the node becomes a rotating one even
    // with an axis that cannot be normalised. The transform itself has to deal with that axis.
    EXPECT_EQ(other->activeAnimation, submodel_animation::rotate);
    other->AnimationTransform(unturned, other->activeAnimation);
    expect_near(unturned, glm::mat4(1.f), "no axis");

    // This setter runs with B current, so the node passes from A to B; otherwise the transform
    // below would leave the matrix alone. The 90 degrees set earlier play no part, because the
    // active kind is now translate.
    node->AnimTranslateD(glm::dvec3(0.0, 0.0, 2.0));
    EXPECT_EQ(node->activeAnimation, submodel_animation::translate);
    glm::mat4 moved{1.f};
    node->AnimationTransform(moved, node->activeAnimation);
    expect_near(moved, glm::translate(glm::mat4(1.f), glm::vec3(0.f, 0.f, 2.f)), "translate");

    // translation first, then x, y and z in turn
    node->translation = glm::vec3(1.f, 0.f, 0.f);
    node->AnimRotateXYZ(90.0, 0.0, 90.0);
    EXPECT_EQ(node->activeAnimation, submodel_animation::rotate_xyz);
    glm::mat4 xyz{1.f};
    node->AnimationTransform(xyz, node->activeAnimation);
    // Each GLM call multiplies on the right, so a point meets these steps in reverse. (1, 0, 0)
    // turns about z to (0, 1, 0), about x to (0, 0, 1), and is then moved to (1, 0, 1); with x and
    // z exchanged it would end at (1, 1, 0).
    glm::mat4 expected = glm::translate(glm::mat4(1.f), glm::vec3(1.f, 0.f, 0.f));
    expected = glm::rotate(expected, glm::radians(90.f), glm::vec3(1.f, 0.f, 0.f));
    expected = glm::rotate(expected, glm::radians(90.f), glm::vec3(0.f, 0.f, 1.f));
    expect_near(xyz, expected, "xyz");
}

TEST_F(animation_test, digital_clock_drives_the_wheels_named_by_digit)
{
    int instance = 0;
    TSubModel::currentInstance = &instance;
    TSubModel* const zero = make_node(model, "0a");
    TSubModel* const three = make_node(model, "3");
    TSubModel* const five = make_node(model, "5");
    TSubModel* const other = make_node(model, "x");
    // The clock reaches its wheels as its children, so they have to be attached before the
    // transform. The first character of the name picks the angle: "0a" takes entry 0 and "3" entry
    // 3, while "x" is no digit and is passed over.
    add_children(node, {zero, three, five, other});
    Global.clock_digit_angles = {72.f, 0.f, 0.f, 108.f, 0.f, 0.f};

    glm::mat4 const start = glm::translate(glm::mat4(1.f), glm::vec3(0.f, 1.f, 0.f));
    glm::mat4 matrix = start;
    node->AnimationTransform(matrix, submodel_animation::digiclk);
    expect_near(matrix, start, "the clock itself");

    // A wheel turns by the negated angle. Exact comparison works, since 72 and 108 have exact
    // float values and only the sign changes.
    EXPECT_EQ(zero->rotationAngle, -72.f);
    EXPECT_EQ(zero->rotationAxis, up);
    EXPECT_EQ(zero->activeAnimation, submodel_animation::rotate);
    EXPECT_EQ(three->rotationAngle, -108.f);
    EXPECT_EQ(three->animation, submodel_animation::rotate);
    // a wheel at 0 keeps its kind, but is the current instance's
    EXPECT_EQ(five->animation, submodel_animation::none);
    EXPECT_EQ(five->owner, &instance);
    EXPECT_EQ(other->rotationAxis, glm::vec3(0.f));
    EXPECT_EQ(other->owner, nullptr);
}

TEST_F(animation_test, billboard_stands_where_the_modelview_puts_it_facing_the_viewer)
{
    // The translation is multiplied after the 30 degree turn, so the position is the turned (3, 1,
    // 4), about (4.60, 1, 1.96), and not (3, 1, 4) itself.
    model_hooks::stand_in_matrix() = glm::translate(turned(30.f), glm::vec3(3.f, 1.f, 4.f));
    glm::vec3 const position{model_hooks::stand_in_matrix()[3]};
    glm::mat4 matrix = turned(10.f);
    node->AnimationTransform(matrix, submodel_animation::billboard);
    // The incoming 10 degree turn is replaced, not added to. A turn by a about +y takes +z to (sin
    // a, 0, cos a), so atan2(x, z) points the node's z axis along its horizontal direction from
    // the origin, here about 66.9 degrees; the height has no part in it.
    glm::mat4 const expected =
        glm::rotate(glm::translate(glm::mat4(1.f), position), std::atan2(position.x, position.z), up);
    expect_near(matrix, expected, "billboard");
}

TEST_F(animation_test, the_matrix_stack_takes_the_animated_modelview)
{
    set_clock();
    glm::mat4 const modelview = glm::translate(glm::mat4(1.f), glm::vec3(1.f, 2.f, 3.f));
    model_hooks::stand_in_matrix() = modelview;
    node->AnimateMatrixStack(submodel_animation::seconds_jump);
    expect_near(model_hooks::stand_in_matrix(), modelview * turned(180.f), "stack top");
}

TEST_F(animation_test, a_pending_transform_acts_once)
{
    int instance_a = 0;
    int instance_b = 0;
    TSubModel::currentInstance = &instance_a;
    node->AnimRotate(up, 45.f);
    // even when the drawing is for another instance
    TSubModel::currentInstance = &instance_b;
    // The 45 degree rotation belongs to A and B is current, so whatever the first drawing shows
    // can only come from the pending transform.
    glm::mat4 const shift = glm::translate(glm::mat4(1.f), glm::vec3(0.f, 0.f, 5.f));
    node->pendingTransform = std::make_shared<glm::mat4>(shift);

    glm::mat4 first{1.f};
    node->AnimationTransform(first, node->activeAnimation);
    expect_near(first, shift, "first drawing");
    EXPECT_EQ(node->pendingTransform, nullptr);

    // The pending transform was cleared by the first drawing, and the rotation is still A's, so
    // nothing is left to apply.
    glm::mat4 second{1.f};
    node->AnimationTransform(second, node->activeAnimation);
    expect_near(second, glm::mat4(1.f), "second drawing");
}

TEST_F(animation_test, accumulated_transform_swaps_axes_at_the_top_until_initialised)
{
    glm::mat4 const top = glm::translate(glm::mat4(1.f), glm::vec3(1.f, 2.f, 3.f));
    glm::mat4 const below = glm::translate(glm::mat4(1.f), glm::vec3(0.f, 0.f, 1.f));
    node->SetTransform(top);
    // The leaf's origin is at (1, 2, 4) in the combined matrix: the parent's (1, 2, 3) plus the
    // leaf's own step of 1 along z. The swap (x, y, z) to (-x, z, y) makes it (-1, 4, 2).
    TSubModel* const leaf = make_node(model, "leaf");
    leaf->SetTransform(below);
    node->AddChild(leaf);

    // (1, 2, 3) in the file's axes is (-1, 3, 2); the leaf's z step becomes a step up
    EXPECT_EQ(glm::vec3(leaf->AccumulatedTransform() * glm::vec4(0.f, 0.f, 0.f, 1.f)), glm::vec3(-1.f, 4.f, 2.f));
    node->initialised = true;
    expect_near(leaf->AccumulatedTransform(), top * below, "initialised");
    // a node below the top never takes the swap
    leaf->initialised = false;
    expect_near(leaf->AccumulatedTransform(), top * below, "lower node");
}

TEST_F(animation_test, model_space_position_falls_back_to_the_centroid_near_the_origin)
{
    node->initialised = true;
    node->SetTransform(glm::translate(glm::mat4(1.f), glm::vec3(1.f, 0.f, 0.f)));
    struct probe
    {
        float min_distance;
        glm::vec3 expected;
    };
    float const largest = std::numeric_limits<float>::max();
    // without vertices there is nothing else to give
    EXPECT_EQ(node->ModelSpacePosition(largest), glm::vec3(1.f, 0.f, 0.f));

    node->type = submodel_type::mesh;
    add_triangle(node, {0.f, 0.f, 0.f}, {2.f, 0.f, 0.f}, {1.f, 3.f, 0.f});
    // The node sits at (1, 0, 0), at distance 1 from the origin. Limits of 0 and 1 keep that
    // position, so a distance equal to the limit is not near; 1.5 gives the centroid (1, 1, 0)
    // moved by the node's transform to (2, 1, 0).
    probe const cases[] = {
        {0.f, {1.f, 0.f, 0.f}},
        {1.f, {1.f, 0.f, 0.f}},
        {1.5f, {2.f, 1.f, 0.f}},
        {largest, {2.f, 1.f, 0.f}},
    };
    for (auto const& c : cases)
    {
        glm::vec3 const position = node->ModelSpacePosition(c.min_distance);
        EXPECT_NEAR(glm::distance(position, c.expected), 0.f, 1e-6f) << c.min_distance;
    }

    EXPECT_EQ(node->MaxHeightUnder(glm::mat4(1.f)), 3.f);
    // Lowered by 10, the highest corner is at -7, yet the result is 0: heights below zero do not
    // lower it.
    EXPECT_EQ(node->MaxHeightUnder(glm::translate(glm::mat4(1.f), glm::vec3(0.f, -10.f, 0.f))), 0.f);
    node->type = submodel_type::transform;
    // The vertices are still there, but a node of the transform type does not contribute them to
    // the height.
    EXPECT_EQ(node->MaxHeightUnder(glm::mat4(1.f)), 0.f);
}

} // namespace
