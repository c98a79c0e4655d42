/*
 * Pins the command table and the name map built beside it to fixed contents, so that a command
 * added, dropped or moved shows up as a failing test. The position of a command in the table is
 * its id, which is why the checks compare indices with names, recipient kinds and hold behaviour.
 * The counts depend on each other: 355 table entries, less 4 names the map lacks, leave 351 shared
 * names, and 2 names of the map's own make 353. The tests just read constant data, so they can run
 * in any order.
 */
#include "application/command.h"

#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <string>
#include <vector>

namespace
{

using kind = command_recipient_kind;

TEST(CommandTable, HoldsTheCatalogueInItsOrder)
{
    // Fatal, because the loop below indexes the table up to id 354 and must not run on a shorter
    // one.
    ASSERT_EQ(command_table.size(), 355u);
    // The first command of every group of ten, and the last one: a command left out or put in twice shifts them.
    struct entry
    {
        command_id id;
        std::string_view name;
    };
    const std::vector<entry> cases{
        {0, "aidriverenable"},
        {10, "secondcontrollerdecrease"},
        {14, "independentbrakeincrease"},
        {20, "universalbrakebutton1"},
        {30, "trainbrakefullservice"},
        {40, "alarmchainenable"},
        {50, "reverserforward"},
        {60, "waterheaterbreakerclose"},
        {70, "fuelpumpdisable"},
        {80, "convertertogglelocal"},
        {90, "motoroverloadrelaythresholdsetlow"},
        {100, "trainbrakeoperationmodeincrease"},
        {110, "alerteracknowledge"},
        {120, "radiochannelset"},
        {130, "cabchangebackward"},
        {133, "viewturn"},
        {140, "moveforward"},
        {143, "movedown"},
        {150, "doortoggleleft"},
        {160, "doorcloseright"},
        {170, "pantographcompressoractivate"},
        {180, "pantographtoggleselected"},
        {190, "headlighttoggleleft"},
        {200, "redmarkerenableleft"},
        {210, "headlightdisablerearright"},
        {220, "redmarkerstoggle"},
        {230, "interiorlightdisable"},
        {240, "dashboardlighttoggle"},
        {250, "generictoggle4"},
        {260, "cabactivationenable"},
        {270, "springbrakeshutofftoggle"},
        {280, "speedcontrolbutton1"},
        {290, "inverterenable2"},
        {300, "inverterenable12"},
        {310, "inverterdisable10"},
        {320, "invertertoggle8"},
        {330, "setweather"},
        {336, "focuspauseset"},
        {340, "fillcompressor"},
        {346, "trainsetmove"},
        {350, "spawntrainset"},
        {352, "quitsimulation"},
        {354, "wiperswitchdecrease"},
    };
    for (auto const& c : cases)
    {
        EXPECT_EQ(command_table[c.id].name, c.name) << "id " << c.id;
    }
}

TEST(CommandTable, NamesAreUniqueLowerCaseWords)
{
    // The set holds views into the table's own names, and insert() reports false in `second` when
    // a name comes a second time.
    std::set<std::string_view> names;
    for (auto const& info : command_table)
    {
        EXPECT_TRUE(names.insert(info.name).second) << info.name;
        EXPECT_GE(info.name.size(), 6u) << info.name;
        EXPECT_LE(info.name.size(), 37u) << info.name;
        for (char c : info.name)
        {
            // The cast is needed because islower and isdigit are undefined for a negative char.
            // Blanks, underscores and capitals all fail here.
            EXPECT_TRUE(std::islower(static_cast<unsigned char>(c)) || std::isdigit(static_cast<unsigned char>(c)))
                << info.name;
        }
    }
}

TEST(CommandTable, RecipientKindsCoverTheirRanges)
{
    int vehicle = 0, camera = 0, simulation = 0;
    for (std::size_t i = 0; i < command_table.size(); ++i)
    {
        // Whatever lies outside the ranges below belongs to a vehicle, including the gap 332 to
        // 334 and the last two ids, 353 and 354.
        kind expected = kind::vehicle;
        if (i >= 133 && i <= 143)
        {
            expected = kind::camera;
        }
        else if ((i >= 325 && i <= 331) || (i >= 335 && i <= 352))
        {
            expected = kind::simulation;
        }
        EXPECT_EQ(command_table[i].recipient, expected) << "id " << i << " " << command_table[i].name;
        vehicle += command_table[i].recipient == kind::vehicle;
        camera += command_table[i].recipient == kind::camera;
        simulation += command_table[i].recipient == kind::simulation;
    }
    // The sums follow from the ranges: 133 to 143 are 11 camera commands, 325 to 331 and 335 to
    // 352 are 7 + 18 = 25 for the simulation, and 355 - 11 - 25 leaves 319.
    EXPECT_EQ(vehicle, 319);
    EXPECT_EQ(camera, 11);
    EXPECT_EQ(simulation, 25);
}

TEST(CommandTable, OnlyTheFourBrakeStepsAreHeld)
{
    std::set<std::size_t> held;
    for (std::size_t i = 0; i < command_table.size(); ++i)
    {
        if (command_table[i].type == command_type::held)
        {
            held.insert(i);
        }
    }
    // Compared as a whole set, so a fifth held command fails as surely as a missing one. The fast
    // variants at 15 and 17 sit right between the held steps and are easy to mark by mistake.
    EXPECT_EQ(held, (std::set<std::size_t>{14, 16, 23, 24}));
    EXPECT_EQ(command_table[15].type, command_type::impulse); // independentbrakeincreasefast
    EXPECT_EQ(command_table[17].type, command_type::impulse); // independentbrakedecreasefast
}

TEST(CommandTable, NamesResolveWhileCompiling)
{
    // Checked by the compiler: a wrong id here stops the build instead of failing a run.
    static_assert(command_named("aidriverenable") == 0);
    static_assert(command_named("viewturn") == 133);
    static_assert(command_named("focuspauseset") == 336);
    static_assert(command_named("wiperswitchdecrease") == 354);
    EXPECT_TRUE(is_command(0));
    EXPECT_TRUE(is_command(354));
    // The valid ids are 0 to 354; -1 matters because the name map gives it to "none".
    EXPECT_FALSE(is_command(-1));
    EXPECT_FALSE(is_command(355));
}

TEST(CommandNameMap, DiffersFromTheTableInFourWays)
{
    EXPECT_EQ(command_name_map.size(), 353u);

    struct entry
    {
        std::string name;
        bool present;
        command_id id;
    };
    // "dynamicmove" stands in the map for id 346, whose table name "trainsetmove" is absent.
    // Lookup is exact: a capital letter or a trailing blank finds nothing.
    const std::vector<entry> cases{
        {"none", true, -1},
        {"dynamicmove", true, 346},
        {"quitsimulation", true, 352},
        {"aidriverdisable", true, 1},
        {"wiperswitchdecrease", true, 354},
        {"viewturn", true, 133},
        {"trainsetmove", false, 0},
        {"aidriverenable", false, 0},
        {"modernlightdimmerdecrease", false, 0},
        {"modernlightdimmerincrease", false, 0},
        {"QuitSimulation", false, 0},
        {"quitsimulation ", false, 0},
        {"", false, 0},
    };
    for (auto const& c : cases)
    {
        auto found = command_name_map.find(c.name);
        // Fatal, since an end iterator has no `second` to read below.
        ASSERT_EQ(found != command_name_map.end(), c.present) << '"' << c.name << '"';
        if (c.present)
        {
            EXPECT_EQ(found->second, c.id) << c.name;
        }
    }
}

TEST(CommandNameMap, EveryOtherCommandKeepsItsTableName)
{
    int same = 0;
    for (std::size_t i = 0; i < command_table.size(); ++i)
    {
        auto found = command_name_map.find(std::string(command_table[i].name));
        if (found != command_name_map.end())
        {
            EXPECT_EQ(found->second, static_cast<command_id>(i)) << command_table[i].name;
            ++same;
        }
    }
    // Four table names are not found, so 355 - 4 = 351; the map's "none" and "dynamicmove" are
    // never looked up here.
    EXPECT_EQ(same, 351);
}

} // namespace
