// The scenario list's work without a window: the trainset text, the launch hand-over through the settings, the
// edits that a drop makes, the groups of the list, and the links as the desktop opener receives them.

#include "launcher/scenerylist_panel.h"

#include "launcher/dynamic_edit_popup.h"

#include "core/globals.h"
#include "tests/launcher/data_tree.h"
#include "tests/support/log_lines.h"
#include "tests/support/restored.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

namespace
{

using namespace ui;

// Counts lines, not occurrences, so a line that holds the text twice adds one. Asking the same log
// twice has to work: one test below counts seven lines and then picks one of those seven by name.
std::size_t lines_containing(log_lines const& log, std::string const& text)
{
    auto const lines = log.take();
    return std::count_if(lines.begin(), lines.end(),
                         [&](std::string const& line) { return line.find(text) != std::string::npos; });
}

// One vehicle type "loco/e1" with the skins "e1red" and "e1blue".
class trainset_texts : public ::testing::Test
{
protected:
    trainset_texts()
    {
        // The folder and the first value form the key "loco/e1"; the part before "=" names the
        // skin. Skins keep the order of the lines, so skins.at(0) is "e1red" and skins.at(1) is
        // "e1blue". The file has to be in place before scan() reads the folder.
        tree.put("dynamic/loco/textures.txt", "e1red=e1,g,\ne1blue=e1,g,\n");
        vehicles.scan();
        type = vehicles.vehicles.at("loco/e1");
    }

    // Load type, load count, parameters and offset stay at their defaults, which the text shows as
    // "0.000000" for the offset and a bare "3 0" for coupling and load.
    dynamic_desc vehicle(std::string const& name, std::string const& occupancy = "headdriver") const
    {
        dynamic_desc made;
        made.name = name;
        made.occupancy = occupancy;
        made.coupling = 3;
        made.vehicle = type;
        made.skin = type->skins.at(0);
        return made;
    }
    trainset_desc trainset(std::vector<dynamic_desc> members) const
    {
        trainset_desc made;
        made.name = "t";
        made.track = "tr";
        // 10.5 has an exact binary form, so the six decimals in the expected text carry no
        // rounding.
        made.offset = 10.5f;
        made.vehicles = std::move(members);
        return made;
    }

