// The PLC program: its cycle clock, one pass of its instructions, its reports, and the reader of its text.
#include "physics/plc_program.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <type_traits>

#include "core/log.h"

namespace plc
{

// Turns the text of a PLC program into a table of cells and a list of instructions, then executes
// the whole list once per update. A reader takes the text line by line and builds the cell table
// last, since a cell may be used before it is declared. An update first advances the timers on the
// inputs stored by the previous pass, then runs the instructions over a stack of values. Cells are
// numbered from 1 in the text and in operands. A fault in the text discards the program; a fault
// during a pass is logged and skips that instruction.
std::vector<std::pair<std::string_view, std::uint16_t>> const& mnemonics()
{
    static std::vector<std::pair<std::string_view, std::uint16_t>> const table{
        {"ld", op_ld},   {"ldi", op_ldi}, {"and", op_and}, {"ani", op_ani}, {"anb", op_anb}, {"or", op_or},
        {"ori", op_ori}, {"orb", op_orb}, {"out", op_out}, {"set", op_set}, {"rst", op_rst}, {"end", op_end},
    };
    return table;
}

} // namespace plc

namespace
{

using namespace plc;

// Every cell kind keeps its input in `value`.
int& value_of(cell& Cell)
{
    // The explicit int& return type makes the lambda hand back the cell's own field instead of a
    // copy, so callers can assign through it.
    return std::visit([](auto& kind) -> int& { return kind.value; }, Cell);
}

// Gives exactly 0 or 1 whatever the input, so any nonzero value, -1 included, becomes 0.
int negated(int Value)
{
    return Value == 0 ? 1 : 0;
}

} // namespace

int plc_program::read(std::uint32_t Index) const
{
    if (Index < 1 || Index > Cells.size())
    {
        // With all bits set, -1 counts as true: ANDed with a value it leaves that value unchanged,
        // ORed it gives -1, and the negated forms turn it into 0.
        return -1;
    }
    return std::visit(
        [](auto const& kind) -> int
        {
            using kind_t = std::decay_t<decltype(kind)>;
            if constexpr (std::is_same_v<kind_t, timer>)
            {
                // An on-delay: with a preset of 500 the timer reads 0 while elapsed is 400 and
                // passes its input on at 500. Once the input is written as 0 it reads 0 at once,
                // whatever has elapsed. A preset of 0 passes the input straight through.
                return kind.elapsed < kind.preset ? 0 : kind.value;
            }
            else if constexpr (std::is_same_v<kind_t, counter>)
            {
                // The counter's stored input does not show here; it serves to detect the next
                // rising edge. A preset of 0 reads 1 from the start.
                return kind.count >= kind.preset ? 1 : 0;
            }
            else
            {
                return kind.value;
            }
        },
        Cells[Index - 1]);
}

// Gives run a valid reference for any operand, so its write paths need no range check of their
// own. The reference is meant for immediate use, as the next out-of-range call resets the same
// scratch cell.
plc::cell& plc_program::cell_to_write(std::uint32_t Index)
{
    if (Index < 1 || Index > Cells.size())
    {
        // Starting from a fresh relay keeps an earlier stray write from showing up as the previous
        // value of this one.
        m_scratch = relay{};
        return m_scratch;
    }
    return Cells[Index - 1];
}

void plc_program::update(double dt)
{
    // A non-finite dt must not reach Clock, where it would stay for good, and the period is a
    // divisor below. When this test fails only the timing is skipped; the instructions still run.
    if (!Timers.empty() && std::isfinite(dt) && CyclePeriod > 0.0)
    {
        // Timers move in whole cycles and the rest is carried over. With a period of 0.1 s and a
        // Clock of 0.25 s, two cycles are due: timers gain 200 ms and 0.05 s stays for the next
        // update.
        Clock += dt;
        double const cycles = std::floor(Clock / CyclePeriod);
        if (cycles > 0.0)
        {
            // whole milliseconds of the cycles; more than any preset is as good as the preset
            double const step = std::min(std::trunc(cycles * 1000.0 * CyclePeriod), 65535.0);
            for (std::uint16_t const index : Timers)
            {
                if (index < 1 || index > Cells.size())
                {
                    continue;
                }
                // The index list may be filled from outside the reader, so an entry that is out of
                // range or names another kind of cell is passed over.
                auto* const clocked = std::get_if<timer>(&Cells[index - 1]);
                if (clocked == nullptr)
                {
                    continue;
                }
                // Losing the input restarts the delay from zero. A value of -1, copied from an
                // out-of-range cell, counts as no input here too.
                if (clocked->value < 1)
                {
                    clocked->elapsed = 0;
                }
                else
                {
                    // The sum is formed in double and capped at the preset before it is narrowed,
                    // so it cannot wrap round 16 bits. With a preset of 300, 200 elapsed and a
                    // step of 200, the result is 300.
                    clocked->elapsed = static_cast<std::uint16_t>(
                        std::min<double>(clocked->elapsed + step, static_cast<double>(clocked->preset)));
                }
            }
            Clock -= cycles * CyclePeriod;
        }
    }
    // Running after the clock lets this pass see delays that have just expired; inputs it writes
    // to timers are timed from the next update on.
    run();
}

