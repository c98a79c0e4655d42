/*
 * Each timer_update reads the installed clock, takes the difference to the previous reading as the
 * real step and derives the simulated step from it; the getters report that stored state until the
 * next update. The stopwatches read the same clock but keep their own averages.
 */
#include "core/timer.h"

#include "core/globals.h"

#include <chrono>
#include <cmath>

namespace
{

std::int64_t steady_now()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

constexpr std::int64_t clock_frequency = 1'000'000'000; // ticks per second of the timer clock

// Set at compile time, so stopwatches built during static initialisation already find a clock to
// read.
constinit timer_clock active_clock = &steady_now;

struct timer_state
{
    std::int64_t previous_counter{0};
    double real_delta{0.0};
    double sim_delta{0.0};
    double real_total{0.0};
    double sim_total{0.0};
    double delta_override{-1.0};
    bool paused{false}; // the last measurement was taken while paused
};

constinit timer_state timer;

// Compared exactly, since -1.0 is the mark for no override; 0.0 counts as a set step.
bool override_set()
{
    return timer.delta_override != -1.0;
}

} // namespace

void timer_set_clock(timer_clock clock)
{
    active_clock = clock ? clock : &steady_now;
}

std::int64_t timer_clock_now()
{
    return active_clock();
}

void timer_update(bool paused)
{
    auto const counter = timer_clock_now();
    timer.real_delta = static_cast<double>(counter - timer.previous_counter) / static_cast<double>(clock_frequency);
    timer.real_total += timer.real_delta;
    timer.paused = paused;
    if (paused)
    {
        timer.sim_delta = 0.0;
    }
    else
    {
        timer.sim_delta = timer.real_delta * Global.timespeed;
        // At time speed 1 a stall of 3 s gives a step of 1 s, while real_total still grows by 3 s.
        if (timer.sim_delta > 1.0)
        {
            timer.sim_delta = 1.0;
        }
        // sim_delta keeps the scaled step even with an override set; timer_sim_delta repeats this
        // choice when asked.
        timer.sim_total += override_set() ? timer.delta_override : timer.sim_delta;
    }
    timer.previous_counter = counter;
}

void timer_skip_frame()
{
    // Moves previous_counter up to now, so the next step leaves out the time before this call.
    timer_update(Global.pause_state != 0);
    timer.real_delta = 0.0;
    timer.sim_delta = 0.0;
}

std::int64_t timer_last_measurement()
{
    return timer.previous_counter;
}

double timer_real_delta()
{
    return timer.real_delta;
}

double timer_sim_delta()
{
    // a paused simulation stands still, also with a fixed step set
    if (timer.paused)
    {
        return 0.0;
    }
    return override_set() ? timer.delta_override : timer.sim_delta;
}

double timer_real_total()
{
    return timer.real_total;
}

double timer_sim_total()
{
    return timer.sim_total;
}

void timer_set_delta_override(double seconds)
{
    // a zero rate in the settings gives an infinite step, which would wreck the simulation time
    timer.delta_override = std::isfinite(seconds) ? seconds : -1.0;
}

double timer_delta_override()
{
    return timer.delta_override;
}

void timer_reset()
{
    // The installed clock stays; previous_counter is 0 again, so the next update measures from the
    // clock's zero.
    timer = timer_state{};
}

stopwatch::stopwatch() : start_time(timer_clock_now()) {}

void stopwatch::start()
{
    start_time = timer_clock_now();
}

void stopwatch::stop()
{
    last_duration = (timer_clock_now() - start_time) / 1000;
    // A steady duration of d milliseconds settles where a = 0.95 a + d, which is 20 d: 10 ms
    // settles at 200, and average() gives 10 again.
    accumulator = accumulator * 0.95f + static_cast<float>(last_duration) / 1000.f;
}

namespace stopwatches
{
// defined in the order the user interface lists them
stopwatch gfx_total;
stopwatch gfx_color;
stopwatch gfx_shadows;
stopwatch gfx_reflections;
stopwatch gfx_swap;
stopwatch gfx_gui;
stopwatch sim_total;
stopwatch sim_dynamics;
stopwatch sim_events;
stopwatch sim_ai;
stopwatch mainloop_total;

const std::array<named, 11> all{{
    {"gfx_total", &gfx_total},
    {"gfx_color", &gfx_color},
    {"gfx_shadows", &gfx_shadows},
    {"gfx_reflections", &gfx_reflections},
    {"gfx_swap", &gfx_swap},
    {"gfx_gui", &gfx_gui},
    {"sim_total", &sim_total},
    {"sim_dynamics", &sim_dynamics},
    {"sim_events", &sim_events},
    {"sim_ai", &sim_ai},
    {"mainloop_total", &mainloop_total},
}};
} // namespace stopwatches
