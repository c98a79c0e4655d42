/*
 * Checks the settings object behind Global: its defaults, the lookup that reaches the uart flags
 * by name, its destruction while a thread is still joinable, its two random engines, and its
 * construction when several threads ask for it at once. Tests that change or draw from an object
 * build a global_config of their own, so the shared one keeps its state for the rest of the
 * program. The concurrent test needs a process in which nothing has touched Global yet, so it does
 * its work in a child and reports through the exit code.
 */
#include "core/globals.h"

#include <array>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

TEST(global_config, defaults)
{
    auto const& settings = Global;
    EXPECT_EQ(settings.humanctrlvehicle, "KQ29-424");
    EXPECT_EQ(settings.weather, "cloudy:");
    EXPECT_EQ(settings.season, "");
    EXPECT_EQ(settings.texture_size_limit, 4096);
    // NaN compares unequal even to itself, so this default can be tested with isnan but not with
    // EXPECT_EQ.
    EXPECT_TRUE(std::isnan(settings.scenario_time_override));
    EXPECT_EQ(settings.debuglog.load(), 3);
    EXPECT_FALSE(settings.multiplelogs.load());
    EXPECT_EQ(settings.logs_filter.load(), 0u);
    EXPECT_EQ(settings.gfx_format_color, 0x881Bu);
    EXPECT_EQ(settings.gfx_format_depth, 0x8CACu);
    EXPECT_EQ(settings.gfx_postfx_motionblur_format, 0x822Fu);
    EXPECT_EQ(settings.gfx_reflections_framerate, 300.0); // stored as the interval in seconds, not as a rate
    EXPECT_FLOAT_EQ(settings.python_fpslimit, 0.01f);     // seconds per frame
    EXPECT_EQ(settings.timespeed, 1.0);
    EXPECT_EQ(settings.default_timespeed, 1.0);
    EXPECT_EQ(settings.calibrateout[6][1], 1.0);
    EXPECT_EQ(settings.calibrateout[6][0], 0.0);
    EXPECT_EQ(settings.uarttune[12], 100000.f);
    EXPECT_EQ(settings.pwm[6], 6);
    EXPECT_FLOAT_EQ(settings.uitextcolor.r, 225.f / 255.f);
    EXPECT_EQ(settings.head_rotation, glm::mat3(1.f));
    EXPECT_FALSE(settings.network_client.has_value());
    EXPECT_FALSE(debugmode);
    EXPECT_FALSE(freefly);
    EXPECT_FALSE(physicslog);
}

TEST(global_config, uart_features_reach_the_flags_by_name)
{
    global_config settings;
    ASSERT_EQ(settings.uart_features.size(), 6u);
    for (auto const& [name, expected] :
         {std::pair{"main", true}, std::pair{"scnd", true}, std::pair{"train", true}, std::pair{"local", true},
          std::pair{"radiovolume", false}, std::pair{"radiochannel", false}})
    {
        // Stops the test here when a name is missing, since at() on the next line would throw.
        ASSERT_TRUE(settings.uart_features.count(name)) << name;
        EXPECT_EQ(*settings.uart_features.at(name), expected) << name;
    }
    *settings.uart_features.at("radiochannel") = true;
    // The map holds pointers to the flags of this same object, so a write through the name must
    // show in the member.
    EXPECT_TRUE(settings.uartfeature.radiochannel);
}

TEST(global_config, threads_left_running_do_not_abort_its_destruction)
{
    global_config settings;
    settings.threads["idle"] = std::thread([] {});
    // the thread is still joinable when the object goes; it must end with the process
}

TEST(global_config, both_engines_give_the_standard_sequence)
{
    global_config settings;
    for (auto* engine : {&settings.simulation_random, &settings.local_random})
    {
        // A default-seeded std::mt19937 starts with 3499211612, and the standard fixes its 10000th
        // output as 4123659995. One draw, 9998 discarded and one more make 10000.
        EXPECT_EQ((*engine)(), 3499211612u);
        engine->discard(9998);
        EXPECT_EQ((*engine)(), 4123659995u);
    }
}

namespace
{

// Several threads make the first call at the same moment.
bool first_calls_agree()
{
    constexpr int count = 8;
    std::atomic<bool> go{false};
    std::array<global_config*, count> seen{};
    std::array<bool, count> complete{}; // not vector<bool>: each thread writes its own element
    std::vector<std::thread> callers;
    for (int i = 0; i < count; ++i)
    {
        callers.emplace_back(
            [&, i]
            {
                while (!go.load())
                {
                }
                auto& settings = global_config_instance();
                seen[i] = &settings;
                // Reads members from the start, the middle and the end of the work at once, so a
                // caller handed a half-built object records false.
                complete[i] = settings.humanctrlvehicle == "KQ29-424" && settings.uart_features.size() == 6 &&
                              settings.extcam_res[1] == 600;
            });
    }
    go = true;
    for (auto& caller : callers)
    {
        caller.join();
    }
    for (int i = 0; i < count; ++i)
    {
        if (seen[i] != seen[0] || !complete[i])
        {
            return false;
        }
    }
    // nobody drew from the engines yet
    return seen[0] == &Global && Global.simulation_random() == 3499211612u && Global.local_random() == 3499211612u;
}

} // namespace

// Runs in a fresh process so that these really are the first calls.
TEST(global_config, concurrent_first_calls_get_one_built_object)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::exit(first_calls_agree() ? 0 : 1), testing::ExitedWithCode(0), "");
}
