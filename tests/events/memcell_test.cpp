/*
 * Checks a memory cell from its single methods up to its life in a loaded scenario. The first
 * tests build a cell by its constructor and look at how a text becomes a command, how parts are
 * compared and how a mask limits an update. The others read scenario text through the fixture,
 * fetch cells by name and check export, place in the region, binding to tracks and events, and
 * logging. The pending flag links the two halves: UpdateValues sets it from the text, and
 * ReportCommandSent lowers it and queues the cell's sent event, which runs in the next step.
 */
#include <cmath>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "events/memcell.h"
#include "tests/events/event_fixture.h"
#include "tests/support/log_lines.h"

namespace
{

using MemoryCells = EventTest;

// Equality and the four orderings are false for NaN, even against itself; only "not equal" is
// true. The comparison cases rely on this.
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// Comes from the constructor alone, without the scenario reader. The loops take a new one for each
// case, so no text, value or flag carries over.
TMemCell blank_cell()
{
    return TMemCell(scene::node_data{0.0, -1.0, "c", "memcell"});
}

TEST(MemoryCell, DecodesTheCommandOfItsText)
{
    struct decode_case
    {
        std::string text;
        std::int32_t command;
        bool pending;
    };
    // A command is matched by its whole text, case included: one trailing space makes "SetVelocity
    // " no command. The passenger stop is matched by its beginning, which has to include the
    // colon, while a name after it may be missing. Texts that are no command are pending, and so
    // is Change_direction, although it is recognised.
    std::vector<decode_case> const cases{
        {"SetVelocity", command_set_velocity, false},
        {"setvelocity", command_none, true},
        {"SetVelocity ", command_none, true},
        {"ShuntVelocity", command_shunt_velocity, false},
        {"SetProximityVelocity", command_set_proximity_velocity, false},
        {"Change_direction", command_change_direction, true},
        {"PassengerStopPoint:Lipno", command_passenger_stop_point, false},
        {"PassengerStopPoint:", command_passenger_stop_point, false},
        {"PassengerStopPoint", command_none, true},
        {"OutsideStation", command_outside_station, false},
        {"Emergency_brake", command_emergency_brake, false},
        {"CabSignal", command_cab_signal, false},
        {"", command_none, true},
        {"Wait_for_orders", command_none, true},
    };
    for (auto const& test : cases)
    {
        auto cell = blank_cell();
        // Only the text is named in the mask, so the two zeros are not written; the command
        // follows from the text alone.
        cell.UpdateValues(test.text, 0.0, 0.0, mask_text);
        EXPECT_EQ(cell.Command(), test.command) << '"' << test.text << '"';
        EXPECT_EQ(cell.CommandPending(), test.pending) << '"' << test.text << '"';
        // The expected answer is derived from the command instead of being a column of its own:
        // three commands count as velocities, and any other, command_none included, does not.
        bool const velocity = test.command == command_set_velocity || test.command == command_shunt_velocity ||
                              test.command == command_set_proximity_velocity;
        EXPECT_EQ(cell.IsVelocity(), velocity) << '"' << test.text << '"';
    }
}

TEST(MemoryCell, ComparesEachPartByItsOperatorAndCombinesThemByTheMode)
{
    struct compare_case
    {
        char const* what;
        std::string cell_text;
        double cell_1;
        double cell_2;
        std::string text;
        double value_1;
        double value_2;
        // As the cases use it, 1 selects the text, 2 the first value and 4 the second, so 7
        // compares all three. Parts left out have no say in the result, whatever they hold.
        std::uint32_t mask;
        // The cell stands on the left of each operator: a cell value of 1 against 2 is "less".
        // Zero in an operator column asks for equality.
        std::int32_t text_operator;
        std::int32_t value_1_operator;
        std::int32_t value_2_operator;
        std::int32_t mode;
        bool expected;
    };
    // With mask 7, a cell of "a", 1, 2 against "b", 0, 2 agrees only in its second value: "any" is
    // true, "all" and "none" are false. With mask 0 there is no part to fail or to succeed, so
    // "all" and "none" hold and "any" does not. An unknown operator makes its part false, which
    // "none" turns into true; an unknown mode is false whatever the parts say. In the byte case
    // 0xB3 is 179 and "z" is 122, so the cell is greater, though a signed char would make it
    // negative.
    std::vector<compare_case> const cases{
        {"mask 0, all", "a", 1, 2, "b", 0, 0, 0, 0, 0, 0, comparison_all, true},
        {"mask 0, any", "a", 1, 2, "b", 0, 0, 0, 0, 0, 0, comparison_any, false},
        {"mask 0, none", "a", 1, 2, "b", 0, 0, 0, 0, 0, 0, comparison_none, true},
        {"equal texts", "SetVelocity", 0, 0, "SetVelocity", 0, 0, 1, 0, 0, 0, 0, true},
        {"texts differing in case", "SetVelocity", 0, 0, "setvelocity", 0, 0, 1, 0, 0, 0, 0, false},
        {"three letters and a star", "SetVelocity", 0, 0, "Set*", 0, 0, 1, 0, 0, 0, 0, true},
        {"three letters, an X and a star", "SetVelocity", 0, 0, "SetX*", 0, 0, 1, 0, 0, 0, 0, false},
        {"what follows the star is not compared", "SetVelocity", 0, 0, "Set*Nothing", 0, 0, 1, 0, 0, 0, 0, true},
        {"a star alone", "SetVelocity", 0, 0, "*", 0, 0, 1, 0, 0, 0, 0, true},
        {"a star alone and an empty text", "", 0, 0, "*", 0, 0, 1, 0, 0, 0, 0, true},
        {"a cell text shorter than the part before the star", "Se", 0, 0, "Set*", 0, 0, 1, 0, 0, 0, 0, false},
        {"not equal", "a", 0, 0, "b", 0, 0, 1, comparison_not_equal, 0, 0, 0, true},
        {"a proper prefix is less", "Set", 0, 0, "SetVelocity", 0, 0, 1, comparison_less, 0, 0, 0, true},
        {"the longer text is not less", "SetVelocity", 0, 0, "Set", 0, 0, 1, comparison_less, 0, 0, 0, false},
        {"the longer text is greater", "SetVelocity", 0, 0, "Set", 0, 0, 1, comparison_greater, 0, 0, 0, true},
        {"bytes compare unsigned", "\xB3", 0, 0, "z", 0, 0, 1, comparison_greater, 0, 0, 0, true},
        {"less or equal on equal texts", "abc", 0, 0, "abc", 0, 0, 1, comparison_less_equal, 0, 0, 0, true},
        {"greater or equal", "abd", 0, 0, "abc", 0, 0, 1, comparison_greater_equal, 0, 0, 0, true},
        {"value 1 less", "", 1, 0, "", 2, 0, 2, 0, comparison_less, 0, 0, true},
        {"value 1 greater", "", 1, 0, "", 2, 0, 2, 0, comparison_greater, 0, 0, false},
        {"value 2 greater or equal", "", 0, 5, "", 0, 5, 4, 0, 0, comparison_greater_equal, 0, true},
        {"value 2 less or equal", "", 0, 6, "", 0, 5, 4, 0, 0, comparison_less_equal, 0, false},
        {"value 2 is not value 1", "", 7, 0, "", 7, 7, 4, 0, 0, 0, 0, false},
        {"NaN is not equal to itself", "", nan, 0, "", nan, 0, 2, 0, comparison_equal, 0, 0, false},
        {"NaN is not equal to a number", "", nan, 0, "", 1, 0, 2, 0, comparison_not_equal, 0, 0, true},
        {"NaN is not less", "", nan, 0, "", 1, 0, 2, 0, comparison_less, 0, 0, false},
        {"nothing is greater than NaN", "", 1, 0, "", nan, 0, 2, 0, comparison_greater, 0, 0, false},
        {"NaN is not less or equal", "", nan, 0, "", nan, 0, 2, 0, comparison_less_equal, 0, 0, false},
        {"NaN is not greater or equal", "", 0, nan, "", 0, 0, 4, 0, 0, comparison_greater_equal, 0, false},
        {"all: one part false", "a", 1, 2, "a", 1, 3, 7, 0, 0, 0, comparison_all, false},
        {"all: every part true", "a", 1, 2, "a", 1, 2, 7, 0, 0, 0, comparison_all, true},
        {"any: one part true", "a", 1, 2, "b", 0, 2, 7, 0, 0, 0, comparison_any, true},
        {"any: no part true", "a", 1, 2, "b", 0, 0, 7, 0, 0, 0, comparison_any, false},
        {"none: one part true", "a", 1, 2, "b", 0, 2, 7, 0, 0, 0, comparison_none, false},
        {"none: no part true", "a", 1, 2, "b", 0, 0, 7, 0, 0, 0, comparison_none, true},
        {"an unknown text operator fails its part", "a", 0, 0, "a", 0, 0, 1, 6, 0, 0, comparison_all, false},
        {"an unknown value operator fails its part", "", 1, 0, "", 1, 0, 2, 0, -1, 0, comparison_none, true},
        {"an unknown mode", "a", 0, 0, "a", 0, 0, 1, 0, 0, 0, 3, false},
        {"an unknown mode with mask 0", "a", 0, 0, "a", 0, 0, 0, 0, 0, 0, -1, false},
    };
    for (auto const& test : cases)
    {
        auto cell = blank_cell();
        // All three parts are stored whatever the case's own mask is, so a part outside that mask
        // really differs where the table says so and would show if it were compared.
        cell.UpdateValues(test.cell_text, test.cell_1, test.cell_2, mask_text | mask_value_1 | mask_value_2);
        EXPECT_EQ(cell.Compare(test.text, test.value_1, test.value_2, test.mask, test.text_operator,
                               test.value_1_operator, test.value_2_operator, test.mode),
                  test.expected)
            << test.what;
    }
}

TEST(MemoryCell, UpdatesThePartsItsMaskNames)
{
    struct update_case
    {
        // mask_add names no part itself; it makes the named parts grow instead of being replaced.
        // Alone it changes nothing, and neither does the further bit 16 beside it. With both
        // values named, 10 and 20 become 11 and 22.
        std::uint32_t mask;
        std::string text;
        double value_1;
        double value_2;
        std::int32_t command;
    };
    // every case starts from "Set", 10, 20 and hands over "Velocity", 1, 2
    std::vector<update_case> const cases{
        {0, "Set", 10, 20, command_none},
        {mask_text, "Velocity", 10, 20, command_none},
        {mask_value_1, "Set", 1, 20, command_none},
        {mask_value_2, "Set", 10, 2, command_none},
        {mask_text | mask_value_1 | mask_value_2, "Velocity", 1, 2, command_none},
        {mask_add, "Set", 10, 20, command_none},
        {mask_add | mask_text, "SetVelocity", 10, 20, command_set_velocity},
        {mask_add | mask_value_1 | mask_value_2, "Set", 11, 22, command_none},
        {mask_add | 16, "Set", 10, 20, command_none},
    };
    for (auto const& test : cases)
    {
        auto cell = blank_cell();
        // Without mask_add this replaces what the new cell holds, so the second call starts from
        // known parts.
        cell.UpdateValues("Set", 10.0, 20.0, mask_text | mask_value_1 | mask_value_2);
        cell.UpdateValues("Velocity", 1.0, 2.0, test.mask);
        EXPECT_EQ(cell.Text(), test.text) << "mask " << test.mask;
        EXPECT_EQ(cell.Value1(), test.value_1) << "mask " << test.mask;
        EXPECT_EQ(cell.Value2(), test.value_2) << "mask " << test.mask;
        // The command is taken from the joined text: "Set" and "Velocity" are no commands, but
        // adding one to the other gives "SetVelocity", which is one and so lowers the pending flag
        // as well.
        EXPECT_EQ(cell.Command(), test.command) << "mask " << test.mask;
        // a text that is no command waits to be handed on
        EXPECT_EQ(cell.CommandPending(), test.command == command_none) << "mask " << test.mask;
    }
}

TEST_F(MemoryCells, ReadsTheNodeAndWritesItBack)
{
    read("node 500 10 speed memcell 1 2 3 SetVelocity 40 0 NONE endmemcell\n"
         "origin 100 0 -50 node -1 0 moved memcell 1 2 3 Wait_For_Me -1.5 1e3 Siding_7 endmemcell endorigin\n");
    auto& speed = memcell("speed");
    EXPECT_EQ(speed.area.center, glm::dvec3(1, 2, 3));
    EXPECT_EQ(speed.Text(), "SetVelocity");
    EXPECT_EQ(speed.Value1(), 40.0);
    EXPECT_EQ(speed.Command(), command_set_velocity);
    EXPECT_FALSE(speed.CommandPending());
    // "NONE" in any case means no track: the name is kept empty, and the export writes it as a
    // lower-case "none".
    EXPECT_EQ(speed.TrackName(), "");
    EXPECT_EQ(speed.radius(), 0.f);
    EXPECT_EQ(speed.export_as_text_string(), "node 500 10 speed memcell 1 2 3 SetVelocity 40 0 none endmemcell\n");

    // the text keeps its case, the track name is lower-cased, the origin moves the cell
    auto& moved = memcell("moved");
    // The origin is added to the place in the node: 1 + 100 = 101 and 3 - 50 = -47.
    EXPECT_EQ(moved.area.center, glm::dvec3(101, 2, -47));
    EXPECT_EQ(moved.Text(), "Wait_For_Me");
    EXPECT_EQ(moved.Value1(), -1.5);
    EXPECT_EQ(moved.Value2(), 1000.0);
    EXPECT_EQ(moved.TrackName(), "siding_7");
    EXPECT_TRUE(moved.CommandPending());

    // both are in the cells of the region that hold their locations
    auto& region = *simulation::Region;
    auto const& first = region.section_at(speed.area.center).cell_at(speed.area.center).memorycells;
    // Comparing the whole list shows that the cell is entered once and has no neighbour there; the
    // pointer shows that the region and the lookup by name mean the same object.
    EXPECT_EQ(first, std::vector<TMemCell*>{&speed});
    auto const& second = region.section_at(moved.area.center).cell_at(moved.area.center).memorycells;
    EXPECT_EQ(second, std::vector<TMemCell*>{&moved});
}

TEST_F(MemoryCells, ReportsAMissingEndAndATakenName)
{
    // Stands before the read so that the messages of reading are collected.
    log_lines log;
    read("node -1 0 a memcell 0 0 0 first 1 2 none end\n"
         "node -1 0 b memcell 0 0 0 second 3 4 none endmemcell\n"
         "node -1 0 b memcell 0 0 0 third 5 6 none endmemcell\n");
    auto const lines = log.take();
    // The whole line is compared and has to occur once, so the two complete nodes must not add
    // another.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "endmemcell statement missing"), 1);
    // the token read in place of "endmemcell" is taken, and the cell keeps what was read
    EXPECT_EQ(memcell("a").Text(), "first");
    EXPECT_EQ(memcell("a").Value2(), 2.0);
    // Only the beginning is compared, as the name of the file follows.
    EXPECT_EQ(log.count_starting_with("Bad scenario: duplicate memory cell name \"b\" defined in file"), 1u);
    // the newer cell has the name, the older one stays in the table
    EXPECT_EQ(memcell("b").Text(), "third");
    // Three cells under two names: a taken name moves to the newer cell without removing the older
    // one.
    EXPECT_EQ(simulation::Memory.size(), 3u);
}

TEST_F(MemoryCells, BindsTheirTracksAndSentEventsAfterLoading)
{
    log_lines log;
    // The track is written "Siding" in the node and still found as "siding", because the cell
    // lower-cases the name. The event comes after the cells in the text, so it can be bound only
    // once everything is read.
    read(straight("siding", rail_head) + "node -1 0 on_siding memcell 0 0 0 SetVelocity 40 0 Siding endmemcell\n"
                                         "node -1 0 astray memcell 0 0 0 SetVelocity 40 0 nowhere endmemcell\n"
                                         "node -1 0 plain memcell 0 0 0 SetVelocity 40 0 none endmemcell\n"
                                         "event on_siding:sent probe 0 none endevent\n");
    EXPECT_EQ(memcell("on_siding").Track(), &track("siding"));
    // The event is found by its name, which is the cell's name followed by ":sent"; a cell without
    // such an event keeps null.
    EXPECT_EQ(memcell("on_siding").SentEvent(), find("on_siding:sent"));
    EXPECT_EQ(memcell("astray").Track(), nullptr);
    EXPECT_EQ(memcell("astray").SentEvent(), nullptr);
    EXPECT_EQ(memcell("plain").Track(), nullptr);
    // One line for three cells: a named track that is missing is reported, while "none" is no
    // reference and stays silent.
    EXPECT_EQ(log.count_starting_with("Bad memcell: "), 1u);
    EXPECT_EQ(log.count_starting_with("Bad memcell: track \"nowhere\" referenced in memcell \"astray\" doesn't exist"),
              1u);

    // the track field: the bound track's name, else the name as read, else "none"
    EXPECT_EQ(memcell("on_siding").export_as_text_string(),
              "node -1 0 on_siding memcell 0 0 0 SetVelocity 40 0 siding endmemcell\n");
    EXPECT_EQ(memcell("astray").export_as_text_string(),
              "node -1 0 astray memcell 0 0 0 SetVelocity 40 0 nowhere endmemcell\n");
}

TEST_F(MemoryCells, ACellMadeForASectionIsLeftOutOfTheExport)
{
    read("node -1 0 kept memcell 0 0 0 a 0 0 none endmemcell\n"
         "node -1 0 section memcell 0 0 0 b 0 0 none endmemcell\n");
    // The flag affects the export only; the cell was read and entered like the other one.
    memcell("section").exportable(false);
    std::ostringstream text;
    scene::Groups.export_as_text(text, false);
    EXPECT_NE(text.str().find("node -1 0 kept memcell"), std::string::npos) << text.str();
    // The word is looked for in the whole export, so no other name or text read by this test may
    // contain "section".
    EXPECT_EQ(text.str().find("section"), std::string::npos) << text.str();
}

TEST_F(MemoryCells, AHandedOnCommandQueuesTheSentEventOnce)
{
    read("node -1 0 orders memcell 0 0 0 Wait_for_orders 0 0 none endmemcell\n"
         "node -1 0 quiet memcell 0 0 0 Wait_for_orders 0 0 none endmemcell\n"
         "event orders:sent probe 0 none endevent\n");
    auto& orders = memcell("orders");
    // The rest depends on the flag being up, since a report without it queues nothing.
    ASSERT_TRUE(orders.CommandPending());
    orders.ReportCommandSent();
    EXPECT_FALSE(orders.CommandPending());
    // The flag is already down, so this second report must not queue the event again; the single
    // launch after the step shows it.
    orders.ReportCommandSent();
    // Queued events run in the step, and the event's delay of 0 makes it due at once.
    step(0.1);
    EXPECT_EQ(launches(), (std::vector<probe_event::launch>{{"orders:sent", nullptr}}));

    // a new text that is no command raises the flag again
    orders.UpdateValues("Jump_track", 0, 0, mask_text);
    EXPECT_TRUE(orders.CommandPending());
    // A text that is a command lowers the flag by itself, without a report and without queueing
    // the event.
    orders.UpdateValues("SetVelocity", 0, 0, mask_text);
    EXPECT_FALSE(orders.CommandPending());

    // without a sent event the flag only drops
    auto& quiet = memcell("quiet");
    quiet.ReportCommandSent();
    EXPECT_FALSE(quiet.CommandPending());
    step(0.1);
    // Still the one launch from before: neither the quiet cell's report nor the later texts of the
    // other cell queued anything.
    EXPECT_EQ(launches().size(), 1u);
}

TEST_F(MemoryCells, HandsItsCommandToADriver)
{
    read("node -1 0 speed memcell 10 0 20 SetVelocity 60 -1 none endmemcell\n");
    TAIDriver driver;
    memcell("speed").PutCommand(&driver, glm::dvec3(10, 0, 20));
    // A null driver is accepted and the command goes nowhere, so the driver above must still hold
    // exactly one.
    memcell("speed").PutCommand(nullptr, glm::dvec3(0.0));
    // Has to stop the test on failure, because front() on an empty list is undefined.
    ASSERT_EQ(driver.commands.size(), 1u);
    auto const& command = driver.commands.front();
    EXPECT_EQ(command.text, "SetVelocity");
    EXPECT_EQ(command.value_1, 60.0);
    EXPECT_EQ(command.value_2, -1.0);
    EXPECT_EQ(command.location, glm::dvec3(10, 0, 20));
    EXPECT_EQ(command.reason, 8);
}

TEST_F(MemoryCells, LogTheirValues)
{
    read("node -1 0 a memcell 0 0 0 SetVelocity 40 0 none endmemcell\n"
         "node -1 0 b memcell 0 0 0 x -0.126 1e6 none endmemcell\n");
    // Values are written with two decimals and without an exponent: -0.126 is rounded to -0.13,
    // and 1e6 is written out.
    EXPECT_EQ(memcell("b").ValuesText(), "[x] [-0.13] [1000000.00]");
    // Made after the read, so that only the lines of log_all are in it; the comparison below
    // allows no others and expects the cells in the order they were read.
    log_lines log;
    simulation::Memory.log_all();
    auto const lines = log.take();
    std::vector<std::string> const expected{"Memcell a: [SetVelocity] [40.00] [0.00]",
                                            "Memcell b: [x] [-0.13] [1000000.00]"};
    EXPECT_EQ(lines, expected);
}

} // namespace
