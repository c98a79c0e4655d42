/*
 * Checks how TTimetable turns a number and a text file in "scenery/" into a train, its stations
 * and a result code. The fixture gives a scratch tree and a zero time offset; most tests then
 * write a variant of the sample table, call load() and compare the entries. Stations are numbered
 * from 1, and entry 0 holds what applies before the first of them. Code 0 means the load was
 * accepted, while negative codes tell of a cut text or of a refused number or path. The last test
 * needs no file and works on the object alone.
 */
#include <cmath>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ai/timetable.h"
#include "core/globals.h"
#include "tests/support/files.h"
#include "tests/support/log_lines.h"
#include "tests/support/scratch_folder.h"

namespace
{

namespace fs = std::filesystem;

std::string data(std::string const& Name)
{
    return read_file(fs::path(KQ29_TEST_DATA_DIR) / Name);
}

// A scratch data tree with its "scenery/" folder, and the scenario's time offset at 0 while it lives.
class TimetableFile : public ::testing::Test
{
protected:
    // m_offset copies the global before the body sets it to 0, and the destructor puts it back, so
    // tests that run later in the process find the old value. m_folder is also ready before the
    // body, which creates "scenery" by a relative path.
    TimetableFile() : m_offset(Global.scenario_time_offset)
    {
        fs::create_directories("scenery");
        Global.scenario_time_offset = 0.f;
    }
    ~TimetableFile() override { Global.scenario_time_offset = m_offset; }

    static void write(std::string const& Number, std::string const& Text) { write_file("scenery/" + Number + ".txt", Text); }
    // The timetable of the number, loaded with the shift.
    static TTimetable load(std::string const& Number, int Shift, int& Code)
    {
        // LoadFile gets just the folder, so the file name comes from the number given to the
        // constructor. The object is returned whatever the code, which lets the tests look at what
        // a failed load left behind.
        TTimetable timetable(Number);
        Code = timetable.LoadFile("scenery/", Shift);
        return timetable;
    }