// One pass over all instructions. Conditions build up on the Accumulator stack, and an output uses
// the top without removing it, so several outputs in a row can share one result. Cells are written
// at once, so later instructions in the same pass see the new values.
void plc_program::run()
{
    Accumulator.clear();
    AfterOutput = false;
    int line = 0;
    for (auto const& instruction : Code)
    {
        // Counts instructions, not lines of the text: blank lines, comments and declarations are
        // not in Code, so a reported number is the instruction's position in the program.
        ++line;
        std::uint32_t const operand = instruction.operand;
        switch (instruction.opcode)
        {
        case op_ld:
        case op_ldi:
        {
            // The first load after an output begins a new rung and drops the result the last one
            // left. In "ld 1, out 2, out 3, ld 4" both outs write the value of cell 1, and the
            // second ld removes it. Loads with no output between them stack up, for ANB and ORB to
            // combine.
            if (AfterOutput)
            {
                if (!Accumulator.empty())
                {
                    Accumulator.pop_back();
                }
                AfterOutput = false;
            }
            int const value = read(operand);
            Accumulator.push_back(instruction.opcode == op_ldi ? negated(value) : value);
            break;
        }
        case op_and:
        case op_ani:
        case op_or:
        case op_ori:
        {
            if (Accumulator.empty())
            {
                // Indexed by the distance from op_and, so the order must match the opcode values;
                // the empty entry fills the place of the one opcode in that range which does not
                // reach this case.
                constexpr char const* names[] = {"AND", "ANI", "", "OR", "ORI"};
                report_error(std::string("attempted ") + names[instruction.opcode - op_and] + " with empty accumulator",
                             line);
                break;
            }
            int value = read(operand);
            if (instruction.opcode == op_ani || instruction.opcode == op_ori)
            {
                value = negated(value);
            }
            if (instruction.opcode == op_and || instruction.opcode == op_ani)
            {
                // The operators are bitwise, so values other than 0 and 1 combine bit by bit: 2
                // AND 1 gives 0.
                Accumulator.back() &= value;
            }
            else
            {
                Accumulator.back() |= value;
            }
            break;
        }
        case op_anb:
        case op_orb:
        {
            // Both operands must be on the stack: the top is popped and merged into the one below,
            // leaving one value where there were two.
            if (Accumulator.size() < 2)
            {
                report_error(instruction.opcode == op_anb ? "attempted ANB with empty stack"
                                                          : "attempted ORB with empty stack",
                             line);
                break;
            }
            std::int32_t const top = Accumulator.back();
            Accumulator.pop_back();
            if (instruction.opcode == op_anb)
            {
                Accumulator.back() &= top;
            }
            else
            {
                Accumulator.back() |= top;
            }
            break;
        }
        case op_out:
        {
            if (Accumulator.empty())
            {
                report_error("attempted OUT with empty accumulator", line);
                break;
            }
            auto& target = cell_to_write(operand);
            // Taken before the write, because a counter needs the old input to recognise a rising
            // edge.
            int const before = value_of(target);
            value_of(target) = Accumulator.back();
            if (auto* const clocked = std::get_if<timer>(&target))
            {
                // The preset travels with the instruction, so each OUT sets it anew, replacing the
                // declared one or one changed by SET.
                clocked->preset = instruction.value;
            }
            else if (auto* const counted = std::get_if<counter>(&target))
            {
                counted->preset = instruction.value;
                // Counts the change from zero to nonzero, so an input held on for many passes adds
                // one. The cap at the preset stops the count there: with a preset of 3, a fourth
                // edge leaves it at 3.
                if (before == 0 && counted->value != 0)
                {
                    counted->count = static_cast<std::uint16_t>(std::min<int>(counted->count + 1, counted->preset));
                }
            }
            AfterOutput = true;
            break;
        }
        case op_set:
        case op_rst:
        {
            if (Accumulator.empty())
            {
                report_error(instruction.opcode == op_set ? "attempted SET with empty accumulator"
                                                          : "attempted RST with empty accumulator",
                             line);
                break;
            }
            // the rung ends here whether or not it held
            AfterOutput = true;
            // A zero condition leaves the cell as it was, which is what makes SET and RST latch,
            // whereas OUT also writes zeros.
            if (Accumulator.back() == 0)
            {
                break;
            }
            auto& target = cell_to_write(operand);
            auto* const counted = std::get_if<counter>(&target);
            if (instruction.opcode == op_set)
            {
                value_of(target) = Accumulator.back();
                if (counted != nullptr)
                {
                    // Lowering the preset to the present count makes the counter read 1 at once,
                    // without altering the count. It lasts until an OUT on this cell writes its
                    // own preset again.
                    counted->preset = counted->count;
                }
            }
            else
            {
                value_of(target) = 0;
                if (counted != nullptr)
                {
                    // The stored input was cleared as well, so the next OUT with a true condition
                    // registers as a new edge and counts from 0.
                    counted->count = 0;
                }
            }
            break;
        }
        default:
            // end, and anything else, does nothing; the pass goes on
            break;
        }
    }
}

