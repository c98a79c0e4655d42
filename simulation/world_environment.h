#pragma once

// Everything above the ground of the running scenario: the sky dome, the stars, the sun, the moon, the optional sky
// model, the precipitation, the rain sound and a slowly wandering wind.
//
// `init` runs once the scenario has loaded. Once a frame `update` turns the scenario clock and the weather settings
// (overcast, air temperature) into what the rest reads from `Global`: the light source's elevation, vector and, in
// `daylight`, its direction and colours, the ambient and fog colours, the light level (`daylight_level`), the
// day-or-night keyword,
// the wind vector, and the rails' friction; `update_precipitation` follows the camera for the rain or snow effect.
// The season and weather keywords come from `set_season_and_weather` (the settings reader calls it with the day of
// the year) and `update_weather_keyword`. The renderers draw the dome, stars, sun, moon and precipitation from the
// members.

#include <functional>

#include <glm/glm.hpp>

#include "audio/sound_source.h"
#include "simulation/sky_bodies.h"
#include "simulation/sky_dome.h"

// What the environment reads of the driving mode, which is built above the simulation and installs it; until it
// does, the driver never looks out of the cab and the player's train keeps cab position 0.
struct environment_view_state
{
    bool look_out{false};   // the driver looks out of the cab window
    int cab_position{0};    // of the player's train
};

struct environment_hooks
{
    std::function<environment_view_state()> view_state;

    // the one table
    static environment_hooks& installed();
};

// The rain or snow effect's offsets, following the camera.
class world_precipitation
{
public:
    // animation speed x 10
    void init();
    // with the simulation step and the camera position
    void update(double dt, glm::dvec3 const& camera, bool free_fly, bool look_out, int cab_position);
    void update();

    glm::dvec3 camera_motion_offset{0.0};
    float animation_offset{0.f}; // 0..10
    float animation_speed{0.03f};
    float speed_factor{1.f};

private:
    glm::dvec3 m_lastcamera{0.0};
    bool m_lastfreefly{true};
    bool m_lastlookout{true};
    int m_lastcabposition{0};
    glm::dvec3 m_savedoffset{0.0};
};

class world_environment
{
public:
    world_environment();

    // once the scenario has loaded
    void init();
    // the season keyword for the day of the year (clamped to 1..366), then the weather keyword
    void set_season_and_weather(int day_of_year);
    // the weather keyword and the sky's turbidity from the overcast and the air temperature
    void update_weather_keyword();
    // once a frame
    void update();
    // the moon's position and phase at once
    void update_moon();
    void update_precipitation();
    // with the settings' daylight override on, the sun stands at 10:30:00; off, it follows the clock again
    void toggle_daylight_override();

    sky_dome dome{54};
    sky_stars stars;
    sky_sun sun;
    sky_moon moon;
    // 1 while the sun lights the scene, the moon's light intensity while the moon does
    float light_source_factor{1.f};
    sky_model sky;
    world_precipitation precipitation;
    sound_source rain_sound{sound_placement::external, -1.f};
    float wind_direction{0.f};      // degrees 0..360
    float wind_direction_rate{0.f}; // degrees per second
    float wind_speed{0.f};          // -2..4
    float wind_speed_rate{0.f};     // per second
    float wind_timer{0.f};          // seconds
    glm::vec3 wind_vector{0.f};

private:
    void update_wind(double dt);
    void update_rain_sound(float overcast);
};

namespace simulation
{

extern world_environment Environment;

} // namespace simulation
