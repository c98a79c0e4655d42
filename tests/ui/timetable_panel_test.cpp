// The timetable panel's title, relation, weight line and table, read from a driver's timetable of three stations.

#include "tests/ui/driving_fixture.h"

#include "ai/driver.h"
#include "ai/timetable.h"
#include "core/scenario_clock.h"
#include "ui/timetable_panel.h"

#include <string>
#include <vector>

namespace
{

using namespace driving_test;

// The box line takes several bytes in UTF-8, so std::string's count-and-character constructor,
// used for the spaces below, can't repeat it.
std::string dashes(int count)
{
    std::string text;
    for (int i = 0; i < count; ++i)
    {
        text += "─";
    }
    return text;
}

// One train whose driver has three stations, with the clock at 8:13, between Beta's arrival at
// 8:12.5 and its departure at 8:14. The tests vary the current stop, the clock and the driver's
// state, then update the panel.
class timetable : public driving
{
protected:
    timetable() : panel("Timetable", true)
    {
        loco = &add_player_train("loco");
        auto& t = driver().Timetable;
        t.train_number = "12345";
        t.relation_from = "Alpha_Town";
        t.relation_to = "Gamma";
        t.station_count = 3;
        t.current_index = 1;
        // Stations are filled in at indices 1 to 3, the numbering current_index uses too. A value
        // of -1 means there is none, and the table leaves its place blank.
        auto set = [&t](int i, float km, char const* name, int tracks, int ah, float am, int dh, float dm, float vmax,
                        char const* info)
        {
            auto& e = t.entries[static_cast<std::size_t>(i)];
            e.km = km;
            e.station_name = name;
            e.tracks = tracks;
            e.arrival_hour = ah;
            e.arrival_minute = am;
            e.departure_hour = dh;
            e.departure_minute = dm;
            e.vmax = vmax;
            e.station_info = info;
        };
        set(1, 0.f, "Alpha_Town", 2, -1, -1.f, 8, 0.f, 80.f, "");
        set(2, 12.4f, "Beta", 1, 8, 12.5f, 8, 14.f, -1.f, "ph");
        set(3, 12.4f, "Gamma", 2, 8, 20.f, -1, -1.f, -1.f, "");
        // Saved before the first set_clock, because the clock is shared by the whole program and
        // must get back the time it had before this test.
        clock_kept.emplace(scenario_clock_instance());
        set_clock(8, 13, 0);
    }

    static void set_clock(int hour, int minute, int second)
    {
        auto& clock = scenario_clock_instance();
        clock.hour = static_cast<std::uint16_t>(hour);
        clock.minute = static_cast<std::uint16_t>(minute);
        clock.second = static_cast<std::uint16_t>(second);
    }
    TAIDriver& driver() { return *loco->OwnDriver; }
    // The panel is updated first, so the returned lines match the state set just before the call.
    std::vector<std::string> table()
    {
        panel.update();
        std::vector<std::string> lines;
        for (auto const& line : panel.table_lines)
        {
            lines.push_back(line.data);
        }
        return lines;
    }

