/*
 * Turns the scenario clock into the place and brightness of the sun and the moon, and fetches the
 * models for the stars and the sky. Each body first gets a day number, which also stores universal
 * time, then an ecliptic longitude by its own orbit formulas; finish_position turns that into hour
 * angle and refracted elevation for both. The direction and the irradiance are read from those
 * stored angles, so an update has to come before either is asked for. The time zone is read in
 * init, which therefore precedes the first update.
 */
#include "simulation/sky_bodies.h"

#include "core/globals.h"
#include "core/scenario_clock.h"
#include "model/model_cache.h"

#include <algorithm>
#include <cmath>

namespace
{

constexpr double radians = 0.0174532925;  // per degree
constexpr double degrees = 57.295779513;  // per radian
constexpr double solar_constant = 1367.0; // W/m2

// into 0..360: the truncated multiple of 360 taken off, 360 added when negative
double wrapped(double angle)
{
    // Truncation goes towards zero, so a negative angle stays negative here and the next line
    // lifts it: 725 becomes 5, and -30 stays -30 and then becomes 330.
    angle -= 360.0 * std::trunc(angle / 360.0);
    return angle < 0.0 ? angle + 360.0 : angle;
}

double sin_d(double angle)
{
    return std::sin(angle * radians);
}
double cos_d(double angle)
{
    return std::cos(angle * radians);
}

} // namespace

// --- the sun ---

void sky_sun::init()
{
    // The sign is turned because day_number subtracts the zone: an offset of -1 gives zone 1, and
    // 12:00 local becomes 11:00 universal. Read once, so a changed offset needs another init.
    m_timezone = -scenario_clock_instance().utc_offset;
}

void sky_sun::set_time_override(int hour, int minute, int second)
{
    // Each part is overridden on its own: hour 12 with -1 for the rest keeps the clock's minutes
    // and seconds running.
    m_overridehour = std::clamp(hour, -1, 23);
    m_overrideminute = std::clamp(minute, -1, 59);
    m_overridesecond = std::clamp(second, -1, 59);
}

void sky_sun::update()
{
    // Set first because the refraction inside compute_position uses it; the direction comes last
    // because it needs the finished angles.
    temperature = Global.scenario_weather_temperature;
    compute_position();
    compute_direction();
}

double sky_sun::day_number(scenario_clock const& clock)
{
    double const hour = m_overridehour != -1 ? m_overridehour : clock.hour;
    double const minute = m_overrideminute != -1 ? m_overrideminute : clock.minute;
    double const second = m_overridesecond != -1 ? m_overridesecond : clock.second;
    double const local_hours = minute / 60.0 + hour + second / 3600.0;
    // May fall below 0 or pass 24; it is not folded here, since finish_position folds the sidereal
    // hours built from it.
    m_universaltime = local_hours - m_timezone;
    // These stay integers because the formula relies on truncating division. For 1 January 2000 it
    // gives 734000 + 30 + 1 - 3500 - 730530 = 1, plus the fraction of the day.
    int const year = clock.year;
    int const month = clock.month;
    int const day = clock.day;
    // the local hours, not universal time, enter the day number
    return 367 * year + (275 * month) / 9 + day - (7 * (year + (month + 9) / 12)) / 4 - 730530 + local_hours / 24.0;
}

void sky_sun::compute_position()
{
    scenario_clock const& clock = scenario_clock_instance();
    double const d = day_number(clock);
    m_dayangle = (clock.year_day - 1) * 360.0 / 365.0;

    double const w = 282.9404 + 4.70935e-5 * d;
    double const mean_anomaly = wrapped(356.047 + 0.9856002585 * d);
    double const e = 0.016709 - 1.151e-9 * d;
    double const obliquity = 23.4393 - 3.563e-7 * d;

    // One correction step in place of an iteration, which is enough for an orbit as nearly
    // circular as this; the moon's larger eccentricity gets a loop.
    double const eccentric = mean_anomaly + degrees * e * sin_d(mean_anomaly) * (1.0 + e * cos_d(mean_anomaly));
    // Coordinates in the orbit's plane in units of its semi-major axis, so the distance comes out
    // close to 1.
    double const x = cos_d(eccentric) - e;
    double const y = std::sqrt(1.0 - e * e) * sin_d(eccentric);
    m_distance = std::sqrt(x * x + y * y);
    double const true_anomaly = std::atan2(y, x) * degrees;
    double const longitude_ecliptic = wrapped(true_anomaly + w);
    finish_position(longitude_ecliptic, obliquity, d);
}

