// What the map's windows decide without drawing: the obstacle bank's lines, the signal window's event labels and
// the cycle of a light's states.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/log_lines.h"
#include "ui/map_popups.h"

namespace
{

// Each case compares both the entries and the logged lines, so an empty error list also demands
// that nothing was reported.
TEST(obstacle_bank, every_line_gives_an_entry_with_a_model_and_a_bad_one_is_named)
{
    struct line_case
    {
        char const* what;
        std::string text;
        std::vector<ui::obstacle_entry> entries;
        std::vector<std::string> errors;
    };
    std::vector<line_case> const cases{
        {"label and model", "Rock:rocks/rock.t3d\n", {{"Rock", "rocks/rock.t3d"}}, {}},
        {"only the field between two colons is the model", "Tree:pine.t3d:tall\n", {{"Tree", "pine.t3d"}}, {}},
        {"the last line needs no line end", "A:a.t3d\nB:b.t3d", {{"A", "a.t3d"}, {"B", "b.t3d"}}, {}},
        {"a carriage return stays", "A:a.t3d\r\nB:b.t3d\r\n", {{"A", "a.t3d\r"}, {"B", "b.t3d\r"}}, {}},
        {"empty lines offer nothing, silently", "\n\nA:a.t3d\n\n", {{"A", "a.t3d"}}, {}},
        {"a line without a colon is reported and the others kept",
         "A:a.t3d\nNoColon\nB:b.t3d\n",
         {{"A", "a.t3d"}, {"B", "b.t3d"}},
         {"Bad file: \"obstaclebank.txt\" line 2: no model after the label"}},
        {"nothing after the colon", "L:\n", {}, {"Bad file: \"obstaclebank.txt\" line 1: no model after the label"}},
        {"an empty label is a label", ":m.t3d\n", {{"", "m.t3d"}}, {}},
        {"a carriage return alone is a line without a model", "\r\n",
         {}, {"Bad file: \"obstaclebank.txt\" line 1: no model after the label"}},
    };
    for (auto const& item : cases)
    {
        SCOPED_TRACE(item.what);
        log_lines log;
        auto const bank = ui::parse_obstacle_bank(item.text, "obstaclebank.txt");
        // The loop below indexes the expected entries by the bank's positions, so differing sizes
        // must stop the test here.
        ASSERT_EQ(bank.size(), item.entries.size());
        for (std::size_t entry = 0; entry < bank.size(); ++entry)
        {
            EXPECT_EQ(bank[entry].label, item.entries[entry].label);
            EXPECT_EQ(bank[entry].model, item.entries[entry].model);
        }
        EXPECT_EQ(log.take(), item.errors);
    }
}

TEST(obstacle_bank, the_lines_read_are_bounded)
{
    std::string text;
    // Each line is valid, so the number of entries equals the number of lines accepted: five past
    // the bound are dropped.
    for (std::size_t line = 0; line < ui::max_obstacle_lines + 5; ++line)
    {
        text += "L:m.t3d\n";
    }
    EXPECT_EQ(ui::parse_obstacle_bank(text, "obstaclebank.txt").size(), ui::max_obstacle_lines);
}

// The signal's name is cut from the front of the event's: "s_green" leaves "_green", shown as
// "_Green".
TEST(signal_window, an_event_shows_its_remainder_with_the_second_character_raised)
{
    struct label_case
    {
        char const* event;
        char const* label;
    };
    // A remainder of fewer than two characters gives an empty label, as "sx" leaves only "x". A
    // digit in second place stays as it is, so "s12" gives "12".
    std::vector<label_case> const cases{
        {"s_green", "_Green"}, {"s_r", "_R"}, {"sx", ""}, {"s", ""}, {"s12", "12"},
    };
    for (auto const& item : cases)
    {
        EXPECT_EQ(ui::signal_event_label(item.event, "s"), item.label) << item.event;
    }
}

TEST(signal_window, a_light_cycles_through_three_states)
{
    EXPECT_EQ(ui::next_light_state(0), 1);
    EXPECT_EQ(ui::next_light_state(1), 2);
    EXPECT_EQ(ui::next_light_state(2), 0);
    EXPECT_EQ(ui::next_light_state(5), 0) << "any state past the last goes back to 0";
}

} // namespace
