/*
 * Asks questions of timetables built in memory: where the train is, when it may leave, what comes
 * next and which announcement belongs to a stop. timetable_of() fills the entries from 1 up, a
 * test sets fields such as current_index, start_index or next_station_name by hand, and the
 * answers are compared. Index 0 stands before the route, and one past station_count is its end.
 * StationSounds adds real audio files and a fake renderer. The last two tests follow the same data
 * out to a dictionary and through the hooks by which vehicles and events read a driver's
 * timetable.
 */
#include <cmath>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "ai/driver.h"
#include "ai/install.h"
#include "ai/timetable.h"
#include "application/dictionary_source.h"
#include "core/globals.h"
#include "events/event_hooks.h"
#include "tests/support/fake_audio.h"
#include "tests/support/files.h"
#include "tests/support/scratch_folder.h"
#include "vehicle/driver_hooks.h"

namespace
{

namespace fs = std::filesystem;

// A timetable of the stations, each a stop with its arrival and departure (hour, minute) and km.
struct station
{
    std::string name;
    float km;
    // -1 here and in arrival_minute means no arrival, as at the start of a route or at a station
    // passed through.
    int arrival_hour;
    float arrival_minute;
    int departure_hour;
    float departure_minute;
};

TTimetable timetable_of(std::vector<station> const& Stations)
{
    TTimetable timetable("1");
    for (auto const& s : Stations)
    {
        // The count is raised first, so the first station goes to entry 1 and entry 0 keeps its
        // defaults.
        auto& entry = timetable.entries[++timetable.station_count];
        entry.station_name = s.name;
        entry.km = s.km;
        entry.arrival_hour = s.arrival_hour;
        entry.arrival_minute = s.arrival_minute;
        entry.departure_hour = s.departure_hour;
        entry.departure_minute = s.departure_minute;
        // Speed and channel follow the index (41, 42, 43 and 1, 2, 3), so a checked value tells
        // which entry it was taken from.
        entry.vmax = 40.f + timetable.station_count;
        entry.radio_channel = timetable.station_count;
    }
    return timetable;
}

std::vector<station> const three{{"GDANSK", 0.f, -1, -1.f, 10, 0.f},
                                 {"Oliwa", 7.f, 10, 10.f, 10, 12.f},
                                 {"Sopot", 12.f, 10, 20.f, 23, 58.f}};

TEST(TimetableQueries, PastTheLastEntryTheRouteIsFinished)
{
    auto timetable = timetable_of(three);
    timetable.current_index = 4;
    EXPECT_TRUE(timetable.RouteFinished());
    EXPECT_EQ(timetable.NextStationName(), "[End of route]");
    EXPECT_TRUE(timetable.StopsAtCurrentEntry());
    EXPECT_FALSE(timetable.CurrentEntryIsPt());
    EXPECT_EQ(timetable.CurrentRadioChannel(), -1);
    auto const sound = timetable.CurrentStationSound();
    EXPECT_TRUE(sound.empty());
    EXPECT_EQ(sound.placement(), sound_placement::engine);
    EXPECT_FLOAT_EQ(sound.get_range(), 50.f);
    EXPECT_TRUE(timetable.NextStopSound().empty());
    // The name given is the one awaited, so it is the index past the end that makes the arrival
    // fail.
    EXPECT_FALSE(timetable.UpdateOnArrival(10, 0, 0, timetable.next_station_name));

    // far past it, and at the last of 100 entries, nothing past the table is read
    timetable.current_index = 5000;
    EXPECT_EQ(timetable.CurrentRadioChannel(), -1);
    EXPECT_FALSE(timetable.DepartureReached(10.0, 0.0));
    // With 100 entries in use there is no station 101. Arriving at the last one has no further km
    // to compare: km_direction keeps the -1 set here, and the next name becomes empty.
    TTimetable full("2");
    full.station_count = TTimetable::max_stations;
    full.current_index = TTimetable::max_stations;
    full.entries[100].km = 5.f;
    full.entries[100].station_name = "Last";
    full.next_station_name = "Last";
    full.km_direction = -1;
    EXPECT_TRUE(full.UpdateOnArrival(10, 0, 0, "Last"));
    EXPECT_EQ(full.km_direction, -1);
    EXPECT_EQ(full.next_station_name, "");
    full.current_index = full.NextEntry();
    EXPECT_EQ(full.NextStationName(), "[End of route]");
    EXPECT_TRUE(full.NextStopSound().empty());
}

TEST(TimetableQueries, DeparturesCountAcrossMidnight)
{
    auto timetable = timetable_of(three);
    struct
    {
        // Oliwa departs at 10:12: 10:11 is too early, and 10:12 itself counts as reached.
        int index;
        double hour, minute;
        bool reached;
    } const cases[] = {
        {0, 12.0, 0.0, true},  // before the first entry
        {1, 9.0, 0.0, true},   // no arrival: no stop to wait at
        {2, 10.0, 11.0, false}, {2, 10.0, 12.0, true}, {2, 10.0, 13.0, true},
        {3, 23.0, 59.0, false}, // the last entry is never left
        {3, 0.0, 3.0, false},
    };
    for (auto const& c : cases)
    {
        timetable.current_index = c.index;
        EXPECT_EQ(timetable.DepartureReached(c.hour, c.minute), c.reached) << c.index << " " << c.hour << ":" << c.minute;
    }
    // 23:58 is reached at 00:03 when it is not the last entry
    timetable.entries[2].departure_hour = 23;
    timetable.entries[2].departure_minute = 58.f;
    timetable.current_index = 2;
    // 0:03 is five minutes late although its count of minutes in the day is smaller; 23:50 is
    // eight minutes early.
    EXPECT_TRUE(timetable.DepartureReached(0.0, 3.0));
    EXPECT_FALSE(timetable.DepartureReached(23.0, 50.0));

    // SecondsToDeparture goes by start_index, not by current_index: from 23:50 to 23:58 is 8 * 60
    // = 480.
    timetable.start_index = 2;
    EXPECT_DOUBLE_EQ(timetable.SecondsToDeparture(23.0, 50.0), 480.0);
    // Entry 1 has no arrival, so there is no wait: the result is 0 at 9:00 although the departure
    // is at 10:00.
    timetable.start_index = 1;
    EXPECT_DOUBLE_EQ(timetable.SecondsToDeparture(9.0, 0.0), 0.0);
    EXPECT_EQ(timetable.RelationText(), "");
    timetable.relation_from = "Gdansk";
    timetable.relation_to = "Sopot";
    EXPECT_EQ(timetable.RelationText(), "Gdansk - Sopot");
}

TEST(TimetableQueries, ArrivalKeepsTheMinutesToDeparture)
{
    // B departs at 10:02. Thirty seconds are taken as 0.501 minute, so 10:00:30 leaves 2 - 0.501 =
    // 1.499 and 10:01:30 leaves 0.499. MinutesToDeparture() reports that last fraction as 0 while
    // the field keeps it; a minute late stays -1 in both.
    struct
    {
        int minute, second;
        double stored, reported;
    } const cases[] = {{0, 30, 1.499, 1.499}, {1, 30, 0.499, 0.0}, {3, 0, -1.0, -1.0}};
    for (auto const& c : cases)
    {
        auto timetable = timetable_of({{"A", 0.f, 9, 0.f, 9, 5.f}, {"B", 10.f, 10, 0.f, 10, 2.f}, {"C", 4.f, 11, 0.f, 11, 0.f}});
        timetable.current_index = 2;
        timetable.next_station_name = "B";
        ASSERT_TRUE(timetable.UpdateOnArrival(10, c.minute, c.second, "B"));
        EXPECT_NEAR(timetable.minutes_to_departure, c.stored, 1e-9);
        EXPECT_NEAR(timetable.MinutesToDeparture(), c.reported, 1e-9);
        EXPECT_EQ(timetable.next_station_name, "C");
        // The speed comes from the entry ahead: 43 is C's, B itself has 42.
        EXPECT_DOUBLE_EQ(timetable.max_velocity, 43.0);
        EXPECT_EQ(timetable.km_direction, -1); // C lies at a lower km
    }
    auto timetable = timetable_of(three);
    timetable.next_station_name = "Oliwa";
    EXPECT_FALSE(timetable.UpdateOnArrival(10, 0, 0, "Sopot"));
}

TEST(TimetableQueries, StationsAreSelectedByName)
{
    auto timetable = timetable_of(three);
    // The prefix up to the colon is cut off and case is ignored; next_station_name takes the
    // table's spelling, not the caller's.
    EXPECT_TRUE(timetable.SelectStation("PassengerStopPoint:Gdansk"));
    EXPECT_EQ(timetable.current_index, 1);
    EXPECT_EQ(timetable.next_station_name, "GDANSK");
    EXPECT_DOUBLE_EQ(timetable.max_velocity, 41.0);
    timetable.current_index = 3;
    // From entry 3 the first station cannot be selected in either spelling and the index stays as
    // it was, but going back to Oliwa at entry 2 works.
    EXPECT_FALSE(timetable.SelectStation("Gdansk"));
    EXPECT_FALSE(timetable.SelectStation("GDANSK"));
    EXPECT_EQ(timetable.current_index, 3);
    EXPECT_TRUE(timetable.SelectStation("oliwa"));
    EXPECT_EQ(timetable.current_index, 2);
    // the last entry is a station like the others
    EXPECT_TRUE(timetable.SelectStation("PassengerStopPoint:Sopot"));
    EXPECT_EQ(timetable.current_index, 3);
    EXPECT_EQ(timetable.next_station_name, "Sopot");
    EXPECT_DOUBLE_EQ(timetable.max_velocity, 43.0);

    // the mark counts only between the first and the last entry
    timetable.entries[1].station_info = "@";
    timetable.entries[2].station_info = "ph,@";
    timetable.entries[3].station_info = "@";
    std::vector<bool> marks;
    for (int i = 0; i <= 4; ++i)
    {
        timetable.current_index = i;
        marks.push_back(timetable.CurrentEntryHasMark());
    }
    EXPECT_EQ(marks, (std::vector<bool>{false, true, true, false, false}));
}

// The announcement files, made with sox, in a scratch data tree.
class StationSounds : public ::testing::Test
{
protected:
    // The files are laid out for the search rules: Oliwa in both folders, sopot in lower case,
    // Gdynia in the second folder alone, Rumia for a station without a stop, and x.wav outside
    // both.
    StationSounds()
    {
        fs::create_directories("scenery");
        fs::create_directories("sounds/sip");
        make("scenery/Oliwa.flac", 8000);
        make("sounds/sip/Oliwa.ogg", 11025);
        make("scenery/sopot.wav", 16000);
        make("sounds/sip/Gdynia.ogg", 22050);
        make("sounds/sip/Rumia.wav", 24000);
        make("x.wav", 32000);
    }