// A Line below 1 leaves out the line number, for faults that belong to no single line.
void plc_program::report_error(std::string const& Message, int Line) const
{
    std::string text = "Bad plc program: \"" + Name + "\" " + Message;
    if (Line >= 1)
    {
        text += " (line " + std::to_string(Line) + ")";
    }
    write_error_log(text, log_type::generic);
}

// --- the program text ---

namespace
{

constexpr std::string_view blanks = " \t";

// The words of one line, up to a comment.
std::vector<std::string_view> words_of(std::string_view Line)
{
    // The marker cuts the line wherever it stands, even inside a word: "out 5//lamp" yields "out"
    // and "5". The words are views into the caller's text and must not outlive it.
    if (auto const comment = Line.find("//"); comment != std::string_view::npos)
    {
        Line = Line.substr(0, comment);
    }
    std::vector<std::string_view> words;
    for (std::size_t start = Line.find_first_not_of(blanks); start != std::string_view::npos;
         start = Line.find_first_not_of(blanks, start))
    {
        // A last word with no blank after it gives npos, which min turns into the end of the line.
        std::size_t const end = std::min(Line.find_first_of(blanks, start), Line.size());
        words.push_back(Line.substr(start, end - start));
        start = end;
    }
    return words;
}

std::string lower_copy(std::string_view Text)
{
    std::string lower(Text);
    // Converts A to Z alone, independent of locale; the unsigned char parameter keeps bytes above
    // 127 from turning negative.
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c); });
    return lower;
}

// A whole decimal number in Low..65535.
std::optional<std::uint16_t> number_of(std::string_view Word, unsigned Low)
{
    unsigned value = 0;
    auto const [end, error] = std::from_chars(Word.data(), Word.data() + Word.size(), value);
    // The end test rejects trailing characters such as "12x", and the unsigned type makes
    // from_chars refuse a minus sign. Low is 1 for cell numbers and 0 for presets and values.
    if (error != std::errc{} || end != Word.data() + Word.size() || value < Low ||
        value > std::numeric_limits<std::uint16_t>::max())
    {
        return std::nullopt;
    }
    return static_cast<std::uint16_t>(value);
}

// What a line of the text declares or instructs.
struct reader
{
    plc_program program;
    std::vector<std::optional<cell>> declared; // by cell index - 1
    // Raised by declarations and operands alike, so finish makes the table large enough for both;
    // a cell that is used but not declared becomes a relay.
    std::size_t highest{0};                    // the highest cell named

    // Reports the fault of the text; always false, so that the caller can return it.
    bool fault(std::string const& Message, int Line) const
    {
        program.report_error(Message, Line);
        return false;
    }

    void name_cell(std::size_t Index) { highest = std::max(highest, Index); }

    bool declare(std::vector<std::string_view> const& Words, int Line)
    {
        bool const is_timer = lower_copy(Words[0]) == "timer";
        if (Words.size() != 3)
        {
            return fault(std::string(Words[0]) + " wants a cell and a preset", Line);
        }
        auto const index = number_of(Words[1], 1);
        auto const preset = number_of(Words[2], 0);
        if (!index || !preset)
        {
            return fault("bad cell or preset in " + std::string(Words[0]) + " \"" + std::string(Words[1]) + " " +
                             std::string(Words[2]) + "\"",
                         Line);
        }
        if (declared.size() < *index)
        {
            declared.resize(*index);
        }
        auto& slot = declared[*index - 1];
        // A second declaration is refused even if it is identical, and a timer cannot share its
        // number with a counter.
        if (slot)
        {
            return fault("cell " + std::to_string(*index) + " declared twice", Line);
        }
        if (is_timer)
        {
            slot = timer{0, *preset, 0};
            program.Timers.push_back(*index);
        }
        else
        {
            slot = counter{0, *preset, 0};
        }
        name_cell(*index);
        return true;
    }