double sky_sun::refraction(double elevation, double temperature, double pressure)
{
    double seconds = 0.0;
    // Near the zenith the correction stays 0, which also keeps the tangent away from its pole at
    // 90.
    if (elevation <= 85.0)
    {
        double const tn = std::tan(elevation * radians);
        if (elevation >= 5.0)
            seconds = 58.1 / tn - 0.07 / (tn * tn * tn) + 8.6e-5 / std::pow(tn, 5);
        else if (elevation >= -0.575)
            seconds = 1735.0 + elevation * (-518.2 + elevation * (103.4 + elevation * (-12.79 + elevation * 0.711)));
        else
            seconds = -20.774 / tn;
    }
    return seconds * pressure * 283.0 / ((temperature + 273.0) * 1013.0) / 3600.0;
}

// Common end of both bodies' calculations. It reads m_universaltime, so day_number must have run
// for the same moment.
void sky_sun::finish_position(double ecliptic_longitude, double obliquity, double d)
{
    m_declination = std::asin(sin_d(obliquity) * sin_d(ecliptic_longitude)) * degrees;
    m_rightascension = wrapped(
        std::atan2(sin_d(ecliptic_longitude) * cos_d(obliquity), cos_d(ecliptic_longitude)) * degrees);

    double greenwich = 6.697375 + 0.0657098242 * d + m_universaltime;
    // Floor folds negative hours as well: -1 becomes 23.
    greenwich -= 24.0 * std::floor(greenwich / 24.0);
    m_siderealtime = wrapped(15.0 * greenwich + longitude);
    m_hourangle = m_siderealtime - m_rightascension;
    // Both terms lie in 0..360, so one turn is enough: sidereal 10 and right ascension 350 give
    // -340, then 20.
    if (m_hourangle > 180.0)
        m_hourangle -= 360.0;
    else if (m_hourangle < -180.0)
        m_hourangle += 360.0;

    // Rounding can push the sum just past 1, where acos would return NaN.
    double const cos_zenith = std::clamp(
        cos_d(latitude) * cos_d(m_declination) * cos_d(m_hourangle) + sin_d(latitude) * sin_d(m_declination), -1.0, 1.0);
    m_zenith = std::acos(cos_zenith) * degrees;
    m_elevation = 90.0 - m_zenith;
    m_refractedelevation = m_elevation + refraction(m_elevation, temperature, pressure);
    m_refractedzenith = 90.0 - m_refractedelevation;
}

void sky_sun::compute_direction()
{
    auto const elevation = static_cast<float>(m_refractedelevation * radians);
    auto const hour_angle = static_cast<float>(m_hourangle * radians);
    // At hour angle 0 the vector points to -z; a positive hour angle turns it towards +x.
    m_direction = glm::normalize(glm::vec3(std::cos(elevation) * std::sin(hour_angle), std::sin(elevation),
                                           -std::cos(elevation) * std::cos(hour_angle)));
}

void sky_sun::compute_irradiance(scenario_clock const& clock)
{
    double const g = (clock.year_day - 1) * 360.0 / 365.0;
    m_distancefactor = 1.00011 + 0.034221 * cos_d(g) + 0.00128 * sin_d(g) + 0.000719 * cos_d(2.0 * g) +
                       0.000077 * sin_d(2.0 * g);
    // Uses the zenith angle of the last update. A body at or below the horizon gives zero; at a
    // zenith angle of 60 the horizontal value is half the extraterrestrial one.
    double const c = cos_d(m_refractedzenith);
    m_extraterrestrialirradiance = c > 0.0 ? solar_constant * m_distancefactor : 0.0;
    m_horizontalirradiance = c > 0.0 ? solar_constant * m_distancefactor * c : 0.0;
}

double sky_sun::irradiance()
{
    compute_irradiance(scenario_clock_instance());
    return m_horizontalirradiance / 1399.0;
}

// --- the moon ---

void sky_moon::init()
{
    sky_sun::init();
    update_phase();
}

// Hides the sun's update, and none of these methods is virtual: called through a sky_sun
// reference, the sun's formulas would run. Without force_phase the earlier phase is kept.
void sky_moon::update(bool force_phase)
{
    temperature = Global.scenario_weather_temperature;
    compute_position();
    if (force_phase)
        update_phase();
    compute_direction();
}

