/*
 * Resets a timetable to its blank state and spreads a speed limit back over earlier rows lacking
 * one.
 */
#include "ai/timetable.h"

#include <algorithm>

TTimetable::TTimetable(std::string const& TrainNumber)
{
    Reset(TrainNumber);
}

void TTimetable::Reset(std::string const& TrainNumber)
{
    train_number = TrainNumber;
    station_count = 0;
    current_index = 0;
    start_index = 0;
    next_station_name = "nowhere";
    minutes_to_departure = 0.0;
    km_direction = 1;
    relation_from.clear();
    relation_to.clear();
    for (auto& entry : entries)
    {
        // Also returns vmax to -1, the mark FillSpeedBackwards looks for.
        entry = TTimetableEntry{};
    }
    max_velocity = 100.0;
    braking_mass_ratio = 0.0;
    engine_type.clear();
    engine_load = 0.0;
}

void TTimetable::FillSpeedBackwards(int Index, float Speed)
{
    if (Index < 0)
    {
        return;
    }
    // With entries 0 to 3 at -1, 60, -1, -1, index 3 and speed 80 fill 3 and 2, then stop.
    for (int i = std::min(Index, max_stations); i >= 0 && entries[i].vmax == -1.f; --i)
    {
        entries[i].vmax = Speed;
    }
}
