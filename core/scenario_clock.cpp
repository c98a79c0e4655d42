#include "core/scenario_clock.h"

#include "core/globals.h"

#include <algorithm>
#include <cmath>
#include <ctime>

namespace
{
int leap_row(int year)
{
    return scenario_clock::is_leap(year) ? 1 : 0;
}
} // namespace

int minutes_within_day(float Minutes)
{
    return std::isfinite(Minutes) ? static_cast<int>(std::fmod(Minutes, 1440.f)) : 0;
}

bool scenario_clock::is_leap(int year)
{
    return (year % 4 == 0) && ((year % 100 != 0) || (year % 400 == 0));
}

void scenario_clock::init(std::int64_t stamp)
{
    // the scenario's start time, moved by the configured offset and wrapped into one day
    auto t = minutes_within_day(static_cast<float>(hour * 60 + minute) + Global.scenario_time_offset * 60.f);
    if (!std::isfinite(Global.scenario_time_offset))
    {
        t = hour * 60 + minute;
    }
    t %= 1440;
    if (t < 0)
    {
        t += 1440;
    }
    auto const new_hour = (t / 60) % 24;
    auto const new_minute = t % 60;

    auto const time = static_cast<std::time_t>(stamp);
    std::tm broken{};
    gmtime_r(&time, &broken);
    year = static_cast<std::uint16_t>(broken.tm_year + 1900);
    month = static_cast<std::uint16_t>(broken.tm_mon + 1);
    day_of_week = static_cast<std::uint16_t>(broken.tm_wday);
    day = static_cast<std::uint16_t>(broken.tm_mday);
    hour = static_cast<std::uint16_t>(broken.tm_hour);
    minute = static_cast<std::uint16_t>(broken.tm_min);
    second = static_cast<std::uint16_t>(broken.tm_sec);
    millisecond = 0;

    if (Global.movelight > 0.f)
    {
        // the settings pick the day of the year; the day of the week stays that of the stamp
        auto const [m, d] = month_day_from_yday(year, static_cast<int>(Global.movelight));
        month = static_cast<std::uint16_t>(m);
        day = static_cast<std::uint16_t>(d);
    }

    hour = static_cast<std::uint16_t>(std::clamp(new_hour, 0, 23));
    minute = static_cast<std::uint16_t>(std::clamp(new_minute, 0, 59));
    second = 0;

    year_day = day_of_year(day, month, year);

    // Central European summer time runs from the last Sunday of March to the last Sunday of October; both ends are
    // compared as days of the year, at midday
    auto const summer_start = day_of_year(nth_weekday(5, 1, 3, year), 3, year);
    auto const summer_end = day_of_year(nth_weekday(5, 1, 10, year), 10, year);
    utc_offset = (summer_start <= year_day && year_day < summer_end) ? -2.0 : -1.0;
}

void scenario_clock::advance(double seconds)
{
    // carried in wide integers: a jump of a day or more would overflow the 16-bit fields on the way
    millisecond_accumulator += seconds * 1000.0;
    std::int64_t whole_seconds = 0;
    if (millisecond_accumulator >= 1000.0)
    {
        whole_seconds = static_cast<std::int64_t>(std::floor(millisecond_accumulator / 1000.0));
        millisecond_accumulator -= static_cast<double>(whole_seconds) * 1000.0;
        if (millisecond_accumulator < 0.0)
        {
            millisecond_accumulator += 1000.0;
            --whole_seconds;
        }
        while (millisecond_accumulator >= 1000.0)
        {
            millisecond_accumulator -= 1000.0;
            ++whole_seconds;
        }
    }
    millisecond = static_cast<std::uint16_t>(std::floor(millisecond_accumulator));

    auto const total_seconds = second + whole_seconds;
    second = static_cast<std::uint16_t>(total_seconds % 60);
    auto const total_minutes = minute + total_seconds / 60;
    minute = static_cast<std::uint16_t>(total_minutes % 60);
    auto const total_hours = hour + total_minutes / 60;
    hour = static_cast<std::uint16_t>(total_hours % 24);
    auto const days = total_hours / 24;
    day_of_week = static_cast<std::uint16_t>((day_of_week + days) % 7);

    std::int64_t day_of_month = day + days;
    // a clock that was never set has no month, and so no month length to carry over
    while (month >= 1 && month <= 12 && day_of_month > month_lengths[leap_row(year)][month])
    {
        day_of_month -= month_lengths[leap_row(year)][month];
        if (++month > 12)
        {
            month = 1;
            ++year;
        }
    }
    day = static_cast<std::uint16_t>(day_of_month);
}

void scenario_clock::set_day_and_minute(std::int32_t yday, std::int32_t minute_of_day)
{
    year_day = yday;
    auto const [m, d] = month_day_from_yday(year, yday);
    month = static_cast<std::uint16_t>(m);
    day = static_cast<std::uint16_t>(d);
    hour = static_cast<std::uint16_t>(minute_of_day / 60);
    minute = static_cast<std::uint16_t>(minute_of_day % 60);
}

std::int32_t scenario_clock::julian_day() const
{
    auto const c = static_cast<int>(std::floor(static_cast<float>(12 - month) / 10.f));
    auto const y = year - c;
    auto const d = static_cast<int>(std::floor((month < 3 ? month + 9 : month - 3) * 30.6 + 0.5));
    auto const e = static_cast<int>(std::floor((y + 4712) * 365.25));
    auto j = d + e + day + 59;
    if (j > 2299160)
    {
        // Gregorian reform
        j -= static_cast<int>(std::floor(std::floor(y * 0.01 + 49) * 0.75)) - 38;
    }
    return j;
}

std::int32_t scenario_clock::day_of_year(int day, int month, int year)
{
    auto const row = leap_row(year);
    auto result = day;
    for (auto m = 1; m < month && m <= 12; ++m)
    {
        result += month_lengths[row][m];
    }
    return result;
}

std::pair<int, int> scenario_clock::month_day_from_yday(int year, int yday)
{
    auto const row = leap_row(year);
    auto before = 0; // days of the year before the month
    for (auto m = 1; m <= 12; ++m)
    {
        auto const end = before + month_lengths[row][m];
        if (end >= yday || m == 12)
        {
            return {m, yday - before};
        }
        before = end;
    }
    return {12, yday - before}; // not reached
}

int scenario_clock::nth_weekday(int n, int weekday, int month, int year)
{
    auto y = year;
    auto m = month;
    if (m < 3)
    {
        y -= 1;
        m += 12;
    }
    // weekday of the first of the month, 1 Sunday to 7 Saturday
    auto const s = 1 + (26 * (m + 1)) / 10 + y + y / 4 + 6 * (y / 100) + y / 400;
    auto const first = ((s % 7) + 6) % 7 + 1;
    auto result = 7 * n - 6 + (((weekday - first) % 7) + 7) % 7;
    if (n == 5)
    {
        auto const length = month_lengths[leap_row(year)][month];
        while (result > length)
        {
            result -= 7;
        }
    }
    return result;
}

scenario_clock& scenario_clock_instance()
{
    static scenario_clock clock;
    return clock;
}
