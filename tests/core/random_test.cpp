/*
 * Checks the random draws, small maths helpers, spring force and view frustum against known
 * values. The tests that draw share two global engines and debugmode, so a fixture seeds both
 * engines alike before each test and restores them afterwards. Expected draws follow from the
 * seed's first output, and comparing whole engines shows whether a call consumed numbers. The
 * other tests work on local objects and need no fixture.
 */
#include "core/random.h"

#include "core/globals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include <glm/gtc/matrix_transform.hpp>

namespace
{

// Seeds both engines and restores them (and debug mode) afterwards, so that
// other tests in the same program see the engines untouched.
class Random : public ::testing::Test
{
protected:
    void SetUp() override
    {
        saved_simulation = Global.simulation_random;
        saved_local = Global.local_random;
        saved_debugmode = debugmode;
        Global.simulation_random.seed(5489u);
        Global.local_random.seed(5489u);
        debugmode = false;
    }
    void TearDown() override
    {
        Global.simulation_random = saved_simulation;
        Global.local_random = saved_local;
        debugmode = saved_debugmode;
    }

    // Copies of the whole engines, not seeds: a copy also holds the position in the sequence, so
    // later draws go on where they would have.
    std::mt19937 saved_simulation;
    std::mt19937 saved_local;
    bool saved_debugmode = false;
};

// first output of a Mersenne twister seeded with 5489
constexpr double first_draw = 3499211612.0 / 4294967295.0;

} // namespace

TEST_F(Random, BetweenMapsOneDrawOntoTheRange)
{
    EXPECT_DOUBLE_EQ(random_between(0.0, 1.0), first_draw);
    Global.simulation_random.seed(5489u);
    // first_draw is about 0.8147, so this gives about 4.444 and the reversed bounds below about
    // 2.556.
    EXPECT_DOUBLE_EQ(random_between(2.0, 5.0), 2.0 + 3.0 * first_draw);
    // reversed bounds mirror the same draw
    Global.simulation_random.seed(5489u);
    EXPECT_DOUBLE_EQ(random_between(5.0, 2.0), 5.0 - 3.0 * first_draw);
    EXPECT_EQ(random_between(4.0, 4.0), 4.0);

    // The divisor of first_draw is the engine's largest output, so a draw can be exactly 1 and the
    // upper bound belongs to the range.
    for (int i = 0; i < 1000; ++i)
    {
        const double value = random_between(-3.0, 7.0);
        ASSERT_GE(value, -3.0);
        ASSERT_LE(value, 7.0);
    }
}

TEST_F(Random, EnginesAreSeparate)
{
    // local draws leave the simulation engine where it was, and vice versa
    const auto simulation_before = Global.simulation_random;
    EXPECT_DOUBLE_EQ(random_between_local(0.0, 1.0), first_draw);
    EXPECT_EQ(Global.simulation_random, simulation_before);
    const auto local_before = Global.local_random;
    EXPECT_DOUBLE_EQ(random_between(0.0, 1.0), first_draw);
    EXPECT_EQ(Global.local_random, local_before);
}

TEST_F(Random, FaultTestDrawsOnlyWhenItCanFire)
{
    const auto before = Global.simulation_random;
    // The first argument has to exceed the second: equal, lower and NaN values return before
    // drawing, which the engine comparison below proves.
    EXPECT_FALSE(random_fault_test(0.5, 0.5, 1.0));
    EXPECT_FALSE(random_fault_test(0.4, 0.5, 1.0));
    EXPECT_FALSE(random_fault_test(std::nan(""), 0.5, 1.0));
    debugmode = true;
    EXPECT_FALSE(random_fault_test(1.0, 0.5, 1000.0));
    debugmode = false;
    EXPECT_EQ(Global.simulation_random, before);

    // a chance above 1 always fires, with one draw
    EXPECT_TRUE(random_fault_test(1.0, 0.5, 4.0));
    // Pins the cost of a call at one 32-bit output; a distribution that takes two outputs for a
    // double would fail here.
    auto one_draw = before;
    one_draw.discard(1);
    EXPECT_EQ(Global.simulation_random, one_draw);

    // chance 0.5 * 0.002 / 1 = one in a thousand
    int fired = 0;
    constexpr int calls = 200000;
    for (int i = 0; i < calls; ++i)
    {
        fired += random_fault_test(1.0, 0.5, 0.002) ? 1 : 0;
    }
    // 200000 calls at 0.001 give 200 on average with a standard deviation of about 14, so the
    // limits lie some four deviations away.
    EXPECT_GT(fired, 140);
    EXPECT_LT(fired, 260);
}

