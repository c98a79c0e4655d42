/*
 * Turns the positions of sun and moon, the overcast and random wind into the light, fog, weather
 * keywords, rail friction and sounds that the rest of the program reads from the globals. The
 * frame update moves the sun and moon first, recolours the dome from them, derives the lighting
 * from both, and ends with the rain sound and the wind. The weather keyword and turbidity follow
 * the overcast through a separate method, to be called whenever the overcast is changed.
 * Precipitation has its own update and tracks the camera's motion between calls.
 */
#include "simulation/world_environment.h"

#include "application/application.h"
#include "core/globals.h"
#include "core/random.h"
#include "core/timer.h"
#include "vehicle/vehicle_table.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

namespace
{

constexpr float radians = 0.0174532925f;

// into 0..period: the truncated multiple taken off, the period added when negative
template <typename T> T wrapped(T value, T period)
{
    // For a period of 360, 370 gives 10, and -370 leaves -10 after the truncation and so gives
    // 350.
    value -= period * std::trunc(value / period);
    return value < T(0) ? value + period : value;
}

environment_view_state view_state()
{
    // With no hook installed the default view state stands in, so the callers need no check.
    auto const& hook = environment_hooks::installed().view_state;
    return hook ? hook() : environment_view_state{};
}

} // namespace

environment_hooks& environment_hooks::installed()
{
    static environment_hooks table;
    return table;
}

// --- precipitation ---

void world_precipitation::init()
{
    // Scales the speed in place, so a second call on the same object would multiply it again.
    animation_speed *= 10.f;
}

void world_precipitation::update()
{
    auto const view = view_state();
    update(timer_sim_delta(), Global.camera.position, freefly, view.look_out, view.cab_position);
}

void world_precipitation::update(double dt, glm::dvec3 const& camera, bool free_fly, bool look_out, int cab_position)
{
    // Returns before the remembered camera and view are touched, so a change made while time
    // stands still is noticed on the first running step.
    if (dt == 0.0)
        return;
    animation_offset = wrapped(animation_offset + speed_factor * animation_speed * static_cast<float>(dt), 10.f);

    glm::dvec3 move{camera.x - m_lastcamera.x, 0.0, camera.z - m_lastcamera.z};
    m_lastcamera = camera;
    if (free_fly != m_lastfreefly)
    {
        // the free camera has an offset of its own, the cab's waits until it comes back
        if (free_fly)
        {
            m_savedoffset = camera_motion_offset;
            camera_motion_offset = glm::dvec3(0.0);
        }
        else
            camera_motion_offset = m_savedoffset;
        move = glm::dvec3(0.0);
    }
    // Switching the view or the cab moves the camera without any travel, so the step is dropped
    // while the offset built up so far keeps decaying.
    if (look_out != m_lastlookout || cab_position != m_lastcabposition)
        move = glm::dvec3(0.0);
    m_lastfreefly = free_fly;
    m_lastlookout = look_out;
    m_lastcabposition = cab_position;

    // a jump is no motion
    if (glm::length(move) > 100.0)
        move = glm::dvec3(0.0);
    double const gain = 30.0 * dt;
    // The floor keeps a long frame, above 0.2 s, from turning the offset's sign. At dt 0.02 the
    // gain is 0.6 and the decay 0.9, so a steady 1 m per frame settles at an offset of 6.
    double const decay = std::max(1.0 - 5.0 * dt, 0.0);
    camera_motion_offset.x = move.x * gain + decay * camera_motion_offset.x;
    camera_motion_offset.y = decay * camera_motion_offset.y;
    camera_motion_offset.z = move.z * gain + decay * camera_motion_offset.z;
    for (int axis = 0; axis < 3; ++axis)
    {
        // Decay alone only approaches zero; this ends it.
        if (std::abs(camera_motion_offset[axis]) < 0.001)
            camera_motion_offset[axis] = 0.0;
    }
}

// --- the environment ---

world_environment::world_environment() = default;

void world_environment::set_season_and_weather(int day_of_year)
{
    static constexpr std::array<std::pair<int, char const*>, 5> seasons{
        {{65, "winter:"}, {158, "spring:"}, {252, "summer:"}, {341, "autumn:"}, {366, "winter:"}}};
    // The clamp guarantees that the search finds a row, so its result can be dereferenced
    // unchecked. The bounds are inclusive: day 65 is still winter, day 66 is spring and day 342 is
    // winter again.
    int const key = std::clamp(day_of_year, 1, 366);
    Global.season = std::find_if(seasons.begin(), seasons.end(), [key](auto const& row) { return row.first >= key; })
                        ->second;
    update_weather_keyword();
}

