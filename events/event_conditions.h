#pragma once

// The condition block of the events that act only when it holds: the memory-cell write events and the multiple
// event. It is read from the event's text after the keyword "condition",
//
//     condition [trackoccupied] [trackfree] [probability <p>] [memcompare <text|*> <value 1|*> <value 2|*>]
//               [memcompareex <all|any|none> <op text|*> <op value 1|*> <op value 2|*>]
//
// and tests the owning event's own targets: the same names serve as tracks for the track tests and as memory cells
// for the comparisons. Every test it makes writes a "Test: " line to the log, so that a scenery author can follow
// why an event did or did not act.

#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include "events/basic_event.h"
#include "events/memcell.h"

class TTrack;
class cParser;

// The tests of a block, as bits.
enum condition_test : std::uint32_t
{
    test_text = 1,     // each cell's text is compared
    test_value_1 = 2,  // each cell's first number is compared
    test_value_2 = 4,  // each cell's second number is compared
    test_occupied = 8, // every target track holds a vehicle
    test_free = 16,    // no target track holds a vehicle
    test_probability = 32,
};
inline constexpr std::uint32_t cell_tests = test_text | test_value_1 | test_value_2;

// "==" 0, "!=" 1, "<" 2, ">" 3, "<=" 4, ">=" 5; any other text is "==".
std::int32_t comparison_operator_from_text(std::string_view Text);
// The operator's text; "??" for a code outside the six.
std::string_view comparison_operator_text(std::int32_t Operator);

// The memory cell a target is bound to; null when it is bound to nothing, or to something else.
TMemCell* target_cell(event_target const& Target);

class event_conditions
{
public:
    // Reads the block after the keyword "condition" up to the token that ends the owner's part ("endevent",
    // "randomdelay", "departuredelay"), which it returns (empty at the end of the input). Tests accumulate, and a
    // later value overwrites an earlier one; unknown tokens are skipped.
    std::string read(cParser& Input);
    // Points the block at the owner's target list, whose cells it compares and whose names it looks up as tracks.
    void cells(std::vector<event_target> const* Targets) { m_cells = Targets; }
    // Looks the owner's target names up as tracks. A name that names no track drops both track tests; the other
    // tests stay.
    void bind_tracks();
    // Makes the tests in order (probability, tracks occupied, tracks free, the cells), each with its log line; the
    // first that fails ends the test with false. True without tests.
    bool test() const;
    // Writes the block as "condition ..." for the owner's export, each token followed by a blank; nothing without
    // tests. The comparisons are written in their full form, which reads back to the same block.
    void export_text(std::ostream& Output) const;
    // Forgets the cell comparisons.
    void drop_cell_tests() { m_tests &= ~cell_tests; }

    std::uint32_t tests() const { return m_tests; }
    float probability() const { return m_probability; }
    std::string const& text() const { return m_text; }
    double value_1() const { return m_value_1; }
    double value_2() const { return m_value_2; }
    std::int32_t text_operator() const { return m_text_operator; }
    std::int32_t value_1_operator() const { return m_value_1_operator; }
    std::int32_t value_2_operator() const { return m_value_2_operator; }
    std::int32_t mode() const { return m_mode; }
    std::vector<TTrack*> const& tracks() const { return m_tracks; }

private:
    bool tracks_occupied() const;
    bool tracks_free() const;
    bool cells_compare() const;

    std::uint32_t m_tests{0};
    float m_probability{0.f};
    double m_value_1{0.0};
    double m_value_2{0.0};
    std::string m_text;
    std::int32_t m_value_1_operator{comparison_equal};
    std::int32_t m_value_2_operator{comparison_equal};
    std::int32_t m_text_operator{comparison_equal};
    std::int32_t m_mode{comparison_all};
    std::vector<event_target> const* m_cells{nullptr}; // the owner's targets; not owned
    std::vector<TTrack*> m_tracks;                     // the owner's targets as tracks; not owned
};
