/*
 * Checks a scenario clock in three ways: stepping it by seconds, its calendar arithmetic, and
 * starting it from a time stamp. Starting combines the date of the stamp with the time of day
 * already in the clock, then applies two global settings, an offset in hours and a day of the
 * year. Tests that start a clock therefore use a fixture that zeroes both settings, while the
 * others need no global state.
 */
#include "core/scenario_clock.h"

#include "core/globals.h"

#include <gtest/gtest.h>

#include <limits>

#include <ctime>

namespace
{

// seconds since 1970 of a local date and time, kept as if it were UTC
std::int64_t stamp(int year, int month, int day, int hour = 12, int minute = 0)
{
    // The braces zero the fields not set below. timegm reads the fields as UTC, so the time zone
    // of the machine running the test has no influence.
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    return static_cast<std::int64_t>(timegm(&t));
}

// Writes the fields without any check, so a date of 0, 0, 0 can stand for a clock that has just
// its start time. Weekday and day of the year are left to the caller.
scenario_clock at(int year, int month, int day, int hour, int minute, int second = 0, double ms = 0.0)
{
    scenario_clock clock;
    clock.year = static_cast<std::uint16_t>(year);
    clock.month = static_cast<std::uint16_t>(month);
    clock.day = static_cast<std::uint16_t>(day);
    clock.hour = static_cast<std::uint16_t>(hour);
    clock.minute = static_cast<std::uint16_t>(minute);
    clock.second = static_cast<std::uint16_t>(second);
    clock.millisecond_accumulator = ms;
    return clock;
}

class ScenarioClockTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Global.scenario_time_offset = 0.f;
        Global.movelight = 0.f;
    }
    // Resets the settings to 0, not to what they were before the test.
    void TearDown() override { SetUp(); }
};

TEST(ScenarioClock, MillisecondsAccumulateWithoutAddingASecond)
{
    scenario_clock clock;
    // Each step adds half a millisecond, and the whole part shows: 0.5, 1, 1.5, 2, 2.5 read as 0,
    // 1, 1, 2, 2.
    for (auto const expected : {0, 1, 1, 2, 2})
    {
        clock.advance(0.0005);
        EXPECT_EQ(clock.millisecond, expected);
    }
    EXPECT_EQ(clock.second, 0);
}

TEST(ScenarioClock, YearEndRollsOverEveryField)
{
    auto clock = at(2023, 12, 31, 23, 59, 59, 500.0);
    // The weekday is stepped from what it holds, with 6 wrapping to 0, and not derived from the
    // date: 31 December 2023 was really a Sunday, which is 0.
    clock.day_of_week = 6;
    clock.year_day = 365;
    clock.advance(1.0);
    EXPECT_EQ(clock.year, 2024);
    EXPECT_EQ(clock.month, 1);
    EXPECT_EQ(clock.day, 1);
    EXPECT_EQ(clock.hour, 0);
    EXPECT_EQ(clock.minute, 0);
    EXPECT_EQ(clock.second, 0);
    EXPECT_EQ(clock.millisecond, 500);
    EXPECT_EQ(clock.day_of_week, 0);
    EXPECT_EQ(clock.year_day, 365); // only init and set_day_and_minute move it
}

TEST(ScenarioClock, AdvanceKnowsLeapYears)
{
    auto leap = at(2024, 2, 28, 23, 0);
    leap.advance(3600.0);
    EXPECT_EQ(leap.month, 2);
    EXPECT_EQ(leap.day, 29);

    auto common = at(2023, 2, 28, 23, 0);
    common.advance(3600.0);
    EXPECT_EQ(common.month, 3);
    EXPECT_EQ(common.day, 1);

    auto jump = at(2024, 1, 1, 0, 0); // 400 days ahead at once
    // 366 days lead to 1 January 2025; the 34 left pass January's 31 and end on 4 February.
    jump.advance(400.0 * 86400.0);
    EXPECT_EQ(jump.year, 2025);
    EXPECT_EQ(jump.month, 2);
    EXPECT_EQ(jump.day, 4);
}

TEST(ScenarioClock, UnsetClockAdvancesWithoutHanging)
{
    scenario_clock clock; // all zeros until a scenario sets it
    // Month 0 has no length of its own, yet the day roll-over must still end; the day counts from
    // 0 to 2.
    clock.advance(2.0 * 86400.0);
    EXPECT_EQ(clock.day, 2);
    EXPECT_EQ(clock.hour, 0);
}