    ui::timetable_panel panel;
    TDynamicObject* loco{nullptr};
    std::optional<saved_value<scenario_clock>> clock_kept;
};

TEST_F(timetable, the_title_carries_the_clock)
{
    panel.update();
    // The hour is written without a leading zero, the minutes and seconds with two digits.
    EXPECT_EQ(panel.title, "Timetable" + std::string(28, ' ') + "    Time: 8:13:00");
}

TEST_F(timetable, expanded_the_table_of_three_stations)
{
    panel.is_expanded = true;
    auto const lines = table();
    // Each station takes two lines. Kilometre 12.4 is cut to 12 and left out for Gamma, which lies
    // at the same one. Half a minute is a raised 5, so 8:12.5 reads 08:12⁵. The last column is the
    // running time from the previous departure: 8:00 to 8:12.5 gives 12⁵, 8:14 to 8:20 gives 6.
    // The bar right of the name is double where the station has two tracks, single where it has
    // one.
    std::vector<std::string> const expected{
        "┌─────┬" + dashes(36) + "┬─────────┬─────┐",
        "│   0 │ Alpha Town" + std::string(24, ' ') + " ║         │     │",
        "│     │ 80.00" + std::string(29, ' ') + " ║  08:00  │     │",
        "├─────┼" + dashes(36) + "╂─────────┼─────┤",
        "│  12 │ Beta" + std::string(30, ' ') + " ┃  08:12⁵ │ 12⁵ │",
        "│     │ " + std::string(32, ' ') + "ph ┃  08:14  │     │",
        "│     ├" + dashes(36) + "╫─────────┼─────┤",
        "│     │ Gamma" + std::string(29, ' ') + " ║  08:20  │  6  │",
        "│     │ " + std::string(34, ' ') + " ║         │     │",
        "└─────┴" + dashes(36) + "┴─────────┴─────┘",
    };
    EXPECT_EQ(lines, expected);
    ASSERT_GE(panel.text_lines.size(), 1u);
    EXPECT_EQ(panel.text_lines[0].data, "Alpha Town - Gamma (12345)");
}

TEST_F(timetable, the_current_stop_shows_whether_the_train_waits_may_leave_or_stands)
{
    panel.is_expanded = true;
    // The table starts at the current stop, so Beta's two lines are now 1 and 2, after the top
    // border, and Gamma begins at 4.
    driver().Timetable.current_index = 2;
    auto colour = [this]
    {
        panel.update();
        return panel.table_lines[1].color;
    };
    auto const rgb = [](float r, float g, float b) { return glm::vec4(r / 255.f, g / 255.f, b / 255.f, 1.f); };
    // A negative timer decides the colour by itself; no stop reason has been set here yet.
    driver().WaitTimer = -5.0;
    EXPECT_EQ(colour(), rgb(164, 84, 84)) << "still to wait";
    driver().WaitTimer = 0.0;
    driver().StopReason = stop_time;
    EXPECT_EQ(colour(), rgb(164, 132, 84)) << "standing at the station before the departure";
    // Exactly the departure minute already counts as reached, though the stop reason is still
    // stop_time.
    set_clock(8, 14, 0);
    EXPECT_EQ(colour(), rgb(84, 164, 132)) << "may leave";
    EXPECT_EQ(panel.table_lines[2].color, rgb(84, 164, 132)) << "both lines of the current stop";
    EXPECT_EQ(panel.table_lines[4].color, Global.uitextcolor) << "the other stations";
    set_clock(8, 13, 0);
    // Before the departure, with no wait left and no stop reason, the current stop looks like the
    // others.
    driver().StopReason = stop_none;
    EXPECT_EQ(colour(), Global.uitextcolor);
}

TEST_F(timetable, the_departure_is_reached_by_the_clock_seconds_too)
{
    panel.is_expanded = true;
    driver().Timetable.current_index = 2;
    // 8:13:40 is minute 13.67 and 8:13:20 is minute 13.33, on either side of 13.5. Whole minutes
    // would give 13 for both and never reach the departure.
    driver().Timetable.entries[2].departure_minute = 13.5f;
    driver().WaitTimer = 0.0;
    driver().StopReason = stop_none;
    auto const may_leave = glm::vec4(84.f / 255.f, 164.f / 255.f, 132.f / 255.f, 1.f);
    set_clock(8, 13, 40);
    panel.update();
    EXPECT_EQ(panel.table_lines[1].color, may_leave) << "40 s past 8:13 is past the departure at 8:13.5";
    set_clock(8, 13, 20);
    panel.update();
    EXPECT_EQ(panel.table_lines[1].color, Global.uitextcolor) << "20 s past 8:13 is before it";
}

TEST_F(timetable, collapsed_at_the_end_of_the_route_and_without_stations)
{
    driver().NextStationName = "[End of route]";
    panel.update();
    ASSERT_EQ(panel.text_lines.size(), 1u) << "only the relation line";
    EXPECT_TRUE(panel.table_lines.empty());

    loco->Physics->Category = 1;
    // The actual weight leaves out the locomotive: 130000 kg less 80000 kg is 50 t. The specified
    // weight is the timetable's engine_load.
    driver().ConsistLength = 45.0;
    driver().ConsistMass = 130000.0;
    driver().Timetable.engine_load = 100.0;
    loco->Physics->TotalMass = 80000.0;
    driver().Timetable.station_count = 0;
    panel.is_expanded = true;
    panel.update();
    std::vector<std::string> lines;
    for (auto const& line : panel.text_lines)
    {
        lines.push_back(line.data);
    }
    // The weight and the length share one entry with a line break inside, so the panel holds four
    // entries, not five.
    EXPECT_EQ(lines, (std::vector<std::string>{"Alpha Town - Gamma (12345)",
                                               "Consist weight: 100 t (specified) 50 t (actual)\nConsist length: 45 m",
                                               "", "(no timetable)"}));
    EXPECT_TRUE(panel.table_lines.empty());
}

} // namespace
