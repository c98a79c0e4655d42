// What the driver, its speed table, the events and the vehicles ask of a loaded timetable, the stations'
// announcements and the export for the screen scripts. Nothing here reads past the last entry: an index beyond it is
// the end of the route.

#include "ai/timetable.h"

#include <algorithm>
#include <string_view>

#include "application/dictionary_source.h"
#include "core/globals.h"
#include "core/random.h"
#include "core/utilities.h"

namespace
{

// Stands in wherever there is no station to announce; no sound file is loaded into it here, unlike
// the sources filled by LoadStationSounds.
sound_source fresh_announcement()
{
    return sound_source{sound_placement::engine, 50.f};
}

} // namespace

// Null means that the route has ended or the index is negative. Index 0 still gives an entry,
// although the searches and loops over stations start at 1. The pointer refers into entries, so it
// follows later changes to that entry.
TTimetableEntry const* TTimetable::CurrentEntry() const
{
    if (RouteFinished() || current_index < 0)
    {
        return nullptr;
    }
    return &entries[current_index];
}

std::string TTimetable::NextStationName() const
{
    return RouteFinished() ? std::string("[End of route]") : next_station_name;
}

bool TTimetable::SelectStation(std::string const& Name)
{
    static constexpr std::string_view stop_prefix = "PassengerStopPoint:";
    std::string name = Name;
    // The prefix is 19 characters long, so "PassengerStopPoint:Abc" is cut right after the colon
    // and compared as "abc".
    if (name.size() > 18 && name.starts_with(stop_prefix))
    {
        name = to_lower_copy(std::string_view(name).substr(stop_prefix.size()));
    }
    int const last = std::min(station_count, max_stations);
    // The first match wins when a station name occurs twice. A name that is not found leaves the
    // index, the next station and the speed limit as they were.
    for (int i = 1; i <= last; ++i)
    {
        if (to_lower_copy(entries[i].station_name) == name)
        {
            current_index = i;
            next_station_name = entries[i].station_name;
            max_velocity = entries[i].vmax;
            return true;
        }
    }
    return false;
}

// Works only at the awaited station: Name must equal next_station_name exactly, case included. The
// index is not advanced here, so the current entry stays valid until departure.
bool TTimetable::UpdateOnArrival(int Hour, int Minute, int Second, std::string const& Name)
{
    auto const* current = CurrentEntry();
    if (current == nullptr || Name != next_station_name)
    {
        return false;
    }
    bool const last = current_index >= station_count;
    if (!last)
    {
        // With this station at km 12.0 and the next at 10.5 the direction becomes -1; equal
        // kilometres give 1. The last station has no next one to compare with, so the former
        // direction is kept.
        km_direction = entries[current_index + 1].km < current->km ? -1 : 1;
    }
    // 0.0167 turns seconds into a fraction of a minute: 30 seconds add about 0.5.
    minutes_to_departure = minutes_difference(Hour, Minute + Second * 0.0167, current->departure_hour,
                                              current->departure_minute);
    if (last)
    {
        next_station_name.clear();
    }
    else
    {
        next_station_name = entries[current_index + 1].station_name;
        max_velocity = entries[current_index + 1].vmax;
    }
    return true;
}

// A negative arrival hour marks a station passed without stopping. A missing entry counts as a
// stop, so the end of the route is never taken for a station to run through.
bool TTimetable::StopsAtCurrentEntry() const
{
    auto const* current = CurrentEntry();
    return current == nullptr || current->arrival_hour >= 0;
}

bool TTimetable::CurrentEntryIsPt() const
{
    auto const* current = CurrentEntry();
    return current != nullptr && current->pt;
}

// Neither entry 0 nor the last station can carry the mark, whatever their station_info holds.
bool TTimetable::CurrentEntryHasMark() const
{
    return current_index > 0 && current_index < station_count && contains_char(entries[current_index].station_info, '@');
}

int TTimetable::CurrentRadioChannel() const
{
    auto const* current = CurrentEntry();
    return current != nullptr ? current->radio_channel : -1;
}

// Before the first station departure is free, at the last one it never comes, and a station
// without an arrival hour does not hold the train. Otherwise the remaining minutes must have run
// down to zero or below.
bool TTimetable::DepartureReached(double Hour, double Minute) const
{
    if (current_index < 1)
    {
        return true;
    }
    if (current_index >= station_count)
    {
        return false;
    }
    auto const& current = entries[current_index];
    if (current.arrival_hour < 0)
    {
        return true;
    }
    return minutes_difference(Hour, Minute, current.departure_hour, current.departure_minute) <= 0.0;
}

