// A small programmable-logic-controller program in the instruction-list style: bit instructions over numbered
// memory cells (plain relays, timers and counters), run once per pass by the vehicle's device step.
//
// The program text the loader reads, one statement per line ("//" begins a comment, blank lines are skipped, words
// are separated by blanks or tabs, mnemonics in any case):
//
//     name doors_interlock       the program's name in its reports (the loader's default name otherwise)
//     timer 5 500                cell 5 is a timer with a preset of 500 ms, advanced by the cycle clock
//     counter 6 3                cell 6 is a counter with a preset of 3
//     ld 1                       a mnemonic and its operand cell, 1 to 65535 ...
//     out 5 700                  ... and for out an optional value: a timer's or counter's preset (its declared
//     end                        one when left out); "end" and "anb"/"orb" take no operand
//
// Every cell that is not declared a timer or a counter is a relay; the cell table reaches up to the highest cell
// named. Main thread only.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace plc
{

enum opcode : std::uint16_t
{
    op_end = 0,
    op_ld = 1,
    op_ldi = 2,
    op_and = 3,
    op_ani = 4,
    op_anb = 5,
    op_or = 6,
    op_ori = 7,
    op_orb = 8,
    op_out = 9,
    op_set = 10,
    op_rst = 11,
};

// The mnemonics and their opcodes.
std::vector<std::pair<std::string_view, std::uint16_t>> const& mnemonics();

struct relay
{
    int value{0};
};

struct timer
{
    int value{0};             // its input
    std::uint16_t preset{0};  // ms
    std::uint16_t elapsed{0}; // ms
};

struct counter
{
    int value{0}; // its input
    std::uint16_t preset{0};
    std::uint16_t count{0};
};

// Kind 0, 1, 2 by the index of the alternative.
using cell = std::variant<relay, timer, counter>;

struct instruction
{
    std::uint16_t opcode{op_end};
    std::uint16_t operand{0}; // the cell, 1-based
    std::uint16_t value{0};
};

} // namespace plc

class plc_program
{
public:
    // Cells[i - 1] is cell i. An operand outside the table names a cell of no valid kind: it reads -1 and what is
    // written to it goes to a scratch cell of the program's own.
    std::vector<plc::cell> Cells;
    std::vector<std::uint16_t> Timers; // the timer cells the cycle clock advances
    std::string Name;
    std::vector<plc::instruction> Code;
    std::vector<std::int32_t> Accumulator; // only while a pass runs
    bool AfterOutput{false};               // the last instruction wrote a cell
    double Clock{0.0};                     // s towards the next cycle
    double CyclePeriod{0.1};               // s

    // Advances the timers by the whole cycles that dt completes, then runs one pass.
    void update(double dt);
    // One pass of the program, from its first instruction to its last.
    void run();
    // "Bad plc program: "<name>" <message> (line <line>)" in the error log; the line is left out below 1.
    void report_error(std::string const& Message, int Line) const;

    // The value an instruction reads from the cell: a relay's value, a timer's value once it has run out, 1 for a
    // counter that reached its preset; -1 for a cell of no valid kind.
    int read(std::uint32_t Index) const;

private:
    plc::cell& cell_to_write(std::uint32_t Index);

    plc::cell m_scratch{plc::relay{}};
};

// Reads a program text of the format above. The program, or none after the first fault of the text has been
// reported (an unknown mnemonic, a missing, malformed or superfluous operand, a cell declared twice or as both a timer
// and a counter, or a timer entry that names no timer cell); Name is the name of the reports until the text
// gives its own.
std::optional<plc_program> read_plc_program(std::string_view Text, std::string Name);
