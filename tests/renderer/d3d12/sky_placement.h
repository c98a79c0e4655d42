// Places the sun and the moon of the world environment for a test: the scenario clock set to a date and a time
// of day, both bodies updated from it. The clock, the sun and the moon are put back when the placement ends.
#pragma once

#include <glm/geometric.hpp>

#include "core/scenario_clock.h"
#include "simulation/world_environment.h"
#include "tests/support/saved_value.h"

class sky_placement
{
public:
    sky_placement() = default;
    sky_placement(sky_placement const&) = delete;
    sky_placement& operator=(sky_placement const&) = delete;

    void at(int Year, int DayOfYear, int MinuteOfDay)
    {
        auto& clock = scenario_clock_instance();
        clock.year = static_cast<std::uint16_t>(Year);
        clock.set_day_and_minute(DayOfYear, MinuteOfDay);
        clock.second = 0;
        simulation::Environment.sun.set_time_override(-1, -1, -1);
        simulation::Environment.moon.set_time_override(-1, -1, -1);
        simulation::Environment.sun.update();
        simulation::Environment.moon.update(true);
    }

    // The first minute of the day from `From` to `To` (in steps of `Step`) at which the bodies stand as asked;
    // false, with the bodies at `To`, when there is none.
    template <typename Condition>
    bool first(int Year, int DayOfYear, int From, int To, int Step, Condition&& Holds)
    {
        for (int minute = From; minute <= To; minute += Step)
        {
            at(Year, DayOfYear, minute);
            if (Holds(simulation::Environment.sun, simulation::Environment.moon))
            {
                return true;
            }
        }
        return false;
    }

    // A night of the year's first two months with the sun well down and the moon high, away from the sun.
    bool moonlit_night(int Year)
    {
        return first_night(Year, [](sky_sun const& Sun, sky_moon const& Moon) {
            return Sun.direction().y < -0.2f && Moon.direction().y > 0.3f &&
                   glm::dot(Sun.direction(), Moon.direction()) < 0.f;
        });
    }
    // A night of the year's first two months with both below the horizon.
    bool dark_night(int Year)
    {
        return first_night(Year, [](sky_sun const& Sun, sky_moon const& Moon) {
            return Sun.direction().y < -0.2f && Moon.direction().y < -0.1f;
        });
    }

private:
    template <typename Condition>
    bool first_night(int Year, Condition&& Holds)
    {
        for (int day = 1; day < 60; ++day)
        {
            if (first(Year, day, 0, 23 * 60, 30, Holds))
            {
                return true;
            }
        }
        return false;
    }

    saved_value<scenario_clock> m_clock{scenario_clock_instance()};
    saved_value<sky_sun> m_sun{simulation::Environment.sun};
    saved_value<sky_moon> m_moon{simulation::Environment.moon};
};
