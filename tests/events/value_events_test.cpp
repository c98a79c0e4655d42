/*
 * Events that write, add, copy, read and log memory cells run against three cells set up by the
 * fixture. The tests compare the cells' values, the log lines, the commands that reach drivers and
 * the exported text. A test reads the cells together with its own events, then runs events by name
 * or queues them and steps the clock. Since an event works on what the one before it left in a
 * cell, the order of the runs decides the expected numbers.
 */
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/globals.h"
#include "core/utilities.h"
#include "events/map_objects_changed.h"
#include "events/value_events.h"
#include "tests/events/event_fixture.h"
#include "tests/events/outside_reports.h"
#include "tests/support/log_lines.h"

namespace
{

using lines = std::vector<std::string>;

// Each test has the cells c1 ("SetVelocity" 40 0 at 10 0 20, on the track t1), c2 ("Wait_for_orders" 3 12) and
// src ("Go" 5 7), and the map's redraw flag clear.
class ValueEvents : public EventTest
{
protected:
    // The redraw flag is shared by the whole program, so it is saved here before it is cleared and
    // put back by the destructor.
    ValueEvents() : m_redraw(map::objects_changed)
    {
        // With 0 no reports go outside; the test that expects one sets it to 1 itself.
        Global.multiplayer = 0;
        map::objects_changed = false;
    }
    ~ValueEvents() override { map::objects_changed = m_redraw; }

    // Reads track, cells and events as one text, so an event can name any of the three cells and
    // c1 can name its track.
    static void read_with_cells(std::string const& Events)
    {
        read(straight("t1", rail_head) +
             "node -1 0 c1 memcell 10 0 20 SetVelocity 40 0 t1 endmemcell\n"
             "node -1 0 c2 memcell 0 0 0 Wait_for_orders 3 12 none endmemcell\n"
             "node -1 0 src memcell 0 0 0 Go 5 7 none endmemcell\n" +
             Events);
    }
    // Gives text and numbers as the log shows them, with two decimals: "[Go] [5.00] [7.00]" for
    // src.
    static std::string values(std::string const& Cell) { return memcell(Cell).ValuesText(); }
    // Exports a single event, for tests that also hold events whose text does not matter. The name
    // must have been read, as the result is dereferenced unchecked.
    static std::string text_of(std::string const& Name)
    {
        std::ostringstream text;
        find(Name)->export_text(text);
        return text.str();
    }