    data_tree tree;
    vehicle_scanner vehicles;
    std::shared_ptr<vehicle_desc> type;
};

TEST_F(trainset_texts, HeaderVehicleLinesAndEnd)
{
    // The key "loco/e1" is written in two places: the folder "loco" after "dynamic", and the model
    // "e1" after the skin name.
    EXPECT_EQ(trainset_text(trainset({vehicle("v_1")})),
              "trainset t tr 10.500000 0.000000\n"
              "node -1 0 v_1 dynamic loco e1red e1 0.000000 headdriver 3 0 enddynamic\n"
              "endtrainset\n");

    struct row
    {
        std::string parameters;
        std::string load_type;
        std::int32_t load_count;
        float offset;
        char const* line;
    };
    // Parameters are joined to the coupling with a dot, so 3 and "b" give "3.b". The load goes out
    // as count, then type: "20 coal". Without a load the single "0" stands for both.
    for (row const& row : {
             row{"b", "coal", 20, 0.f, "node -1 0 v_1 dynamic loco e1red e1 0.000000 headdriver 3.b 20 coal enddynamic\n"},
             // a load type without a count is left out
             row{"", "coal", 0, 0.f, "node -1 0 v_1 dynamic loco e1red e1 0.000000 headdriver 3 0 enddynamic\n"},
             row{"", "none", 0, -2.25f, "node -1 0 v_1 dynamic loco e1red e1 -2.250000 headdriver 3 0 enddynamic\n"},
         })
    {
        dynamic_desc member = vehicle("v_1");
        member.parameters = row.parameters;
        member.load_type = row.load_type;
        member.load_count = row.load_count;
        member.offset = row.offset;
        std::string const text = trainset_text(trainset({member}));
        // The newline put before the row and the one at its end make this a match of a whole line,
        // so extra tokens at either end would fail it.
        EXPECT_NE(text.find("\n" + std::string(row.line)), std::string::npos) << text;
    }
}

TEST_F(trainset_texts, VehiclesThatCannotBeWrittenAreLeftOutAndLogged)
{
    // Has to exist before trainset_text() runs, since the messages counted at the end are written
    // during that call.
    log_lines const log;
    // Resetting the pointer clears the record's own reference; the skin itself stays with the type
    // that the fixture holds.
    dynamic_desc without_skin = vehicle("bare");
    without_skin.skin.reset();
    dynamic_desc without_type = vehicle("typeless");
    without_type.vehicle.reset();
    without_type.skin.reset();
    // texts that would split into other tokens of the scenery text
    dynamic_desc blank_name = vehicle("two words");
    dynamic_desc split_parameters = vehicle("params");
    split_parameters.parameters = "a;b";
    dynamic_desc split_load = vehicle("load");
    split_load.load_type = "wet\tcoal";
    // The count makes the load type part of the output and so subject to the check. With a count
    // of 0 the same text would be accepted, as unused_load shows below.
    split_load.load_count = 5;
    dynamic_desc empty_name = vehicle("");
    // a skin name of "textures.txt" with a blank in it
    tree.put("dynamic/loco2/textures.txt", "two words=e2,g,\n");
    // The fixture's scanner ran before this second file was written, so a new one is needed to
    // find "loco2/e2".
    vehicle_scanner other;
    other.scan();
    dynamic_desc blank_skin = vehicle("skinned");
    blank_skin.vehicle = other.vehicles.at("loco2/e2");
    blank_skin.skin = blank_skin.vehicle->skins.at(0);
    // Checks the setup first: had the catalogue cut or changed the blank in the name, the vehicle
    // would be valid and the count of seven below would be wrong.
    ASSERT_EQ(blank_skin.skin->skin, "two words");
    // a load type that is not written may hold anything
    dynamic_desc unused_load = vehicle("kept");
    unused_load.load_type = "a b";

    std::string const text = trainset_text(trainset(
        {without_skin, vehicle("first"), without_type, blank_name, split_parameters, split_load, empty_name,
         blank_skin, unused_load}));
    // The two valid vehicles keep their order, and what is left out between them leaves no gap or
    // placeholder line.
    EXPECT_EQ(text, "trainset t tr 10.500000 0.000000\n"
                    "node -1 0 first dynamic loco e1red e1 0.000000 headdriver 3 0 enddynamic\n"
                    "node -1 0 kept dynamic loco e1red e1 0.000000 headdriver 3 0 enddynamic\n"
                    "endtrainset\n");
    // The seven are the missing skin, the missing type, the blank in the name, the ";" in the
    // parameters, the tab in the written load type, the empty name and the blank in the skin name.
    EXPECT_EQ(lines_containing(log, "trainset contains invalid vehicle "), 7u);
    EXPECT_EQ(lines_containing(log, "trainset contains invalid vehicle bare"), 1u);
}

TEST_F(trainset_texts, EditPopupCutsLongTextsInTheRecordItself)
{
    // The limit is 127 characters: 200 and 130 are cut to it, while the 127 of the parameters pass
    // unchanged and mark the edge.
    dynamic_desc member = vehicle(std::string(200, 'n'));
    member.load_type = std::string(130, 'l');
    member.load_count = 1;
    member.parameters = std::string(127, 'p');
    ui_panel owner("owner", true);
    // Constructing the popup is enough to shorten the texts: it works on the caller's record, so
    // member is changed without any drawing or input.
    dynamic_edit_popup const popup(owner, member);
    EXPECT_EQ(member.name, std::string(127, 'n'));
    EXPECT_EQ(member.load_type, std::string(127, 'l'));
    EXPECT_EQ(member.parameters, std::string(127, 'p'));
    std::string const text = trainset_text(trainset({member}));
    // The blank right after the 127 letters shows that the name ends there in the written text as
    // well.
    EXPECT_NE(text.find("node -1 0 " + std::string(127, 'n') + " dynamic "), std::string::npos) << text;
}

TEST(ScenarioGroups, AreTheStemUpToTheFirstDashOrUnderscore)
{
    struct row
    {
        char const* path;
        char const* group;
    };
    // The earlier of the two separators wins, so "a-b_c" gives "a". A separator in first place
    // would leave an empty group, so the whole stem is used, even when another follows: "_y_z"
    // stays "_y_z". Just the last extension is dropped, hence "a.b".
    for (row const& row : {row{"abc-1.scn", "abc"}, row{"abc_2.scn", "abc"}, row{"abd.scn", "abd"},
                           row{"-x.scn", "-x"}, row{"_y_z.scn", "_y_z"}, row{"a-b_c.scn", "a"},
                           row{"a.b.scn", "a.b"}})
    {
        EXPECT_EQ(scenario_group(row.path), row.group) << row.path;
    }
}

// A scenario with three trainsets, the last one from an included file, and a panel that records the hand-over.
class launching : public ::testing::Test
{
protected:
    // Takes hold of the three globals before the body overwrites them, so that one test's launch
    // does not reach the next.
    launching()
        : driver(Global.humanctrlvehicle), scenery(Global.sceneryfile), overrides(Global.trainset_overrides)
    {
        tree.put("dynamic/loco/textures.txt", "e1red=e1,g,\n");
        // The numbers at the right are the line numbers in this file. A trainset is keyed by the
        // line of its "trainset" word, here 1 and 6, so adding or removing a line changes the keys
        // that the tests expect.
        tree.put("scenery/sub/route.scn",
                 "trainset first tr1 0 0\n"                                                     // 1
                 "node -1 0 Idle dynamic loco e1red e1 0 nobody 3 0 enddynamic\n"               // 2
                 "node -1 0 Loco_A dynamic loco e1red e1 0 headdriver 3 0 enddynamic\n"         // 3
                 "node -1 0 Loco_B dynamic loco e1red e1 0 reardriver 3 0 enddynamic\n"         // 4
                 "endtrainset\n"                                                                // 5
                 "trainset second tr2 5 0\n"                                                    // 6
                 "node -1 0 Empty dynamic loco e1red e1 0 nobody 3 0 enddynamic\n"              // 7
                 "endtrainset\n"                                                                // 8
                 "include sub/inc.inc end\n");
        tree.put("scenery/sub/inc.inc", "\n\ntrainset third tr3 0 0\n"
                                    "node -1 0 Far dynamic loco e1red e1 0 headdriver 3 0 enddynamic\n"
                                    "endtrainset\n");
        // The catalogue is filled before the scenario is read, because the vehicles in the
        // trainsets need their type and skin from it to be written out again.
        vehicles.scan();
        scenarios.add_scenery("sub/route.scn");
        // Stands in for the real hand-over and just counts, so launch() can run to its end inside
        // the test.
        panel.hand_over = [this] { ++hand_overs; };
        Global.trainset_overrides.clear();
        Global.humanctrlvehicle = "before";
        Global.sceneryfile = "before.scn";
    }
    // The scenario that the constructor added; the panel's selections are pointers into it.
    scenery_desc& route() { return scenarios.scenarios.front(); }

