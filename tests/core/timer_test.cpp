/*
 * Checks the frame timer, the stopwatches and the table that lists them, against a clock the tests
 * move by hand, so the expected numbers are exact instead of dependent on the machine. The fixture
 * puts the timer and the two global settings it depends on back to a known state around each test.
 * A test then moves the clock, either through frame() or by setting clock.now, takes a measurement
 * and reads the deltas and totals.
 */
#include "core/timer.h"

#include "core/globals.h"

#include <gtest/gtest.h>

#include "tests/support/test_clock.h"

#include <cmath>
#include <limits>

namespace
{

constexpr std::int64_t ns_per_s = test_clock::ns_per_s;

class TimerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        timer_reset();
        Global.timespeed = 1.0;
        Global.pause_state = 0;
    }
    void TearDown() override
    {
        timer_reset();
        Global.timespeed = 1.0;
        Global.pause_state = 0;
    }
    // one measurement after the given time of wall clock
    static void frame(double seconds, bool paused = false)
    {
        test_clock::advance(seconds);
        timer_update(paused);
    }

    // Constructed before SetUp and destroyed after TearDown, so both timer resets run while the
    // test clock exists.
    test_clock clock;
};

// Shows that scaling comes before the clamp: 3 s at speed 0.25 gives 0.75, where clamping first
// would give 0.25, and 0.5 s at speed 4 gives 2, cut to 1. Real time is neither scaled nor cut.
TEST_F(TimerTest, StepIsRealTimeScaledByTimeSpeedAndClampedToOneSecond)
{
    struct row
    {
        double timespeed;
        double frame;
        double step;
    };
    for (auto const& r : {row{1.0, 3.0, 1.0}, row{0.25, 3.0, 0.75}, row{1.0, 0.016, 0.016}, row{4.0, 0.5, 1.0}})
    {
        SCOPED_TRACE(testing::Message() << "timespeed " << r.timespeed << ", frame " << r.frame);
        timer_reset();
        // Goes with the reset above: the row's measurement must cover its own frame and not the
        // time of earlier rows.
        clock.now = 0;
        Global.timespeed = r.timespeed;
        frame(r.frame);
        EXPECT_DOUBLE_EQ(timer_real_delta(), r.frame);
        EXPECT_DOUBLE_EQ(timer_sim_delta(), r.step);
        EXPECT_DOUBLE_EQ(timer_real_total(), r.frame);
        EXPECT_DOUBLE_EQ(timer_sim_total(), r.step);
    }
}

TEST_F(TimerTest, PauseStopsSimulationTimeButNotRealTime)
{
    frame(0.5);
    frame(0.25, true);
    EXPECT_DOUBLE_EQ(timer_real_delta(), 0.25);
    EXPECT_DOUBLE_EQ(timer_sim_delta(), 0.0);
    EXPECT_DOUBLE_EQ(timer_real_total(), 0.75);
    EXPECT_DOUBLE_EQ(timer_sim_total(), 0.5);
}

TEST_F(TimerTest, OverrideGivesAFixedStepWhateverTheRealTime)
{
    timer_set_delta_override(0.02);
    auto expected = 0.0;
    for (auto const seconds : {0.001, 0.5, 3.0, 0.0})
    {
        frame(seconds);
        // Summed step by step like the timer's total, so both gather the same rounding.
        expected += 0.02;
        EXPECT_DOUBLE_EQ(timer_sim_delta(), 0.02);
        EXPECT_DOUBLE_EQ(timer_sim_total(), expected);
    }
    // A negative value switches the override off, and the next step is the measured 0.1 s again.
    timer_set_delta_override(-1.0);
    frame(0.1);
    EXPECT_DOUBLE_EQ(timer_sim_delta(), 0.1);
}

TEST_F(TimerTest, OverrideDoesNotMoveAPausedSimulation)
{
    timer_set_delta_override(0.02);
    frame(0.1);
    frame(0.1, true);
    EXPECT_DOUBLE_EQ(timer_sim_delta(), 0.0);
    EXPECT_DOUBLE_EQ(timer_sim_total(), 0.02);
    frame(0.1);
    EXPECT_DOUBLE_EQ(timer_sim_delta(), 0.02);
    EXPECT_DOUBLE_EQ(timer_sim_total(), 0.04);
}

TEST_F(TimerTest, OverrideThatIsNoFiniteNumberIsIgnored)
{
    for (auto const bad : {std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()})
    {
        timer_reset();
        clock.now = 0;
        timer_set_delta_override(bad);
        frame(0.5);
        EXPECT_DOUBLE_EQ(timer_sim_delta(), 0.5);
        EXPECT_DOUBLE_EQ(timer_sim_total(), 0.5);
    }
}

TEST_F(TimerTest, SkipFrameDropsTheTimeSpentBefore)
{
    clock.now = 100 * ns_per_s; // loading took 100 s since the clock started
    timer_skip_frame();
    EXPECT_DOUBLE_EQ(timer_real_delta(), 0.0);
    EXPECT_DOUBLE_EQ(timer_sim_delta(), 0.0);
    EXPECT_DOUBLE_EQ(timer_real_total(), 100.0);
    EXPECT_DOUBLE_EQ(timer_sim_total(), 1.0); // the clamped step still counts
    frame(0.02);
    EXPECT_DOUBLE_EQ(timer_sim_delta(), 0.02);
}

TEST_F(TimerTest, SkipFrameFollowsThePauseState)
{
    // timer_skip_frame takes no pause argument, so the state has to come from here.
    Global.pause_state = 1;
    clock.now = 5 * ns_per_s;
    timer_skip_frame();
    EXPECT_DOUBLE_EQ(timer_sim_total(), 0.0);
    EXPECT_DOUBLE_EQ(timer_real_total(), 5.0);
}

TEST_F(TimerTest, StopwatchKeepsAMovingAverage)
{
    clock.now = 42 * ns_per_s;
    // Construction starts the watch: the first stop() below has no start() before it and must not
    // count the 42 s already on the clock.
    stopwatch watch;
    EXPECT_NEAR(watch.average(), 33.3335, 1e-4);
    clock.now += 2'500'000; // 2500 µs
    watch.stop();
    EXPECT_EQ(watch.last_duration, 2500);
    // The old sum fades by 5% and the new time is added in milliseconds: 633.34 + 2.5 = 635.84.
    // The average is a twentieth of that, 31.79, as 666.67 gave 33.3335 at the start.
    EXPECT_FLOAT_EQ(watch.accumulator, 666.67f * 0.95f + 2.5f);
    EXPECT_NEAR(watch.average(), 31.79, 0.01);

    watch.start();
    clock.now += 999; // below one microsecond
    watch.stop();
    EXPECT_EQ(watch.last_duration, 0);
}

TEST(Stopwatches, ElevenInTheirFixedOrder)
{
    ASSERT_EQ(stopwatches::all.size(), 11u);
    EXPECT_EQ(stopwatches::all.front().name, "gfx_total");
    EXPECT_EQ(stopwatches::all.front().watch, &stopwatches::gfx_total);
    // Position matters as well as name, so an entry inserted or moved before this one fails here.
    EXPECT_EQ(stopwatches::all[6].name, "sim_total");
    EXPECT_EQ(stopwatches::all[6].watch, &stopwatches::sim_total);
    EXPECT_EQ(stopwatches::all.back().name, "mainloop_total");
    EXPECT_EQ(stopwatches::all.back().watch, &stopwatches::mainloop_total);
}

} // namespace