TEST(ScenarioClock, CalendarArithmetic)
{
    struct yday_row
    {
        int year, yday, month, day;
    };
    for (auto const& r : {yday_row{2024, 60, 2, 29}, yday_row{2023, 60, 3, 1}, yday_row{2023, 365, 12, 31},
                          yday_row{2023, 31, 1, 31}, yday_row{2023, 32, 2, 1}, yday_row{2024, 366, 12, 31}})
    {
        SCOPED_TRACE(testing::Message() << r.year << " day " << r.yday);
        // Days of the year count from 1. Each row runs both ways, so the two functions must be
        // inverses: day 60 is 29 February in 2024 but 1 March in 2023.
        EXPECT_EQ(scenario_clock::month_day_from_yday(r.year, r.yday), std::make_pair(r.month, r.day));
        EXPECT_EQ(scenario_clock::day_of_year(r.day, r.month, r.year), r.yday);
    }

    struct weekday_row
    {
        // Here weekday 1 is Sunday, unlike day_of_week, where Sunday is 0. An n of 5 means the
        // last one in the month, even if there are just four: 27 October 2024 is a fourth Sunday.
        int n, weekday, month, year, day;
    };
    for (auto const& r :
         {weekday_row{5, 1, 3, 2024, 31}, weekday_row{5, 1, 10, 2024, 27}, weekday_row{1, 1, 3, 2024, 3},
          weekday_row{5, 1, 2, 2024, 25}, weekday_row{5, 5, 2, 2024, 29}, weekday_row{2, 2, 1, 2025, 13}})
    {
        SCOPED_TRACE(testing::Message() << r.n << ". weekday " << r.weekday << " of " << r.month << "/" << r.year);
        EXPECT_EQ(scenario_clock::nth_weekday(r.n, r.weekday, r.month, r.year), r.day);
    }

    // Julian day numbers from Python's date.toordinal() + 1721425
    struct julian_row
    {
        int year, month, day, julian;
    };
    for (auto const& r :
         {julian_row{2000, 1, 1, 2451545}, julian_row{1999, 12, 31, 2451544}, julian_row{2024, 2, 29, 2460370},
          julian_row{2024, 3, 31, 2460401}, julian_row{1970, 1, 1, 2440588}})
    {
        SCOPED_TRACE(testing::Message() << r.day << "." << r.month << "." << r.year);
        EXPECT_EQ(at(r.year, r.month, r.day, 12, 0).julian_day(), r.julian);
    }
}

TEST(ScenarioClock, SetDayAndMinute)
{
    auto clock = at(2024, 1, 1, 0, 0, 30, 250.0);
    clock.day_of_week = 1;
    // The year comes from the clock, so day 60 is a leap day here. Seconds and weekday stay as
    // they were.
    clock.set_day_and_minute(60, 13 * 60 + 5);
    EXPECT_EQ(clock.year_day, 60);
    EXPECT_EQ(clock.month, 2);
    EXPECT_EQ(clock.day, 29);
    EXPECT_EQ(clock.hour, 13);
    EXPECT_EQ(clock.minute, 5);
    EXPECT_EQ(clock.second, 30);
    EXPECT_EQ(clock.day_of_week, 1);
}