    // Checks one instruction line and appends it to Code. Nothing is appended on a fault, so Code
    // holds complete steps only.
    bool instruct(std::vector<std::string_view> const& Words, int Line)
    {
        std::string const mnemonic = lower_copy(Words[0]);
        auto const& table = mnemonics();
        auto const known =
            std::find_if(table.begin(), table.end(), [&](auto const& entry) { return entry.first == mnemonic; });
        if (known == table.end())
        {
            return fault("unknown instruction \"" + std::string(Words[0]) + "\"", Line);
        }
        instruction step{known->second, 0, 0};
        bool const bare = step.opcode == op_end || step.opcode == op_anb || step.opcode == op_orb;
        // The limit counts the mnemonic itself: "orb" is one word, "ld 4" two, and "out 5 200"
        // three, the last being the preset for a timer or counter.
        std::size_t const most = bare ? 1 : (step.opcode == op_out ? 3 : 2);
        if (Words.size() > most || (!bare && Words.size() < 2))
        {
            return fault(bare ? mnemonic + " takes no operand"
                              : mnemonic + " wants " +
                                    (step.opcode == op_out ? "a cell and an optional value" : "one cell"),
                         Line);
        }
        if (!bare)
        {
            auto const operand = number_of(Words[1], 1);
            if (!operand)
            {
                return fault("bad cell \"" + std::string(Words[1]) + "\"", Line);
            }
            step.operand = *operand;
            name_cell(*operand);
            if (Words.size() == 3)
            {
                auto const value = number_of(Words[2], 0);
                if (!value)
                {
                    return fault("bad value \"" + std::string(Words[2]) + "\"", Line);
                }
                step.value = *value;
            }
            else if (step.opcode == op_out)
            {
                // filled in with the declared preset once every declaration is known
                step.value = std::numeric_limits<std::uint16_t>::max();
                // Code.size() is the index this step gets when it is pushed below, so the two must
                // stay in this order with no other push between them.
                m_default_value.push_back(program.Code.size());
            }
        }
        program.Code.push_back(step);
        return true;
    }

    // The cell table, the presets of the outs that gave none, and the check of the timer entries.
    bool finish()
    {
        // Every cell starts as a relay and the declared ones are then overwritten. The declared
        // list cannot be longer than the table, as each accepted declaration also raised highest.
        program.Cells.assign(highest, relay{});
        for (std::size_t i = 0; i < declared.size(); ++i)
        {
            if (declared[i])
            {
                program.Cells[i] = *declared[i];
            }
        }
        // Must follow the filling of the table, since the preset comes from the declared cell.
        // With "timer 5 300" anywhere in the text, a plain "out 5" gets 300; on a relay the value
        // is 0.
        for (std::size_t const at : m_default_value)
        {
            auto& step = program.Code[at];
            auto const& target = program.Cells[step.operand - 1];
            step.value = std::visit(
                [](auto const& kind) -> std::uint16_t
                {
                    if constexpr (std::is_same_v<std::decay_t<decltype(kind)>, relay>)
                    {
                        return 0;
                    }
                    else
                    {
                        return kind.preset;
                    }
                },
                target);
        }
        for (std::uint16_t const index : program.Timers)
        {
            if (index < 1 || index > program.Cells.size() || !std::holds_alternative<timer>(program.Cells[index - 1]))
            {
                return fault("timer " + std::to_string(index) + " names no timer cell", 0);
            }
        }
        return true;
    }

    std::vector<std::size_t> m_default_value; // the outs without a value of their own
};

} // namespace

// The given Name labels reports until a name line in the text replaces it. Reading stops at the
// first fault, which is logged, and the result is then empty. A text without any instructions is
// accepted and gives a program that does nothing.
std::optional<plc_program> read_plc_program(std::string_view Text, std::string Name)
{
    reader in;
    in.program.Name = std::move(Name);
    int line = 0;
    bool good = true;
    for (std::size_t start = 0; good && start <= Text.size();)
    {
        std::size_t end = Text.find('\n', start);
        if (end == std::string_view::npos)
        {
            end = Text.size();
        }
        std::string_view content = Text.substr(start, end - start);
        // Text with CR LF line ends leaves a carriage return here, which is not among the blanks
        // and would otherwise stick to the last word.
        if (!content.empty() && content.back() == '\r')
        {
            content.remove_suffix(1);
        }
        // Moves past the line feed. On the last line this makes start greater than the text size,
        // which ends the loop.
        start = end + 1;
        ++line;
        auto const words = words_of(content);
        if (words.empty())
        {
            continue;
        }
        std::string const keyword = lower_copy(words[0]);
        if (keyword == "name")
        {
            if (words.size() != 2)
            {
                good = in.fault("name wants one word", line);
                continue;
            }
            in.program.Name = std::string(words[1]);
        }
        else if (keyword == "timer" || keyword == "counter")
        {
            good = in.declare(words, line);
        }
        else
        {
            good = in.instruct(words, line);
        }
    }
    if (!good || !in.finish())
    {
        return std::nullopt;
    }
    // The program is a member of a local object, which a plain return would copy; the explicit
    // move avoids that.
    return std::move(in.program);
}