TEST(SmallMath, MinMaxWithNaN)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(max_double(2.0, 1.0), 2.0);
    EXPECT_EQ(min_double(2.0, 1.0), 1.0);
    // A comparison with NaN is false and the second argument then comes back, so the order of the
    // arguments decides whether a NaN survives.
    EXPECT_EQ(max_double(nan, 1.0), 1.0);
    EXPECT_EQ(min_double(nan, 1.0), 1.0);
    EXPECT_TRUE(std::isnan(max_double(1.0, nan)));
    EXPECT_TRUE(std::isnan(min_double(1.0, nan)));
}

TEST(SmallMath, MinutesDifferenceAcrossMidnight)
{
    struct minutes_case
    {
        double h1, m1, h2, m2, expected;
    };
    // Differences beyond half a day wrap by 1440 minutes: 23:50 to 0:10 is -1420, which becomes
    // 20, and 0:00 to 12:01 is 721, which becomes -719. Exactly 720 and -720 stay. An hour of -1
    // gives 0.
    const minutes_case cases[] = {
        {23, 50, 0, 10, 20}, {0, 10, 23, 50, -20}, {10, 0, -1, 0, 0}, {10, 0, 10, 30, 30},       {12, 0, 0, 0, -720},
        {0, 0, 12, 0, 720},  {0, 0, 12, 1, -719},  {8, 15, 8, 15, 0}, {10, 0.5, 10, 1.75, 1.25},
    };
    for (const auto& c : cases)
    {
        EXPECT_DOUBLE_EQ(minutes_difference(c.h1, c.m1, c.h2, c.m2), c.expected)
            << c.h1 << ":" << c.m1 << " -> " << c.h2 << ":" << c.m2;
    }
}

TEST(SmallMath, BitHelpers)
{
    EXPECT_EQ(lowest_bit_index(8), 3);
    EXPECT_EQ(lowest_bit_index(12), 2);
    EXPECT_EQ(lowest_bit_index(1), 0);
    EXPECT_EQ(lowest_bit_index(std::numeric_limits<int>::min()), 31);

    struct flag_case
    {
        unsigned int flags;
        int change;
        bool result;
        unsigned int after;
    };
    // A positive change sets bits, a negative one clears those of its magnitude, all or none: -3
    // on 1 fails because bit 1 is missing. The result tells whether flags changed. The last row's
    // magnitude, 2^31, doesn't fit an int and has to be formed as unsigned.
    const flag_case cases[] = {
        {2, 2, false, 2}, {2, 3, true, 3}, {3, -3, true, 0}, {1, -3, false, 1},
        {5, 0, false, 5}, {0, 1, true, 1}, {6, -2, true, 4}, {0x80000000u, std::numeric_limits<int>::min(), true, 0},
    };
    for (const auto& c : cases)
    {
        unsigned int flags = c.flags;
        EXPECT_EQ(apply_flag_change(flags, c.change), c.result) << c.flags << " " << c.change;
        EXPECT_EQ(flags, c.after) << c.flags << " " << c.change;
    }

    unsigned int flags = 0b1011;
    EXPECT_FALSE(clear_flags(flags, 0b0110));
    EXPECT_EQ(flags, 0b1011u);
    EXPECT_TRUE(clear_flags(flags, 0b0011));
    EXPECT_EQ(flags, 0b1000u);
}

TEST(SmallMath, SpringDamper)
{
    spring_damper spring;
    spring.rest_length = 1.0;
    spring.init(10.0, 0.0);
    EXPECT_EQ(spring.stiffness_f, 10.f);
    EXPECT_EQ(spring.damping_f, 0.f);
    EXPECT_EQ(spring.rest_length, 1.0);

    // Length 3 less rest length 1 is a stretch of 2, times stiffness 10 makes 20. At or below the
    // rest length the spring doesn't push.
    EXPECT_EQ(spring.force({3, 0, 0}, {0, 0, 0}), glm::dvec3(-20, 0, 0));
    EXPECT_EQ(spring.force({0.5, 0, 0}, {0, 0, 0}), glm::dvec3(0.0));
    EXPECT_EQ(spring.force({1, 0, 0}, {0, 0, 0}), glm::dvec3(0.0));
    // the force points from p towards q whatever the direction
    EXPECT_EQ(spring.force({0, 0, 0}, {0, 3, 0}), glm::dvec3(0, 20, 0));

    spring.init(10.0, 2.0);
    // The extra 6 equals damping 2 times the length of 3.
    EXPECT_EQ(spring.force({3, 0, 0}, {0, 0, 0}), glm::dvec3(-26, 0, 0));

    // coinciding points under a negative rest length: no direction, no force
    spring.rest_length = -1.0;
    EXPECT_EQ(spring.force({1, 1, 1}, {1, 1, 1}), glm::dvec3(0.0));
}