void world_environment::update_weather_keyword()
{
    // upper overcast bound, keyword, turbidity
    struct weather_row
    {
        float overcast;
        char const* keyword;
        float turbidity;
    };
    // The rows must stay in ascending order, as the first bound not below the overcast wins: 0.55
    // picks the 0.6 row, "broken:" with turbidity 5.
    static constexpr std::array<weather_row, 8> rows{{{0.1f, "clear:", 3.f},
                                                      {0.2f, "scattered:", 4.f},
                                                      {0.5f, "scattered:", 5.f},
                                                      {0.6f, "broken:", 5.f},
                                                      {0.7f, "broken:", 6.f},
                                                      {0.8f, "broken:", 7.f},
                                                      {0.9f, "broken:", 8.f},
                                                      {1.0f, "overcast:", 9.f}}};
    float const overcast = Global.overcast;
    for (weather_row const& row : rows)
    {
        if (overcast <= row.overcast)
        {
            Global.weather = row.keyword;
            Global.sky_turbidity = row.turbidity;
            return;
        }
    }
    // above 1 the clouds bring precipitation
    Global.weather = Global.scenario_weather_temperature > 1.f ? "rain:" : "snow:";
    Global.sky_turbidity = 9.f;
}

void world_environment::init()
{
    // a scenario that sets no weather has the weather of its overcast, not the settings' unset turbidity
    update_weather_keyword();
    sun.init();
    moon.init();
    stars.init();
    sky.init();
    precipitation.init();

    auto const& overrides = Application.sound_overrides();
    auto const rain = overrides.find("weather.rainsound:");
    rain_sound.deserialize_string(rain != overrides.end() ? rain->second : std::string("rain-sound-loop"), 0);

    // the start of the wind is the same on every machine of a networked run
    wind_direction = static_cast<float>(random_between(0.0, 360.0));
    wind_direction_rate = static_cast<float>(random_between(-5.0, 5.0));
    wind_speed = static_cast<float>(random_between(-2.0, 4.0));
    wind_speed_rate = static_cast<float>(random_between(-1.0, 1.0));
    wind_timer = static_cast<float>(random_between(5.0, 20.0));
    wind_vector = glm::vec3(0.f);
}