    static void make(std::string const& Name, int Rate)
    {
        // Runs the sox program through the shell, so it must be installed, and the names must hold
        // no spaces. A failed assertion returns from make() alone; the constructor goes on to the
        // next file.
        std::string const command = "sox -q -n -r " + std::to_string(Rate) + " -c 1 " + Name + " synth 0.05 sine 440";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
    }
    // The rate of the sound's file, from what was uploaded for it.
    int rate_of(sound_source const& Sound)
    {
        if (Sound.empty())
        {
            return 0;
        }
        audio.uploads.clear();
        sound_source copy = Sound;
        copy.play();
        return audio.uploads.empty() ? -1 : audio.uploads.back().rate;
    }

    scratch_folder folder;
    fake_audio_renderer audio;
};

TEST_F(StationSounds, EachStopTakesTheFirstFileFound)
{
    // "Oliwa_po" finds the files of "Oliwa": the part from the underscore on is left out of the
    // search. Reda has a stop but no file, and "../x" gets nothing although x.wav is there.
    auto timetable = timetable_of({{"Oliwa_po", 0.f, 7, 0.f, 7, 1.f},
                                   {"Sopot", 1.f, 7, 5.f, 7, 6.f},
                                   {"Gdynia", 2.f, 7, 9.f, 7, 10.f},
                                   {"Rumia", 3.f, -1, -1.f, -1, -1.f}, // passed through: no announcement
                                   {"../x", 4.f, 7, 20.f, 7, 20.f},
                                   {"Reda", 5.f, 7, 30.f, 7, 30.f}});
    timetable.LoadStationSounds();
    std::vector<bool> found;
    for (int i = 1; i <= 6; ++i)
    {
        found.push_back(!timetable.entries[i].announcement.empty());
    }
    EXPECT_EQ(found, (std::vector<bool>{true, true, true, false, false, false}));
    EXPECT_FLOAT_EQ(timetable.entries[1].announcement.get_range(), -10.f);
    EXPECT_EQ(timetable.entries[1].announcement.placement(), sound_placement::engine);

    ASSERT_EQ(audio.bank.find("scenery/oliwa") != 0, true); // the scenery folder before "sounds/sip/"
    // 0 means that the bank does not hold the name. The search ended at its first hit, so the
    // second Oliwa file was not loaded.
    EXPECT_EQ(audio.bank.find("sounds/sip/oliwa"), 0u);
    EXPECT_NE(audio.bank.find("scenery/sopot"), 0u);
    EXPECT_NE(audio.bank.find("sounds/sip/gdynia"), 0u);
    EXPECT_EQ(audio.bank.find("sounds/sip/rumia"), 0u);
    EXPECT_EQ(audio.bank.find("x"), 0u);

    // the next stop from the current entry on, the current one and the last
    timetable.current_index = 4;
    EXPECT_EQ(timetable.NextStopSound().empty(), true); // "../x" is the next stop, without a sound
    // Sopot, the current entry, counts as the next stop itself.
    timetable.current_index = 2;
    EXPECT_FALSE(timetable.NextStopSound().empty());
    EXPECT_FALSE(timetable.CurrentStationSound().empty());
    EXPECT_TRUE(timetable.LastStationSound().empty());
    // An arrival hour alone turns Rumia into a stop: the reload now takes its file, and as the
    // current entry it is the next stop.
    timetable.entries[4].arrival_hour = 7;
    timetable.current_index = 4;
    timetable.LoadStationSounds();
    EXPECT_FALSE(timetable.NextStopSound().empty());
}

TEST(TimetableExport, TrainKeysThenEachStation)
{
    auto timetable = timetable_of({});
    dictionary_source empty;
    timetable.ExportToDictionary(empty);
    // Six strings and five numbers describe the train itself; they are written even when there is
    // no station.
    EXPECT_EQ(empty.strings.size() + empty.floats.size() + empty.integers.size(), 11u);
    EXPECT_TRUE(empty.bools.empty());
    std::vector<std::string> texts;
    for (auto const& [name, value] : empty.strings)
    {
        texts.push_back(name);
    }
    EXPECT_EQ(texts, (std::vector<std::string>{"trainnumber", "traincategory", "trainname", "train_enginetype",
                                               "train_stationfrom", "train_stationto"}));

    // The export turns the Polish letter into n and the control byte into a space, while "_G"
    // stays.
    timetable = timetable_of({{"Gda\xF1sk_G\x07", 1.5f, -1, -1.f, 10, 30.f}, {"Oliwa", 7.f, 10, 10.f, 10, 12.f}});
    timetable.entries[1].station_info = "R3";
    timetable.current_index = 1;
    dictionary_source values;
    timetable.ExportToDictionary(values);
    // Six train strings plus name and remarks for each of the two stations. The checks below go by
    // position, so the order in which the keys are added matters.
    EXPECT_EQ(values.strings.size(), 6u + 2 * 2);
    EXPECT_EQ(values.strings[6], (std::pair<std::string, std::string>{"train_station1_name", "Gdansk_G "}));
    EXPECT_EQ(values.strings[7], (std::pair<std::string, std::string>{"train_station1_fclt", "R3"}));
    EXPECT_EQ(values.floats[3], (std::pair<std::string, double>{"train_station1_vmax", 41.0}));
    EXPECT_EQ(values.integers[0], (std::pair<std::string, std::int32_t>{"train_stationindex", 1}));
    EXPECT_EQ(values.integers[1], (std::pair<std::string, std::int32_t>{"train_stationcount", 2}));
    EXPECT_EQ(values.integers[3], (std::pair<std::string, std::int32_t>{"train_station1_ah", -1}));
    EXPECT_EQ(values.integers.back(), (std::pair<std::string, std::int32_t>{"train_station2_tracks", 1}));
    EXPECT_EQ(values.floats.back(), (std::pair<std::string, double>{"train_station2_dm", 12.0}));
}

TEST(TimetableHooks, TheVehiclesAndEventsReadTheDriversTimetable)
{
    ai::install();
    TAIDriver driver(true, nullptr, true);
    driver.Timetable = timetable_of(three);
    driver.Timetable.current_index = 2;
    driver.Timetable.next_station_name = "Oliwa";
    driver.Timetable.entries[2].station_info = "R2,ph";
    driver.MaxBrakePressure = 0.35;
    driver.ObstacleDistance = 120.f;
    auto const stop = vehicle_driver_hooks::installed().current_stop(driver.Timetable);
    EXPECT_EQ(stop.station_count, 3);
    EXPECT_EQ(stop.current, 2);
    EXPECT_EQ(stop.station, "Oliwa");
    EXPECT_EQ(stop.remarks, "R2,ph");
    // No sounds were loaded for this timetable, so the announcement is an empty one.
    EXPECT_TRUE(
        vehicle_driver_hooks::installed().station_announcement(driver.Timetable, station_sound::last_station).empty());
    auto const data = event_hooks::installed().driver_data(driver);
    EXPECT_EQ(data.next_station, "Oliwa");
    EXPECT_TRUE(data.stops_at_next_station);
    // The brake level is the driver's MaxBrakePressure under another name.
    EXPECT_DOUBLE_EQ(data.consist_brake_level, 0.35);
    EXPECT_DOUBLE_EQ(data.obstacle_distance, 120.0);
    EXPECT_EQ(data.station_count, 3);
    EXPECT_EQ(data.station_index, 2);
    driver.Timetable.start_index = 2;
    EXPECT_DOUBLE_EQ(event_hooks::installed().seconds_to_departure(driver, 10.0, 11.0), 60.0);
    // next_station_name still says Oliwa, but an index past the three stations takes precedence.
    driver.Timetable.current_index = 7;
    EXPECT_EQ(event_hooks::installed().driver_data(driver).next_station, "[End of route]");
}

} // namespace
