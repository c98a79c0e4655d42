#pragma once

// The simulated calendar date and time of day of the running scenario, and the calendar arithmetic that the
// clock gauges, timetables, event launchers and sky need.

#include <cstdint>
#include <utility>

struct scenario_clock
{
    // the first eight fields have the layout of a SYSTEMTIME record
    std::uint16_t year{0};
    std::uint16_t month{0};       // 1 to 12
    std::uint16_t day_of_week{0}; // 0 Sunday to 6 Saturday
    std::uint16_t day{0};         // day of the month, from 1
    std::uint16_t hour{0};
    std::uint16_t minute{0};
    std::uint16_t second{0};
    std::uint16_t millisecond{0};
    double millisecond_accumulator{0.0}; // milliseconds of the current second, with fractions
    std::int32_t year_day{0};            // 1 for 1 January; moved only by init and set_day_and_minute
    double utc_offset{0.0};              // hours: UTC = local time + offset; -1 winter time, -2 summer time

    // Lengths of the months, row 0 for common years and row 1 for leap years; entry 0 of each row is unused.
    static constexpr std::int8_t month_lengths[2][13] = {{0, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31},
                                                         {0, 31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31}};

    // Sets the date from the stamp (local time in seconds since 1970, kept as if it were UTC) and the time of day
    // from the present hour and minute (the scenario's start time) plus the "scenario.time.offset" setting.
    void init(std::int64_t stamp);
    // Moves the clock forward by a non-negative number of seconds, with every carry up to the year.
    void advance(double seconds);
    void set_day_and_minute(std::int32_t yday, std::int32_t minute_of_day);
    // Julian day number of the clock's date.
    std::int32_t julian_day() const;

    static bool is_leap(int year);
    static std::int32_t day_of_year(int day, int month, int year);
    // (month, day) of a day of the year; days past the year's end stay in December
    static std::pair<int, int> month_day_from_yday(int year, int yday);
    // Day of the month of the n-th (1 to 5) weekday (1 Sunday to 7 Saturday); n = 5 gives the last one.
    static int nth_weekday(int n, int weekday, int month, int year);
};

// The one clock of the running scenario.
scenario_clock& scenario_clock_instance();

// A time in minutes less its whole days, the sign kept, in whole minutes towards zero: the same time of day for any
// time an int holds, and 0 for a time that is no number or infinite (a setting read as such moves no clock).
int minutes_within_day(float Minutes);