void sky_moon::compute_position()
{
    scenario_clock const& clock = scenario_clock_instance();
    double const d = day_number(clock);
    m_dayangle = (clock.year_day - 1) * 360.0 / 365.0;
    double const obliquity = 23.4393 - 3.563e-7 * d;

    double const node = wrapped(125.1228 - 0.0529538083 * d);
    double const w = wrapped(318.0634 + 0.1643573223 * d);
    double const mean_anomaly = wrapped(115.3654 + 13.0649929509 * d);
    constexpr double inclination = 5.1454;
    constexpr double axis = 60.2666; // Earth radii
    constexpr double e = 0.0549;

    double e0 = mean_anomaly + degrees * e * sin_d(mean_anomaly) * (1.0 + e * cos_d(mean_anomaly));
    double e1 = e0;
    // Newton's method on Kepler's equation, in degrees. It stops once a step changes the angle by
    // 0.005 or less, and the cap of 100 rounds guarantees an end.
    for (int round = 0; round < 100; ++round)
    {
        e1 = e0 - (e0 - degrees * e * sin_d(e0) - mean_anomaly) / (1.0 - e * cos_d(e0));
        if (std::abs(e0 - e1) <= 0.005)
            break;
        e0 = e1;
    }
    double const x = axis * (cos_d(e1) - e);
    double const y = axis * std::sqrt(1.0 - e * e) * sin_d(e1);
    double const r = std::sqrt(x * x + y * y);
    double const v = wrapped(std::atan2(y, x) * degrees);

    // Turns the position from the orbit's plane into ecliptic axes, by the inclination and the
    // ascending node.
    double const xh = r * (cos_d(node) * cos_d(v + w) - sin_d(node) * sin_d(v + w) * cos_d(inclination));
    double const yh = r * (sin_d(node) * cos_d(v + w) + cos_d(node) * sin_d(v + w) * cos_d(inclination));
    double const zh = r * sin_d(v + w) * sin_d(inclination);
    // Rotation keeps the length, so this is in Earth radii, unlike the sun's distance.
    m_distance = std::sqrt(xh * xh + yh * yh + zh * zh);
    double lon = wrapped(std::atan2(yh, xh) * degrees);

    // the largest perturbations of the longitude
    double const sun_anomaly = wrapped(356.047 + 0.9856002585 * d);
    double const moon_longitude = wrapped(node + w + mean_anomaly);
    double const sun_longitude = wrapped(282.9404 + 4.70935e-5 * d + sun_anomaly);
    double const elongation = wrapped(moon_longitude - sun_longitude);
    // The result may leave 0..360, which does no harm because only its sine and cosine are used.
    lon = lon - 1.274 * sin_d(mean_anomaly - 2.0 * elongation) + 0.658 * sin_d(2.0 * elongation) -
          0.186 * sin_d(sun_anomaly);
    finish_position(lon, obliquity, d);
}

// Within the normal phase range the weight is 0 at new moon, 1 at 14.765 days and one half at
// 7.38. With the moon below the horizon the irradiance, and so the result, is 0.
float sky_moon::light_intensity()
{
    compute_irradiance(scenario_clock_instance());
    return static_cast<float>((1.0 - std::abs(m_phase - 14.765) / 14.765) * m_horizontalirradiance / 1399.0 * 0.15);
}

void sky_moon::update_phase()
{
    scenario_clock const& clock = scenario_clock_instance();
    if (clock.month == 5 && clock.day == 4)
    {
        m_phase = 50.f;
        return;
    }
    // Counts lunations from a reference new moon; floor keeps the fraction positive for earlier
    // dates too. 12.25 cycles give 7.38 days, -0.25 gives 22.15.
    float const cycles = (static_cast<float>(clock.julian_day()) - 2451550.f) / 29.530588f;
    m_phase = (cycles - std::floor(cycles)) * 29.53f;
}

// --- stars and the sky model ---

void sky_stars::init()
{
    model = TModelCache::Acquire("skydome_stars.t3d", false);
}

void sky_model::init()
{
    std::string const& sky = Global.skyenabled;
    // An empty setting also means no model, so users of the pointer must accept null.
    model = sky == "0" || sky == "1" || sky.empty() ? nullptr : TModelCache::Acquire(sky, false);
}
