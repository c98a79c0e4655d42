// The sky dome's geometry and colours, and the sun and the moon against published ephemerides.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "core/globals.h"
#include "core/scenario_clock.h"
#include "simulation/sky_bodies.h"
#include "simulation/sky_dome.h"
#include "tests/support/restored.h"

namespace
{

// Drives the sky code through shared state and reads back what it computed. Dome tests build a
// 54-segment dome, feed it unit vectors made by sun_at and look at the vertex colours, while
// settings such as turbidity come from Global. Sun and moon tests set the scenario clock's date
// first, then a time override, then call update before reading angles or light. Because Global and
// the clock outlive a test, each value a test changes there is held in a restored object.
constexpr float radians = 0.0174532925f;

// Azimuth is counted from -z towards +x, in degrees: (0, 0) gives (0, 0, -1), and (20, 90) gives
// about (0.94, 0.34, 0). The result has length 1 for any pair of angles.
glm::vec3 sun_at(float elevation, float azimuth = 0.f)
{
    return {std::cos(elevation * radians) * std::sin(azimuth * radians), std::sin(elevation * radians),
            -std::cos(elevation * radians) * std::cos(azimuth * radians)};
}

class sky_dome_colours : public ::testing::Test
{
protected:
    // These members are constructed before SetUp runs, so they take the values from before the
    // turbidity is overwritten with 3.
    restored<float> turbidity{Global.sky_turbidity};
    restored<float> saturation{Global.sky_saturation};
    restored<float> tint{Global.zenith_tint};
    void SetUp() override { Global.sky_turbidity = 3.f; }
};

TEST(sky_dome_geometry, RingsFromTheApexToBelowTheHorizon)
{
    sky_dome dome(54);
    // 54 segments need 55 vertices a ring, since the first is repeated to close the circle. 14
    // rings of 55 make 770 vertices, and the 13 bands between them hold 54 quads of 6 indices
    // each, 4212 in all.
    ASSERT_EQ(dome.vertices().size(), 770u);
    ASSERT_EQ(dome.indices().size(), 4212u);
    // The first ring is collapsed to one point: all 55 vertices share the apex position but keep
    // separate indices.
    for (int j = 0; j <= 54; ++j)
    {
        EXPECT_NEAR(dome.vertices()[j].x, 0.f, 1e-6f);
        EXPECT_FLOAT_EQ(dome.vertices()[j].y, 0.9f);
        EXPECT_NEAR(dome.vertices()[j].z, 0.f, 1e-6f);
    }
    for (std::size_t k = 770 - 55; k < 770; ++k)
    {
        EXPECT_NEAR(dome.vertices()[k].y, -0.1f, 1e-6f);
        EXPECT_NEAR(std::hypot(dome.vertices()[k].x, dome.vertices()[k].z), 1.f, 1e-5f);
    }
    EXPECT_LT(*std::max_element(dome.indices().begin(), dome.indices().end()), 770);
    // every triangle has three different corners, two of them on one ring and one on the next
    for (std::size_t t = 0; t < dome.indices().size(); t += 3)
    {
        int const a = dome.indices()[t], b = dome.indices()[t + 1], c = dome.indices()[t + 2];
        EXPECT_TRUE(a != b && b != c && a != c) << t;
        // Dividing an index by 55 gives its ring, so a difference of at most 1 means that no
        // triangle skips a ring.
        EXPECT_LE(std::max({a, b, c}) / 55 - std::min({a, b, c}) / 55, 1) << t;
    }
    EXPECT_TRUE(dome.dirty);
    EXPECT_EQ(dome.colours(), std::vector<glm::vec3>(770, glm::vec3(0.75f)));
}

TEST_F(sky_dome_colours, SameDirectionRecomputesNothingAndOvercastWaitsForTheNextChange)
{
    sky_dome dome(54);
    dome.set_sun_direction(sun_at(30.f));
    ASSERT_EQ(dome.colour_passes(), 1);
    auto const clear = dome.colours();
    // Cleared by hand, as a user of the colours would, so that the next checks can tell whether a
    // call set it again.
    dome.dirty = false;

    dome.set_sun_direction(sun_at(30.f));
    EXPECT_EQ(dome.colour_passes(), 1);
    EXPECT_FALSE(dome.dirty);

    // Changing the overcast does not recolour by itself, and the unchanged direction is skipped,
    // so the old colours remain. The 0.1 degree step below is enough to start the second pass,
    // which then takes the overcast in.
    dome.set_overcast(1.f);
    dome.set_sun_direction(sun_at(30.f));
    EXPECT_EQ(dome.colours(), clear);
    dome.set_sun_direction(sun_at(30.1f));
    EXPECT_EQ(dome.colour_passes(), 2);
    EXPECT_TRUE(dome.dirty);
    EXPECT_NE(dome.colours(), clear);
}

TEST_F(sky_dome_colours, TurbidityIsKeptWithin1And128)
{
    sky_dome dome(54);
    for (auto const [setting, used] : {std::pair{0.5f, 1.f}, std::pair{200.f, 128.f}, std::pair{6.f, 6.f}})
    {
        Global.sky_turbidity = setting;
        // The setting doubles as the elevation, which gives each round a new direction; a repeated
        // one would recompute nothing. The limits turn 0.5 into 1 and 200 into 128, while 6 passes
        // unchanged.
        dome.set_sun_direction(sun_at(setting));
        EXPECT_EQ(dome.turbidity(), used) << setting;
    }
    // The factor can be read straight after the setter, with no new sun direction, unlike the
    // colours, which wait for one.
    dome.set_overcast(3.f);
    EXPECT_FLOAT_EQ(dome.overcast_factor(), 0.75f);
}

TEST_F(sky_dome_colours, NightAndDayExponentsAndTheBlackApex)
{
    sky_dome dome(54);
    // The exponent is 0.45 with the sun at or above the horizon and 1 in deep night. At -9 it is
    // halfway, 0.45 + 0.55 * 9 / 18 = 0.725, as on a straight ramp that ends at -18.
    for (auto const [elevation, exponent] :
         {std::pair{-30.f, 1.f}, std::pair{-18.5f, 1.f}, std::pair{-9.f, 0.725f}, std::pair{0.f, 0.45f},
          std::pair{40.f, 0.45f}})
    {
        dome.set_sun_direction(sun_at(elevation));
        EXPECT_NEAR(dome.gamma_exponent(), exponent, 1e-3f) << elevation;
        // the height fade takes all of the apex's colour
        EXPECT_EQ(dome.colours().front(), glm::vec3(0.f)) << elevation;
    }
}

TEST_F(sky_dome_colours, DaySkyIsBlueAndBrightestNearTheSun)
{
    sky_dome dome(54);
    dome.set_sun_direction(sun_at(20.f, 90.f)); // towards +x
    glm::vec3 const average = dome.average_colour();
    EXPECT_GT(average.b, average.g);
    EXPECT_GT(average.g, average.r);
    // on the ring 30 degrees up, the vertex towards the sun against the one opposite
    auto const& vertices = dome.vertices();
    auto const& colours = dome.colours();
    // Index 0 doubles as "none found yet". That works because vertex 0 is the apex, whose
    // direction has y = 1 and so falls outside the band tested below.
    std::size_t towards = 0, away = 0;
    for (std::size_t k = 0; k < vertices.size(); ++k)
    {
        // The vertices are not all at distance 1 from the origin (the apex is at 0.9), so they are
        // normalized before y can be compared with the sine of an elevation. The band takes y from
        // 0.4 to 0.6.
        glm::vec3 const direction = glm::normalize(vertices[k]);
        if (std::abs(direction.y - std::sin(30.f * radians)) > 0.1f)
            continue;
        // The sun stands towards +x, so the largest x marks the vertex nearest to it and the
        // smallest x the one opposite.
        if (direction.x > glm::normalize(vertices[towards]).x || towards == 0)
            towards = k;
        if (direction.x < glm::normalize(vertices[away]).x || away == 0)
            away = k;
    }
    auto const brightness = [](glm::vec3 colour) { return colour.r + colour.g + colour.b; };
    EXPECT_GT(brightness(colours[towards]), brightness(colours[away]) * 1.2f);
    EXPECT_GT(dome.average_horizon_colour().b, 0.f);
}

TEST_F(sky_dome_colours, NightSkyIsDarkBlue)
{
    sky_dome dome(54);
    dome.set_sun_direction(sun_at(-40.f));
    // Starts at 55 to pass over the apex ring. With blue >= green >= red, the limit on blue holds
    // for all three channels.
    for (std::size_t k = 55; k < dome.colours().size(); ++k)
    {
        glm::vec3 const colour = dome.colours()[k];
        EXPECT_GE(colour.b, colour.g) << k;
        EXPECT_GE(colour.g, colour.r) << k;
        EXPECT_LT(colour.b, 0.2f) << k;
    }
}

TEST(sky_colour_stage, GreyKeepsNoSaturationAndTheSectorsRoundTrip)
{
    // A spread of 0.000001 between channels counts as grey, so hue and saturation are exactly 0.
    // The value is the largest channel, which is why the way back raises red and green to 0.400001
    // too.
    auto const grey = sky_colour::to_hsv(glm::vec3(0.4f, 0.4f, 0.400001f));
    EXPECT_EQ(grey.saturation, 0.f);
    EXPECT_EQ(grey.hue, 0.f);
    EXPECT_FLOAT_EQ(grey.value, 0.400001f);
    EXPECT_EQ(sky_colour::to_rgb(grey), glm::vec3(0.400001f));

    // Red, green and blue each take a turn as the largest channel. In the last colour red leads
    // and blue exceeds green, so its raw hue is 60 * (0.1 - 0.5) / 0.7, about -34.3, and must wrap
    // to 325.7 to stay within 0 to 360.
    for (glm::vec3 const colour : {glm::vec3(0.9f, 0.2f, 0.1f), glm::vec3(0.3f, 0.8f, 0.1f), glm::vec3(0.1f, 0.5f, 0.7f),
                                   glm::vec3(0.6f, 0.1f, 0.7f), glm::vec3(0.7f, 0.6f, 0.1f), glm::vec3(0.8f, 0.1f, 0.5f)})
    {
        auto const hsv = sky_colour::to_hsv(colour);
        EXPECT_GE(hsv.hue, 0.f);
        EXPECT_LT(hsv.hue, 360.f);
        glm::vec3 const back = sky_colour::to_rgb(hsv);
        for (int channel = 0; channel < 3; ++channel)
            EXPECT_NEAR(back[channel], colour[channel], 1e-5f) << channel;
    }
    // A hue of exactly 360 is accepted as input and gives the same red as 0, although to_hsv is
    // held below 360.
    EXPECT_EQ(sky_colour::to_rgb({360.f, 1.f, 1.f}), glm::vec3(1.f, 0.f, 0.f));
}

// The conversion divides by the chromaticity y: D65 gives X = 0.3127 / 0.3290 = 0.950 and Z =
// 0.3583 / 0.3290 = 1.089. A y of 0 therefore needs its own answer, black.
TEST(sky_colour_stage, ChromaticityToLinearRgb)
{
    // the white point D65 (x 0.3127, y 0.3290) at luminance 1 is white
    glm::vec3 const white = sky_colour::xyY_to_rgb(0.3127f, 0.3290f, 1.f);
    for (int channel = 0; channel < 3; ++channel)
        EXPECT_NEAR(white[channel], 1.f, 0.01f) << channel;
    // no chromaticity y, no colour (and no division by zero)
    EXPECT_EQ(sky_colour::xyY_to_rgb(0.3f, 0.f, 1.f), glm::vec3(0.f));
}

TEST(sky_model_setting, ZeroAndOneMeanNoModel)
{
    restored<std::string> sky{Global.skyenabled};
    for (char const* setting : {"0", "1"})
    {
        // The setting is text and has to be in place before init, which decides whether a model is
        // made.
        Global.skyenabled = setting;
        sky_model model;
        model.init();
        EXPECT_EQ(model.model, nullptr) << setting;
    }
}

// --- sun and moon ---

class sky_bodies : public ::testing::Test
{
protected:
    // Must stay declared before saved_clock, which is initialized from this reference; members are
    // initialized in declaration order.
    scenario_clock& clock = scenario_clock_instance();
    restored<scenario_clock> saved_clock{clock};
    restored<float> temperature{Global.scenario_weather_temperature};