void world_environment::update()
{
    sun.update();
    moon.update(false);
    float const sun_elevation = static_cast<float>(sun.elevation());
    float const overcast = Global.overcast;
    // 0 with the sun at or above the horizon, 0.5 at 9 degrees below it, 1 from 18 degrees below.
    float twilight = std::clamp(-sun_elevation, 0.f, 18.f) / 18.f;

    // The overcast goes in first because setting the direction is what recomputes the colours.
    dome.set_overcast(overcast);
    dome.set_sun_direction(sun.direction());
    Global.light_elevation = sun_elevation;

    float const sun_light = static_cast<float>(sun.irradiance()) + (1.f - twilight) * 0.05f;
    float light = moon.light_intensity() * 0.65f;

    // the brighter body lights the scene; the moon only deep in the night
    glm::vec3 weights;
    if (sun_light < light && sun_elevation < -20.f)
    {
        Global.light_elevation = static_cast<float>(moon.elevation());
        Global.daylight.direction = moon.direction();
        light_source_factor = light;
        weights = {1.f, 0.9490196f, 0.7921569f};
        // The sun is more than 20 degrees down here, so twilight is 1 and would cancel the direct
        // term of the intensity below, leaving a clear moonlit night black.
        twilight = 0.f;
    }
    else
    {
        Global.daylight.direction = sun.direction();
        light_source_factor = 1.f;
        // The warm share of the sunlight falls from 1.25 at the horizon to 0.25 at 18 degrees and
        // above, where the colour is about (0.98, 0.83, 0.71).
        float const w = 1.25f - std::clamp(sun_elevation, 0.f, 18.f) / 18.f;
        weights = {w * 0.92156863f + (1.f - w), w * 0.47058824f + (1.f - w) * 0.9490196f,
                   (1.f - w) * 0.90588236f + w * 0.14117648f};
        light = sun_light;
    }
    Global.light_vector = -Global.daylight.direction;

    glm::vec3 const sky = dome.average_colour() * 8.f / 6.f;
    float sky_value = std::max({sky.r, sky.g, sky.b});

    // Overcast can reach 2, but only the part up to 1 dims the light; without the cap the direct
    // share would become negative.
    float const clouds = std::min(overcast, 1.f);
    light *= 1.f - clouds * 0.65f;
    float const level = std::min((light + 0.05f + sky_value) * 1.15f, 1.25f);
    float const direct = 1.f - clouds * 0.75f;
    // Clouds move the light from the direct term to the scattered one. By day with full cloud, a
    // light of 1 drops to 0.35 and the direct share to 0.25; a sky value of 0.5 gives a level of
    // 1.035 and an intensity of about 0.52.
    float const intensity = (1.f - twilight) * level * direct + (1.f - direct) * light;

    glm::vec3 const lit = weights * intensity;
    Global.daylight.diffuse = glm::vec4(lit, Global.daylight.diffuse.w);
    Global.daylight.specular = glm::vec4(lit * 0.85f, intensity);

    float const dusk = 1.f - std::clamp(-sun_elevation, 0.f, 18.f) * 0.75f / 18.f;
    // A low light source leaves the ambient light in the sky's own colour, and a high one replaces
    // it with grey of the sky's brightness; 45 degrees mixes them equally. The level above needs
    // the full sky value, so it is computed before the scaling here.
    float const sky_weight = std::clamp(1.f - Global.light_elevation / 90.f, 0.f, 1.f);
    sky_value = (1.f - sky_weight) * sky_value;
    Global.ambient_light = (sky * sky_weight + glm::vec3(sky_value)) * dusk;
    Global.daylight.ambient = glm::vec4(Global.ambient_light, Global.daylight.ambient.w);

    Global.daylight_level = level;
    Global.fog_colour = lit * dome.average_horizon_colour() * std::clamp(level, 0.f, 1.f);
    simulation::rail_friction_factor = Global.weather == "rain:" ? 0.85f : Global.weather == "snow:" ? 0.75f : 1.f;
    Global.daylight_keyword = sun_elevation > -12.f ? "day:" : "night:";

    update_rain_sound(overcast);
    update_wind(timer_sim_delta());
}

void world_environment::update_rain_sound(float overcast)
{
    if ((freefly || view_state().look_out) && Global.weather == "rain:")
    {
        if (rain_sound.is_combined())
            rain_sound.pitch(overcast - 1.f);
        rain_sound.gain(rain_sound.amplitude_factor + rain_sound.amplitude_offset);
        rain_sound.play(sound_source::looping | sound_source::exclusive);
    }
    else
        rain_sound.stop();
}

void world_environment::update_wind(double dt)
{
    auto const step = static_cast<float>(dt);
    wind_timer -= step;
    // The rates hold until the timer runs out, then last another 5 to 15 s. The direction usually
    // stops turning; about one draw in twenty gives it a new rate of up to 5 degrees per second.
    if (wind_timer < 0.f)
    {
        // each machine of a networked run steps its own frames: its own engine, not the shared one
        wind_timer = static_cast<float>(random_between_local(5.0, 15.0));
        wind_speed_rate = static_cast<float>(random_between_local(-0.2, 0.2));
        wind_direction_rate =
            random_between_local(0.0, 1.0) < 0.05 ? static_cast<float>(random_between_local(-5.0, 5.0)) : 0.f;
    }
    wind_direction = wrapped(wind_direction + step * wind_direction_rate, 360.f);
    wind_speed = std::clamp(wind_speed + step * wind_speed_rate, -2.f, 4.f);
    // Speeds from -2 to 0 count as calm, so the wind can die down for a while before it rises
    // again.
    float const speed = std::max(wind_speed, 0.f);
    // Direction 0 points along +z and 90 along -x: a speed of 3 at 90 degrees gives (-3, 0, 0).
    wind_vector = glm::vec3(-std::sin(wind_direction * radians) * speed, 0.f, std::cos(wind_direction * radians) * speed);
    Global.wind = wind_vector;
}

void world_environment::update_moon()
{
    moon.update(true);
}

void world_environment::update_precipitation()
{
    // The frame update leaves this out, so the caller has to run it separately.
    precipitation.update();
}

// Applies the override flag without flipping it, so the caller must change the flag first.
void world_environment::toggle_daylight_override()
{
    if (Global.daylight_override)
        sun.set_time_override(10, 30, 0);
    else
        sun.set_time_override(-1, -1, -1);
}

namespace simulation
{

world_environment Environment;

} // namespace simulation