TEST_F(ScenarioClockTest, InitFollowsCentralEuropeanSummerTime)
{
    // offsets of Europe/Berlin at 12:00 local time, from Python's zoneinfo (UTC = local + offset)
    struct row
    {
        // The rows sit around the last Sundays of March and October. At noon the night's change
        // has already happened, so 31 March 2024 has -2 and 27 October 2024 has -1.
        int year, month, day;
        double offset;
    };
    for (auto const& r : {
             row{2024, 1, 15, -1},  row{2024, 3, 30, -1},  row{2024, 3, 31, -2},  row{2024, 4, 1, -2},
             row{2024, 7, 1, -2},   row{2024, 10, 26, -2}, row{2024, 10, 27, -1}, row{2024, 10, 28, -1},
             row{2024, 12, 31, -1}, row{2023, 3, 25, -1},  row{2023, 3, 26, -2},  row{2023, 10, 28, -2},
             row{2023, 10, 29, -1}, row{2025, 3, 29, -1},  row{2025, 3, 30, -2},  row{2025, 10, 25, -2},
             row{2025, 10, 26, -1}, row{2026, 3, 28, -1},  row{2026, 3, 29, -2},  row{2026, 10, 24, -2},
             row{2026, 10, 25, -1}, row{2000, 2, 29, -1},  row{2021, 3, 28, -2},  row{2021, 10, 31, -1},
             row{2020, 3, 29, -2},  row{2020, 10, 25, -1}, row{2019, 3, 31, -2},  row{2019, 10, 27, -1},
         })
    {
        SCOPED_TRACE(testing::Message() << r.day << "." << r.month << "." << r.year);
        auto clock = at(1, 1, 1, 12, 0);
        clock.init(stamp(r.year, r.month, r.day));
        EXPECT_EQ(clock.year, r.year);
        EXPECT_EQ(clock.month, r.month);
        EXPECT_EQ(clock.day, r.day);
        EXPECT_EQ(clock.hour, 12);
        EXPECT_EQ(clock.year_day, scenario_clock::day_of_year(r.day, r.month, r.year));
        EXPECT_EQ(clock.utc_offset, r.offset);
    }
}

TEST_F(ScenarioClockTest, InitTakesTheStartTimeWithItsOffset)
{
    auto clock = at(0, 0, 0, 23, 30);
    Global.scenario_time_offset = 1.f;
    // 23:30 plus one hour wraps to 0:30; the 8:15 of the stamp is not used.
    clock.init(stamp(2024, 7, 14, 8, 15));
    EXPECT_EQ(clock.hour, 0); // the date is not moved forward
    EXPECT_EQ(clock.minute, 30);
    EXPECT_EQ(clock.second, 0);
    EXPECT_EQ(clock.day, 14);
    EXPECT_EQ(clock.month, 7);
    EXPECT_EQ(clock.day_of_week, 0); // 14 July 2024 was a Sunday

    auto early = at(0, 0, 0, 0, 15);
    Global.scenario_time_offset = -0.5f;
    early.init(stamp(2024, 7, 14));
    EXPECT_EQ(early.hour, 23);
    EXPECT_EQ(early.minute, 45);
}

TEST_F(ScenarioClockTest, AnOffsetThatIsNoNumberOrOfManyDaysLeavesATimeOfTheDay)
{
    struct offset_case
    {
        float offset;
        int hour; // -1: any hour of the day
        int minute;
    } const offsets[] = {
        {std::numeric_limits<float>::quiet_NaN(), 23, 30},
        {std::numeric_limits<float>::infinity(), 23, 30},
        {1e30f, -1, -1},
        {-1e30f, -1, -1},
        {24.f * 1000.f + 1.f, 0, 30},
    };
    // An offset that isn't finite counts as none. 24001 hours are 1000 days and one hour, so 23:30
    // becomes 0:30. At 1e30 neighbouring floats lie far more than a day apart, so no particular
    // hour can be expected.
    for (auto const& c : offsets)
    {
        SCOPED_TRACE(c.offset);
        auto clock = at(0, 0, 0, 23, 30);
        Global.scenario_time_offset = c.offset;
        clock.init(stamp(2024, 7, 14, 8, 15));
        EXPECT_LT(clock.hour, 24);
        EXPECT_LT(clock.minute, 60);
        if (c.hour >= 0)
        {
            EXPECT_EQ(clock.hour, c.hour);
            EXPECT_EQ(clock.minute, c.minute);
        }
    }
}

TEST_F(ScenarioClockTest, InitTakesTheDayOfYearFromTheSettings)
{
    auto clock = at(0, 0, 0, 10, 0);
    Global.movelight = 60.f;
    clock.init(stamp(2023, 7, 14));
    EXPECT_EQ(clock.month, 3);
    EXPECT_EQ(clock.day, 1);
    EXPECT_EQ(clock.year_day, 60);
    EXPECT_EQ(clock.day_of_week, 5); // still that of the stamp, a Friday
    // The offset follows the replaced date: 1 March is winter time, while the stamp's 14 July
    // would give -2.
    EXPECT_EQ(clock.utc_offset, -1.0);
}

} // namespace
