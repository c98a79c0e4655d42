/*
 * Checks a small ladder-logic interpreter: its reader, which turns text into cells and
 * instructions, and its passes over them. Cells are relays, timers or counters, numbered from 1 in
 * the text and stored from index 0. An update first advances the timers by whole clock cycles and
 * then makes one pass, while run makes a pass alone. Tests set input relays directly, make a pass
 * and read the output cells. Faults in the text yield no program, whereas faults met during a pass
 * are logged and skipped.
 */
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "physics/plc_program.h"
#include "physics/vehicle_parameters.h"
#include "tests/support/log_lines.h"

namespace
{

using namespace plc;

// The text "test" names the program in reports unless it has a name line. If reading fails, the
// expectation records it and an empty program lets the test go on.
plc_program program_of(std::string const& Text)
{
    auto program = read_plc_program(Text, "test");
    EXPECT_TRUE(program.has_value()) << Text;
    return program.value_or(plc_program{});
}

// Keeps only the interpreter's own reports, so unrelated log lines cannot upset the exact
// comparisons.
std::vector<std::string> bad_lines(log_lines const& Log)
{
    std::vector<std::string> bad;
    for (auto const& line : Log.take())
    {
        if (line.starts_with("Bad plc program: "))
        {
            bad.push_back(line);
        }
    }
    return bad;
}

// Index is the cell number as written in the program, from 1. The cell must be a relay: std::get
// throws for a timer or a counter.
int relay_value(plc_program const& Program, int Index)
{
    return std::get<relay>(Program.Cells[Index - 1]).value;
}

} // namespace

TEST(PlcProgram, AnEmptyProgramDoesNothingAndReportsNothing)
{
    log_lines log;
    plc_program program;
    EXPECT_EQ(program.CyclePeriod, 0.1);
    program.update(0.5);
    program.run();
    EXPECT_TRUE(program.Cells.empty());
    EXPECT_EQ(program.Clock, 0.0); // no timers: the clock stands
    EXPECT_TRUE(bad_lines(log).empty());

    // the device step runs the vehicle's program
    TVehicleParameters vehicle(0.0, "test", "test", 0);
    vehicle.Plc = program_of("ld 1\nout 2\n");
    std::get<relay>(vehicle.Plc.Cells[0]).value = 1;
    vehicle.UpdateDevices(0.01);
    // The step of 0.01 s is shorter than the 0.1 s cycle, yet the output is set: a pass is made on
    // every update, and only timers wait for the cycle.
    EXPECT_EQ(relay_value(vehicle.Plc, 2), 1);
}

TEST(PlcProgram, EachRungSeesOnlyItsOwnInputs)
{
    auto program = program_of("ld 1\nout 3\nld 2\nout 4\n");
    std::get<relay>(program.Cells[0]).value = 1;
    program.run();
    EXPECT_EQ(relay_value(program, 3), 1);
    EXPECT_EQ(relay_value(program, 4), 0);     // not 1 & 0 left over from the first rung
    EXPECT_EQ(program.Accumulator.size(), 1u); // the second ld took the first rung's entry

    // and, or, the negations and the block combinations
    program = program_of(R"(ld 1
ani 2
ld 3
or 4
anb
out 10
ldi 1
ld 2
orb
out 11
ld 1
ori 1
out 12
)");
    // The rungs are (1 and not 2) and (3 or 4), then (not 1) or 2, then 1 or not 1. For inputs 1,
    // 0, 0, 1 they give 1, 0 and 1. A second ld in a rung opens a new block, which anb or orb
    // joins to the one before.
    struct case_t
    {
        std::array<int, 4> in;  // cells 1 to 4
        std::array<int, 3> out; // cells 10 to 12
    };
    for (auto const& c : {case_t{{1, 0, 0, 1}, {1, 0, 1}}, case_t{{1, 1, 1, 1}, {0, 1, 1}},
                          case_t{{0, 0, 0, 0}, {0, 1, 1}}, case_t{{1, 0, 0, 0}, {0, 0, 1}}})
    {
        for (int i = 0; i < 4; ++i)
        {
            std::get<relay>(program.Cells[i]).value = c.in[i];
        }
        program.run();
        EXPECT_EQ((std::array<int, 3>{relay_value(program, 10), relay_value(program, 11), relay_value(program, 12)}),
                  c.out)
            << c.in[0] << c.in[1] << c.in[2] << c.in[3];
    }
}

