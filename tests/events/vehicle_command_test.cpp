/*
 * Loads events from scenery text and checks how putvalues and whois events act on a vehicle. A
 * putvalues command is either passive data to be read, or an order delivered to a vehicle or a
 * driver; a whois event copies vehicle or driver data into memory cells as its bit mask selects.
 * The tests feed text to read(), fetch an event by name or launch it with run(), and compare the
 * returned log lines with the state left behind. Posted commands and cell values persist between
 * run() calls within a test, so later expectations build on earlier ones.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "events/vehicle_command_events.h"
#include "tests/events/event_fixture.h"
#include "tests/support/log_lines.h"

namespace
{

using VehicleCommands = EventTest;

// Throws instead of returning null, so a misspelt name fails the test with a message and callers
// can use the reference unchecked.
putvalues_event& putvalues(std::string const& Name)
{
    // A dynamic_cast of a null pointer gives null, so an unknown name and an event of another type
    // both end in the throw below.
    auto* event = dynamic_cast<putvalues_event*>(simulation::Events.find_event(Name));
    if (event == nullptr)
    {
        throw std::runtime_error("no putvalues event named " + Name);
    }
    return *event;
}

TEST_F(VehicleCommands, SpeedAndStopCommandsArePassiveLineSideInformation)
{
    struct stored
    {
        char const* text;
        std::uint32_t command;
    };
    // A non-zero code marks text that is information for a reader; 0 means that the text is a
    // command to deliver. The passive() checks below rest on the same split: SetVelocity has code
    // 2 and is passive, Load=coal has code 0 and is not.
    stored const cases[] = {
        {"SetVelocity", 2},
        {"RoadVelocity", 3},
        {"SectionVelocity", 4},
        {"ShuntVelocity", 5},
        {"OutsideStation", 9},
        {"CabSignal", 11},
        {"PassengerStopPoint:Lipno", 8},
        // texts a memory cell decodes are commands for the vehicle here, and the comparison keeps case
        {"SetProximityVelocity", 0},
        {"Change_direction", 0},
        {"Emergency_brake", 0},
        {"setvelocity", 0},
        {"Load=coal", 0},
    };
    for (auto const& test : cases)
    {
        SCOPED_TRACE(test.text);
        EXPECT_EQ(stored_command_code(test.text), test.command);
    }

    read("event speed putvalues 0 none 1 2 3 SetVelocity 40 none endevent\n"
         "event load putvalues 0 none 1 2 3 Load=coal 10 none endevent\n");
    auto& speed = putvalues("speed");
    EXPECT_TRUE(speed.passive());
    // The queue refuses a passive event and stays empty, so such an event is read in place and
    // does not wait for a launch.
    EXPECT_FALSE(simulation::Events.add_to_queue(speed, nullptr));
    EXPECT_EQ(simulation::Events.queue_head(), nullptr);
    // what an AI driver reads while it looks ahead
    EXPECT_EQ(speed.input_command(), 2u);
    EXPECT_EQ(speed.input_text(), "SetVelocity");
    EXPECT_EQ(speed.input_value(1), 40.0);
    // The second value is given as "none" in the text and reads as 0.
    EXPECT_EQ(speed.input_value(2), 0.0);
    EXPECT_EQ(speed.input_location(), glm::dvec3(1, 2, 3));
    EXPECT_FALSE(putvalues("load").passive());
}

TEST_F(VehicleCommands, StopPointNamesLoseTheirCommentAndPolishLetters)
{
    // windows-1250: "Wrocław Główny" with a comment of the scenery's author
    read("event stop putvalues 0 none 0 0 0 PassengerStopPoint:Wroc\xb3"
         "aw_G\xb3\xf3wny#peron_2 1 2 endevent\n");
    auto& stop = putvalues("stop");
    // Byte b3 becomes "l" and f3 becomes "o", while everything from "#" on is dropped. The command
    // is still recognised by its prefix, hence code 8 below.
    EXPECT_EQ(stop.input_text(), "PassengerStopPoint:Wroclaw_Glowny");
    EXPECT_EQ(stop.input_command(), 8u);
    EXPECT_TRUE(stop.passive());
}

TEST_F(VehicleCommands, CommandsGoToTheDriverOrTheLaunchingVehicle)
{
    read("origin 100 0 0\n"
         "event load putvalues 0 none 10 20 30 Load=coal 5 none endevent\n"
         "event order putvalues 0 none 10 20 30 Shunt_now 1 2 endevent\n"
         "endorigin\n");
    // stored and written with the origin added, "none" as 0
    EXPECT_EQ(putvalues("load").input_location(), glm::dvec3(110, 20, 30));
    // The export holds the absolute position, (10, 20, 30) plus (100, 0, 0), so reading it back
    // needs no origin block.
    EXPECT_NE(event_texts().find("event load putvalues 0 none 110 20 30 Load=coal 5 0 endevent"), std::string::npos);

    TAIDriver driver;
    TDynamicObject engine{"engine"};
    driver.vehicle = &engine;
    TDynamicObject wagon{"wagon"};
    // The wagon has a controlling driver but no driver of its own. That difference decides where
    // its commands go in the first two runs.
    wagon.controlling_driver = &driver;

    // a load command of a wagon of a driven train reaches the wagon's own physics, in the vehicle's axes
    EXPECT_EQ(run("load", &wagon),
              (std::vector<std::string>{"Type: PutValues - [Load=coal] [5.00] [0.00]", " Vehicle: [wagon]"}));
    ASSERT_EQ(wagon.posted.size(), 1u);
    EXPECT_EQ(wagon.posted[0].text, "Load=coal");
    EXPECT_EQ(wagon.posted[0].value_1, 5.0);
    // The event stands at (110, 20, 30); the vehicle receives x negated and y and z swapped, which
    // gives (-110, 30, 20).
    EXPECT_EQ(wagon.posted[0].location, glm::dvec3(-110, 30, 20));
    EXPECT_TRUE(driver.external_commands.empty());

    // any other command of that wagon goes to the train's driver
    EXPECT_EQ(run("order", &wagon),
              (std::vector<std::string>{"Type: PutValues - [Shunt_now] [1.00] [2.00]", " Vehicle: [engine]"}));
    ASSERT_EQ(driver.external_commands.size(), 1u);
    EXPECT_EQ(driver.external_commands[0].text, "Shunt_now");
    EXPECT_EQ(driver.external_commands[0].location, glm::dvec3(-110, 30, 20));
    EXPECT_EQ(driver.external_commands[0].reason, 8);

    // a vehicle's own driver takes even the load commands
    engine.own_driver = &driver;
    EXPECT_EQ(run("load", &engine),
              (std::vector<std::string>{"Type: PutValues - [Load=coal] [5.00] [0.00]", " Vehicle: [engine]"}));
    // The list still holds Shunt_now from the run before, so the load command is its second entry.
    EXPECT_EQ(driver.external_commands.size(), 2u);
    EXPECT_TRUE(engine.posted.empty());

    // without a vehicle the event only logs
    EXPECT_EQ(run("order"), std::vector<std::string>{"Type: PutValues - [Shunt_now] [1.00] [2.00]"});
    EXPECT_EQ(driver.external_commands.size(), 2u);
}

// Supplies two memory cells with equal contents, a set of whois events with different masks, and a
// wagon and driver filled with distinct data, so that each expected cell text shows where its
// value came from. The wagon starts with no driver; a test that needs one assigns it.
class WhoIs : public EventTest
{
protected:
    WhoIs()
    {
        // Each mask is a data set plus cell parts: 1 writes the text, 2 the first value and 4 the
        // second. For example, 45 is 40 + 1 + 4, so set 40 goes to the text and the second value.
        // The names w16, w24 and w8 give the set alone; their masks are 18, 30 and 15.
        read("node -1 0 c1 memcell 0 0 0 old 5 6 none endmemcell\n"
             "node -1 0 c2 memcell 0 0 0 old 5 6 none endmemcell\n"
             "event w7 whois 0 c1 endevent\n"
             "event w33 whois 0 c1|c2 33 endevent\n"
             "event w45 whois 0 c1 45 endevent\n"
             "event w40 whois 0 c1 40 endevent\n"
             "event w16 whois 0 c1 18 endevent\n"
             "event w24 whois 0 c1 30 endevent\n"
             "event w8 whois 0 c1 15 endevent\n");
        wagon.data = {"Krakow", 0, "406Ra", 0.0, "coal", 12.5f, 60.f};
        // The last two numbers yield the count of stations left that w7 reports: 5 - 2 = 3.
        driver.data = {"Lipno", true, 0.5, 250.0, 5, 2};
        driver.train_name = "TLK 1234";
        driver.vehicle = &wagon;
    }

    std::string cell_values(std::string const& Name) { return memcell(Name).ValuesText(); }

    TAIDriver driver;
    TDynamicObject wagon{"wagon"};
};

// Runs one event per row and checks the log line and the cell separately, since they can differ:
// an [X] in the log or an unselected part leaves the old cell value in place.
TEST_F(WhoIs, TheMaskSelectsTheDataSetAndTheCellParts)
{
    struct whois_case
    {
        char const* event;
        bool with_driver;
        char const* line;
        char const* values; // of c1 afterwards
    };
    // Rows for w45 and w24 appear with and without a driver to show the fallback values: "none"
    // and "no" for the stop data, -1 for the brake level and obstacle distance.
    whois_case const cases[] = {
        // no mask: the timetable of the train's own driver, into all three parts
        {"w7", true, "Type: WhoIs (7) - [train: TLK 1234], [stations left: 3], [stop at next station: yes]",
         "[TLK 1234] [3.00] [1.00]"},
        {"w33", false, "Type: WhoIs (33) - [name: wagon], [X], [X]", "[wagon] [5.00] [6.00]"},
        // without a driver: "none", the stop answer "no" written into value 2, value 1 left
        {"w45", false, "Type: WhoIs (45) - [next station: none], [X], [stop at next station: no]",
         "[none] [5.00] [0.00]"},
        {"w45", true, "Type: WhoIs (45) - [next station: Lipno], [X], [stop at next station: yes]",
         "[Lipno] [5.00] [1.00]"},
        // nothing written, still logged
        {"w40", false, "Type: WhoIs (40) - [next station: none], [X], [stop at next station: no]",
         "[old] [5.00] [6.00]"},
        {"w16", false, "Type: WhoIs (18) - [load type: coal], [current load: 12.50], [max load: 60.00]",
         "[old] [12.50] [6.00]"},
        {"w24", false, "Type: WhoIs (30) - [type: 406Ra], [consist brake level: -1.00], [obstacle distance: -1.00 m]",
         "[old] [-1.00] [-1.00]"},
        {"w24", true, "Type: WhoIs (30) - [type: 406Ra], [consist brake level: 0.50], [obstacle distance: 250.00 m]",
         "[old] [0.50] [250.00]"},
        {"w8", false, "Type: WhoIs (15) - [destination: Krakow], [direction: -1], [engine power: 0.00]",
         "[Krakow] [-1.00] [0.00]"},
    };
    for (auto const& test : cases)
    {
        SCOPED_TRACE(std::string(test.event) + (test.with_driver ? " with a driver" : " without a driver"));
        // Each row starts from the same cell contents. Without this reset, a part that the event
        // leaves alone would show the previous row's result instead of 5 or 6.
        memcell("c1").UpdateValues("old", 5.0, 6.0, 7);
        driver.primary = test.with_driver;
        // Both the link from the wagon and the driver's primary flag are set for each row, because
        // the timetable row needs the two together.
        wagon.own_driver = test.with_driver ? &driver : nullptr;
        auto const lines = run(test.event, &wagon);
        // Stops the test before lines[0] is read from an empty list.
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines[0], test.line);
        EXPECT_EQ(cell_values("c1"), test.values);
    }
}

TEST_F(WhoIs, EveryBoundCellIsWrittenAndLogged)
{
    auto const lines = run("w33", &wagon);
    // The event is bound to c1|c2 and logs one line per cell, hence two.
    EXPECT_EQ(lines.size(), 2u);
    EXPECT_EQ(cell_values("c2"), "[wagon] [5.00] [6.00]");
}

TEST_F(WhoIs, TheTimetableNeedsTheTrainsOwnDriverInCharge)
{
    // a controlling driver in another vehicle, or an own driver not in charge, gives no timetable
    TDynamicObject coach{"coach"};
    coach.controlling_driver = &driver;
    driver.primary = true;
    // No log line at all is expected, unlike mask 40, which writes nothing but still logs.
    EXPECT_TRUE(run("w7", &coach).empty());
    wagon.own_driver = &driver;
    driver.primary = false;
    EXPECT_TRUE(run("w7", &wagon).empty());
    EXPECT_EQ(cell_values("c1"), "[old] [5.00] [6.00]");
    // and without a vehicle there is nothing to report
    EXPECT_TRUE(run("w33", nullptr).empty());
    EXPECT_EQ(cell_values("c1"), "[old] [5.00] [6.00]");
}

TEST_F(WhoIs, TheMaskIsExportedWholeAndReadsBackTheSame)
{
    auto const text = event_texts();
    // The event was read without a number, so the default mask 7 is written out explicitly.
    EXPECT_NE(text.find("event w7 whois 0 c1 7 endevent"), std::string::npos);
    EXPECT_NE(text.find("event w45 whois 0 c1 45 endevent"), std::string::npos);
    // Starting from an empty scheduler ensures that the events found below come from the exported
    // text and not from the constructor's read().
    simulation::Events = event_scheduler();
    read(text);
    EXPECT_EQ(dynamic_cast<whois_event&>(*find("w45")).input().flags, 45u);
    EXPECT_EQ(dynamic_cast<whois_event&>(*find("w7")).input().flags, 7u);
}

TEST_F(WhoIs, AMissingCellIgnoresTheEvent)
{
    // The capture has to exist before read(), as the message is logged while the text is loaded.
    log_lines log;
    read("event lost whois 0 nowhere 33 endevent\n");
    // The event is still found by name after the failure; it is flagged as ignored instead of
    // being dropped.
    EXPECT_TRUE(find("lost")->ignored());
    EXPECT_EQ(log.count_starting_with("Bad event: \"lost\" (type: whois) can't find memory cell \"nowhere\""), 1u);
}

} // namespace