    restored<std::string> driver;
    restored<std::string> scenery;
    restored<std::unordered_map<std::int32_t, std::string>> overrides;
    data_tree tree;
    vehicle_scanner vehicles;
    scenery_scanner scenarios{vehicles};
    scenerylist_panel panel{scenarios};
    int hand_overs = 0;
};

TEST_F(launching, TheFirstOccupiedVehicleIsDrivenAndEveryTrainsetOfTheOwnFileHandedOver)
{
    ASSERT_EQ(route().trainsets.size(), 3u);
    EXPECT_FALSE(route().trainsets[2].in_scenario_file);
    // a line that holds a text already keeps it
    Global.trainset_overrides[6] = "kept";
    panel.selected_scenery = &route();
    panel.selected_trainset = &route().trainsets[0];
    ASSERT_TRUE(panel.launch());
    EXPECT_EQ(hand_overs, 1);
    // "Idle" has nobody aboard and is passed over; "Loco_A" comes before "Loco_B", which is
    // occupied too. The name is lowered for the driver setting.
    EXPECT_EQ(Global.humanctrlvehicle, "loco_a");
    EXPECT_EQ(Global.sceneryfile, "sub/route.scn");
    // Keys 1 and 6: the first was added by launch(), the second was there before.
    ASSERT_EQ(Global.trainset_overrides.size(), 2u);
    EXPECT_EQ(Global.trainset_overrides.at(1), trainset_text(route().trainsets[0]));
    // The override text keeps the letter case of the name, unlike the driver setting above.
    EXPECT_NE(Global.trainset_overrides.at(1).find(" Loco_A dynamic "), std::string::npos);
    EXPECT_EQ(Global.trainset_overrides.at(6), "kept");
    // the included trainset's line 3 is not a line of the scenario's own file
    EXPECT_EQ(Global.trainset_overrides.count(3), 0u);
}

TEST_F(launching, TrainsetWithoutAnyoneAboardChangesNothing)
{
    panel.selected_scenery = &route();
    // Its sole vehicle, "Empty", has the occupancy "nobody", so there is no one to drive.
    panel.selected_trainset = &route().trainsets[1];
    EXPECT_FALSE(panel.launch());
    // no trainset chosen at all
    panel.selected_trainset = nullptr;
    EXPECT_FALSE(panel.launch());
    EXPECT_EQ(hand_overs, 0);
    // A refused launch leaves the settings as they were; writing some of them before the check for
    // a driver would show here.
    EXPECT_EQ(Global.humanctrlvehicle, "before");
    EXPECT_EQ(Global.sceneryfile, "before.scn");
    EXPECT_TRUE(Global.trainset_overrides.empty());
}

// --- drops ---

class dropping : public trainset_texts
{
protected:
    std::vector<std::string> names(trainset_desc const& set) const
    {
        std::vector<std::string> result;
        for (dynamic_desc const& member : set.vehicles)
        {
            result.push_back(member.name);
        }
        return result;
    }
    // The payload holds raw pointers into the set's vector, and an insert or erase there can
    // invalidate them. It is therefore built anew for each drop, directly before the call.
    static vehicle_set_payload dragged(trainset_desc& set, std::size_t index)
    {
        return {&set, &set.vehicles[index], static_cast<std::int32_t>(index)};
    }

