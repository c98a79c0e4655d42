// The world environment: seasons and weather from the settings, the light of the sun and the moon, the rain sound,
// the precipitation's camera offset and the wind.

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>

#include "core/globals.h"
#include "core/scenario_clock.h"
#include "core/timer.h"
#include "simulation/world_environment.h"
#include "tests/support/fake_audio.h"
#include "tests/support/scratch_folder.h"
#include "vehicle/vehicle_table.h"
#include "tests/support/restored.h"

namespace
{

// A fixed simulation step for the frames of a test, removed afterwards.
class fixed_step
{
public:
    // The timer is updated right after the override changes, here and in the destructor, so that
    // the code that follows does not start on a delta from before the change.
    explicit fixed_step(double seconds)
    {
        timer_set_delta_override(seconds);
        timer_update(false);
    }
    ~fixed_step()
    {
        // A negative value takes the override away.
        timer_set_delta_override(-1.0);
        timer_update(false);
    }
    fixed_step(fixed_step const&) = delete;
    fixed_step& operator=(fixed_step const&) = delete;
};

// Much of what the environment reads and writes is global. Each restored member keeps the value
// from before the test and puts it back when the fixture goes, so tests can set these globals
// freely and in any order.
class environment : public ::testing::Test
{
protected:
    // Declared before saved_clock, which is initialised from it: members are initialised in the
    // order of their declaration.
    scenario_clock& clock = scenario_clock_instance();
    restored<scenario_clock> saved_clock{clock};
    restored<float> overcast{Global.overcast};
    restored<float> temperature{Global.scenario_weather_temperature};
    restored<std::string> season{Global.season};
    restored<std::string> weather{Global.weather};
    restored<std::string> daylight{Global.daylight_keyword};
    restored<float> turbidity{Global.sky_turbidity};
    restored<float> friction{simulation::rail_friction_factor};
    restored<bool> free_fly{freefly};
    restored<bool> sound{Global.soundenabled};
    restored<glm::vec3> wind{Global.wind};
    restored<double> level{Global.daylight_level};
    restored<daylight_record> light{Global.daylight};
    restored<glm::vec3> ambient{Global.ambient_light};
    restored<glm::vec3> fog{Global.fog_colour};
    restored<glm::vec3> light_vector{Global.light_vector};
    restored<float> light_elevation{Global.light_elevation};
    // The rain test installs a callback that refers to a local variable of its own, so it must not
    // stay installed after that test.
    restored<std::function<environment_view_state()>> view{environment_hooks::installed().view_state};
    // Both engines are put back, so the number of draws in one test does not change the numbers of
    // the next.
    restored<std::mt19937> shared_engine{Global.simulation_random};
    restored<std::mt19937> local_engine{Global.local_random};

