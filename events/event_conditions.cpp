/*
 * Reads the conditions of an event, evaluates them at a launch and writes them back as text. The
 * bits of m_tests tie the steps together: read sets one for each test it meets, bind_tracks may
 * clear the track bits, and test and export_text act on those that remain. The list behind m_cells
 * serves twice, its names for finding tracks and its bound nodes as memory cells. bind_tracks has
 * to run after read and before test, or the track tests have no tracks to look at.
 */
#include "events/event_conditions.h"

#include <array>
#include <optional>
#include <ostream>

#include "core/log.h"
#include "core/parser.h"
#include "core/random.h"
#include "core/utilities.h"
#include "events/event_hooks.h"
#include "track/track.h"

namespace
{

// The position in each array is the stored number, which is also what Compare receives: "<=" is 4,
// "any" is 1. Reordering the texts would change the meaning of the numbers.
constexpr std::array<std::string_view, 6> operator_texts{"==", "!=", "<", ">", "<=", ">="};
constexpr std::array<std::string_view, 3> mode_words{"all", "any", "none"};

std::string_view verdict(bool Passed)
{
    return Passed ? "Pass" : "Fail";
}

// "[vehicle] @ [track]": the first vehicle on the track.
std::string occupant_text(TTrack const& Track)
{
    // The track must have an occupant, since front on an empty container is undefined; both
    // callers check this first.
    return "[" + vehicle_name(*Track.occupants.front()) + "] @ [" + Track.name() + "]";
}

// One part of a comparison: nothing for "*", which leaves the part untested; otherwise its operand, which in the
// full form follows the part's operator.
std::optional<std::string> read_part(cParser& Input, bool Full, std::int32_t& Operator, bool KeepCase)
{
    // In the full form this token is the operator or "*", and the operand comes next; in the short
    // form it is the operand itself. After "*" the operator keeps its value and no operand is
    // read. An operand "*" behind an operator is taken literally.
    auto token = Input.readString(Full || !KeepCase, event_delimiters);
    if (token == "*")
    {
        return std::nullopt;
    }
    if (Full)
    {
        Operator = comparison_operator_from_text(token);
        token = Input.readString(!KeepCase, event_delimiters);
    }
    return token;
}

} // namespace

std::int32_t comparison_operator_from_text(std::string_view Text)
{
    for (std::size_t i = 0; i < operator_texts.size(); ++i)
    {
        if (operator_texts[i] == Text)
        {
            return static_cast<std::int32_t>(i);
        }
    }
    // An unknown operator text counts as "==".
    return comparison_equal;
}

std::string_view comparison_operator_text(std::int32_t Operator)
{
    if (Operator < 0 || Operator >= static_cast<std::int32_t>(operator_texts.size()))
    {
        return "??";
    }
    return operator_texts[Operator];
}

TMemCell* target_cell(event_target const& Target)
{
    // Gives null for an unbound target as well as for a node of another class, so callers need one
    // test for both.
    return dynamic_cast<TMemCell*>(Target.node);
}

std::string event_conditions::read(cParser& Input)
{
    // The token that stops the loop is returned, not dropped, because the caller still has to
    // handle the delays or the "endevent" it may be. Unknown words are skipped one by one.
    auto token = Input.readString(true, event_delimiters);
    for (; !token.empty() && !is_event_part_end(token); token = Input.readString(true, event_delimiters))
    {
        if (token == "trackoccupied")
        {
            m_tests |= test_occupied;
        }
        else if (token == "trackfree")
        {
            m_tests |= test_free;
        }
        else if (token == "probability" || token == "propability")
        {
            // Both spellings are read; export_text writes the first.
            m_tests |= test_probability;
            Input.fetchTokens(1, true, event_delimiters);
            Input.takeFloat(m_probability);
        }
        else if (token == "memcompare" || token == "memcompareex")
        {
            // the short form compares each part by the operators and the mode as they are ("==" and all at first)
            bool const full = token == "memcompareex";
            if (full)
            {
                auto const mode = Input.readString(true, event_delimiters);
                m_mode = mode == "any" ? comparison_any : mode == "none" ? comparison_none : comparison_all;
            }
            // "memcompare Go * 5" sets the text to "Go" with its case kept, leaves value 1
            // untested and sets value 2 to 5. The three parts must be read in this order, as the
            // text marks them by position alone.
            if (auto const text = read_part(Input, full, m_text_operator, true))
            {
                m_tests |= test_text;
                m_text = *text;
            }
            if (auto const value = read_part(Input, full, m_value_1_operator, false))
            {
                m_tests |= test_value_1;
                m_value_1 = event_number(*value);
            }
            if (auto const value = read_part(Input, full, m_value_2_operator, false))
            {
                m_tests |= test_value_2;
                m_value_2 = event_number(*value);
            }
        }
    }
    return token;
}

void event_conditions::bind_tracks()
{
    m_tracks.clear();
    if ((m_tests & (test_occupied | test_free)) == 0 || m_cells == nullptr)
    {
        return;
    }
    bool all_found = true;
    for (auto const& target : *m_cells)
    {
        // Looked up by name in the track table, so it does not matter what the target's node is
        // bound to.
        auto* const track = simulation::path_table.find(target.name);
        all_found = all_found && track != nullptr;
        m_tracks.push_back(track);
    }
    if (!all_found)
    {
        // One unknown name drops the track tests for the whole list. The other tests stay; with
        // none left, test passes at once.
        m_tests &= ~(test_occupied | test_free);
    }
}