    scenery_scanner scenarios{vehicles};
    scenerylist_panel panel{scenarios};
};

TEST_F(dropping, WithinATrainsetTheVehicleMoves)
{
    struct row
    {
        std::size_t from;
        std::size_t slot;
        std::vector<std::string> order;
    };
    // The slot counts the gaps before the vehicle is taken out: 0 is before "a", 3 is after "c".
    // Moving 0 to 2 puts "a" into the gap between "b" and "c", giving "b", "a", "c". Slots 1 and 2
    // are the gaps on both sides of "b", so the order stays, yet the drop still counts as done.
    for (row const& row : {row{0, 3, {"b", "c", "a"}}, row{2, 0, {"c", "a", "b"}}, row{1, 1, {"a", "b", "c"}},
                           row{1, 2, {"a", "b", "c"}}, row{0, 2, {"b", "a", "c"}}})
    {
        trainset_desc set = trainset({vehicle("a"), vehicle("b"), vehicle("c")});
        // room for no more, so that the insert moves the elements the source refers to
        set.vehicles.shrink_to_fit();
        EXPECT_TRUE(panel.drop_vehicle(set, row.slot, dragged(set, row.from)));
        EXPECT_EQ(names(set), row.order) << row.from << " to " << row.slot;
    }
}

TEST_F(dropping, ToAnotherTrainsetTheVehicleIsCopiedUnderANewName)
{
    trainset_desc source = trainset({vehicle("a"), vehicle("b")});
    dynamic_desc bare = vehicle("bare");
    bare.skin.reset();
    source.vehicles.push_back(bare);
    trainset_desc target = trainset({vehicle("x")});

    // The set in the payload differs from the target, which turns the move into a copy: "b" stays
    // in the source.
    ASSERT_TRUE(panel.drop_vehicle(target, 1, dragged(source, 1)));
    EXPECT_EQ(names(source), (std::vector<std::string>{"a", "b", "bare"}));
    ASSERT_EQ(target.vehicles.size(), 2u);
    std::string const name = target.vehicles[1].name;
    EXPECT_EQ(name.rfind("e1red_", 0), 0u) << name;
    // "e1red_" is six characters long, so the search from index 6 looks at the rest of the name,
    // where just digits may stand.
    EXPECT_EQ(name.find_first_not_of("0123456789", 6), std::string::npos) << name;
    // Compares pointers: the copy shares the skin object with its source.
    EXPECT_EQ(target.vehicles[1].skin, source.vehicles[1].skin);
    EXPECT_EQ(target.vehicles[1].coupling, 3u);

    // without a skin the copy is named after the vehicle itself
    ASSERT_TRUE(panel.drop_vehicle(target, 0, dragged(source, 2)));
    EXPECT_EQ(target.vehicles[0].name.rfind("bare_", 0), 0u) << target.vehicles[0].name;
    EXPECT_EQ(source.vehicles.size(), 3u);
}

TEST_F(dropping, PayloadThatNoLongerNamesItsVehicleIsRefused)
{
    trainset_desc set = trainset({vehicle("a"), vehicle("b")});
    vehicle_set_payload stale = dragged(set, 1);
    // The pointer is still right but the index lies past the two vehicles, so the index needs a
    // range check before it is used.
    stale.index = 5;
    EXPECT_FALSE(panel.drop_vehicle(set, 0, stale));
    stale = dragged(set, 1);
    // Index 1 is in range, but the pointer names vehicle 0. The two must agree, otherwise the drop
    // would move a vehicle other than the one dragged.
    stale.vehicle = &set.vehicles[0];
    EXPECT_FALSE(panel.drop_vehicle(set, 0, stale));
    stale.index = -1;
    EXPECT_FALSE(panel.drop_vehicle(set, 0, stale));
    EXPECT_EQ(names(set), (std::vector<std::string>{"a", "b"}));
}

TEST_F(dropping, SkinMakesANewVehicleAtTheSlot)
{
    trainset_desc set = trainset({vehicle("a")});
    skin_set const& blue = *type->skins.at(1);
    ASSERT_TRUE(panel.insert_skin(set, 0, blue));
    ASSERT_EQ(set.vehicles.size(), 2u);
    dynamic_desc const& made = set.vehicles[0];
    EXPECT_EQ(made.name.rfind("e1blue_", 0), 0u) << made.name;
    EXPECT_EQ(made.skin, type->skins.at(1));
    // The caller passes no type: it comes from the skin's link to its owner, which is empty in the
    // orphan below.
    EXPECT_EQ(made.vehicle, type);
    // A vehicle made from a skin starts empty and uncoupled, whereas a copy from another trainset
    // keeps its coupling of 3.
    EXPECT_EQ(made.occupancy, "nobody");
    EXPECT_EQ(made.load_type, "none");
    EXPECT_EQ(made.coupling, 0u);
    EXPECT_EQ(set.vehicles[1].name, "a");

    // a skin whose vehicle type is gone adds nothing
    skin_set orphan;
    orphan.skin = "lost";
    EXPECT_FALSE(panel.insert_skin(set, 0, orphan));
    EXPECT_EQ(set.vehicles.size(), 2u);
}

// --- links ---

// A recording opener first on the search path: it writes its argument count and arguments, one a line, to
// "opened.txt".
class opening_links : public ::testing::Test
{
protected:
    // getenv() may return null, from which a std::string must not be built, so an unset PATH is
    // kept as empty text.
    opening_links() : path(std::getenv("PATH") != nullptr ? std::getenv("PATH") : "")
    {
        // The count comes first, so a target split at a blank would show as 2 instead of 1. Output
        // is appended, which lets several openers share the file, and its place is derived from
        // the script's own path, not from the caller's working directory.
        tree.put("bin/xdg-open", "#!/bin/sh\n{ echo \"$#\"; for a in \"$@\"; do echo \"$a\"; done; } >> "
                                 "\"$(dirname \"$0\")/../opened.txt\"\n");
        ::chmod("bin/xdg-open", 0755);
        ::setenv("PATH", (std::filesystem::current_path() / "bin").string().append(":").append(path).c_str(), 1);
    }
    // PATH belongs to the whole process, so without this later tests would look for programs in a
    // folder of this test.
    ~opening_links() override { ::setenv("PATH", path.c_str(), 1); }