    static void expect_time(TTimetableEntry const& Entry, int ArrivalHour, float ArrivalMinute, int DepartureHour,
                            float DepartureMinute)
    {
        EXPECT_EQ(Entry.arrival_hour, ArrivalHour) << Entry.station_name;
        EXPECT_NEAR(Entry.arrival_minute, ArrivalMinute, 1e-3) << Entry.station_name;
        EXPECT_EQ(Entry.departure_hour, DepartureHour) << Entry.station_name;
        EXPECT_NEAR(Entry.departure_minute, DepartureMinute, 1e-3) << Entry.station_name;
    }

private:
    scratch_folder m_folder;
    float m_offset;
};

TEST_F(TimetableFile, ANumberWithoutAFileIsASpeedBetween10And200)
{
    // Both bounds lie outside the range: 11 and 199 are accepted, 10 and 200 give -8 and leave the
    // velocity at 100. Leading digits are enough ("120abc" reads as 120), and an empty number is
    // no error but sets no speed, so entry 0 keeps -1.
    struct
    {
        std::string number;
        int code;
        double max_velocity;
    } const cases[] = {{"120", 0, 120.0}, {"11", 0, 11.0},   {"199", 0, 199.0}, {"10", -8, 100.0},
                       {"200", -8, 100.0}, {"250", -8, 100.0}, {"5", -8, 100.0},  {"pociag", -8, 100.0},
                       {"", 0, 100.0},     {"120abc", 0, 120.0}, {"99999999999999", -8, 100.0}};
    for (auto const& c : cases)
    {
        SCOPED_TRACE(c.number);
        int code = 1;
        auto const timetable = load(c.number, 0, code);
        EXPECT_EQ(code, c.code);
        EXPECT_DOUBLE_EQ(timetable.max_velocity, c.max_velocity);
        EXPECT_EQ(timetable.station_count, 0);
        // the speed reaches the entries before the first row
        EXPECT_FLOAT_EQ(timetable.entries[0].vmax, c.code == 0 && c.number != "" ? c.max_velocity : -1.f);
    }
}

TEST_F(TimetableFile, ARuledTableGivesTheTrainAndItsStations)
{
    write("91345", data("ruled.txt"));
    int code = 1;
    auto const timetable = load("91345", 0, code);
    ASSERT_EQ(code, 0);
    EXPECT_EQ(timetable.train_number, "91345");
    EXPECT_EQ(timetable.train_category, "MPE");
    EXPECT_EQ(timetable.train_name, "Zefir");
    EXPECT_EQ(timetable.relation_from, "Gdansk");
    EXPECT_EQ(timetable.relation_to, "Gdynia");
    EXPECT_DOUBLE_EQ(timetable.braking_mass_ratio, 58.0);
    EXPECT_EQ(timetable.engine_type, "KQ01");
    EXPECT_DOUBLE_EQ(timetable.engine_load, 450.0);
    ASSERT_EQ(timetable.station_count, 4);

    struct
    {
        std::string name;
        float km, vmax;
        int tracks;
        std::string info;
        int channel;
    } const rows[] = {{"Gdansk", 0.f, 60.f, 2, "R3", 3},
                      {"Oliwa", 7.5f, 80.f, 2, "R3,R5", 5}, // R3 is the channel of the row before
                      {"Sopot", 12.f, 100.f, 1, "R12,X3", -1},
                      {"Gdynia", 20.f, 100.f, 2, "ph", -1}};
    for (int i = 0; i < 4; ++i)
    {
        auto const& entry = timetable.entries[i + 1];
        SCOPED_TRACE(rows[i].name);
        EXPECT_EQ(entry.station_name, rows[i].name);
        EXPECT_FLOAT_EQ(entry.km, rows[i].km);
        EXPECT_FLOAT_EQ(entry.vmax, rows[i].vmax);
        EXPECT_EQ(entry.tracks, rows[i].tracks);
        EXPECT_EQ(entry.station_info, rows[i].info);
        EXPECT_EQ(entry.radio_channel, rows[i].channel);
        EXPECT_FALSE(entry.pt);
    }
    EXPECT_FLOAT_EQ(timetable.entries[0].vmax, 60.f);
    EXPECT_FLOAT_EQ(timetable.entries[4].closing_value, 4.f);
    // the first row, at the relation's start, arrives when it departs; "31" and "45" keep the hour before
    expect_time(timetable.entries[1], 7, 5.f, 7, 5.f);
    expect_time(timetable.entries[2], 7, 30.f, 7, 31.f);
    expect_time(timetable.entries[3], 7, 45.f, 7, 45.f);
    expect_time(timetable.entries[4], 8, 2.f, 8, 2.f);
    EXPECT_EQ(timetable.entries[5].station_name, "nowhere");
}

TEST_F(TimetableFile, TimesMoveByTheShiftAcrossMidnight)
{
    write("7701", data("speeds.txt"));
    struct
    {
        // Minutes, added to the scenario offset, so 30 and -0.5 h cancel out. 23:45 plus 30 is
        // 1455 minutes, less 1440 gives 0:15; 0:10 less 30 wraps back to 23:40. Of 4321 minutes
        // three whole days drop out and 1 remains, hence 23:46. An offset of NaN or 1e30 counts as
        // none.
        int shift;
        float offset; // hours
        // Arrival hour and minute, then departure hour and minute, for each of the four stations.
        // The second has no times, and its -1 must come through the shifts unchanged.
        std::vector<std::array<float, 4>> times;
    } const cases[] = {
        {0, 0.f, {{23, 45, 23, 45}, {-1, -1, -1, -1}, {0, 10, 0, 12}, {0, 40, 0, 40}}},
        {30, 0.f, {{0, 15, 0, 15}, {-1, -1, -1, -1}, {0, 40, 0, 42}, {1, 10, 1, 10}}},
        {-30, 0.f, {{23, 15, 23, 15}, {-1, -1, -1, -1}, {23, 40, 23, 42}, {0, 10, 0, 10}}},
        {0, 0.5f, {{0, 15, 0, 15}, {-1, -1, -1, -1}, {0, 40, 0, 42}, {1, 10, 1, 10}}},
        {30, -0.5f, {{23, 45, 23, 45}, {-1, -1, -1, -1}, {0, 10, 0, 12}, {0, 40, 0, 40}}},
        {0, std::numeric_limits<float>::quiet_NaN(), {{23, 45, 23, 45}, {-1, -1, -1, -1}, {0, 10, 0, 12}, {0, 40, 0, 40}}},
        {0, 1e30f, {{23, 45, 23, 45}, {-1, -1, -1, -1}, {0, 10, 0, 12}, {0, 40, 0, 40}}},
        {1440 * 3 + 1, 0.f, {{23, 46, 23, 46}, {-1, -1, -1, -1}, {0, 11, 0, 13}, {0, 41, 0, 41}}},
    };
    for (auto const& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.shift) + " " + std::to_string(c.offset));
        Global.scenario_time_offset = c.offset;
        int code = 1;
        auto const timetable = load("7701", c.shift, code);
        ASSERT_EQ(code, 0);
        ASSERT_EQ(timetable.station_count, 4);
        for (int i = 0; i < 4; ++i)
        {
            auto const& t = c.times[i];
            expect_time(timetable.entries[i + 1], static_cast<int>(t[0]), t[1], static_cast<int>(t[2]), t[3]);
        }
    }
}