bool event_conditions::test() const
{
    if (m_tests == 0)
    {
        return true;
    }
    if ((m_tests & test_probability) != 0)
    {
        // Drawn anew at each call, so two calls may differ. With a probability of 0.25 a draw of
        // 0.2 passes and one of 0.3 fails.
        float const draw = static_cast<float>(random_between(0.0, 1.0));
        bool const passed = draw <= m_probability;
        write_log("Test: Random integer - [" + to_string_fixed(draw, 6) + "] / [" + to_string_fixed(m_probability, 6) +
                  "] - " + std::string(verdict(passed)));
        if (!passed)
        {
            return false;
        }
    }
    // The tests are joined by "and": the first failure returns, and the later ones are neither
    // evaluated nor logged.
    if ((m_tests & test_occupied) != 0 && !tracks_occupied())
    {
        return false;
    }
    if ((m_tests & test_free) != 0 && !tracks_free())
    {
        return false;
    }
    return cells_compare();
}

bool event_conditions::tracks_occupied() const
{
    std::string line = "Test: Track busy - ";
    // Holds until a free track is found, so an empty list passes. With two tracks of which one is
    // occupied, both this test and tracks_free fail.
    bool passed = true;
    for (auto const* track : m_tracks)
    {
        if (track == nullptr)
        {
            continue;
        }
        if (track->occupants.empty())
        {
            line += "[" + track->name() + "]";
            passed = false;
            break;
        }
        // The opening text ends in a blank, so a closing bracket here means that an occupant has
        // already been written and needs a comma after it.
        if (line.back() == ']')
        {
            line += ", ";
        }
        line += occupant_text(*track);
    }
    write_log(line + " - " + std::string(verdict(passed)));
    return passed;
}

bool event_conditions::tracks_free() const
{
    std::string line = "Test: Track free - ";
    bool passed = true;
    for (auto const* track : m_tracks)
    {
        // The first occupied track decides the result and is the one named in the log.
        if (track != nullptr && !track->occupants.empty())
        {
            line += occupant_text(*track) + " - ";
            passed = false;
            break;
        }
    }
    write_log(line + std::string(verdict(passed)));
    return passed;
}

bool event_conditions::cells_compare() const
{
    if ((m_tests & cell_tests) == 0 || m_cells == nullptr)
    {
        return true;
    }
    // Used in the log line alone; the mode itself goes to Compare, which combines the parts.
    std::string_view const separator = m_mode == comparison_all    ? " && "
                                       : m_mode == comparison_any  ? " || "
                                       : m_mode == comparison_none ? " !! "
                                                                   : " ?? ";
    // "[cell's side] operator [block's side]", or "[*]" for a part that is not tested
    auto const part = [](bool Tested, std::string const& Own, std::int32_t Operator, std::string const& Given)
    {
        return Tested ? "[" + Own + "] " + std::string(comparison_operator_text(Operator)) + " [" + Given + "]"
                      : std::string("[*]");
    };
    for (auto const& target : *m_cells)
    {
        auto const* cell = target_cell(target);
        if (cell == nullptr)
        {
            // Targets that are not memory cells are passed over, so a list without a cell passes.
            // The mode joins the parts within one cell; across cells, each one found has to pass.
            continue;
        }
        // The mask keeps the track and probability bits away from Compare.
        bool const passed = cell->Compare(m_text, m_value_1, m_value_2, m_tests & cell_tests, m_text_operator,
                                          m_value_1_operator, m_value_2_operator, m_mode);
        write_log("Test: MemCompare - " + cell->name() + " - " +
                  part((m_tests & test_text) != 0, cell->Text(), m_text_operator, m_text) + std::string(separator) +
                  part((m_tests & test_value_1) != 0, to_string_fixed(cell->Value1(), 2), m_value_1_operator,
                       to_string_fixed(m_value_1, 2)) +
                  std::string(separator) +
                  part((m_tests & test_value_2) != 0, to_string_fixed(cell->Value2(), 2), m_value_2_operator,
                       to_string_fixed(m_value_2, 2)) +
                  " - " + std::string(verdict(passed)));
        // Tested after the log line, so the failing cell is the last one logged.
        if (!passed)
        {
            return false;
        }
    }
    return true;
}

void event_conditions::export_text(std::ostream& Output) const
{
    if (m_tests == 0)
    {
        return;
    }
    Output << "condition ";
    if ((m_tests & test_occupied) != 0)
    {
        Output << "trackoccupied ";
    }
    if ((m_tests & test_free) != 0)
    {
        Output << "trackfree ";
    }
    if ((m_tests & test_probability) != 0)
    {
        Output << "probability " << to_string_shortest(m_probability) << ' ';
    }
    if ((m_tests & cell_tests) == 0)
    {
        return;
    }
    // A mode outside the array would index beyond its end, so it is written as "all".
    auto const mode = m_mode >= 0 && m_mode < static_cast<std::int32_t>(mode_words.size()) ? m_mode : comparison_all;
    // The full form is written even for a condition read from the short one, as it alone carries
    // operators and mode: "memcompare Go * 5" becomes "memcompareex all == Go * == 5".
    Output << "memcompareex " << mode_words[mode] << ' ';
    auto const part = [&](bool Tested, std::int32_t Operator, std::string const& Operand)
    {
        if (Tested)
        {
            Output << comparison_operator_text(Operator) << ' ' << Operand << ' ';
        }
        else
        {
            Output << "* ";
        }
    };
    // The order has to match that in read; an untested part still writes its "*" to hold its
    // place.
    part((m_tests & test_text) != 0, m_text_operator, m_text);
    part((m_tests & test_value_1) != 0, m_value_1_operator, to_string_shortest(m_value_1));
    part((m_tests & test_value_2) != 0, m_value_2_operator, to_string_shortest(m_value_2));
}
