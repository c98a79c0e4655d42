#pragma once

// The sun, the moon, the star sphere and the optional sky model of the scenario's sky.
//
// Positions come from a low-precision ephemeris (Paul Schlyter's formulas for the planets' positions) for the
// scenario clock's date and time at the set latitude and longitude, corrected for atmospheric refraction at the set
// temperature and pressure; brightness from the extraterrestrial irradiance after Spencer with a solar constant of
// 1367 W/m2. Angles are degrees, times hours. The direction vector points towards the body (y up), with the hour
// angle standing in for the azimuth.

#include <string>

#include <glm/glm.hpp>

class TModel3d;
struct scenario_clock;

class sky_sun
{
public:
    // time zone := - the clock's UTC offset
    void init();
    // each clamped: hour to -1..23, minute and second to -1..59; -1 takes the clock's value
    void set_time_override(int hour, int minute, int second);
    // temperature from the air temperature setting, then the position and the direction
    void update();
    // the refracted elevation, degrees
    double elevation() const { return m_refractedelevation; }
    glm::vec3 direction() const { return m_direction; }
    // computes the irradiance; returns the horizontal irradiance / 1399
    double irradiance();

    double hour_angle() const { return m_hourangle; }
    double declination() const { return m_declination; }
    double geometric_elevation() const { return m_elevation; }
    double horizontal_irradiance() const { return m_horizontalirradiance; }
    double extraterrestrial_irradiance() const { return m_extraterrestrialirradiance; }
    double time_zone() const { return m_timezone; }
    int override_hour() const { return m_overridehour; }
    int override_minute() const { return m_overrideminute; }
    int override_second() const { return m_overridesecond; }

    double latitude = 52.0;
    double longitude = 19.0;
    double temperature = 15.0; // degrees Celsius
    double pressure = 1013.0;  // hPa

    // atmospheric refraction in degrees at the geometric elevation
    static double refraction(double elevation, double temperature, double pressure);

protected:
    // the day number of the ephemeris and universal time, from the clock and the override
    double day_number(scenario_clock const& clock);
    // declination, right ascension, then sidereal time, hour angle, elevation and refraction
    void finish_position(double ecliptic_longitude, double obliquity, double day);
    void compute_direction();
    void compute_irradiance(scenario_clock const& clock);

    double m_dayangle{0.0};
    double m_declination{0.0};
    double m_rightascension{0.0};
    double m_hourangle{0.0};
    double m_zenith{0.0};
    double m_refractedzenith{0.0};
    double m_elevation{0.0};
    double m_refractedelevation{0.0};
    double m_distance{0.0};
    double m_distancefactor{0.0};
    double m_horizontalirradiance{0.0};
    double m_extraterrestrialirradiance{0.0};
    int m_overridehour{-1};
    int m_overrideminute{-1};
    int m_overridesecond{-1};
    double m_universaltime{0.0};
    double m_timezone{0.0};
    double m_siderealtime{0.0};
    glm::vec3 m_direction{0.f};

private:
    void compute_position();
};

class sky_moon : public sky_sun
{
public:
    // time zone as for the sun, then the phase
    void init();
    // temperature, position, the phase when asked, the direction
    void update(bool force_phase);
    // the moon's light: its irradiance weighted by how full it is, times 0.15
    float light_intensity();
    // days since the new moon, 0..29.53 (50 on 4 May)
    void update_phase();
    float phase() const { return m_phase; }

private:
    void compute_position();

    float m_phase{0.f};
};

class sky_stars
{
public:
    // loads "skydome_stars.t3d" through the model cache
    void init();

    float longitude = 19.f;
    float latitude = 52.f;
    TModel3d* model = nullptr;
};

class sky_model
{
public:
    // the sky setting: "0" and "1" mean no model, anything else is the model's file
    void init();

    TModel3d* model = nullptr;
};
