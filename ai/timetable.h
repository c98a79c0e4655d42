#pragma once

// TTimetable, one train's timetable: who the train is (number, category, name, relation, engine), up to 100 station
// rows with their kilometre, speed limit, arrival and departure, radio channel and announcement, and the cursor that
// the train's driver moves from station to station. Rows fill the entries 1..StationCount; entry 0 is never a row.
//
// The timetable file ("<scenery folder><train number>.txt") is a table ruled with underscores and bars, read token by
// token (timetable_file.cpp); a number between 10 and 200 without a file is a timetable of that speed alone.

#include <array>
#include <string>

#include "audio/sound_source.h"

class dictionary_source;

// One station row.
struct TTimetableEntry
{
    float km{0.f};
    float vmax{-1.f}; // km/h from this station on; -1 not given
    std::string station_name{"nowhere"};
    std::string station_info; // the tokens of the row's info cell, joined without separators
    int tracks{1};
    int arrival_hour{-1}; // -1 no arrival: the train does not stop
    float arrival_minute{-1.f};
    int departure_hour{-1};
    float departure_minute{-1.f};
    float closing_value{0.f}; // the number in the last cell of a row line
    bool pt{false};
    int radio_channel{-1}; // -1 none
    sound_source announcement{sound_placement::engine, 50.f};
};

class TTimetable
{
public:
    static constexpr int max_stations = 100;

    explicit TTimetable(std::string const& TrainNumber = "none");

    // Everything but the category and the name back to a fresh table of the train number.
    void Reset(std::string const& TrainNumber);
    // From the entry down to entry 0, gives the speed to each entry that has none, stopping at the first that has
    // one. Nothing for a negative index.
    void FillSpeedBackwards(int Index, float Speed);
    // Reads "<SceneryFolder><train number>.txt", loads the station announcements and moves every time by
    // ShiftMinutes plus the scenario's time offset. 0 when loaded; -8 no file and the number is no speed, -5 the file
    // ends before the relation, -4 a row has no opening bracket. What was read stays after a failure.
    int LoadFile(std::string const& SceneryFolder, int ShiftMinutes);

    // --- queries (timetable_queries.cpp) ---
    //
    // The current entry is the one at the current index; past the last entry the route is finished. Times are
    // compared with minutes_difference.

    // Whether the route is finished (the current index is past the last entry).
    bool RouteFinished() const { return current_index > station_count || current_index > max_stations; }
    // "[End of route]" once the route is finished, else the next station's name.
    std::string NextStationName() const;
    // On to the next entry; its index.
    int NextEntry() { return ++current_index; }
    // Makes the entry of the name current ("PassengerStopPoint:" and a name compare in lower case).
    bool SelectStation(std::string const& Name);
    // Arrival at the station of the name at the time: the minutes to departure, the next station and its speed.
    // False unless the name is the next station's.
    bool UpdateOnArrival(int Hour, int Minute, int Second, std::string const& Name);
    // True past the last entry or when the current entry has an arrival.
    bool StopsAtCurrentEntry() const;
    bool CurrentEntryIsPt() const;
    // The current entry, neither the first nor the last, holds "@" in its info.
    bool CurrentEntryHasMark() const;
    int CurrentRadioChannel() const;
    bool DepartureReached(double Hour, double Minute) const;
    double MinutesToDeparture() const;
    // Seconds from the time to the departure of the start entry; 0 when it has no stop.
    double SecondsToDeparture(double Hour, double Minute) const;
    std::string RelationText() const;

    // Copies of announcements: of the current entry, of the last one, and of the next stop from the current entry
    // on; a fresh sound past the end.
    sound_source CurrentStationSound() const;
    sound_source LastStationSound() const;
    sound_source NextStopSound() const;
    // Each stop's announcement from "<scenery folder><name>" or "sounds/sip/<name>" (.ogg, .flac or .wav), a
    // trailing "_po" left off the name.
    void LoadStationSounds();

    // Appends the train's values and then each station's to the dictionary.
    void ExportToDictionary(dictionary_source& Output) const;

    std::string train_number;
    std::string train_category;
    std::string train_name;
    double max_velocity{100.0}; // km/h
    std::string relation_from;
    std::string relation_to;
    double braking_mass_ratio{0.0}; // percent
    std::string engine_type;
    double engine_load{0.0};
    std::array<TTimetableEntry, max_stations + 1> entries;
    int station_count{0};
    int current_index{0};
    int start_index{0};
    std::string next_station_name{"nowhere"};
    double minutes_to_departure{0.0};
    int km_direction{1};

private:
    // The current entry, null once the route is finished.
    TTimetableEntry const* CurrentEntry() const;
    int ReadFile(std::string const& Path);
    void ShiftTimes(int ShiftMinutes);
};