TEST(PlcProgram, ACounterCountsRisingEdgesUpToItsPreset)
{
    // Cell 2 counts the edges of cell 1 and cell 3 shows when the preset of 3 is reached. Cell 4
    // drives the reset.
    auto program = program_of("counter 2 3\nld 1\nout 2\nld 2\nout 3\nld 4\nrst 2\n");
    auto const& count = std::get<counter>(program.Cells[1]);
    std::vector<int> counts;
    std::vector<int> done;
    for (int input : {1, 1, 0, 1, 0, 1, 0, 1, 1, 0, 1})
    {
        std::get<relay>(program.Cells[0]).value = input;
        program.run();
        counts.push_back(count.count);
        done.push_back(relay_value(program, 3));
    }
    // A held input counts once: the first two inputs of 1 make one count. The third edge comes
    // with the sixth input, and the output follows in the same pass.
    EXPECT_EQ(counts, (std::vector<int>{1, 1, 1, 2, 2, 3, 3, 3, 3, 3, 3}));
    EXPECT_EQ(done, (std::vector<int>{0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1}));
    EXPECT_EQ(count.preset, 3);

    // a reset clears the count
    std::get<relay>(program.Cells[3]).value = 1;
    // The input is still 1 here, but it is no new edge, and the reset rung comes last, so the
    // count ends the pass at zero.
    program.run();
    EXPECT_EQ(count.count, 0);
    EXPECT_EQ(count.value, 0);
}

TEST(PlcProgram, ATimerRunsOutAfterItsPresetAndResetsWhenItsInputDrops)
{
    auto program = program_of("timer 2 500\nld 1\nout 2\nld 2\nout 3\n");
    // The list holds cell numbers, not indices into Cells.
    ASSERT_EQ(program.Timers, std::vector<std::uint16_t>{2});
    auto const& clocked = std::get<timer>(program.Cells[1]);
    std::get<relay>(program.Cells[0]).value = 1;
    // Timers advance before the pass, so without this update the first tick would still see the
    // input off and the count below would come out one tick short.
    program.update(0.0); // the input reaches the timer
    std::vector<int> outputs;
    for (int tick = 0; tick < 6; ++tick)
    {
        program.update(0.1);
        outputs.push_back(relay_value(program, 3));
    }
    // 100 ms a tick: 500 ms after five ticks, and no further
    EXPECT_EQ(outputs, (std::vector<int>{0, 0, 0, 0, 1, 1}));
    EXPECT_EQ(clocked.elapsed, 500);

    // the input drops between ticks: the time run stays until the next tick
    std::get<relay>(program.Cells[0]).value = 0;
    // The clock reaches only half a cycle, so no tick happens, but the pass already switches the
    // timer's input off. The next 0.05 s completes the cycle, and that tick clears the time.
    program.update(0.05);
    EXPECT_EQ(clocked.elapsed, 500);
    program.update(0.05);
    EXPECT_EQ(clocked.elapsed, 0);
    EXPECT_EQ(relay_value(program, 3), 0);

    // a long step counts all its whole cycles, and keeps the rest for the next
    std::get<relay>(program.Cells[0]).value = 1;
    program.update(0.0);
    // 0.35 s holds three cycles of 100 ms, leaving 0.05 s on the clock.
    program.update(0.35);
    EXPECT_EQ(clocked.elapsed, 300);
    EXPECT_NEAR(program.Clock, 0.05, 1e-9);
}

TEST(PlcProgram, AnInstructionWithoutItsEntriesIsReportedWithItsLineAndSkipped)
{
    auto program = program_of("name p1\nld 1\nand 2\nanb\nout 3\n");
    EXPECT_EQ(program.Name, "p1");
    std::get<relay>(program.Cells[0]).value = 1;
    log_lines log;
    program.run();
    // The reported line counts instructions, not lines of text: anb stands on the fourth line, but
    // the name line makes no instruction. It needs two entries and finds one.
    EXPECT_EQ(bad_lines(log),
              std::vector<std::string>{"Bad plc program: \"p1\" attempted ANB with empty stack (line 3)"});
    EXPECT_EQ(relay_value(program, 3), 0); // and 2 gave 1 & 0; the pass went on

    // every instruction that needs an entry, at the start of a pass
    struct case_t
    {
        char const* text;
        char const* message;
    };
    for (auto const& c :
         {case_t{"and 1", "attempted AND with empty accumulator"},
          case_t{"ani 1", "attempted ANI with empty accumulator"},
          case_t{"or 1", "attempted OR with empty accumulator"},
          case_t{"ori 1", "attempted ORI with empty accumulator"}, case_t{"orb", "attempted ORB with empty stack"},
          case_t{"out 1", "attempted OUT with empty accumulator"},
          case_t{"set 1", "attempted SET with empty accumulator"},
          case_t{"rst 1", "attempted RST with empty accumulator"}})
    {
        log_lines one;
        auto single = program_of(std::string("end\n") + c.text);
        single.run();
        EXPECT_EQ(bad_lines(one),
                  std::vector<std::string>{std::string("Bad plc program: \"test\" ") + c.message + " (line 2)"});
    }

    // no line below 1
    log_lines unnumbered;
    program.report_error("a message", 0);
    EXPECT_EQ(bad_lines(unnumbered), std::vector<std::string>{"Bad plc program: \"p1\" a message"});
}