TEST_F(TimetableFile, ACutFileEndsWithItsCode)
{
    // The cuts are found by pieces of the sample's text, which must stay in ruled.txt as they are:
    // a piece not found gives npos, and substr would then keep the whole table.
    auto const ruled = data("ruled.txt");
    struct
    {
        std::string name;
        std::string text;
        int code;
        // The count can include a row that never came: Gdansk and Oliwa alone stand before "[
        // 12.0", yet it is 3. A cut between rows gives -4, but one inside the third row gives 0,
        // and so does a text whose first line is empty.
        int stations;
    } const cases[] = {
        {"before the relation", ruled.substr(0, ruled.find("[ | Gdansk")), -5, 0},
        {"between rows", ruled.substr(0, ruled.find("[ 12.0")), -4, 3},
        {"in a row", ruled.substr(0, ruled.find("Sopot")), 0, 3},
        {"empty first line", "\n" + ruled, 0, 0},
        {"nothing", "", 0, 0},
    };
    for (auto const& c : cases)
    {
        SCOPED_TRACE(c.name);
        write("cut", c.text);
        int code = 1;
        auto const timetable = load("cut", 0, code);
        EXPECT_EQ(code, c.code);
        EXPECT_EQ(timetable.station_count, c.stations);
    }
    // what was read before the cut stays
    write("cut", ruled.substr(0, ruled.find("[ 12.0")));
    int code = 1;
    auto const timetable = load("cut", 0, code);
    EXPECT_EQ(timetable.entries[2].station_name, "Oliwa");
    expect_time(timetable.entries[2], 7, 30.f, 7, 31.f);
}

TEST_F(TimetableFile, RowsPastTheHundredthAreDroppedWithOneLine)
{
    auto const ruled = data("ruled.txt");
    std::string text = ruled.substr(0, ruled.find("[ 0.0"));
    for (int i = 1; i <= 150; ++i)
    {
        auto const n = std::to_string(i);
        // Three lines make one row. The minute is i % 60 to stay within the hour, so row 61 gets
        // 10.1 like row 1.
        text += "[ " + n + " | 60 | S" + n + " | 2 10." + std::to_string(i % 60) + " | ]\n";
        text += "[ | 60 | R2 2 | ]\n";
        text += i == 150 ? "[______ |_____| ______ | _|_]\n" : "[______ |_____| ______ | ]\n";
    }
    write("long", text);
    log_lines log;
    int code = 1;
    auto const timetable = load("long", 0, code);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(timetable.station_count, 100);
    EXPECT_EQ(timetable.entries[100].station_name, "S100");
    EXPECT_FLOAT_EQ(timetable.entries[100].vmax, 60.f);
    // Rows 101 to 150 are fifty losses, but one message covers them.
    EXPECT_EQ(log.count_starting_with("Bad timetable: more than 100 stations"), 1u);
}

TEST_F(TimetableFile, NumbersThatAreNoFiniteIntsReadAsZero)
{
    auto const ruled = data("ruled.txt");
    std::string text = ruled;
    // Changes the first match. A piece missing from the sample makes std::string::replace throw
    // std::out_of_range, so a changed sample stops the test instead of letting it load unaltered
    // text.
    auto const replace = [&](std::string const& From, std::string const& To) { text.replace(text.find(From), From.size(), To); };
    replace("2 7.30", "2 7.nan");
    // The hour is too large for an int and the minute is infinite. Each part falls back to 0 by
    // itself: "7.nan" above keeps its hour 7.
    replace("2 31", "2 99999999999.inf");
    replace("[ 7.5 ", "[ 1e999 ");
    replace("R3,R5", "R3,R99999999999");
    write("bad", text);
    int code = 1;
    auto const timetable = load("bad", 30, code);
    ASSERT_EQ(code, 0);
    auto const& oliwa = timetable.entries[2];
    EXPECT_FLOAT_EQ(oliwa.km, 0.f);
    // a minute "nan" and an hour beyond an int read 0; both shifted by 30 minutes
    expect_time(oliwa, 7, 30.f, 0, 30.f);
    EXPECT_EQ(oliwa.radio_channel, 3);
}