    void set_date(int year, int month, int day)
    {
        clock.year = static_cast<std::uint16_t>(year);
        clock.month = static_cast<std::uint16_t>(month);
        clock.day = static_cast<std::uint16_t>(day);
        // Keeps the day of the year in step with the date fields. Note the argument order: day,
        // month, year.
        clock.year_day = scenario_clock::day_of_year(day, month, year);
        // Makes override times UTC. A test that wants another zone has to set the offset after
        // this call, or it is reset to 0.
        clock.utc_offset = 0.0;
    }
    // the highest geometric elevation of the day, minute by minute
    double highest_elevation(sky_sun& sun)
    {
        // -90 is the lowest possible elevation, so the first sample replaces it or equals it. The
        // scan leaves the sun overridden to 23:59, and a caller that goes on using it must set its
        // own time.
        double highest = -90.0;
        for (int hour = 0; hour < 24; ++hour)
            for (int minute = 0; minute < 60; ++minute)
            {
                sun.set_time_override(hour, minute, 0);
                sun.update();
                highest = std::max(highest, sun.geometric_elevation());
            }
        return highest;
    }
};

TEST_F(sky_bodies, SunAtNoonStandsWhereTheEphemeridesPutIt)
{
    // 52 N 19 E: 90 - 52 + 23.44 at the June solstice, 90 - 52 at the March equinox
    sky_sun sun;
    set_date(2024, 6, 21);
    sun.init();
    EXPECT_NEAR(highest_elevation(sun), 61.4, 1.0);
    set_date(2024, 3, 20);
    EXPECT_NEAR(highest_elevation(sun), 38.0, 1.0);
    // and the highest point comes near 12:44 local mean time less 19 degrees of longitude: 10:44 UTC
    set_date(2024, 3, 20);
    // 19 degrees at 4 minutes each put mean noon 76 minutes before 12:00, at 10:44. The 3 degrees
    // allowed below are 12 minutes of the Earth's turning, which leaves room for the equation of
    // time.
    sun.set_time_override(10, 50, 0);
    sun.update();
    EXPECT_LT(std::abs(sun.hour_angle()), 3.0);
}

TEST_F(sky_bodies, LocalTimeZoneShiftsTheSun)
{
    set_date(2024, 6, 21);
    // The offset is what is added to local time to get UTC, 12:50 - 2 h = 10:50, so time_zone has
    // the opposite sign. It is set before init so that the zone is there to be read.
    clock.utc_offset = -2.0; // summer time
    sky_sun sun;
    sun.init();
    EXPECT_EQ(sun.time_zone(), 2.0);
    sun.set_time_override(12, 50, 0); // 10:50 UTC
    sun.update();
    EXPECT_LT(std::abs(sun.hour_angle()), 3.0);
}

TEST_F(sky_bodies, OverrideIsClampedAndMinusOneTakesTheClock)
{
    sky_sun sun;
    // Each part is clamped to its own range, with -1 as the lower end. Since -1 means "take it
    // from the clock", the minute given as -5 ends up following the clock.
    sun.set_time_override(30, -5, 75);
    EXPECT_EQ(sun.override_hour(), 23);
    EXPECT_EQ(sun.override_minute(), -1);
    EXPECT_EQ(sun.override_second(), 59);

    set_date(2024, 6, 21);
    clock.hour = 10;
    clock.minute = 30;
    clock.second = 0;
    sun.set_time_override(-1, -1, -1);
    sun.update();
    double const from_clock = sun.elevation();
    // Moves the clock away from 10:30, so that equal elevations can come only from the override
    // being used. The comparison is exact because both runs stand for the same instant.
    clock.hour = 22;
    sun.set_time_override(10, 30, 0);
    sun.update();
    EXPECT_EQ(sun.elevation(), from_clock);
}

TEST_F(sky_bodies, RefractionIsZeroHighUpAndContinuousAtItsSeams)
{
    EXPECT_EQ(sky_sun::refraction(85.01, 15.0, 1013.0), 0.0);
    EXPECT_GT(sky_sun::refraction(84.99, 15.0, 1013.0), 0.0);
    // The formula changes at these elevations. Each seam is approached from 1e-9 degrees below and
    // compared with the value on it, so a jump between the two branches would show.
    for (double seam : {5.0, -0.575})
    {
        double const below = sky_sun::refraction(seam - 1e-9, 10.0, 1013.0);
        double const above = sky_sun::refraction(seam, 10.0, 1013.0);
        EXPECT_NEAR(below, above, 2.0 / 3600.0) << seam; // within two seconds of arc
    }
    // about half a degree at the horizon, less in warm thin air
    EXPECT_NEAR(sky_sun::refraction(0.0, 10.0, 1013.0), 0.48, 0.02);
    EXPECT_LT(sky_sun::refraction(0.0, 30.0, 900.0), sky_sun::refraction(0.0, 10.0, 1013.0));
}

// Places the body by hand, for the direction alone.
class placed_sun : public sky_sun
{
public:
    // Sets the stored angles without update, so nothing but the direction is brought up to date.
    // They must be assigned first, since compute_direction takes no arguments and works from them.
    void place(double elevation, double hour_angle)
    {
        m_refractedelevation = elevation;
        m_hourangle = hour_angle;
        compute_direction();
    }
};

TEST_F(sky_bodies, DirectionAndIrradiance)
{
    placed_sun sun;
    // Straight up, the horizontal part vanishes whatever the hour angle, so 37 is an arbitrary
    // choice.
    sun.place(90.0, 37.0);
    EXPECT_NEAR(sun.direction().x, 0.f, 1e-6f);
    EXPECT_FLOAT_EQ(sun.direction().y, 1.f);
    EXPECT_NEAR(sun.direction().z, 0.f, 1e-6f);
    sun.place(0.0, 0.0); // south at the horizon
    EXPECT_NEAR(sun.direction().z, -1.f, 1e-6f);

    sky_sun real;
    set_date(2024, 6, 21);
    real.set_time_override(0, 0, 0); // midnight: below the horizon
    real.update();
    // The zero irradiances below mean something only if the sun really is down at this time.
    ASSERT_LT(real.elevation(), 0.0);
    EXPECT_EQ(real.irradiance(), 0.0);
    EXPECT_EQ(real.extraterrestrial_irradiance(), 0.0);
    real.set_time_override(10, 45, 0);
    real.update();
    double const noon = real.irradiance();
    // 1367 W/m2, a little less in June (farther from the sun), times the sine of the elevation
    EXPECT_NEAR(real.extraterrestrial_irradiance(), 1367.0 * 0.967, 3.0);
    // irradiance is scaled, unlike the extraterrestrial value in W/m2: near noon about 1322 * 0.88
    // / 1399 = 0.83.
    EXPECT_NEAR(noon, real.extraterrestrial_irradiance() * std::sin(real.elevation() * radians) / 1399.0, 1e-6);
}

TEST_F(sky_bodies, MoonPhaseFollowsTheLunations)
{
    sky_moon moon;
    set_date(2000, 1, 6); // a new moon
    moon.init();
    // The phase counts days since new moon in a cycle of about 29.5, so a full moon is near 14.8.
    // A value just short of the cycle's end would fail here, although it too is close to a new
    // moon.
    EXPECT_NEAR(moon.phase(), 0.f, 0.5f);
    set_date(2024, 1, 25); // a full moon
    // A changed date reaches the phase through this call; init did it for the first date.
    moon.update_phase();
    EXPECT_NEAR(moon.phase(), 14.8f, 1.f);
    set_date(2024, 5, 4);
    moon.update_phase();
    // 50 lies outside the cycle of about 29.5 days, so code that reads the phase cannot assume
    // that range.
    EXPECT_EQ(moon.phase(), 50.f);
}

TEST_F(sky_bodies, FullMoonIsHighAtMidnightAndLights)
{
    set_date(2024, 1, 25);
    sky_moon moon;
    moon.init();
    // brightest is the light at the hour when the moon stood highest, not the largest light seen.
    // Hourly samples are about 15 degrees of turning apart, so the true peak may be a little above
    // highest.
    double highest = -90.0;
    float brightest = 0.f;
    for (int hour = 0; hour < 24; ++hour)
    {
        moon.set_time_override(hour, 0, 0);
        moon.update(false);
        if (moon.elevation() > highest)
        {
            highest = moon.elevation();
            brightest = moon.light_intensity();
        }
    }
    // opposite the sun in winter: high, near midnight local time
    EXPECT_GT(highest, 50.0);
    EXPECT_GT(brightest, 0.05f);
    // and the 4 May phase makes the light negative
    set_date(2024, 5, 4);
    moon.update_phase();
    moon.set_time_override(0, 0, 0);
    for (int hour = 0; hour < 24 && moon.elevation() <= 0.0; ++hour)
    {
        moon.set_time_override(hour, 0, 0);
        moon.update(false);
    }
    // The sign of the light is tested with the moon above the horizon, so the run stops here if it
    // is not up.
    ASSERT_GT(moon.elevation(), 0.0);
    EXPECT_LT(moon.light_intensity(), 0.f);
}

} // namespace
