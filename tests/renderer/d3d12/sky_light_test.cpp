// The atmosphere on the processor: ozone by day, fog by visibility, the aerosol types, the transmittance march
// against a fine integration of its own, and the sky light of sun and moon.
#include <cmath>
#include <limits>

#include <glm/exponential.hpp>
#include <glm/geometric.hpp>
#include <gtest/gtest.h>

#include "renderer/d3d12/sky_light.h"

namespace
{

using sky_light::SkyLightModel;

glm::vec3 at_elevation(double Degrees, double Azimuth = 0.0)
{
    double const e = Degrees * M_PI / 180.0;
    double const a = Azimuth * M_PI / 180.0;
    return glm::normalize(glm::vec3(std::cos(e) * std::sin(a), std::sin(e), std::cos(e) * std::cos(a)));
}

TEST(sky_light, the_ozone_column_follows_the_monthly_table_one_year_a_cycle)
{
    struct row
    {
        int day;
        double low, high;
    };
    for (auto const& [day, low, high] : {
             row{0, 358.5, 358.5},   // halfway between January (347) and February (370)
             row{366, 358.5, 358.5}, // a whole year on: the same
             row{183, 325.0, 325.0}, // halfway between July (333) and August (317)
             row{-20, 358.5, 358.5}, // days outside the year are held at its ends
             row{400, 358.5, 358.5},
             // just past the year's wrap from the last entry back to the first, the weight moving from January
             // towards February
             row{351, 347.0, 348.0},
         })
    {
        double const ozone = sky_light::OzoneColumn(day);
        EXPECT_GE(ozone, low - 1e-9) << day;
        EXPECT_LE(ozone, high + 1e-9) << day;
    }
    // the column moves continuously through the year: from one day to the next by no more than the steepest step
    // of the table (December's 315 to January's 347) over a twelfth of the year
    double const steepest = 32.0 * 12.0 / 366.0;
    for (int day = 1; day <= 366; ++day)
    {
        EXPECT_LE(std::abs(sky_light::OzoneColumn(day) - sky_light::OzoneColumn(day - 1)), steepest + 1e-9) << day;
    }
}

TEST(sky_light, the_fog_factor_falls_with_the_visibility)
{
    struct row
    {
        double visibility, expected, tolerance;
    };
    for (auto const& [visibility, expected, tolerance] :
         {row{10000, 55000, 500}, row{30000, 0.18, 0.01}, row{10, 2.98e7, 0.01e7}, row{1e9, 0.0, 1e-30}})
    {
        EXPECT_NEAR(sky_light::FogFactor(visibility), expected, tolerance) << visibility;
    }
}

TEST(sky_light, an_aerosol_type_other_than_rural_or_urban_takes_the_aerosols_out)
{
    SkySettings rural;
    SkySettings none;
    none.aerosol_type = 5;
    SkyLightModel const with(rural, 180, 0.0);
    SkyLightModel const without(none, 180, 0.0);
    auto const terms = without.Extinction(100.0);
    EXPECT_EQ(terms.aerosol_absorption, glm::vec4(0.f));
    EXPECT_EQ(terms.aerosol_scattering, glm::vec4(0.f));
    EXPECT_GT(with.Extinction(100.0).aerosol_scattering.x, 0.f);
    // the other terms stay as they were
    EXPECT_EQ(terms.rayleigh_scattering, with.Extinction(100.0).rayleigh_scattering);
    EXPECT_EQ(terms.sum, terms.ozone_absorption + terms.rayleigh_scattering + terms.fog);
    auto const clearer = without.Transmittance(at_elevation(10));
    auto const hazier = with.Transmittance(at_elevation(10));
    for (int lane = 0; lane < 4; ++lane)
    {
        EXPECT_GT(clearer[lane], hazier[lane]) << lane;
    }
}

// exp(-optical depth) along the ray from the camera, by a fine midpoint sum of the extinction over 20000 steps to
// the top of the atmosphere.
glm::dvec4 fine_transmittance(SkyLightModel const& Model, double CameraHeight, glm::dvec3 const& Direction)
{
    double const r0 = sky_light::ground_radius + CameraHeight;
    double const b = r0 * Direction.y;
    double const length =
        -b + std::sqrt(b * b - (r0 * r0 - sky_light::top_radius * sky_light::top_radius)); // from inside
    int const steps = 20000;
    double const step = length / steps;
    glm::dvec4 depth(0.0);
    for (int i = 0; i < steps; ++i)
    {
        double const s = (i + 0.5) * step;
        double const altitude = glm::length(glm::dvec3(s * Direction.x, r0 + s * Direction.y, s * Direction.z)) -
                                sky_light::ground_radius;
        depth += glm::dvec4(Model.Extinction(altitude).sum) * step;
    }
    return glm::exp(-depth);
}

TEST(sky_light, the_thirty_two_step_march_agrees_with_a_fine_integration_of_the_same_air)
{
    SkySettings settings;
    settings.aerosol_type = 5; // the thin layers near the ground are the march's known blind spot
    settings.visibility = 30000.f;
    struct row
    {
        double camera_height, elevation;
    };
    for (auto const& [height, elevation] : {row{0, 90}, row{0, 30}, row{2000, 45}, row{10, 5}})
    {
        SkyLightModel const model(settings, 100, height);
        auto const direction = at_elevation(elevation, 40);
        auto const marched = model.Transmittance(direction);
        auto const expected = fine_transmittance(model, height, glm::dvec3(direction));
        for (int lane = 0; lane < 4; ++lane)
        {
            EXPECT_NEAR(marched[lane], expected[lane], 0.01 + 0.02 * expected[lane])
                << height << " m, " << elevation << " degrees, lane " << lane;
        }
        // the short wavelengths are the ones the air takes most
        EXPECT_GT(marched[0], marched[3]) << height << " " << elevation;
    }
}

TEST(sky_light, a_ray_that_meets_the_ground_passes_nothing)
{
    SkySettings const settings;
    struct row
    {
        double camera_height;
        float direction_y;
        bool dark;
    };
    // from 1000 m the horizon lies about 0.0177 below the horizontal
    for (auto const& [height, y, dark] : {row{2, -0.01f, true}, row{2, 0.f, false}, row{1000, -0.01f, false},
                                          row{1000, -0.03f, true}, row{0, -1.f, true}, row{0, 1.f, false}})
    {
        SkyLightModel const model(settings, 100, height);
        auto const direction = glm::normalize(glm::vec3(std::sqrt(1.f - y * y), y, 0.f));
        auto const transmittance = model.Transmittance(direction);
        if (dark)
        {
            EXPECT_EQ(transmittance, glm::vec4(0.f)) << height << " " << y;
        }
        else
        {
            EXPECT_GT(transmittance.x, 0.f) << height << " " << y;
            EXPECT_LE(transmittance.x, 1.f) << height << " " << y;
        }
    }
    // above the atmosphere, looking away from it, nothing is in the way
    SkyLightModel const space(settings, 100, 200000.0);
    auto const up = space.Transmittance(glm::vec3(0.f, 1.f, 0.f));
    for (int lane = 0; lane < 4; ++lane)
    {
        EXPECT_FLOAT_EQ(up[lane], 1.f);
    }
}

TEST(sky_light, the_low_sun_is_dimmer_and_redder_than_the_high_one)
{
    SkySettings const settings;
    SkyLightModel const model(settings, 172, 2.0);
    auto const noon = model.SunColor(at_elevation(60));
    auto const sunset = model.SunColor(at_elevation(2));
    EXPECT_GT(noon.y, 0.f);
    EXPECT_LT(sunset.y, noon.y);
    EXPECT_GT(sunset.x / sunset.z, noon.x / noon.z);
    // the overall light scale e^-4 of the solar spectrum through a clear zenith: Y of order one
    EXPECT_GT(noon.y, 1.f);
    EXPECT_LT(noon.y, 5.f);
    EXPECT_EQ(model.SunColor(at_elevation(-5)), glm::vec3(0.f));
}

TEST(sky_light, the_dominant_light_is_the_brighter_body_and_a_tie_goes_to_the_sun)
{
    SkySettings const settings;
    SkyLightModel const model(settings, 172, 2.0);
    auto const high_sun = at_elevation(50, 10);
    auto const low_moon = at_elevation(20, 200);
    auto const day = model.DominantLight(high_sun, low_moon);
    EXPECT_EQ(day.direction, high_sun);
    EXPECT_EQ(day.colour, model.SunColor(high_sun));

    auto const set_sun = at_elevation(-10, 300);
    auto const night = model.DominantLight(set_sun, low_moon);
    EXPECT_EQ(night.direction, low_moon);
    EXPECT_GT(night.colour.y, 0.f);
    // the moon's light: its angle from the sun over pi, times 0.07, of the sunlight through its own path
    float const phase = std::acos(glm::dot(low_moon, set_sun)) / static_cast<float>(M_PI) * 0.07f;
    EXPECT_NEAR(night.colour.y, phase * model.SunColor(low_moon).y, 1e-6f);

    // both below the horizon: both dark, and the tie goes to the sun
    auto const set_moon = at_elevation(-30, 100);
    auto const dark = model.DominantLight(set_sun, set_moon);
    EXPECT_EQ(dark.direction, set_sun);
    EXPECT_EQ(dark.colour, glm::vec3(0.f));
}

TEST(sky_light, a_moon_where_the_sun_stands_gives_no_light_and_never_no_number)
{
    // a unit vector whose product with itself rounds past 1
    glm::vec3 direction(0.f);
    for (float x = 0.1f; x < 1.f && glm::dot(direction, direction) <= 1.f; x += 0.0137f)
    {
        direction = glm::normalize(glm::vec3(x, 1.f, 0.3f * x));
    }
    ASSERT_GT(glm::dot(direction, direction), 1.f);
    SkyLightModel const model(SkySettings{}, 172, 2.0);
    auto const moon = model.MoonColor(direction, direction);
    for (int channel = 0; channel < 3; ++channel)
    {
        EXPECT_TRUE(std::isfinite(moon[channel]));
        EXPECT_EQ(moon[channel], 0.f);
    }
    auto const light = model.DominantLight(direction, direction);
    EXPECT_TRUE(std::isfinite(light.colour.y));
}

} // namespace