TEST_F(TimetableFile, APolishNameLosesItsDiacriticsAndAPathOutOfTheTreeIsRefused)
{
    auto ruled = data("ruled.txt");
    ruled.replace(ruled.find("Oliwa"), 5, "\xA3\xF3\x9F");
    ruled.replace(ruled.find("| Gdansk"), 8, "| Gda\xF1sk");
    write("pl", ruled);
    int code = 1;
    auto const timetable = load("pl", 0, code);
    EXPECT_EQ(timetable.entries[2].station_name, "Loz");
    EXPECT_EQ(timetable.relation_from, "Gdansk");

    write_file("x.txt", data("ruled.txt")); // the file is there, but outside the scenery folder
    // "../x" would reach the file just written and "../../x" a place above the tree. The backslash
    // form is refused as well, even where the system does not treat it as a separator.
    for (auto const* number : {"../x", "../../x", "..\\x"})
    {
        SCOPED_TRACE(number);
        log_lines log;
        auto const refused = load(number, 0, code);
        // -8 is also the code of a number that is neither a file nor a speed, so the log line is
        // what proves that the path was refused.
        EXPECT_EQ(code, -8);
        EXPECT_EQ(refused.station_count, 0);
        EXPECT_EQ(log.count_starting_with("Bad file: timetable file name leads out of the data folder"), 1u);
    }
}

TEST_F(TimetableFile, AFileThatALinkLeadsOutOfTheDataTreeIsRefusedOneLinkedInsideIsRead)
{
    temp_folder outside{"kq29-timetable-outside-"};
    write_file(outside.path() / "ruled.txt", data("ruled.txt"));
    fs::create_directories("timetables");
    write_file("timetables/ruled.txt", data("ruled.txt"));
    fs::create_symlink(outside.path() / "ruled.txt", "scenery/out.txt");
    // A relative target is resolved from the link's own folder, so this one leads to "timetables/"
    // inside the data tree.
    fs::create_symlink("../timetables/ruled.txt", "scenery/in.txt");
    // A linked folder: "away/ruled" has no ".." in its name and still ends up outside, so the name
    // alone cannot decide.
    fs::create_symlink(outside.path(), "scenery/away");
    struct link_case
    {
        char const* number;
        bool read;
    };
    for (auto const& c : {link_case{"out", false}, link_case{"away/ruled", false}, link_case{"in", true}})
    {
        SCOPED_TRACE(c.number);
        log_lines log;
        int code = 1;
        auto const timetable = load(c.number, 0, code);
        // The link "in" leaves "scenery/" but stays in the tree and is read, so the limit for
        // links is the tree, not the folder.
        EXPECT_EQ(code, c.read ? 0 : -8);
        EXPECT_EQ(timetable.station_count > 0, c.read);
        EXPECT_EQ(log.count_starting_with("Bad file: timetable file name leads out of the data folder \"scenery/" +
                                          std::string(c.number) + ".txt\""),
                  c.read ? 0u : 1u);
    }
}

TEST(Timetable, FillSpeedBackwardsStopsAtTheFirstSpeedGiven)
{
    TTimetable timetable("1");
    timetable.entries[2].vmax = 50.f;
    // Writes 70 to entry 4 and goes down while the speed is still -1: entry 3 takes it, entry 2
    // has its own 50 and stops the walk, so entry 1 stays untouched.
    timetable.FillSpeedBackwards(4, 70.f);
    EXPECT_FLOAT_EQ(timetable.entries[4].vmax, 70.f);
    EXPECT_FLOAT_EQ(timetable.entries[3].vmax, 70.f);
    EXPECT_FLOAT_EQ(timetable.entries[2].vmax, 50.f);
    EXPECT_FLOAT_EQ(timetable.entries[1].vmax, -1.f);
    // An index below 0 changes nothing.
    timetable.FillSpeedBackwards(-1, 90.f);
    EXPECT_FLOAT_EQ(timetable.entries[0].vmax, -1.f);
    timetable.FillSpeedBackwards(1, 90.f);
    EXPECT_FLOAT_EQ(timetable.entries[1].vmax, 90.f);
    EXPECT_FLOAT_EQ(timetable.entries[0].vmax, 90.f);

    // a reset keeps the category and the name
    timetable.train_category = "EX";
    timetable.train_name = "Lux";
    timetable.station_count = 3;
    timetable.Reset("2");
    EXPECT_EQ(timetable.train_number, "2");
    EXPECT_EQ(timetable.train_category, "EX");
    EXPECT_EQ(timetable.train_name, "Lux");
    EXPECT_EQ(timetable.station_count, 0);
    EXPECT_FLOAT_EQ(timetable.entries[1].vmax, -1.f);
    EXPECT_EQ(timetable.next_station_name, "nowhere");
}

} // namespace
