#include "input_fakes.h"

#include "application/headtrack.h"
#include "core/globals.h"

#include <glm/glm.hpp>
#include <glm/gtc/type_ptr.hpp>

#include <gtest/gtest.h>

#include <random>

namespace
{

class headtrack : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Global.headtrack = headtrack_config{};
        Global.headtrack.joystick = "Head Tracker";
        Global.headtrack.move_axes = {0, 1, 2};
        Global.headtrack.move_mul = {0.5f, 1.f, 2.f};
        Global.headtrack.rot_axes = {3, 4, 5};
        Global.headtrack.rot_mul = {1.f, 1.f, 1.f};
        Global.head_offset = glm::vec3(7.f);
        Global.head_rotation = glm::mat3(3.f);
    }
    void TearDown() override
    {
        Global.headtrack = headtrack_config{};
        Global.head_offset = glm::vec3(0.f);
        Global.head_rotation = glm::mat3(1.f);
    }

    static bool at_rest() { return Global.head_offset == glm::vec3(0.f) && Global.head_rotation == glm::mat3(1.f); }

    // a tracker at index 3 with six axes
    void plug_in()
    {
        devices.connect(3, "Head Tracker", 6, 2);
        *devices.devices[3].axes = {0.2f, -0.4f, 1.f, 0.f, 0.f, 0.f};
    }

    fake_joysticks devices;
    headtrack_joystick tracker{devices};
};

TEST_F(headtrack, rests_while_the_device_is_missing_and_finds_it_when_it_comes)
{
    devices.connect(0, "head tracker", 6, 0); // the name is compared with its letter case
    tracker.reset();
    tracker.poll();
    EXPECT_TRUE(at_rest());
    EXPECT_EQ(tracker.joystick(), -1);

    plug_in();
    devices.connect(7, "Head Tracker", 6, 0); // a later one of the same name is not taken
    tracker.poll();                           // finds it; the head still rests
    EXPECT_EQ(tracker.joystick(), 3);
    EXPECT_TRUE(at_rest());
    tracker.poll();
    EXPECT_EQ(Global.head_offset, glm::vec3(0.1f, -0.4f, 2.f));
    EXPECT_EQ(Global.head_rotation, glm::mat3(1.f)); // all angles 0

    // unplugged: back to rest at the next poll, found again at the one after
    devices.unplug(3);
    devices.unplug(7);
    tracker.poll();
    EXPECT_TRUE(at_rest());
    EXPECT_EQ(tracker.joystick(), -1);
    plug_in();
    tracker.poll();
    EXPECT_EQ(tracker.joystick(), 3);
    tracker.poll();
    EXPECT_FALSE(at_rest());

    // a device that gives no axis array is as good as gone
    devices.devices[3].axes.reset();
    tracker.poll();
    EXPECT_TRUE(at_rest());
    EXPECT_EQ(tracker.joystick(), -1);
}

TEST_F(headtrack, axes_the_device_does_not_have_give_nothing)
{
    Global.headtrack.move_axes = {-1, 6, 1};
    Global.headtrack.rot_axes = {-1, 6, 99};
    plug_in();
    tracker.find_joystick();
    tracker.poll();
    EXPECT_EQ(Global.head_offset, glm::vec3(0.f, 0.f, -0.8f));
    EXPECT_EQ(Global.head_rotation, glm::mat3(1.f));

    // rotation scales of 0: no rotation while the offset still follows its axes
    Global.headtrack.rot_axes = {0, 1, 2};
    Global.headtrack.rot_mul = {0.f, 0.f, 0.f};
    tracker.poll();
    EXPECT_EQ(Global.head_rotation, glm::mat3(1.f));
    EXPECT_EQ(Global.head_offset, glm::vec3(0.f, 0.f, -0.8f));
}

TEST_F(headtrack, rotation_is_proper_for_any_angles)
{
    Global.headtrack.rot_mul = {3.2f, 3.2f, 3.2f}; // a little more than half a turn either way
    plug_in();
    tracker.find_joystick();
    std::mt19937 random(29);
    std::uniform_real_distribution<float> position(-1.f, 1.f);
    for (int i = 0; i < 1000; ++i)
    {
        auto& axes = *devices.devices[3].axes;
        axes[3] = position(random);
        axes[4] = position(random);
        axes[5] = position(random);
        tracker.poll();
        glm::mat3 const& rotation = Global.head_rotation;
        glm::mat3 const product = glm::transpose(rotation) * rotation;
        for (int column = 0; column < 3; ++column)
        {
            for (int row = 0; row < 3; ++row)
            {
                ASSERT_NEAR(product[column][row], column == row ? 1.f : 0.f, 1e-5f) << i;
            }
        }
        ASSERT_NEAR(glm::determinant(rotation), 1.f, 1e-5f) << i;
    }

    // the storage order of the nine values: with only the first angle, a turn about the matrix's first axis
    auto& axes = *devices.devices[3].axes;
    axes[3] = 0.5f;
    axes[4] = axes[5] = 0.f;
    tracker.poll();
    float const a = 0.5f * 3.2f;
    float const* values = glm::value_ptr(Global.head_rotation);
    float const expected[9] = {1.f, 0.f, 0.f, 0.f, std::cos(a), std::sin(a), 0.f, -std::sin(a), std::cos(a)};
    for (int i = 0; i < 9; ++i)
    {
        EXPECT_NEAR(values[i], expected[i], 1e-6f) << i;
    }
}

} // namespace