    // what the opener received, once it has written as many lines (or after a few seconds)
    static std::vector<std::string> received(std::size_t lines)
    {
        std::vector<std::string> result;
        // The opener runs on its own, so its file is polled: 500 tries 10 ms apart, about five
        // seconds. Each try reads from the start, and a file not yet there counts as empty. On a
        // timeout the lines found so far are returned for the caller's comparison to report.
        for (int tries = 0; tries < 500; ++tries)
        {
            result.clear();
            std::ifstream input("opened.txt");
            for (std::string line; std::getline(input, line);)
            {
                result.push_back(line);
            }
            if (result.size() >= lines)
            {
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return result;
    }

    std::string const path;
    data_tree tree;
    vehicle_scanner vehicles;
    scenery_scanner scenarios{vehicles};
    scenerylist_panel panel{scenarios};
};

TEST_F(opening_links, WebAddressesAndDataTreeFilesReachTheOpenerAsOneArgument)
{
    tree.put("docs/Manual Page.pdf", "pdf");
    tree.put("docs/sub/x.txt", "x");
    panel.open_link({"https://Example.org/Some/Path?Q=1", "web"});
    // Backslashes and letter case are settled against the files on disk, so the opener gets
    // "docs/Manual Page.pdf". The web address above keeps its case and its query.
    panel.open_link({"DOCS\\manual page.PDF", "file"});
    panel.open_link({"docs/sub", "folder"});
    // Three links with two lines each, the count and the one argument.
    auto const lines = received(6);
    // the order of three openers that run at once is theirs
    std::vector<std::string> pairs;
    // Written as line + 1 < size so that an empty or odd result neither wraps around nor reads
    // past the end.
    for (std::size_t line = 0; line + 1 < lines.size(); line += 2)
    {
        pairs.push_back(lines[line] + " " + lines[line + 1]);
    }
    std::sort(pairs.begin(), pairs.end());
    EXPECT_EQ(pairs, (std::vector<std::string>{"1 docs/Manual Page.pdf", "1 docs/sub",
                                               "1 https://Example.org/Some/Path?Q=1"}));
}

TEST_F(opening_links, AnythingElseIsLoggedAndLeft)
{
    log_lines const log;
    tree.put("tool.sh", "#!/bin/sh\n");
    ::chmod("tool.sh", 0755);
    tree.put("start.desktop", "[Desktop Entry]\n");
    tree.put("inside/x", "x");
    // Its path reads as one within the tree; following the link is what shows that the target lies
    // elsewhere.
    std::filesystem::create_directory_symlink("/etc", "inside/outside");
    std::vector<char const*> const refused{"../x", "/etc/passwd", "tool.sh", "javascript:x", "start.desktop",
                                           "inside/outside/passwd", "missing.pdf", "", "file:///etc/passwd"};
    for (char const* target : refused)
    {
        panel.open_link({target, "label"});
    }
    // the refused ones start nothing: the only lines are those of a last allowed one
    panel.open_link({"inside/x", "last"});
    // Openers append to one file, so a refused target that had started one would have left lines
    // here too.
    EXPECT_EQ(received(2), (std::vector<std::string>{"1", "inside/x"}));
    // One message for each refused target, and none for "inside/x".
    EXPECT_EQ(lines_containing(log, "Link not opened: "), refused.size());
}

} // namespace
