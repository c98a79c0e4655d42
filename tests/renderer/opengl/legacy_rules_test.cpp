// The legacy renderer's rules that need no GL: the draw-range step, the pick colours' index and the order of the
// vehicle lights.
#include <optional>

#include <gtest/gtest.h>

#include "renderer/opengl/opengl_renderer.h"
#include "vehicle/light_array.h"

namespace
{

using renderer_opengl::legacy_draw_range;

// A non-zero target decides the step with a fixed band of half a frame: 29.6 against 30 is 0.4 off
// and stays, 29.4 is 0.6 off and steps from 2 to 1.95. One call moves by 0.05 at most, except
// where the cap pulls it down.
TEST(legacy_draw_range, steps_by_a_twentieth_outside_the_band_between_its_floor_and_its_caps)
{
    struct
    {
        char const* what;
        // The rows fill these by position, so a reordering would still compile and feed the wrong
        // arguments. A zero target hands the choice to the average and its deviation; with both at
        // zero the factor stays as it is.
        float factor, framerate, target, average, deviation, factor_max;
        float expected;
    } const cases[]{
        {"target: within half a frame", 2.f, 29.6f, 30.f, 0.f, 5.f, 3.f, 2.f},
        {"target: below", 2.f, 29.4f, 30.f, 0.f, 5.f, 3.f, 1.95f},
        {"target: never below 1", 1.02f, 20.f, 30.f, 0.f, 5.f, 3.f, 1.f},
        {"target: above", 2.f, 31.f, 30.f, 0.f, 5.f, 3.f, 2.05f},
        {"target: raised to 3 at most", 2.98f, 60.f, 30.f, 0.f, 5.f, 3.f, 3.f},
        {"target: the cap below 1 holds when lowering", 2.f, 10.f, 30.f, 0.f, 5.f, 0.8f, 0.8f},
        {"target: the cap holds when raising", 2.f, 60.f, 30.f, 0.f, 5.f, 1.5f, 1.5f},
        {"target: a factor under the floor is not raised by lowering", 0.7f, 10.f, 30.f, 0.f, 5.f, 3.f, 0.7f},
        {"average: within the deviation", 2.f, 26.f, 0.f, 30.f, 5.f, 3.f, 2.f},
        {"average: below", 2.f, 24.f, 0.f, 30.f, 5.f, 3.f, 1.95f},
        {"average: above", 2.f, 36.f, 0.f, 30.f, 5.f, 3.f, 2.05f},
        {"neither: never moves", 2.f, 5.f, 0.f, 0.f, 5.f, 3.f, 2.f},
    };
    for (auto const& c : cases)
    {
        // The tolerance takes up float rounding and stays far below the 0.05 step, so a missing
        // step still fails.
        EXPECT_NEAR(legacy_draw_range(c.factor, c.framerate, c.target, c.average, c.deviation, c.factor_max),
                    c.expected, 1e-5f)
            << c.what;
    }
}

TEST(legacy_pick_index, reads_red_green_and_blue_as_one_number)
{
    EXPECT_EQ(renderer_opengl::pick_index(0, 0, 0), 0u);
    EXPECT_EQ(renderer_opengl::pick_index(0, 1, 0), 256u);
    // Red is the highest byte and blue the lowest: 1 x 65536 + 2 x 256 + 3 = 66051. Three
    // different values catch swapped channels.
    EXPECT_EQ(renderer_opengl::pick_index(1, 2, 3), 65536u + 512u + 3u);
}

TEST(legacy_light_order, ranks_by_distance_for_the_strength_with_dark_lights_last)
{
    // The camera stands off the origin so that ranking by distance from the origin would break the
    // tie below.
    glm::dvec3 const camera(10.0, 0.0, 0.0);
    simulation::vehicle_light near;
    near.position = camera + glm::dvec3(0.0, 0.0, 10.0);
    near.intensity = 1.f;
    // twice as far, four times as bright: the same rank
    simulation::vehicle_light bright = near;
    // Squared distance over intensity is 400 / 4 = 100 here and 100 / 1 for the near light, so
    // neither may come first.
    bright.position = camera + glm::dvec3(0.0, 20.0, 0.0);
    bright.intensity = 4.f;
    EXPECT_FALSE(renderer_opengl::legacy_light_first(near, bright, camera));
    EXPECT_FALSE(renderer_opengl::legacy_light_first(bright, near, camera));
    simulation::vehicle_light far = near;
    far.position = camera + glm::dvec3(0.0, 0.0, 30.0);
    EXPECT_TRUE(renderer_opengl::legacy_light_first(near, far, camera));
    EXPECT_FALSE(renderer_opengl::legacy_light_first(far, near, camera));
    simulation::vehicle_light dark = near;
    // The dark light keeps the near one's place at 10 m, yet ranks behind the one at 30 m.
    dark.intensity = 0.f;
    EXPECT_TRUE(renderer_opengl::legacy_light_first(far, dark, camera));
    EXPECT_FALSE(renderer_opengl::legacy_light_first(dark, far, camera));
    // A light never precedes itself, even at zero intensity; a sort needs this of its comparison.
    EXPECT_FALSE(renderer_opengl::legacy_light_first(dark, dark, camera));
}

TEST(legacy_sky_bodies, fade_with_the_overcast_the_daylight_and_the_fog)
{
    using renderer_opengl::legacy_moon_alpha;
    using renderer_opengl::legacy_sun_alpha;
    EXPECT_FLOAT_EQ(legacy_sun_alpha(0.f, 2000.f), 1.f);
    EXPECT_FLOAT_EQ(legacy_sun_alpha(1.f, 2000.f), 0.5f);
    // precipitation hides the sun
    EXPECT_FLOAT_EQ(legacy_sun_alpha(1.6f, 2000.f), 0.f);
    // a fog range of 500 m takes three quarters of both
    EXPECT_FLOAT_EQ(legacy_sun_alpha(0.f, 500.f), 0.25f);
    // a fog range beyond 2000 m gives no more than a clear sky's whole sun
    EXPECT_FLOAT_EQ(legacy_sun_alpha(0.f, 4000.f), 1.f);
    // The fog's share is capped before the overcast is applied: 0.5 x 1, where capping only the
    // product would give 0.5 x 2 = 1.
    EXPECT_FLOAT_EQ(legacy_sun_alpha(1.f, 4000.f), 0.5f);
    EXPECT_FLOAT_EQ(legacy_moon_alpha(0.f, -1.f, 500.f), 0.25f);
    EXPECT_FLOAT_EQ(legacy_moon_alpha(0.f, -1.f, 4000.f), 1.f);
    // by day and beside the sun the moon fades
    EXPECT_FLOAT_EQ(legacy_moon_alpha(1.f, 0.f, 2000.f), 0.5f);
    // In full daylight the second argument decides: 0 leaves half of the moon and 1 none.
    EXPECT_FLOAT_EQ(legacy_moon_alpha(1.f, 1.f, 2000.f), 0.f);
}

TEST(legacy_wire_alpha, grows_as_the_wire_comes_nearer_and_holds_at_the_camera)
{
    // at the camera, and anywhere nearer than half the radius + 1 beyond it: 20 x thickness / (0.5 r + 1)
    EXPECT_FLOAT_EQ(opengl_renderer::wire_alpha(0.f, 10.f, 0.5f), 20.f * 0.5f / 6.f);
    // 8 - 5 = 3 m is under the least divisor of 6, so the value holds at 10 / 6, which is above 1
    // and not clamped here.
    EXPECT_FLOAT_EQ(opengl_renderer::wire_alpha(8.f, 10.f, 0.5f), 20.f * 0.5f / 6.f);
    // Farther out the divisor is the distance less half the radius: 105 - 5 = 100, giving 0.1.
    EXPECT_FLOAT_EQ(opengl_renderer::wire_alpha(105.f, 10.f, 0.5f), 20.f * 0.5f / 100.f);
}

// The measure is a squared distance in square metres.
TEST(legacy_vehicle_measure, follows_the_pass_the_free_camera_and_the_reflection_range)
{
    using mode = opengl_renderer::rendermode;
    glm::dvec3 const camera(100.0, 2.0, -40.0);
    glm::dvec3 const sixty_metres = camera + glm::dvec3(0.0, 0.0, 60.0);
    glm::dvec3 const three_hundred = camera + glm::dvec3(300.0, 0.0, 0.0);
    struct
    {
        char const* what;
        mode pass;
        glm::dvec3 vehicle;
        // The colour pass divides by the zoom squared, 3600 / 4 = 900; the reflections row at zoom
        // 2 shows no such division.
        double zoom;
        // Flying free lifts the 100 m minimum from the shadows pass but not from the cab shadows.
        bool free_fly;
        // Empty means the vehicle lies beyond the reflection range, as 300 m does against 250 m.
        // Within it the squared range is added to the measure.
        std::optional<double> expected;
    } const cases[]{
        // 60 m away counts as 100 m in the shadows, beyond the 80 m of a sub-model seen only nearer
        {"shadows, in the cab", mode::shadows, sixty_metres, 1.0, false, 10000.0},
        {"shadows, flying free", mode::shadows, sixty_metres, 1.0, true, 3600.0},
        {"cab shadows, flying free", mode::cabshadows, sixty_metres, 1.0, true, 10000.0},
        {"shadows, far", mode::shadows, three_hundred, 1.0, false, 90000.0},
        {"colour, zoomed twice", mode::color, sixty_metres, 2.0, false, 900.0},
        {"colour, in the cab", mode::color, sixty_metres, 1.0, false, 3600.0},
        {"reflections, near", mode::reflections, sixty_metres, 2.0, false, 10000.0 + 62500.0},
        {"reflections, beyond the range", mode::reflections, three_hundred, 1.0, false, std::nullopt},
    };
    for (auto const& c : cases)
    {
        SCOPED_TRACE(c.what);
        // the shadow passes measure from the main camera, the others from their own
        glm::dvec3 const pass_camera =
            c.pass == mode::shadows || c.pass == mode::cabshadows ? camera + glm::dvec3(500.0, 300.0, 0.0) : camera;
        auto const found =
            renderer_opengl::legacy_vehicle_measure(c.pass, c.vehicle, camera, pass_camera, c.zoom, c.free_fly, 250.0);
        // This must stop the test on a mismatch, since the check below looks only at the expected
        // value before both are dereferenced.
        ASSERT_EQ(found.has_value(), c.expected.has_value());
        if (c.expected)
        {
            EXPECT_NEAR(*found, *c.expected, 1e-6);
        }
    }
    // The zero range does not empty the result in a shadow pass: 60 m still counts as 100 m, and
    // 10000 exceeds 6400.
    EXPECT_GT(*renderer_opengl::legacy_vehicle_measure(mode::shadows, sixty_metres, camera, camera, 1.0, false, 0.0),
              80.0 * 80.0);
}

} // namespace