TEST(PlcProgram, OperandsOutsideTheCellsReadMinusOneAndWriteNowhere)
{
    // Built by hand, since the reader refuses cell 0 and would create cells up to the highest
    // number used.
    plc_program program;
    program.Cells = {relay{1}, timer{1, 0, 0}};
    program.Timers = {2, 0, 7}; // entries without a timer cell are not advanced
    program.Code = {
        {op_ld, 0, 0},      {op_out, 1, 0}, // -1 into cell 1
        {op_ld, 65535, 0},  {op_out, 0, 0}, // no cell 0 to write
        {op_ld, 2, 0},      {op_set, 9, 0}, {op_rst, 65535, 0}, {op_ldi, 3, 0},
        {op_and, 40000, 0}, {op_out, 3, 0}, {77, 1, 1}, // no such opcode
    };
    log_lines log;
    program.update(1.0);
    EXPECT_EQ(relay_value(program, 1), -1);
    // Writes to cells 3 and 9 must not enlarge the program, and the unknown opcode passes without
    // a report.
    EXPECT_EQ(program.Cells.size(), 2u);
    EXPECT_EQ(std::get<timer>(program.Cells[1]).elapsed, 0); // its preset is 0
    EXPECT_EQ(program.read(0), -1);
    EXPECT_EQ(program.read(3), -1);
    EXPECT_TRUE(bad_lines(log).empty());
}

TEST(PlcProgram, TheReaderRefusesFaultyTexts)
{
    // what a good text gives
    auto const good = program_of("// doors\nNAME doors\n\ntimer 4 250\r\ncounter 2 7 // two\nLD 1\nout 4\nout 2 9\n"
                                 "out 5 3\nend\n");
    // The good text mixes upper case, a blank line, a carriage return and comments, and none of
    // them may matter.
    EXPECT_EQ(good.Name, "doors");
    // The highest cell used, 5, sets the number of cells; those not declared become relays.
    ASSERT_EQ(good.Cells.size(), 5u);
    EXPECT_TRUE(std::holds_alternative<relay>(good.Cells[0]));
    EXPECT_EQ(std::get<counter>(good.Cells[1]).preset, 7);
    EXPECT_EQ(std::get<timer>(good.Cells[3]).preset, 250);
    EXPECT_EQ(good.Timers, std::vector<std::uint16_t>{4});
    // Only ld, the three outs and end become instructions; the name and the declarations do not.
    ASSERT_EQ(good.Code.size(), 5u);
    EXPECT_EQ(good.Code[0].opcode, op_ld);
    EXPECT_EQ(good.Code[1].value, 250); // the declared preset
    // A value written after out goes into the instruction, while the counter cell keeps its
    // declared preset of 7.
    EXPECT_EQ(good.Code[2].value, 9);
    EXPECT_EQ(good.Code[3].value, 3);
    EXPECT_EQ(good.Code[4].opcode, op_end);

    // Unlike reports from a pass, these count lines of text, with name lines included. The name
    // given to the reader is used until a name line replaces it. Cell numbers must lie between 1
    // and 65535.
    struct case_t
    {
        char const* text;
        char const* report;
    };
    for (auto const& c : {
             case_t{"ld 1\njump 2\n", "Bad plc program: \"file\" unknown instruction \"jump\" (line 2)"},
             case_t{"ld\n", "Bad plc program: \"file\" ld wants one cell (line 1)"},
             case_t{"ld 1 2\n", "Bad plc program: \"file\" ld wants one cell (line 1)"},
             case_t{"ld 0\n", "Bad plc program: \"file\" bad cell \"0\" (line 1)"},
             case_t{"ld 65536\n", "Bad plc program: \"file\" bad cell \"65536\" (line 1)"},
             case_t{"ld -1\n", "Bad plc program: \"file\" bad cell \"-1\" (line 1)"},
             case_t{"out 1 x\n", "Bad plc program: \"file\" bad value \"x\" (line 1)"},
             case_t{"anb 1\n", "Bad plc program: \"file\" anb takes no operand (line 1)"},
             case_t{"timer 3\n", "Bad plc program: \"file\" timer wants a cell and a preset (line 1)"},
             case_t{"timer 0 100\n", "Bad plc program: \"file\" bad cell or preset in timer \"0 100\" (line 1)"},
             case_t{"name a\ntimer 3 100\ncounter 3 2\n", "Bad plc program: \"a\" cell 3 declared twice (line 3)"},
             case_t{"timer 3 100\ntimer 3 100\n", "Bad plc program: \"file\" cell 3 declared twice (line 2)"},
             case_t{"name\n", "Bad plc program: \"file\" name wants one word (line 1)"},
         })
    {
        log_lines log;
        EXPECT_FALSE(read_plc_program(c.text, "file").has_value()) << c.text;
        // Each faulty text must give exactly one report and no program.
        EXPECT_EQ(bad_lines(log), std::vector<std::string>{c.report}) << c.text;
    }
    // An empty text is a valid program without instructions, not a fault.
    EXPECT_TRUE(read_plc_program("", "empty").has_value());
}