    // The day of the year is derived here along with the date, since the clock holds both and they
    // have to agree. day_of_year takes the day first and the year last, the reverse of this
    // method.
    void set_date(int year, int month, int day)
    {
        clock.year = static_cast<std::uint16_t>(year);
        clock.month = static_cast<std::uint16_t>(month);
        clock.day = static_cast<std::uint16_t>(day);
        clock.year_day = scenario_clock::day_of_year(day, month, year);
        clock.utc_offset = -1.0;
    }
    // the clock at that time of day, and one frame of the environment
    void frame_at(world_environment& world, int hour, int minute)
    {
        // Only the time of day changes; the date stays as set_date left it. With the seconds at
        // zero, the same hour and minute give the same moment each time.
        clock.hour = static_cast<std::uint16_t>(hour);
        clock.minute = static_cast<std::uint16_t>(minute);
        clock.second = 0;
        world.update();
    }
};

TEST_F(environment, SeasonsByDayOfYear)
{
    world_environment world;
    // The days come in pairs on either side of each change: 65 and 66, 158 and 159, 252 and 253,
    // 341 and 342. Days 0 and 400 lie outside the calendar and still have to give a season.
    for (auto const& [day, expected] : {std::pair{0, "winter:"}, std::pair{1, "winter:"}, std::pair{65, "winter:"},
                                        std::pair{66, "spring:"}, std::pair{158, "spring:"}, std::pair{159, "summer:"},
                                        std::pair{252, "summer:"}, std::pair{253, "autumn:"}, std::pair{341, "autumn:"},
                                        std::pair{342, "winter:"}, std::pair{366, "winter:"}, std::pair{400, "winter:"}})
    {
        world.set_season_and_weather(day);
        EXPECT_EQ(Global.season, expected) << day;
    }
}

TEST_F(environment, WeatherKeywordAndTurbidityFromTheOvercast)
{
    world_environment world;
    struct weather_case
    {
        float overcast;
        float temperature;
        char const* keyword;
        float turbidity;
    };
    // The first seven cases share one temperature, so only the clouds decide. The last three share
    // an overcast of 1.5, where the temperature decides between snow and rain: 1 degree is still
    // snow, 5 degrees is rain. An overcast of exactly 1 is still dry.
    for (auto const& [clouds, air, keyword, expected_turbidity] :
         {weather_case{0.f, 15.f, "clear:", 3.f}, weather_case{0.1f, 15.f, "clear:", 3.f},
          weather_case{0.15f, 15.f, "scattered:", 4.f}, weather_case{0.5f, 15.f, "scattered:", 5.f},
          weather_case{0.55f, 15.f, "broken:", 5.f}, weather_case{0.85f, 15.f, "broken:", 8.f},
          weather_case{1.f, 15.f, "overcast:", 9.f}, weather_case{1.5f, 0.5f, "snow:", 9.f},
          weather_case{1.5f, 1.f, "snow:", 9.f}, weather_case{1.5f, 5.f, "rain:", 9.f}})
    {
        Global.overcast = clouds;
        Global.scenario_weather_temperature = air;
        // The keyword is worked out on this call from the two globals set above, so it has to come
        // after them.
        world.update_weather_keyword();
        EXPECT_EQ(Global.weather, keyword) << clouds << " at " << air;
        EXPECT_EQ(Global.sky_turbidity, expected_turbidity) << clouds;
    }
}

TEST_F(environment, AScenarioThatSetsNoWeatherStartsWithTheWeatherOfItsOvercast)
{
    // as the program starts: the settings' weather keyword and turbidity not yet set from any overcast
    Global.weather = "cloudy:";
    // Neither this turbidity nor the keyword above is a result that the overcast of this test can
    // give, so a start that left them alone would show.
    Global.sky_turbidity = 128.f;
    Global.overcast = 0.6f;
    Global.scenario_weather_temperature = 15.f;
    world_environment world;
    // No call of update_weather_keyword here: init has to derive both values by itself. An
    // overcast of 0.6 falls in the "broken:" range, like the 0.55 of the table above.
    world.init();
    EXPECT_EQ(Global.weather, "broken:");
    EXPECT_EQ(Global.sky_turbidity, 5.f);
}

TEST_F(environment, DayAndNightKeywordAndRailFriction)
{
    set_date(2024, 3, 20);
    world_environment world;
    world.init();
    Global.overcast = 0.1f;
    world.update_weather_keyword();
    bool seen_day = false, seen_night = false;
    // the evening, minute by minute: "day:" down to -12 degrees, "night:" from there
    for (int minute = 18 * 60; minute < 21 * 60; ++minute)
    {
        // The loop counts minutes since midnight: 1145 becomes 19 hours and 5 minutes.
        frame_at(world, minute / 60, minute % 60);
        double const elevation = world.sun.elevation();
        // The two windows leave out the last tenth of a degree above -12, so the check does not
        // hang on the exact minute of the change.
        if (elevation > -11.9 && elevation < -11.0)
        {
            EXPECT_EQ(Global.daylight_keyword, "day:") << elevation;
            seen_day = true;
        }
        if (elevation <= -12.0 && elevation > -13.0)
        {
            EXPECT_EQ(Global.daylight_keyword, "night:") << elevation;
            seen_night = true;
        }
    }
    // Without this the test would also pass if the sun never came into either window.
    EXPECT_TRUE(seen_day && seen_night);
    // The overcast is still 0.1 here, dry weather, so the friction is not reduced.
    EXPECT_EQ(simulation::rail_friction_factor, 1.f);

    // Both cases have an overcast of 1.5: at 5 degrees it rains and the factor is 0.85, at -5
    // degrees it snows and it drops to 0.75.
    for (auto const [air, friction_factor] : {std::pair{5.f, 0.85f}, std::pair{-5.f, 0.75f}})
    {
        Global.overcast = 1.5f;
        Global.scenario_weather_temperature = air;
        world.update_weather_keyword();
        frame_at(world, 12, 0);
        EXPECT_EQ(simulation::rail_friction_factor, friction_factor) << air;
    }
}

TEST_F(environment, TheMoonLightsDeepNightsOnly)
{
    // a full moon in January: high at midnight while the sun is far below the horizon
    set_date(2024, 1, 25);
    world_environment world;
    world.init();
    Global.overcast = 0.f;
    world.update_weather_keyword();
    bool moonlit = false;
    for (int minute = 0; minute < 24 * 60; minute += 10)
    {
        frame_at(world, minute / 60, minute % 60);
        double const sun = world.sun.elevation();
        // A factor of exactly 1 stands for the sun as the source of light; any other value means
        // that the moon has taken over.
        bool const by_moon = world.light_source_factor != 1.f;
        if (by_moon)
        {
            // When the moon is the source, the direction, the light vector and the elevation must
            // all come from it. The light vector runs from the light to the ground, hence the
            // opposite sign.
            EXPECT_LT(sun, -20.0);
            EXPECT_EQ(Global.daylight.direction, world.moon.direction());
            EXPECT_EQ(Global.light_vector, -world.moon.direction());
            EXPECT_EQ(Global.light_elevation, static_cast<float>(world.moon.elevation()));
        }
        // Around -25 degrees the moon has to be the source once it stands higher than 20 degrees,
        // and around -15 degrees it must not be. What happens between the two windows is left
        // open, apart from the limit of -20 above.
        if (sun < -24.0 && sun > -26.0 && world.moon.elevation() > 20.0)
        {
            EXPECT_TRUE(by_moon) << minute;
            moonlit = true;
        }
        if (sun < -14.0 && sun > -16.0)
            EXPECT_FALSE(by_moon) << minute;
    }
    // Guards against a day on which the moon was never high enough for the check in the loop to
    // run.
    EXPECT_TRUE(moonlit);

    // the 4 May phase gives a negative moon light, which never wins over the sun's
    set_date(2024, 5, 4);
    // The world was set up for the January date and is not set up again, so the moon is updated by
    // hand after the change of date.
    world.update_moon();
    for (int minute = 0; minute < 24 * 60; minute += 10)
    {
        frame_at(world, minute / 60, minute % 60);
        EXPECT_EQ(world.light_source_factor, 1.f) << minute;
    }
}

TEST_F(environment, DaylightFollowsTheSunAndTheClouds)
{
    set_date(2024, 6, 21);
    world_environment world;
    world.init();
    Global.overcast = 0.f;
    world.update_weather_keyword();
    frame_at(world, 12, 45);
    double const clear_noon = Global.daylight_level;
    // A copy and not a reference, because the following frames overwrite the global daylight.
    glm::vec4 const clear_diffuse = Global.daylight.diffuse;
    frame_at(world, 1, 0);
    double const night = Global.daylight_level;
    EXPECT_GT(clear_noon, 1.0);
    EXPECT_LE(clear_noon, 1.25);
    EXPECT_LT(night, 0.3);
    // a clear noon light is warm white, its vector points down
    EXPECT_GT(clear_diffuse.r, 0.8f);
    EXPECT_GT(clear_diffuse.b, 0.5f);
    // The last frame was at one in the morning, so noon is set up again before the light vector is
    // read.
    frame_at(world, 12, 45);
    EXPECT_LT(Global.light_vector.y, -0.8f);
    Global.overcast = 1.f;
    // One minute later the sun has hardly moved, so the loss of at least a quarter of the red
    // light comes from the clouds.
    frame_at(world, 12, 46);
    EXPECT_LT(Global.daylight.diffuse.r, clear_diffuse.r * 0.75f);
    EXPECT_GT(Global.fog_colour.b, 0.f);
}

TEST_F(environment, DaylightOverrideHoldsTheSunAtHalfPastTen)
{
    // The fixture does not keep this flag, so the test restores it itself.
    restored<bool> override_flag{Global.daylight_override};
    set_date(2024, 6, 21);
    world_environment world;
    world.init();
    frame_at(world, 10, 30);
    double const half_past_ten = world.sun.elevation();
    Global.daylight_override = true;
    // The flag is set first and the world is told of the change afterwards, in both directions.
    world.toggle_daylight_override();
    frame_at(world, 23, 0);
    // Compared exactly: at 23:00 the sun must stand just where it stood in the frame at 10:30.
    EXPECT_EQ(world.sun.elevation(), half_past_ten);
    Global.daylight_override = false;
    world.toggle_daylight_override();
    frame_at(world, 23, 0);
    // With the override off, the next frame follows the clock again, and at 23:00 the sun is below
    // the horizon.
    EXPECT_LT(world.sun.elevation(), 0.0);
}

TEST_F(environment, RainSoundPlaysOnlyOutsideTheCabInTheRain)
{
    // Comes first, since the folder and the sound file below are made under relative paths.
    scratch_folder scratch;
    std::filesystem::create_directories("sounds");
    std::filesystem::copy_file(std::filesystem::path(KQ29_TEST_DATA_DIR) / "sounds/rain-sound-loop.wav",
                               "sounds/rain-sound-loop.wav");
    // Declared before the world, so that it is destroyed after the world and its sound.
    fake_audio_renderer audio;
    Global.soundenabled = true;
    bool look_out = false;
    environment_hooks::installed().view_state = [&look_out] { return environment_view_state{look_out, 0}; };
    set_date(2024, 6, 21);
    world_environment world;
    world.init();
    // Stops here if init did not get the sound, as the checks below would then say nothing about
    // the rain.
    ASSERT_FALSE(world.rain_sound.empty());

    // The audio frame runs before the question, so that the answer reflects what the last
    // environment frame asked for.
    auto const playing = [&] {
        audio.frame();
        return world.rain_sound.is_playing();
    };
    Global.overcast = 1.5f;
    Global.scenario_weather_temperature = 10.f;
    world.update_weather_keyword();
    ASSERT_EQ(Global.weather, "rain:");

    freefly = false;
    frame_at(world, 12, 0);
    EXPECT_FALSE(playing()) << "inside the cab";

    freefly = true;
    frame_at(world, 12, 1);
    EXPECT_TRUE(playing());
    ASSERT_FALSE(audio.emitters.empty());
    EXPECT_TRUE(audio.emitters.front().looping);
    frame_at(world, 12, 2);
    // The condition for the sound holds in two frames in a row; the second must find it playing
    // and not start it again.
    EXPECT_EQ(audio.plays(world.rain_sound), 1) << "one loop, not one a frame";

    freefly = false;
    // The camera is back in the cab, so the sound now depends on the installed view state alone.
    look_out = true;
    frame_at(world, 12, 3);
    EXPECT_TRUE(playing()) << "looking out of the window";

    // The overcast stays at 1.5 and the view stays open, so only the change from rain to snow can
    // silence the sound.
    Global.scenario_weather_temperature = -3.f;
    world.update_weather_keyword();
    frame_at(world, 12, 4);
    EXPECT_FALSE(playing()) << "snow";
}

TEST_F(environment, PrecipitationFollowsTheCameraButNotItsJumps)
{
    world_precipitation rain;
    rain.init();
    EXPECT_FLOAT_EQ(rain.animation_speed, 0.3f);
    double const dt = 0.02;
    glm::dvec3 camera{0.0};
    rain.update(dt, camera, false, false, 0); // the first frame meets the flags' change
    camera.x += 1.0;
    rain.update(dt, camera, false, false, 0);
    double const moved = rain.camera_motion_offset.x;
    // A step of 1 m in a frame of 0.02 s gives 1 * 30 * 0.02 = 0.6.
    EXPECT_NEAR(moved, 1.0 * 30.0 * dt, 1e-9);

    camera.x += 150.0;
    rain.update(dt, camera, false, false, 0);
    // A move of 150 m in one frame adds nothing, and the offset loses its usual tenth: 0.6 * (1 -
    // 5 * 0.02) = 0.54.
    EXPECT_NEAR(rain.camera_motion_offset.x, moved * (1.0 - 5.0 * dt), 1e-9) << "a jump only decays";

    // entering the free camera keeps the cab's offset aside, leaving it brings it back
    double const before = rain.camera_motion_offset.x;
    rain.update(dt, camera, true, false, 0);
    EXPECT_EQ(rain.camera_motion_offset.x, 0.0);
    camera.z += 2.0;
    rain.update(dt, camera, true, false, 0);
    EXPECT_GT(rain.camera_motion_offset.z, 0.0);
    rain.update(dt, camera, false, false, 0);
    // The 0.54 from before comes back and has decayed by one frame only, to 0.486; the frames
    // spent in the free camera did not wear it down.
    EXPECT_EQ(rain.camera_motion_offset.x, before * (1.0 - 5.0 * dt));

    // a still camera lets it die away to exactly zero
    for (int i = 0; i < 500; ++i)
        rain.update(dt, camera, false, false, 0);
    // Decay alone would not reach zero: 0.486 times 0.9 to the power of 500 is still about 6e-24.
    // The exact comparison therefore asks for small remainders to be cut off.
    EXPECT_EQ(rain.camera_motion_offset, glm::dvec3(0.0));
    EXPECT_GE(rain.animation_offset, 0.f);
    // The animation offset has to wrap round below 10 and not grow with the run.
    EXPECT_LT(rain.animation_offset, 10.f);
}

TEST_F(environment, WindWandersWithinItsLimits)
{
    set_date(2024, 6, 21);
    world_environment world;
    world.init();
    // Made after init, so it covers just the loop: 20000 frames of half a second, 10000 s in all,
    // enough for the wind to reach both calm and blowing.
    fixed_step step(0.5);
    bool seen_calm = false, seen_blowing = false;
    for (int frame = 0; frame < 20000; ++frame)
    {
        world.update();
        // The speed may fall below zero, down to -2. That counts as calm and the vector is then
        // exactly zero, whereas from zero upwards its length equals the speed.
        ASSERT_GE(world.wind_speed, -2.f);
        ASSERT_LE(world.wind_speed, 4.f);
        ASSERT_GE(world.wind_direction, 0.f);
        // The direction wraps round: 0 is allowed, 360 is not.
        ASSERT_LT(world.wind_direction, 360.f);
        if (world.wind_speed < 0.f)
        {
            ASSERT_EQ(world.wind_vector, glm::vec3(0.f));
            seen_calm = true;
        }
        else
        {
            EXPECT_NEAR(glm::length(world.wind_vector), world.wind_speed, 1e-4f);
            seen_blowing = seen_blowing || world.wind_speed > 0.5f;
        }
    }
    EXPECT_EQ(Global.wind, world.wind_vector);
    EXPECT_TRUE(seen_calm);
    EXPECT_TRUE(seen_blowing);
}

TEST_F(environment, OnlyTheStartOfTheWindDrawsFromTheSharedEngine)
{
    // the shared engine gives the same numbers on every machine of a networked run, which step different numbers
    // of frames: the wind's wandering draws from the local engine
    set_date(2024, 6, 21);
    world_environment world;
    // The engine is copied, so its state can be compared afterwards; equal engines mean that no
    // number was drawn in between.
    std::mt19937 before_init = Global.simulation_random;
    world.init();
    EXPECT_NE(Global.simulation_random, before_init);
    std::mt19937 const after_init = Global.simulation_random;
    // Taken after init, so that only draws made by the frames below can make a difference.
    std::mt19937 const local_before = Global.local_random;
    fixed_step step(1.0);
    for (int frame = 0; frame < 100; ++frame)
        world.update();
    EXPECT_EQ(Global.simulation_random, after_init);
    EXPECT_NE(Global.local_random, local_before) << "the timer ran out at least once in 100 s";
}

} // namespace