TEST(SmallMath, FrustumOfIdentityMatrices)
{
    view_frustum frustum;
    frustum.build(glm::mat4(1.f), glm::mat4(1.f));
    EXPECT_EQ(frustum.planes[view_frustum::side_right], glm::vec4(-1, 0, 0, 1));
    EXPECT_EQ(frustum.planes[view_frustum::side_left], glm::vec4(1, 0, 0, 1));
    EXPECT_EQ(frustum.planes[view_frustum::side_bottom], glm::vec4(0, 1, 0, 1));
    EXPECT_EQ(frustum.planes[view_frustum::side_top], glm::vec4(0, -1, 0, 1));
    EXPECT_EQ(frustum.planes[view_frustum::side_far], glm::vec4(0, 0, -1, 1));
    EXPECT_EQ(frustum.planes[view_frustum::side_near], glm::vec4(0, 0, 1, 1));

    EXPECT_FLOAT_EQ(frustum.sphere_distance(0, 0, 0, 0.5f), 1.5f);
    EXPECT_EQ(frustum.sphere_distance(3, 0, 0, 0.5f), 0.f);
    // a sphere reaching just into the cube is kept, one just outside is not
    EXPECT_GT(frustum.sphere_distance(1.4f, 0, 0, 0.5f), 0.f);
    // The near plane lies at -1.5 + 1 = -0.5, exactly minus the radius, so a sphere that merely
    // touches counts as outside.
    EXPECT_EQ(frustum.sphere_distance(0, 0, -1.5f, 0.5f), 0.f);
}

// A visible sphere yields its near plane distance plus its radius, here 10 - 1 + 1 = 10. That is
// not the smallest distance: the side planes are about 7.07 from the origin.
TEST(SmallMath, FrustumOfAPerspectiveView)
{
    // camera at the origin looking down -z with a 90 degree field of view
    const glm::mat4 projection = glm::perspective(glm::radians(90.f), 1.f, 1.f, 100.f);
    const glm::mat4 modelview = glm::translate(glm::mat4(1.f), glm::vec3(0, 0, -10));
    view_frustum frustum;
    frustum.build(projection, modelview);
    for (const auto& plane : frustum.planes)
    {
        EXPECT_NEAR(glm::length(glm::vec3(plane)), 1.f, 1e-5f);
    }
    // the model-view moves the world 10 units away: the origin is ahead at 10
    EXPECT_NEAR(frustum.sphere_distance(0, 0, 0, 1.f), 10.f, 1e-3f);
    EXPECT_EQ(frustum.sphere_distance(0, 0, 20, 1.f), 0.f);   // behind the camera
    EXPECT_EQ(frustum.sphere_distance(0, 0, -200, 1.f), 0.f); // beyond the far plane
    EXPECT_EQ(frustum.sphere_distance(30, 0, 0, 1.f), 0.f);   // off to the side
    EXPECT_GT(frustum.sphere_distance(9.5f, 0, 0, 1.f), 0.f); // at the edge of the view
}

TEST(SmallMath, CubeCornersAndConstants)
{
    ASSERT_EQ(ndc_cube_corners.size(), 8u);
    EXPECT_EQ(ndc_cube_corners[0], glm::vec4(-1, -1, -1, 1));
    EXPECT_EQ(ndc_cube_corners[2], glm::vec4(1, 1, -1, 1));
    EXPECT_EQ(ndc_cube_corners[7], glm::vec4(-1, 1, 1, 1));
    glm::vec4 sum(0.f);
    for (const auto& corner : ndc_cube_corners)
    {
        sum += corner;
        EXPECT_EQ(std::abs(corner.x) + std::abs(corner.y) + std::abs(corner.z), 3.f);
    }
    // Opposite corners cancel, so one corner repeated in place of another would show in this sum.
    EXPECT_EQ(sum, glm::vec4(0, 0, 0, 8));

    EXPECT_EQ(soundproofing_level_a, static_cast<float>(std::sqrt(0.65)));
    EXPECT_EQ(soundproofing_level_b, static_cast<float>(std::sqrt(0.2)));
    EXPECT_EQ(soundproofing_level_c, static_cast<float>(std::sqrt(0.01)));
}
