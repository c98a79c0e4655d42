// The node bank over real "nodebank.txt" files in a scratch folder: headings, entries and their labels, sorting,
// the search, line ends, the lines the bank writes and the selection across a reload.
#include "editor/nodebank_panel.h"

#include "tests/support/file_size_limit.h"
#include "tests/support/files.h"
#include "tests/support/scratch_folder.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace
{

using editor::nodebank_panel;

class node_bank : public ::testing::Test
{
protected:
    // The labels listed with every heading open.
    static std::vector<std::string> listed(nodebank_panel const& Bank)
    {
        std::vector<std::string> labels;
        // The bank takes one flag for each heading; as many flags as entries are enough whatever
        // the number of headings.
        for (auto const* entry : Bank.listed(std::vector<bool>(Bank.entries().size(), true)))
        {
            labels.push_back(entry->label);
        }
        return labels;
    }
    // The file has to be there before the bank is built, because the default constructor already
    // reads nodebank.txt.
    static nodebank_panel bank_of(std::string const& Text)
    {
        write_file("nodebank.txt", Text);
        return nodebank_panel();
    }

    scratch_folder folder{"kq29-nodebank-"};
};

TEST_F(node_bank, lines_become_headings_entries_or_nothing)
{
    auto const bank = bank_of("ab\nabc\nabcd\n"
                              "node -1 0 tree model 1 2 3 0 trees\\oak.t3d autumn endmodel\n"
                              "Pine  node -1 0 p model 1 2 3 0 trees/pine.t3d none endmodel\n"
                              "nodes and more\n"
                              "a short node -1 0\n");
    auto const& entries = bank.entries();
    // Seven lines give five entries: ab and abc, shorter than four characters, are dropped, while
    // abcd is long enough to be a heading.
    ASSERT_EQ(entries.size(), 5u);
    EXPECT_EQ(entries[0].label, "abcd");
    EXPECT_EQ(entries[0].node_text, nullptr);
    // a run between headings is sorted by label
    EXPECT_EQ(entries[1].label, "Pine  ");
    EXPECT_EQ(*entries[1].node_text, "node -1 0 p model 1 2 3 0 trees/pine.t3d none endmodel");
    // A record with no text before it gets its label from the model file: backslashes turned
    // forward, the extension dropped, the texture in brackets unless it is none. The record itself
    // keeps its backslash.
    EXPECT_EQ(entries[2].label, "trees/oak (autumn)");
    EXPECT_EQ(*entries[2].node_text, "node -1 0 tree model 1 2 3 0 trees\\oak.t3d autumn endmodel");
    // "node" inside a word starts no record
    EXPECT_EQ(entries[3].label, "nodes and more");
    EXPECT_EQ(entries[3].node_text, nullptr);
    EXPECT_EQ(entries[4].label, "a short ");
    // A record cut short before any model file still yields a label, here its last word.
    EXPECT_EQ(nodebank_panel::make_label(*entries[4].node_text), "0");
}

TEST_F(node_bank, only_entries_under_an_open_heading_are_listed_sorted_and_searched)
{
    auto bank = bank_of("node -1 0 x model 0 0 0 0 before.t3d none endmodel\n"
                        "Trees\n"
                        "oak node -1 0 a model 0 0 0 0 oak.t3d none endmodel\n"
                        "ash node -1 0 b model 0 0 0 0 ash.t3d none endmodel\n"
                        "Oak tree node -1 0 c model 0 0 0 0 big.t3d none endmodel\n"
                        "Houses\n"
                        "oak house node -1 0 d model 0 0 0 0 house.t3d none endmodel\n");
    EXPECT_EQ(bank.entries().front().label, "before") << "read before the first heading, never listed";
    // Sorting goes by character code within each heading, so the capital of "Oak tree" comes
    // before "ash". The headings themselves are not in the list, and Trees stays before Houses as
    // in the file.
    EXPECT_EQ(listed(bank), (std::vector<std::string>{"Oak tree ", "ash ", "oak ", "oak house "}));
    EXPECT_EQ(bank.listed({true, false}).size(), 3u);
    EXPECT_TRUE(bank.listed({false, false}).empty());
    std::snprintf(bank.search, sizeof bank.search, "oak");
    EXPECT_EQ(listed(bank), (std::vector<std::string>{"oak ", "oak house "})) << "the search is case-sensitive";

    EXPECT_TRUE(listed(bank_of("node -1 0 x model 0 0 0 0 a.t3d none endmodel\n")).empty()) << "no heading";
    // A missing file gives an empty bank, not an error.
    EXPECT_TRUE(listed(nodebank_panel("missing.txt")).empty());
}

TEST_F(node_bank, crlf_line_ends_stay_in_labels_and_records)
{
    auto const bank = bank_of("Trees\r\noak node -1 0 a model 0 0 0 0 oak.t3d none endmodel\r\n");
    // Only the line feed ends a line. The carriage return is kept as the last character, so a
    // comparison with a label or record from such a file has to count on it.
    ASSERT_EQ(bank.entries().size(), 2u);
    EXPECT_EQ(bank.entries()[0].label, "Trees\r");
    EXPECT_EQ(*bank.entries()[1].node_text, "node -1 0 a model 0 0 0 0 oak.t3d none endmodel\r");
}

TEST_F(node_bank, a_copied_model_reads_back_whole_and_the_first_copy_makes_the_file)
{
    nodebank_panel bank;
    ASSERT_FALSE(std::filesystem::exists("nodebank.txt"));
    std::string const pole = "node 500 0 pole model 0 0 0 90 models\\nodes\\pole.t3d none endmodel\n";
    ASSERT_TRUE(bank.add_entry(pole));
    ASSERT_TRUE(bank.add_entry("node 500 0 sign model 0 0 0 90 signs/stop.t3d red endmodel"));
    // The label made for a fresh copy has no space at its end. After a reload it has one, as the
    // pole's does below, because the space written between label and record is read as part of the
    // label.
    EXPECT_EQ(bank.entries().back().label, "signs/stop (red)");
    // The first record came with a line end and the second without, yet each takes exactly one
    // line.
    EXPECT_EQ(read_file("nodebank.txt"), "models/nodes/pole " + pole +
                                             "signs/stop (red) node 500 0 sign model 0 0 0 90 signs/stop.t3d red "
                                             "endmodel\n");
    bank.load();
    ASSERT_EQ(bank.entries().size(), 2u);
    EXPECT_EQ(bank.entries()[0].label, "models/nodes/pole ");
    EXPECT_EQ(*bank.entries()[0].node_text, pole.substr(0, pole.size() - 1));

    // a record of two lines would read back as two: refused, nothing written
    auto const before = read_file("nodebank.txt");
    EXPECT_FALSE(bank.add_entry("node 500 0 x model 0 0 0 0\nx.t3d none endmodel"));
    EXPECT_EQ(read_file("nodebank.txt"), before);
    EXPECT_EQ(bank.entries().size(), 2u);
}

TEST_F(node_bank, a_copy_that_cannot_be_written_whole_leaves_the_file_as_it_was)
{
    std::string const before = "Trees\noak node -1 0 a model 0 0 0 0 oak.t3d none endmodel\n";
    auto bank = bank_of(before);
    {
        // the disk fills up ten bytes into the new line
        file_size_limit const full(before.size() + 10);
        // Without the limit in force the write would succeed and the checks below would be about
        // nothing, so the test stops here.
        ASSERT_TRUE(full.set());
        // True means that the record was accepted, not that it reached the disk: the file is
        // unchanged below, and the reload finds only the heading and the oak.
        EXPECT_TRUE(bank.add_entry("node 500 0 pole model 0 0 0 90 models/pole.t3d none endmodel"));
    }
    EXPECT_EQ(read_file("nodebank.txt"), before);
    EXPECT_FALSE(std::filesystem::exists("nodebank.txt.tmp"));
    bank.load();
    EXPECT_EQ(bank.entries().size(), 2u);
}

TEST_F(node_bank, the_selection_outlives_a_reload_but_no_longer_shows)
{
    auto bank = bank_of("Trees\noak node -1 0 a model 0 0 0 0 oak.t3d none endmodel\n");
    bank.selected = bank.entries()[1].node_text;
    bank.load();
    ASSERT_NE(bank.selected, nullptr);
    EXPECT_EQ(*bank.selected, "node -1 0 a model 0 0 0 0 oak.t3d none endmodel");
    // The reload makes new records, so the same line now has equal text at another address, and
    // the selection has to keep the old record alive by itself.
    EXPECT_NE(bank.entries()[1].node_text, bank.selected);
}

} // namespace
