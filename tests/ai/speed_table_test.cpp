/*
 * Builds small sceneries from text, lets a driver trace the line ahead with TableCheck, and checks
 * the points that end up in SpeedTable. Most tests go through the whole path from scenery to
 * table, while those on TSpeedPoint fill single points with SetTrack and SetEvent, and the garbage
 * collection test writes the entries by hand. A point's flags carry much of the result, and bit
 * 0x1 marks it as in use. Vehicles, tracks, events and memory cells are found by name in shared
 * simulation state, so a test that loads several sceneries clears that state between them.
 */
#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "ai/driver.h"
#include "events/memcell.h"
#include "tests/ai/line_fixture.h"
#include "track/switch_extension.h"
#include "track/track.h"

namespace
{

using SpeedTable = LineTest;

// Matches a part of a line, so text before or after the wanted words does not matter. An empty log
// gives false.
bool any_line_has(std::vector<std::string> const& Lines, std::string const& Text)
{
    return std::any_of(Lines.begin(), Lines.end(), [&](std::string const& Line) { return Line.find(Text) != std::string::npos; });
}

TEST_F(SpeedTable, AStopSignalEndsTheTraceUntilItClears)
{
    line_scenery line;
    // With the head 200 m into "a", "b" starts at 300 m, "c" at 300 + 100 = 400 m and "d" at 400 +
    // 300 = 700 m. The signal "far" is 100 m into "c", so at 500 m.
    line.track("a", 500).track("b", 100).signal("stop", 20, "SetVelocity", 0, 0);
    line.track("c", 300, 60).signal("far", 100, "SetVelocity", 60, 0).track("d", 1500);
    read_line(line, line_scenery::vehicle("loco", "series", "a", 200));
    auto& driver = driver_of("loco");
    driver.TableCheck(1500.0);
    auto const* stop = point_of(driver, &event("stop"));
    ASSERT_NE(stop, nullptr);
    // 300 m from the head to the start of "b", the cell 20 m into it
    EXPECT_NEAR(stop->distance, 320.0, 1.0);
    EXPECT_EQ(stop->velocity, 0.0);
    EXPECT_NE(stop->flags & 0x4000, 0u);
    // The pointer leads into the table's own storage, so subtracting the start of the data gives
    // the entry's index.
    EXPECT_EQ(driver.SemNextStopIndex, stop - driver.SpeedTable.data());
    EXPECT_FALSE(traced(driver, "c"));
    EXPECT_EQ(point_of(driver, &event("far")), nullptr);
    // the end marker records where the trace stopped: the start of "c"
    auto const& marker = driver.SpeedTable.back();
    EXPECT_EQ(marker.track, &track("c"));
    // The marker keeps its track and distance although its in-use bit is clear, so code that walks
    // the table must not take it for a limit.
    EXPECT_EQ(marker.flags & 0x1, 0u);
    EXPECT_NEAR(marker.distance, 400.0, 1.0);

    // nothing changes while the signal shows stop
    driver.TableCheck(1500.0);
    EXPECT_FALSE(traced(driver, "c"));

    // Only the cell is changed, and only its first value. The table learns of it from the next
    // TableCheck, which has to read the cell again and go on with the trace from the marker.
    cell("stop_cell").UpdateValues("SetVelocity", 40.0, 0.0, mask_value_1);
    driver.TableCheck(1500.0);
    // The point is looked up afresh because TableCheck may add or remove entries, and a pointer
    // into a vector does not survive that.
    stop = point_of(driver, &event("stop"));
    ASSERT_NE(stop, nullptr);
    EXPECT_EQ(stop->velocity, 40.0);
    EXPECT_TRUE(traced(driver, "c"));
    auto const* far = point_of(driver, &event("far"));
    ASSERT_NE(far, nullptr);
    EXPECT_NEAR(far->distance, 500.0, 1.0);
    // the trace goes on to the end of the line: "d" is the last track, 700 m on
    auto const& last = driver.SpeedTable.back();
    EXPECT_EQ(last.track, &track("d"));
    EXPECT_EQ(last.flags & 0x41, 0x41u);
    EXPECT_NEAR(last.distance, 700.0, 1.0);
    // in route order
    for (std::size_t i = 1; i + 1 < driver.SpeedTable.size(); ++i)
    {
        // The loop leaves out the last entry. Writing the bound as i + 1 < size also keeps the
        // unsigned arithmetic from wrapping on an empty table.
        EXPECT_LE(driver.SpeedTable[i - 1].distance, driver.SpeedTable[i].distance) << i;
    }
}

TEST_F(SpeedTable, AThrownSwitchCutsTheTableBackAndTracesTheNewBranch)
{
    line_scenery line;
    line.track("a", 300).points("sw", 400).track("b", 1500);
    read_line(line, line_scenery::vehicle("loco", "series", "a", 100));
    auto& driver = driver_of("loco");

    driver.TableCheck(1000.0);
    ASSERT_TRUE(traced(driver, "sw"));
    EXPECT_TRUE(traced(driver, "b"));
    EXPECT_FALSE(traced(driver, "sw_spur"));

    log_lines log;
    Global.debuglog = 8;
    // The switch is thrown only after the first trace, so the table already holds the way over "b"
    // and has to drop it.
    ASSERT_TRUE(track("sw").SwitchTo(1));
    driver.TableCheck(1000.0);
    auto const lines = log.take();
    EXPECT_TRUE(any_line_has(lines, "Speed table for loco detected switch change at sw (generating fresh trace)"));
    EXPECT_TRUE(traced(driver, "sw_spur"));
    EXPECT_FALSE(traced(driver, "b"));
    // the spur ends: rail stops there
    auto const& end = *std::find_if(driver.SpeedTable.begin(), driver.SpeedTable.end(),
                                    [](TSpeedPoint const& Point) { return (Point.flags & 0x40) != 0; });
    EXPECT_EQ(end.track, &track("sw_spur"));
    // The switch starts 300 - 100 = 200 m from the head, and the spur's point comes 30 m after
    // that.
    EXPECT_NEAR(end.distance, 200.0 + 30.0, 1.0);
}

TEST_F(SpeedTable, AnEventMetAgainOnARingIsAddedOnlyMoreThan100MetresOn)
{
    // a square ring of 800 m, the signal 50 m into its first side
    read_text(line_scenery::piece("r0", 0, 0, 0, 200, "event2 sig") + line_scenery::piece("r1", 0, 200, 200, 200) +
              line_scenery::piece("r2", 200, 200, 200, 0) + line_scenery::piece("r3", 200, 0, 0, 0) +
              "node -1 0 sig_cell memcell 2 0 50 SetVelocity 80 0 none endmemcell\n"
              "event sig getvalues 0 sig_cell endevent\n" +
              line_scenery::vehicle("loco", "series", "r0", 30));
    auto& driver = driver_of("loco");
    // A fourth meeting would be at 1620 + 800 = 2420 m, beyond the range of 2000 m.
    driver.TableCheck(2000.0);
    auto* const signal = &event("sig");
    // met at 20 m, 820 m and 1620 m
    EXPECT_EQ(points_of(driver, signal), 3);

    struct
    {
        double distance;
        bool wanted;
    } const cases[] = {{20.0, false}, {120.0, false}, {120.5, true}, {900.0, true}};
    auto const& first = *point_of(driver, signal);
    EXPECT_NEAR(first.distance, 20.0, 1.0);
    for (auto const& c : cases)
    {
        // The cases are shifted by the distance really measured, so the 100 m boundary is met
        // exactly: 120 is 100 m on and refused, 120.5 is taken. The case of 900 is only 80 m past
        // the meeting at 820 m and still wanted, so it is the first entry that counts here.
        EXPECT_EQ(driver.TableNotFound(signal, first.distance + (c.distance - 20.0)), c.wanted) << c.distance;
    }
}

TEST_F(SpeedTable, GarbageCollectionDropsTheIndexOfARemovedSignal)
{
    read_text(line_scenery::piece("a", 0, 0, 0, 100) + line_scenery::vehicle("loco", "series", "a", 50));
    auto& driver = driver_of("loco");
    for (int i = 0; i < 4; ++i)
    {
        driver.TableAddNew();
        // The distances 0, 10, 20 and 30 serve to tell the entries apart once they have moved.
        driver.SpeedTable[i].distance = 10.0 * i;
        driver.SpeedTable[i].flags = 0x101;
    }
    driver.SpeedTable[1].flags = 0x100; // emptied
    driver.SpeedTable[3].flags = 0x2;   // the end marker
    driver.SemNextIndex = 1;
    driver.SemNextStopIndex = 2;

    log_lines log;
    Global.debuglog = 8;
    // Entry 1 goes, so the entries at 20 and 30 m move down to 1 and 2. The index that pointed at
    // the removed entry becomes -1, the one at 2 becomes 1, and TableLast follows to 2.
    driver.TableGarbageCollect();
    EXPECT_EQ(driver.SemNextIndex, -1);
    EXPECT_EQ(driver.SemNextStopIndex, 1);
    EXPECT_EQ(driver.TableLast, 2);
    EXPECT_EQ(driver.SpeedTable[1].distance, 20.0);
    EXPECT_EQ(driver.SpeedTable[2].distance, 30.0);
    EXPECT_TRUE(any_line_has(log.take(), "Speed table garbage collection for loco cut away 1 record"));

    // a disabled end marker stays
    driver.SpeedTable[0].flags = 0;
    driver.SpeedTable[1].flags = 0;
    driver.TableGarbageCollect();
    // The marker's flags of 0x2 lack bit 0x1 just as the emptied entries do, so it is kept for
    // being last and not for its flags.
    ASSERT_EQ(driver.SpeedTable.size(), 1u);
    EXPECT_EQ(driver.SpeedTable[0].distance, 30.0);
}

TEST_F(SpeedTable, TrackPointsTakeTheirLimitsAndTheEndOfTheTracks)
{
    read_text(line_scenery::piece("rail", 0, 0, 0, 100, "velocity 70") + line_scenery::road("road", 50, 0, 50, 100) +
              line_scenery::crossing("cross", 300));
    struct
    {
        char const* track;
        std::uint32_t flags;
        double velocity;
    } const cases[] = {
        {"rail", 0x1, 70.0}, {"rail", 0x41, 0.0}, {"road", 0x41, 20.0}, {"cross", 0x1, -1.0}};
    for (auto const& c : cases)
    {
        TSpeedPoint point;
        point.SetTrack(&track(c.track), 12.0, c.flags);
        EXPECT_EQ(point.velocity, c.velocity) << c.track << " " << c.flags;
        EXPECT_EQ(point.distance, 12.0);
        // Only the requested bits are compared, since SetTrack adds some of its own: a plain rail
        // track asked for with 0x1 ends up with 0x3.
        EXPECT_EQ(point.flags & c.flags, c.flags);
    }
    // traced against the track, a point is entered at the track's end point
    TSpeedPoint back;
    // The flags add 0x4 for the direction to 0x1. The track runs from z = 0 to z = 100, so
    // entering it backwards puts the point at 100.
    back.SetTrack(&track("rail"), 0.0, 0x5);
    EXPECT_NEAR(back.location.z, 100.0, 1e-9);

    // a crossing is switch-like; a road crossing with a route code of 2 or more (or a negative one) is taken at 30
    TSpeedPoint crossing;
    crossing.SetTrack(&track("cross"), 5.0, 0x1);
    EXPECT_NE(crossing.flags & 0x8, 0u);
    for (int code : {1, 2, 3, -1})
    {
        // The route code sits in the top four bits and the mask keeps the other flags. It is read
        // back with its sign: -1 is stored as 0xF0000000 and RouteCode() has to return -1, not 15.
        crossing.flags = (crossing.flags & 0x0FFFFFFFu) | (static_cast<std::uint32_t>(code) << 28);
        crossing.Update();
        EXPECT_EQ(crossing.velocity, code == 1 ? -1.0 : 30.0) << code;
        EXPECT_EQ(crossing.RouteCode(), code);
    }

    // a closed track is a stop
    track("rail").damage_flags |= damage_closed;
    TSpeedPoint closed;
    closed.SetTrack(&track("rail"), 0.0, 0x1);
    EXPECT_EQ(closed.velocity, 0.0);
}

TEST_F(SpeedTable, PointTexts)
{
    read_text(line_scenery::piece("rail", 0, 0, 0, 100, "velocity 70") +
              "node -1 0 c memcell 2 0 50 SetVelocity 40 2.5 none endmemcell\n"
              "event sig getvalues 0 c endevent\n");
    TSpeedPoint point;
    EXPECT_EQ(point.Text(), "Empty");
    point.SetTrack(&track("rail"), 123.45, 0x1);
    // The distance is rounded to one decimal, 123.45 to 123.5, and a velocity of -1, meaning no
    // limit, is shown as a dash.
    EXPECT_EQ(point.Text(), "0x00000003    123.5    70   rail");
    point.velocity = -1.0;
    EXPECT_EQ(point.Text(), "0x00000003    123.5     -   rail");

    TSpeedPoint signal;
    signal.SetEvent(&event("sig"), 50.0, 16.0, Wait_for_orders);
    EXPECT_EQ(signal.Description(), "sig [40, 2.5]");
    // Clearing the one bit is enough to make the point count as empty, though its event and values
    // are still there.
    signal.flags &= ~0x1u;
    EXPECT_EQ(signal.Text(), "Empty");
}

TEST_F(SpeedTable, EventPointsByCommand)
{
    // the cells' texts and values, what the point takes from them, and whether it stops the trace of a train
    struct
    {
        char const* text;
        double value1;
        double value2;
        std::uint32_t flags;
        double velocity;
        // These two are the value SetEvent returns, which depends on the driver's order as well as
        // on the command: ShuntVelocity 0 ends the trace for Shunt but not for Obey_train.
        bool stops_train;
        bool stops_shunting;
    } const cases[] = {
        {"SetVelocity", 60, 0, 0x4101, 60.0, false, false},
        {"SetVelocity", 0, 0, 0x4101, 0.0, true, true},
        {"SetVelocity", 0, 20, 0x4901, 20.0, false, false}, // stop, then go on at 20
        {"ShuntVelocity", 0, 0, 0x0301, 0.0, false, true},
        {"SetProximityVelocity", 30, 0, 0x40101, -1.0, false, false},
        {"OutsideStation", 0, 0, 0x2101, -1.0, false, true},
        {"PassengerStopPoint:Oliwa", 100, 200, 0x0501, 0.0, false, false},
        {"Emergency_brake", 0, 0, 0x0101, -1.0, false, false},
        {"Change_direction", 5, 0, 0x0101, 0.0, false, false},
    };
    for (auto const& c : cases)
    {
        read_text(line_scenery::piece("rail", 0, 0, 0, 100) + "node -1 0 c memcell 2 0 50 " + c.text + " " +
                  line_scenery::number(c.value1) + " " + line_scenery::number(c.value2) + " none endmemcell\n" +
                  "event e getvalues 0 c endevent\n");
        TSpeedPoint train;
        EXPECT_EQ(train.SetEvent(&event("e"), 50.0, 16.0, Obey_train), c.stops_train) << c.text;
        EXPECT_EQ(train.flags, c.flags) << c.text;
        EXPECT_EQ(train.velocity, c.velocity) << c.text;
        TSpeedPoint shunting;
        EXPECT_EQ(shunting.SetEvent(&event("e"), 50.0, 16.0, Shunt), c.stops_shunting) << c.text;
        // behind the whole train only a passenger stop is taken
        TSpeedPoint behind;
        // The train is 16 m long, so a point 20 m behind the head is 4 m behind its rear.
        EXPECT_FALSE(behind.SetEvent(&event("e"), -20.0, 16.0, Obey_train));
        EXPECT_EQ((behind.flags & 0x1) != 0, std::string(c.text).starts_with("PassengerStopPoint:")) << c.text;
        // Each case defines "c" and "e" again, so the old ones must be gone before the next
        // scenery is read.
        simulation::Events = event_scheduler();
        simulation::Memory.clear();
    }
}

TEST_F(SpeedTable, ValuesThatAreNoNumbersCountAsZero)
{
    read_text(line_scenery::piece("rail", 0, 0, 0, 100) +
              "node -1 0 c memcell 2 0 50 SetVelocity 0 0 none endmemcell\nevent e getvalues 0 c endevent\n");
    // A NaN compares false with every number, so a limit kept as NaN would slip through any
    // comparison. Counted as zero, it acts as a stop signal and ends the trace.
    cell("c").UpdateValues("", std::nan(""), INFINITY, mask_value_1 | mask_value_2);
    TSpeedPoint point;
    EXPECT_TRUE(point.SetEvent(&event("e"), 50.0, 16.0, Obey_train));
    EXPECT_EQ(point.velocity, 0.0);
    EXPECT_EQ(point.Description(), "e [0, 0]");
}

TEST_F(SpeedTable, TheCrossingRouteIsAskedOfTheTable)
{
    read_text(line_scenery::road("r", 0, 280, 0, 300) + line_scenery::crossing("cross", 300) +
              line_scenery::road("s", 0, 320, 0, 600) + line_scenery::vehicle("car", "car", "r", 10));
    auto& driver = driver_of("car");
    driver.TableCheck(500.0);
    auto const state = driver.SpeedTableEventState(track("cross"));
    EXPECT_NE(state, 0);
    // The vehicle has to give the same answer as its driver.
    EXPECT_EQ(find("car").SpeedTableEventState(track("cross")), state);
    EXPECT_EQ(driver.SpeedTableEventState(track("r")) == 0, true);
    driver.TableClear();
    // The crossing itself has not changed, so the 0 shows that the answer comes from the table's
    // entries and not from the track.
    EXPECT_EQ(driver.SpeedTableEventState(track("cross")), 0);
}

TEST_F(SpeedTable, EveryTraceEndsOnRings)
{
    // four short sides and a range far beyond them; then a ring with a piece of no length
    std::string const ring = line_scenery::piece("r0", 0, 0, 0, 10, "event2 sig") + line_scenery::piece("r1", 0, 10, 10, 10) +
                             line_scenery::piece("r2", 10, 10, 10, 0) + line_scenery::piece("r3", 10, 0, 0, 0) +
                             "node -1 0 sig_cell memcell 2 0 5 SetVelocity 80 0 none endmemcell\n"
                             "event sig getvalues 0 sig_cell endevent\n";
    read_text(ring + line_scenery::vehicle("loco", "series", "r0", 9));
    auto& driver = driver_of("loco");
    driver.TableCheck(1500.0);
    // One lap is only 40 m, so the trace passes the same four tracks some 37 times. Having met a
    // track before must not end it short of the range.
    EXPECT_GE(driver.SpeedTable.back().distance, 1500.0);
    EXPECT_GT(points_of(driver, &event("sig")), 10);
    for (auto const& point : driver.SpeedTable)
    {
        EXPECT_TRUE(std::isfinite(point.distance));
    }
    clear_vehicles();

    // "b" starts and ends at the same place, so passing it adds nothing to the distance, while "c"
    // leads back to the start of "a".
    read_text(line_scenery::piece("a", 0, 0, 0, 100) + line_scenery::piece("b", 0, 100, 0, 100) +
              line_scenery::piece("c", 0, 100, 0, 0) + line_scenery::vehicle("loco", "series", "a", 50));
    auto& second = driver_of("loco");
    second.TableCheck(1500.0);
    // The second check works on a table that is already filled, and must not make it grow with
    // each call.
    second.TableCheck(1500.0);
    EXPECT_LT(second.SpeedTable.size(), 20u);
    for (auto const& point : second.SpeedTable)
    {
        EXPECT_TRUE(std::isfinite(point.distance));
    }
}

TEST_F(SpeedTable, WithoutItsRearVehicleTheTableIsTracedOnceTheVehicleIsKnown)
{
    line_scenery line;
    line.track("a", 1000, 80);
    read_line(line, line_scenery::vehicle("loco", "series", "a", 500));
    auto& driver = driver_of("loco");
    // Without this pointer TableCheck leaves the table empty and the direction at 0, so the same
    // call can start a full trace once the pointer is set.
    driver.LastVehicle = nullptr;
    driver.TableCheck(1500.0);
    EXPECT_EQ(driver.TableDirection, 0);
    EXPECT_TRUE(driver.SpeedTable.empty());
    driver.LastVehicle = &find("loco");
    driver.TableCheck(1500.0);
    EXPECT_EQ(driver.TableDirection, 1);
    EXPECT_TRUE(traced(driver, "a"));
}

} // namespace
