// The vehicle picker's lists and search without a window: what the second and third columns list for each choice
// and grouping, the search words and which skins they keep.

#include "launcher/vehiclepicker_panel.h"

#include "tests/launcher/data_tree.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{

using namespace ui;

// Electric locos in two folders, a carriage folder, and skins with and without notes.
class picker_lists : public ::testing::Test
{
protected:
    // The catalogue is read straight after construction, with no separate load call, so both
    // folders' files have to be on disk before the panel is made.
    picker_lists()
    {
        // The note fields differ from skin to skin and the tests lean on that: plain has no notes
        // at all, blue1 is named "?", ep07 has an empty name, and undated has a name but no date.
        tree.put("dynamic/a/textures.txt",
                 "!e=e,eicon\n"
                 "red1=loco,red,pic1 // x,Old red,PKP,DEP1,12.05.1995,works,au1,ph1\n"
                 "blue1=loco,blue, // x,?,PKP,DEP2,01.01.2000,works,au1,ph1\n"
                 "plain=loco,red,\n"
                 "ep07=loco2,grey, // x,,PKP,DEP3,5.5.1989,works,a,b\n"
                 "undated=loco2,grey, // x,New blue,IC,DEP4,,works,a,b\n");
        // This category is reached as selected_category 8. Its only group is also called "red", so
        // one group name spans two categories.
        tree.put("dynamic/b/textures.txt", "!x=A,wagon\n"
                                           "coach=car,red,\n");
        panel = std::make_unique<vehiclepicker_panel>();
    }

    std::vector<std::string> skins(vehiclepicker_panel::lists const& shown) const
    {
        std::vector<std::string> names;
        for (auto const& skin : shown.skins)
        {
            names.push_back(skin->skin);
        }
        return names;
    }
    std::vector<std::string> groups(vehiclepicker_panel::lists const& shown) const
    {
        std::vector<std::string> names;
        for (std::string const* group : shown.groups)
        {
            names.push_back(*group);
        }
        return names;
    }
    // Gives the address of the catalogue's own key, the form in which selected_group holds a
    // choice. The name must be in the catalogue, since the result of find is dereferenced
    // unchecked.
    std::string const* group(std::string const& name) const
    {
        return &panel->catalogue.texture_groups.find(name)->first;
    }
    // the skins of both electric types that pass the search
    std::vector<std::string> found(char const* search)
    {
        // Grouped by type, the panel lists the skins of one selected type at a time, so each type
        // is queried in turn and the results joined: a/loco's skins first, then a/loco2's.
        panel->selected_category = 0;
        panel->group_by_texture = false;
        std::vector<std::string> names;
        for (char const* type : {"a/loco", "a/loco2"})
        {
            panel->selected_type = panel->catalogue.vehicles.at(type);
            std::snprintf(panel->search, sizeof(panel->search), "%s", search);
            auto const shown = skins(panel->build_lists());
            names.insert(names.end(), shown.begin(), shown.end());
        }
        return names;
    }

    // Declared ahead of the panel, so the tree is built before it and destroyed after it.
    data_tree tree;
    std::unique_ptr<vehiclepicker_panel> panel;
};

TEST_F(picker_lists, NothingIsListedUntilACategoryIsChosen)
{
    EXPECT_EQ(panel->name, "Select vehicle");
    EXPECT_FALSE(panel->is_open);
    for (bool by_group : {true, false})
    {
        // Both a group and a type are selected here, so the empty lists come from the missing
        // category alone.
        panel->group_by_texture = by_group;
        panel->selected_group = group("red");
        panel->selected_type = panel->catalogue.vehicles.at("a/loco");
        auto const shown = panel->build_lists();
        EXPECT_TRUE(shown.groups.empty());
        EXPECT_TRUE(shown.types.empty());
        EXPECT_TRUE(shown.skins.empty());
    }
}

TEST_F(picker_lists, ByTextureGroupTheGroupsOfTheCategoryAndTheChosenGroupsSkins)
{
    panel->selected_category = 0;
    // Groups come out in alphabetical order, although the file names red first; the skins inside a
    // group keep the file's order.
    EXPECT_EQ(groups(panel->build_lists()), (std::vector<std::string>{"blue", "grey", "red"}));
    EXPECT_TRUE(panel->build_lists().skins.empty());
    panel->selected_group = group("red");
    EXPECT_EQ(skins(panel->build_lists()), (std::vector<std::string>{"red1", "plain"}));
    panel->selected_group = group("grey");
    EXPECT_EQ(skins(panel->build_lists()), (std::vector<std::string>{"ep07", "undated"}));
    // the carriages' "red" holds only the coach
    panel->selected_category = 8;
    panel->selected_group = group("red");
    EXPECT_EQ(groups(panel->build_lists()), (std::vector<std::string>{"red"}));
    EXPECT_EQ(skins(panel->build_lists()), (std::vector<std::string>{"coach"}));
}