// Zero to one minute reads as 0, while a negative value passes through as lateness: 1.5 stays 1.5,
// 0.6 becomes 0, -0.3 stays -0.3.
double TTimetable::MinutesToDeparture() const
{
    return minutes_to_departure > 1.0 || minutes_to_departure < 0.0 ? minutes_to_departure : 0.0;
}

// Counts from the entry at start_index, not from the current one; the driver moves start_index
// once the train has covered the announcement distance. The result is negative after the departure
// time.
double TTimetable::SecondsToDeparture(double Hour, double Minute) const
{
    if (start_index < 0 || start_index > max_stations)
    {
        return 0.0;
    }
    auto const& start = entries[start_index];
    if (start.arrival_hour < 0)
    {
        return 0.0;
    }
    return minutes_difference(Hour, Minute, start.departure_hour, start.departure_minute) * 60.0;
}

std::string TTimetable::RelationText() const
{
    if (relation_from.empty() || relation_to.empty())
    {
        return {};
    }
    return relation_from + " - " + relation_to;
}

sound_source TTimetable::CurrentStationSound() const
{
    auto const* current = CurrentEntry();
    return current != nullptr ? current->announcement : fresh_announcement();
}

// The clamp keeps the index inside the array; with no stations it falls on entry 0.
sound_source TTimetable::LastStationSound() const
{
    return entries[std::clamp(station_count, 0, max_stations)].announcement;
}

sound_source TTimetable::NextStopSound() const
{
    if (CurrentEntry() == nullptr)
    {
        return fresh_announcement();
    }
    int const last = std::min(station_count, max_stations);
    // The search begins with the current entry itself. With 4 passed through and 5 a stop, index 4
    // yields the announcement of 5.
    for (int i = current_index; i <= last; ++i)
    {
        if (entries[i].arrival_hour != -1)
        {
            return entries[i].announcement;
        }
    }
    return fresh_announcement();
}

void TTimetable::LoadStationSounds()
{
    int const last = std::min(station_count, max_stations);
    for (int i = 1; i <= last; ++i)
    {
        auto& entry = entries[i];
        if (entry.arrival_hour == -1)
        {
            continue;
        }
        std::string name = entry.station_name;
        // Cuts the three characters of the suffix, so "Abc_po" looks for the sound of "Abc". A
        // name made of the suffix alone becomes empty and is skipped below.
        if (name.ends_with("_po"))
        {
            name.resize(name.size() - 3);
        }
        // names are data: one that leads out of the data tree names no file
        if (!inside_data_tree(name) || name.empty())
        {
            continue;
        }
        // Candidates are the scenery's own folder and the common one, each with three extensions.
        // Without a match the entry keeps the announcement it had.
        auto const [found, extension] =
            find_existing_file({Global.scenery_path + name, "sounds/sip/" + name}, {".ogg", ".flac", ".wav"});
        if (found.empty())
        {
            continue;
        }
        entry.announcement = sound_source{sound_placement::engine, -10.f};
        entry.announcement.deserialize_string(found + extension, 0);
    }
}

void TTimetable::ExportToDictionary(dictionary_source& Output) const
{
    Output.insert_text("trainnumber", train_number);
    Output.insert_text("traincategory", train_category);
    Output.insert_text("trainname", train_name);
    Output.insert_number("train_brakingmassratio", braking_mass_ratio);
    Output.insert_text("train_enginetype", engine_type);
    Output.insert_number("train_engineload", engine_load);
    Output.insert_text("train_stationfrom", relation_from);
    Output.insert_text("train_stationto", relation_to);
    Output.insert_integer("train_stationindex", current_index);
    Output.insert_integer("train_stationcount", station_count);
    Output.insert_integer("train_stationstart", start_index);
    int const last = std::min(station_count, max_stations);
    // Keys are numbered from 1 like the entries, for example "train_station3_vmax". Station names
    // and info are transliterated to ASCII, unlike the relation and train name above.
    for (int i = 1; i <= last; ++i)
    {
        auto const& entry = entries[i];
        std::string const prefix = "train_station" + std::to_string(i) + "_";
        Output.insert_text(prefix + "name", ascii_transliterate(entry.station_name));
        Output.insert_text(prefix + "fclt", ascii_transliterate(entry.station_info));
        Output.insert_number(prefix + "lctn", entry.km);
        Output.insert_number(prefix + "vmax", entry.vmax);
        Output.insert_integer(prefix + "ah", entry.arrival_hour);
        Output.insert_number(prefix + "am", entry.arrival_minute);
        Output.insert_integer(prefix + "dh", entry.departure_hour);
        Output.insert_number(prefix + "dm", entry.departure_minute);
        Output.insert_integer(prefix + "tracks", entry.tracks);
    }
}
