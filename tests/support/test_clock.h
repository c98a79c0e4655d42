// The timer's clock in the hands of the test: installed while the object
// lives (the steady clock comes back afterwards), it reads `now` and moves
// only when the test moves it.
#pragma once

#include <cstdint>

#include "core/timer.h"

class test_clock
{
public:
    explicit test_clock(std::int64_t start = 0)
    {
        now = start;
        timer_set_clock(&read);
    }
    ~test_clock() { timer_set_clock(nullptr); }
    test_clock(test_clock const&) = delete;
    test_clock& operator=(test_clock const&) = delete;

    // nanoseconds
    static inline std::int64_t now = 0;
    static constexpr std::int64_t ns_per_s = 1'000'000'000;

    static void advance(double seconds) { now += static_cast<std::int64_t>(seconds * ns_per_s); }
    static void advance_ms(double milliseconds) { now += static_cast<std::int64_t>(milliseconds * 1'000'000.0); }

private:
    static std::int64_t read() { return now; }
};