TEST_F(picker_lists, ByTypeTheTypesOfTheCategoryAndTheChosenTypesSkins)
{
    panel->group_by_texture = false;
    panel->selected_category = 0;
    auto shown = panel->build_lists();
    ASSERT_EQ(shown.types.size(), 2u);
    // A type's path is its folder under "dynamic" joined to the model name.
    EXPECT_EQ(shown.types[0]->path, "a/loco");
    EXPECT_EQ(shown.types[1]->path, "a/loco2");
    EXPECT_TRUE(shown.skins.empty());
    panel->selected_type = panel->catalogue.vehicles.at("a/loco");
    EXPECT_EQ(skins(panel->build_lists()), (std::vector<std::string>{"red1", "blue1", "plain"}));
    // a type of another category gives no skins
    panel->selected_type = panel->catalogue.vehicles.at("b/car");
    EXPECT_TRUE(panel->build_lists().skins.empty());
}

TEST_F(picker_lists, SearchWords)
{
    struct row
    {
        char const* search;
        std::vector<std::string> kept;
    };
    for (row const& row : {
             // Year bounds are inclusive: ">1990 <2000" keeps 1995 and 2000 but drops ep07's 1989,
             // and a skin without a year fails any bound. Words without "|" must all match, plus
             // at least one of those with it. The group is not searched: plain belongs to "red",
             // yet "|red |blue" drops it. "<>1995" acts as ">1995".
             row{"", {"red1", "blue1", "plain", "ep07", "undated"}},
             // in the name or in the notes ("dep" is in every note's depot)
             row{"ep", {"red1", "blue1", "ep07", "undated"}},
             row{"!ep", {"plain"}},
             row{">1990 <2000", {"red1", "blue1"}},
             row{"|red |blue", {"red1", "blue1", "undated"}},
             row{"old |red |blue", {"red1"}},
             row{"OLD", {"red1"}},
             row{"<>1995", {"red1", "blue1"}},
             // a bound that cannot be read is 0, one too large for its field too
             row{">x", {"red1", "blue1", "ep07"}},
             row{"<99999999999", {}},
             row{"| ! < >", {"red1", "blue1", "plain", "ep07", "undated"}},
         })
    {
        EXPECT_EQ(found(row.search), row.kept) << row.search;
    }
}

TEST(SearchText, WordsAndTheirMarks)
{
    // Marks stack in front of a word and apply to that word only, so "Abc" is no alternative. The
    // lone "!" and "|" at the end give no term, which leaves three.
    auto const terms = vehiclepicker_panel::parse_search("  |!<1990  >x Abc ! |");
    ASSERT_EQ(terms.size(), 3u);
    EXPECT_TRUE(terms[0].alternative);
    EXPECT_TRUE(terms[0].negated);
    EXPECT_EQ(terms[0].kind, search_term::comparison::at_most);
    EXPECT_EQ(terms[0].number, 1990);
    EXPECT_EQ(terms[1].kind, search_term::comparison::at_least);
    EXPECT_EQ(terms[1].number, 0);
    EXPECT_EQ(terms[2].text, "abc");
    EXPECT_EQ(terms[2].kind, search_term::comparison::none);
    EXPECT_FALSE(terms[2].alternative);
}

TEST_F(picker_lists, RowLabelIsTheNotesNameUnlessItIsEmptyOrAQuestionMark)
{
    struct row
    {
        char const* type;
        // Position among the type's skins, in file order: a/loco2 has ep07 at 0 and undated at 1.
        std::size_t skin;
        char const* label;
    };
    for (row const& row : {row{"a/loco", 0, "Old red"}, row{"a/loco", 1, "blue1"}, row{"a/loco", 2, "plain"},
                           row{"a/loco2", 0, "ep07"}, row{"a/loco2", 1, "New blue"}})
    {
        EXPECT_EQ(skin_row_label(*panel->catalogue.vehicles.at(row.type)->skins.at(row.skin)), row.label);
    }
}

} // namespace
