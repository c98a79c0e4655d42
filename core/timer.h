#pragma once

// Simulation timer: turns wall-clock time into the time step of each simulation step, and keeps the running totals
// of real and simulated time. Beside it, the stopwatches that time parts of a frame.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

// Monotonic clock read by the timer and the stopwatches, in nanoseconds. The program uses std::chrono::steady_clock;
// tests install a clock of their own.
using timer_clock = std::int64_t (*)();
void timer_set_clock(timer_clock clock); // nullptr restores the steady clock
std::int64_t timer_clock_now();          // nanoseconds of the installed clock

// One measurement: the real time since the previous one, scaled by the current time speed and clamped to one
// second, or zero while paused; a time-step override replaces the unpaused step.
void timer_update(bool paused);
// A measurement whose deltas are dropped afterwards (the time spent loading is not simulated).
void timer_skip_frame();

// The clock's reading at the last measurement: where the next step's real time begins.
std::int64_t timer_last_measurement();

double timer_real_delta();
// The step of the last measurement: the override when one is set, else the scaled step; 0 while paused.
double timer_sim_delta();
double timer_real_total();
double timer_sim_total();
// Fixed simulation step in seconds; -1 removes it. A step that is not a finite number removes it as well.
void timer_set_delta_override(double seconds);
// The fixed step set, -1 when none is.
double timer_delta_override();

// Puts the timer back into its state at program start (for tests and a fresh session).
void timer_reset();

struct stopwatch
{
    std::int64_t start_time{0};    // nanoseconds of the timer clock at the last start
    float accumulator{666.67f};    // 20 × the moving average in milliseconds
    std::int64_t last_duration{0}; // microseconds

    stopwatch();
    void start();
    void stop();
    // Moving average of the durations in milliseconds; each new duration weighs 0.05.
    float average() const { return accumulator / 20.f; }
};

// The frame's named stopwatches, shown by the performance graph.
namespace stopwatches
{
extern stopwatch gfx_total;
extern stopwatch gfx_color;
extern stopwatch gfx_shadows;
extern stopwatch gfx_reflections;
extern stopwatch gfx_swap;
extern stopwatch gfx_gui;
extern stopwatch sim_total;
extern stopwatch sim_dynamics;
extern stopwatch sim_events;
extern stopwatch sim_ai;
extern stopwatch mainloop_total;

struct named
{
    std::string_view name;
    stopwatch* watch;
};
// All eleven in their fixed order, by the names the user interface shows.
extern const std::array<named, 11> all;
} // namespace stopwatches