    // Collects what is reported outside, so a test can also check that nothing was.
    outside_reports sent;

private:
    bool m_redraw;
};

TEST_F(ValueEvents, AddingWithoutADelayIsInstantWritingIsQueued)
{
    read_with_cells("event add addvalues 0 c2 * 1 * endevent\n"
                    "event write updatevalues 0 c2 * 100 * endevent\n");
    log_lines log;
    // The adding runs inside this call: c2 goes from 3 to 4 without a step, nothing stays queued
    // and no queue line is logged.
    EXPECT_TRUE(simulation::Events.add_to_queue(*find("add"), nullptr));
    EXPECT_EQ(memcell("c2").Value1(), 4.0);
    EXPECT_EQ(find("add")->queued(), 0);
    EXPECT_EQ(log.count_starting_with("EVENT ADDED TO QUEUE"), 0u);

    simulation::Events.add_to_queue(*find("write"), nullptr);
    // Queuing alone changes nothing, so the 4 from the adding is still there until the step.
    EXPECT_EQ(memcell("c2").Value1(), 4.0);
    step(0.1);
    EXPECT_EQ(memcell("c2").Value1(), 100.0);
    EXPECT_EQ(log.count_starting_with("EVENT ADDED TO QUEUE: write"), 1u);
}

TEST_F(ValueEvents, AWriteLogsItsValuesAndEachCell)
{
    read_with_cells("event write updatevalues 0 c2|c1 Clear 1.5 * endevent\n"
                    "event add AddValues 0 c2 _now 1 -2 endevent\n"
                    "event stars updatevalues 0 c2 * * * endevent\n");
    // The star leaves the second number alone, so c2 shows its own 12 and c1 its own 0. The cells
    // follow in the order of the event, not in the order they were read.
    EXPECT_EQ(run("write"), (lines{"Type: UpdateValues & Track command - [Clear] [1.50] [X]",
                                   " Memcell: c2 - [Clear] [1.50] [12.00]", " Memcell: c1 - [Clear] [1.50] [0.00]"}));
    // adding appends the text and adds the numbers
    EXPECT_EQ(run("add"), (lines{"Type: AddValues & Track command - [_now] [1.00] [-2.00]",
                                 " Memcell: c2 - [Clear_now] [2.50] [10.00]"}));
    // The text has become "Clear_now", which is no known command, so the cell's command is worked
    // out anew from the joined text.
    EXPECT_EQ(memcell("c2").Command(), command_none);
    // stars change nothing but still log
    EXPECT_EQ(run("stars"),
              (lines{"Type: UpdateValues & Track command - [X] [X] [X]", " Memcell: c2 - [Clear_now] [2.50] [10.00]"}));
}

TEST_F(ValueEvents, AWriteUnderAFailingConditionWritesNothingOfItsOwn)
{
    read_with_cells("event guarded updatevalues 0 c2 Go * * surplus 7 condition memcompare * 99 * endevent\n");
    // The stars match anything, so the first number decides: 3 is not 99. Only the test itself is
    // logged, without the line of the write.
    EXPECT_EQ(run("guarded"), (lines{"Test: MemCompare - c2 - [*] && [3.00] == [99.00] && [*] - Fail"}));
    EXPECT_EQ(values("c2"), "[Wait_for_orders] [3.00] [12.00]");
    // A write that did not happen must not ask for a redraw of the map.
    EXPECT_FALSE(map::objects_changed);
    // the unknown tokens before the block were skipped
    EXPECT_EQ(text_of("guarded"),
              "event guarded updatevalues 0 c2 Go * * condition memcompareex all * == 99 * endevent\n");
}

TEST_F(ValueEvents, OnlyTheWriteEventsRaiseTheMapsRedrawFlag)
{
    read_with_cells("event write updatevalues 0 c2 * 1 * endevent\n"
                    "event add addvalues 0 c2 * 1 * endevent\n"
                    "event copy copyvalues 0 c2 src endevent\n"
                    "event get getvalues 0 c2 endevent\n"
                    "event log logvalues 0 c2 endevent\n");
    // Copying changes a cell too, yet like reading and logging it leaves the flag alone.
    for (char const* name : {"copy", "get", "log"})
    {
        run(name);
        EXPECT_FALSE(map::objects_changed) << name;
    }
    run("write");
    EXPECT_TRUE(map::objects_changed);
    // Cleared again, so that the adding has to raise the flag itself.
    map::objects_changed = false;
    // No step is needed, as an adding without a delay runs at once.
    simulation::Events.add_to_queue(*find("add"), nullptr);
    EXPECT_TRUE(map::objects_changed);
}

TEST_F(ValueEvents, TheCopyMaskNamesThePartsAndAddsWithBitEight)
{
    // Without a mask all three parts are copied, which is 7. Mask 2 takes just the first number,
    // and 15 is 7 with the adding bit 8.
    read_with_cells("event all copyvalues 0 c2 src endevent\n"
                    "event first copyvalues 0 c2 src 2 endevent\n"
                    "event adding copyvalues 0 c2,c1 src 15 surplus endevent\n");
    // Parts outside the mask are logged as X and keep the cell's values, here its text and the 12.
    EXPECT_EQ(run("first"), (lines{"Type: CopyValues - [X] [5.00] [X]", " Memcell: c2 - [Wait_for_orders] [5.00] "
                                                                        "[12.00]"}));
    EXPECT_EQ(run("all"), (lines{"Type: CopyValues - [Go] [5.00] [7.00]", " Memcell: c2 - [Go] [5.00] [7.00]"}));
    // adding appends and adds; the mask is written without its bit 8
    auto const adding = run("adding");
    EXPECT_EQ(adding[0], "Type: CopyValues - [Go] [5.00] [7.00]");
    // The run before left c2 equal to src, so adding src doubles it: 5 + 5 = 10 and 7 + 7 = 14.
    // The untouched c1 gives 40 + 5 = 45 and 0 + 7 = 7.
    EXPECT_EQ(adding[1], " Memcell: c2 - [GoGo] [10.00] [14.00]");
    EXPECT_EQ(adding[2], " Memcell: c1 - [SetVelocityGo] [45.00] [7.00]");
    EXPECT_EQ(text_of("all"), "event all copyvalues 0 c2 src 7 endevent\n");
    EXPECT_EQ(text_of("first"), "event first copyvalues 0 c2 src 2 endevent\n");
    // The targets were read with a comma between them and are written with a bar.
    EXPECT_EQ(text_of("adding"), "event adding copyvalues 0 c2|c1 src 7 endevent\n");
    // the source is unchanged
    EXPECT_EQ(values("src"), "[Go] [5.00] [7.00]");
}

TEST_F(ValueEvents, ACopyWithoutItsSourceIsReportedAndIgnored)
{
    // Opened before the read, since both names are looked up and reported while the events are
    // bound.
    log_lines log;
    read_with_cells("event lost copyvalues 0 c2 ghost endevent\n"
                    "event missing_target copyvalues 0 c2|c9 src endevent\n");
    EXPECT_EQ(log.count_starting_with("Bad event: \"lost\" (type: copyvalues) can't find memory cell \"ghost\""), 1u);
    EXPECT_EQ(log.count_starting_with("Bad event: \"missing_target\" (type: copyvalues) can't find memory cell \"c9\""),
              1u);
    EXPECT_TRUE(find("lost")->ignored());
    // One missing target is enough to ignore the event, although c2 and the source exist.
    EXPECT_TRUE(find("missing_target")->ignored());
    run("lost");
    EXPECT_EQ(values("c2"), "[Wait_for_orders] [3.00] [12.00]");
    // The name of the missing source survives the export, and the mask that was not given is
    // written as 7.
    EXPECT_EQ(text_of("lost"), "event lost copyvalues 0 c2 ghost 7 endevent\n");
}

TEST_F(ValueEvents, AWriteOrACopyHandsTheCellsCommandToTheDriversOnItsTrack)
{
    // c1 lies on t1, so its events reach the vehicles there. c2 has no track, and its event must
    // reach no driver.
    read_with_cells("event write updatevalues 0 c1 * 60 * endevent\n"
                    "event stars updatevalues 0 c1 * * * endevent\n"
                    "event copy copyvalues 0 c1 src 2 endevent\n"
                    "event elsewhere updatevalues 0 c2 * 1 * endevent\n");
    TAIDriver first;
    TAIDriver last;
    TDynamicObject a{"a", &first};
    TDynamicObject b{"b"}; // driven by no one
    TDynamicObject c{"c", &last};
    for (auto* vehicle : {&a, &b, &c})
    {
        track("t1").AddOccupant(vehicle);
    }
    // The vehicle without a driver is passed over: it gets no command and no log line, and the one
    // after it is still served.
    EXPECT_EQ(run("write"), (lines{"Type: UpdateValues & Track command - [X] [60.00] [X]",
                                   " Memcell: c1 - [SetVelocity] [60.00] [0.00]", " Vehicle: [a]", " Vehicle: [c]"}));
    // the unchanged command is handed on as well, and so is a copied one
    run("stars");
    run("copy");
    // Run last, so that a command handed on by mistake would show as a fourth one below.
    run("elsewhere");
    for (auto const* driver : {&first, &last})
    {
        // Three of the four events count, as "elsewhere" writes to the cell without a track.
        ASSERT_EQ(driver->commands.size(), 3u);
        std::vector<double> speeds;
        for (auto const& command : driver->commands)
        {
            EXPECT_EQ(command.text, "SetVelocity");
            // The location is the position of the cell, not that of the vehicle.
            EXPECT_EQ(command.location, glm::dvec3(10, 0, 20));
            EXPECT_EQ(command.reason, 8);
            speeds.push_back(command.value_1);
        }
        // The write gives 60, the stars hand on the same 60, and the copy with mask 2 replaces
        // just the number by 5, so the command stays "SetVelocity".
        EXPECT_EQ(speeds, (std::vector<double>{60.0, 60.0, 5.0}));
    }
}

TEST_F(ValueEvents, AReadHandsTheCellsCommandToTheVehicleThatLaunchedIt)
{
    read_with_cells("event get getvalues 0 c2|c1 endevent\n"
                    "event orphan getvalues 0 none endevent\n"
                    "event c2:sent probe 0 none endevent\n");
    TAIDriver driver;
    TDynamicObject v{"v", &driver};
    TDynamicObject nobody{"nobody"};
    // the first cell is the source; the second holds a speed command, which makes the event passive
    EXPECT_TRUE(find("get")->passive());
    // A passive event is refused by the queue, so running it neither logs nor gives the driver
    // anything.
    EXPECT_FALSE(simulation::Events.add_to_queue(*find("get"), &v));
    EXPECT_EQ(run("get", &v), lines{});

    // A read without a cell has no source, so it is ignored; with no speed command to hold it is
    // not passive either.
    EXPECT_TRUE(find("orphan")->ignored());
    EXPECT_FALSE(find("orphan")->passive());
    EXPECT_EQ(run("orphan"), lines{});
}

TEST_F(ValueEvents, AReadLaunchedByAVehicleGivesItsDriverTheCommand)
{
    read_with_cells("event get getvalues 0 c2 endevent\n");
    TAIDriver driver;
    TDynamicObject v{"v", &driver};
    TDynamicObject nobody{"nobody"};
    // Without an activator the read still logs the cell but has no one to hand the command to.
    EXPECT_EQ(run("get"), (lines{"Type: GetValues - c2 - [Wait_for_orders] [3.00] [12.00]"}));
    run("get", &nobody);
    // Neither run so far may report: there was no vehicle with a driver, and the multiplayer
    // setting is still 0.
    EXPECT_TRUE(sent.take().empty());

    Global.multiplayer = 1;
    run("get", &v);
    // Just the last run had a driver, so there is a single command.
    ASSERT_EQ(driver.commands.size(), 1u);
    EXPECT_EQ(driver.commands[0].text, "Wait_for_orders");
    EXPECT_EQ(driver.commands[0].value_2, 12.0);
    EXPECT_EQ(driver.commands[0].location, glm::dvec3(0.0));
    EXPECT_EQ(driver.commands[0].reason, 8);
    // The report joins the event's name and the vehicle's with a bar.
    EXPECT_EQ(sent.take(), (std::vector<outside_reports::report>{{2, "get|v"}}));
    // the read event has no part of its own to write
    EXPECT_EQ(text_of("get"), "event get getvalues 0 c2 endevent\n");
}

TEST_F(ValueEvents, AReadServesTheDriversThatPassItFromItsCell)
{
    read_with_cells("event speed getvalues 0 c1 endevent\n"
                    "event orders getvalues 0 c2 endevent\n"
                    "event c2:sent probe 0 none endevent\n");
    auto& speed = *find("speed");
    // c1 holds a speed command, which makes its read passive: it is not launched, and drivers ask
    // it for its input instead.
    EXPECT_TRUE(speed.passive());
    EXPECT_EQ(speed.input_text(), "SetVelocity");
    EXPECT_EQ(speed.input_command(), static_cast<std::uint32_t>(command_set_velocity));
    EXPECT_FALSE(speed.input_flags());
    // Indexes 1 and 2 give the two numbers of c1 here; 3 and 4 give those of c2 further down.
    EXPECT_EQ(speed.input_value(1), 40.0);
    EXPECT_EQ(speed.input_value(2), 0.0);
    EXPECT_EQ(speed.input_location(), glm::dvec3(10, 0, 20));

    auto& orders = *find("orders");
    EXPECT_FALSE(orders.passive());
    // True as long as the command has not been sent; the sending below turns it to false.
    EXPECT_TRUE(orders.input_flags());
    EXPECT_EQ(orders.input_value(3), 3.0);
    EXPECT_EQ(orders.input_value(4), 12.0);
    // the driver takes the command without a location, and the cell reports it sent once
    TAIDriver driver;
    orders.send_input_to(driver);
    orders.send_input_to(driver);
    // Both sendings reach the driver, but "c2:sent" is launched just once, as the last check
    // shows.
    ASSERT_EQ(driver.commands.size(), 2u);
    EXPECT_EQ(driver.commands[0].text, "Wait_for_orders");
    // A location that is not a number marks a command without a place.
    EXPECT_TRUE(std::isnan(driver.commands[0].location.x));
    EXPECT_EQ(driver.commands[0].reason, 8);
    EXPECT_FALSE(orders.input_flags());
    // The launched probe is not instant, so it waits in the queue until this step.
    step(0.1);
    EXPECT_EQ(launches(), (std::vector<probe_event::launch>{{"c2:sent", nullptr}}));
}

TEST_F(ValueEvents, ALogEventLogsItsCellsOrAllOfThem)
{
    read_with_cells("event some logvalues 0 src|c2 endevent\n"
                    "event every logvalues 0 none endevent\n");
    EXPECT_EQ(run("some"), (lines{"Memcell src: [Go] [5.00] [7.00]", "Memcell c2: [Wait_for_orders] [3.00] [12.00]"}));
    // With "none" in place of targets the event logs all the cells there are, here the three of
    // the fixture.
    EXPECT_EQ(run("every"), (lines{"Memcell c1: [SetVelocity] [40.00] [0.00]",
                                   "Memcell c2: [Wait_for_orders] [3.00] [12.00]", "Memcell src: [Go] [5.00] [7.00]"}));
    EXPECT_EQ(text_of("every"), "event every logvalues 0 none endevent\n");
}

TEST_F(ValueEvents, TheWriteEventsExportTheirPartAndReadItBack)
{
    // The delay, the random delay, the star and the capitals of the text must all come through the
    // export.
    read_with_cells("event w updatevalues 2.5 c1|c2 Keep_Case 0.125 * randomdelay 3 endevent\n"
                    "event a addvalues 0 c2 * * -1e-7 condition trackfree endevent\n");
    std::string const first = event_texts();
    EXPECT_NE(first.find("event w updatevalues 2.5 c1|c2 Keep_Case 0.125 * randomdelay 3 endevent\n"),
              std::string::npos)
        << first;
    // "c2" is no track, so the track test went at binding
    EXPECT_NE(first.find("event a addvalues 0 c2 * * -1e-07 endevent\n"), std::string::npos) << first;
    // Events and groups go, but the cells stay, so the exported events find their targets again
    // although the text holds no cells.
    simulation::Events = event_scheduler();
    scene::Groups = scene::grouping_registry();
    read(first);
    // The second export must equal the first, which shows that reading lost or changed nothing.
    EXPECT_EQ(event_texts(), first);
    auto const& w = dynamic_cast<updatevalues_event&>(*find("w"));
    // The text and the first number were given; the star leaves the bit of the second number out.
    EXPECT_EQ(w.input().flags, static_cast<std::uint32_t>(mask_text | mask_value_1));
    EXPECT_EQ(w.input().text, "Keep_Case");
}

} // namespace
