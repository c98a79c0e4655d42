// The scenery export: the three files, which object goes where, the round trip through the scenery reader, and a
// folder that cannot be written.
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "bench/simulation/generated_scenery.h"
#include "events/event_launcher.h"
#include "events/event_scheduler.h"
#include "events/memcell.h"
#include "gfx/null_renderer.h"
#include "gfx/renderer.h"
#include "model/anim_model.h"
#include "scene/grouping_registry.h"
#include "scene/sound_table.h"
#include "simulation/simulation_state.h"
#include "tests/simulation/scenery_fixture.h"
#include "tests/support/log_lines.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/wave_file.h"
#include "track/track.h"
#include "track/traction.h"

namespace
{

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

namespace fs = std::filesystem;

// Every kind of node the export writes, events, launchers of both kinds and a node group.
std::string every_kind_text(std::string const& House)
{
    // The nodes refer to each other by name: w1 is fed by ps1, the launchers name e1 and e2 writes
    // to c1. Both tracks are 60 long and t2 starts where t1 ends. Only t2, gc and ge stand in the
    // explicit group. The tests look these names up in the exported text, so a rename here has to
    // be made there too.
    return "node -1 0 t1 track normal 60 1.435 0.15 -1 20 0 flat vis rail.dds 4 none 0.2 0.5 1.1 0 0 0 0 0 0 0 0 0 "
           "0 0 0 60 0 0 endtrack\n"
           "group\n"
           "node -1 0 t2 track normal 60 1.435 0.15 -1 20 0 flat vis rail.dds 4 none 0.2 0.5 1.1 0 0 60 0 0 0 0 0 0 "
           "0 0 0 120 0 0 endtrack\n"
           "node 500 10 gc memcell 7 8 9 grouped 3 4 none endmemcell\n"
           "event ge multiple 0 none endevent\n"
           "endgroup\n"
           "node -1 0 ps1 tractionpowersource 0 0 0 3000 0 0.2 1000 1 3 60 end\n"
           "node -1 0 w1 traction ps1 3000 1000 0.1 cu 1 0 0 5 0 0 5 50 0 6.5 0 0 6.5 50 1.2 25 2 0 vis "
           "endtraction\n"
           "node 500 10 c1 memcell 1 2 3 first 1 0 none endmemcell\n"
           "node -1 0 l1 eventlauncher 10 0 10 10 a -10000 e1 none end\n"
           "node -1 0 lr eventlauncher 20 0 10 15 radio_call1 0 e1 none end\n"
           "node 300 0 s1 sound 10 2 -5 horn.wav endsound\n"
           "node 900 0 house model 20 0 20 90 " +
           House +
           ".t3d none endmodel\n"
           "event e1 multiple 0 none endevent\n"
           "event e2 updatevalues 0 c1 text 5 6 endevent\n";
}

// Gives each test a small tree with a model and a sound to load, and static helpers that run the
// export and turn the loaded objects or the written files into plain values to compare.
class SceneryExport : public SceneryReader
{
protected:
    // The program's renderer is moved aside before the body puts the null renderer in its place;
    // the destructor brings it back.
    SceneryExport() : m_renderer(std::move(current_renderer))
    {
        current_renderer = std::make_unique<null_renderer>();
        // Counts over the whole program, so each test has a model name of its own and cannot meet
        // a model loaded under that name by an earlier test.
        static int tests = 0;
        house = "exporthouse" + std::to_string(++tests);
        fs::create_directories("models");
        fs::copy_file(fs::path(KQ29_TEST_DATA_DIR) / "models" / "house.t3d", "models/" + house + ".t3d");
        fs::create_directories("sounds");
        // Silence, under the file name that the sound node s1 asks for.
        write_file("sounds/horn.wav", wave_file(1, 1, 22050, 16, std::string(4410, '\0')));
    }
    ~SceneryExport() override
    {
        // The scenario goes while the null renderer it was loaded with is still in place; only
        // after that is the earlier renderer put back.
        simulation::release_scenario();
        current_renderer = std::move(m_renderer);
    }

    // The lines the export logs.
    static std::vector<std::string> exported(std::string const& Scenario)
    {
        log_lines log;
        simulation::export_scenery(Scenario);
        auto lines = log.take();
        // Keeps only the lines that contain the word "export", in lower case. Loading and other
        // work may log as well, and the tests compare the list exactly, element by element.
        std::erase_if(lines, [](std::string const& Line) { return Line.find("export") == std::string::npos; });
        return lines;
    }
    // The name is fixed, so this reads the export of demo.scn, or of a name that becomes demo once
    // its dollars are dropped, and no other.
    static std::string exported_file(std::string const& Suffix) { return read_file("scenery/demo_export" + Suffix); }
    // The text of a file between the heading and the next heading.
    static std::string section(std::string const& Text, std::string const& Heading)
    {
        // The line break belongs to the search: without it "// traction" would also be found in
        // "// traction power sources".
        auto const start = Text.find(Heading + "\n");
        if (start == std::string::npos)
        {
            // A text and not an empty string, so a missing heading cannot pass a check that a
            // section is empty.
            return "(no " + Heading + ")";
        }
        auto const from = start + Heading.size() + 1;
        // The search starts at the line break that ends the heading itself, because an empty
        // section has the next heading right behind it. In "// groups\n// paths\n" the text starts
        // at 10 and the search at 9; it finds the break at 9, and the length 9 + 1 - 10 is 0. A
        // search from 10 would miss "// paths" and return it as part of the groups.
        auto const next = Text.find("\n// ", from - 1);
        return Text.substr(from, next == std::string::npos ? std::string::npos : next + 1 - from);
    }
    // Every name of every table.
    static std::vector<std::string> names()
    {
        std::vector<std::string> all;
        // Each name gets its table in front, so an event and a memory cell of the same name stay
        // apart. Empty places in a table are passed over.
        auto const add = [&all](char const* Table, auto const& Items)
        {
            for (auto const& item : Items)
            {
                if (item != nullptr)
                {
                    all.push_back(std::string(Table) + " " + item->name());
                }
            }
        };
        add("track", simulation::path_table);
        add("wire", simulation::Traction);
        add("source", simulation::Powergrid);
        add("model", simulation::Instances);
        add("cell", simulation::Memory);
        add("launcher", simulation::Events.basic_launchers());
        add("radio", simulation::Events.radio_launchers());
        add("event", simulation::Events.events());
        for (auto const& sound : simulation::Sounds)
        {
            if (sound != nullptr)
            {
                all.push_back("sound " + sound->name());
            }
        }
        // Sorted, so that two lists compare equal whatever order the objects were loaded in; an
        // export gathers its nodes by group and kind, not in the order of the scenario.
        std::sort(all.begin(), all.end());
        return all;
    }

    // Where every node stands, by kind and name: the point sets of the tracks, the points of the wires, the centres
    // of the other nodes, the angles of the models and the places of the sounds.
    static std::map<std::string, std::vector<double>> places()
    {
        std::map<std::string, std::vector<double>> all;
        // Appends to the entry of the key and never replaces it. One node can so give several
        // points, and nodes of the same kind and name share one entry, their numbers in table
        // order.
        auto const add = [&all](std::string const& Key, glm::dvec3 const& Point)
        {
            auto& numbers = all[Key];
            numbers.insert(numbers.end(), {Point.x, Point.y, Point.z});
        };
        for (auto const& track : simulation::path_table)
        {
            for (auto const& points : track->point_sets)
            {
                // Four points for each point set, and with the line after them fifteen numbers.
                for (auto const& point : {points.start, points.control_vector_1, points.control_vector_2, points.end})
                {
                    add("track " + track->name(), point);
                }
                // Three separate numbers, passed as one point only because the helper takes three
                // at a time.
                add("track " + track->name(), {points.roll_1, points.roll_2, points.radius});
            }
        }
        for (auto const& wire : simulation::Traction)
        {
            for (auto const& point : {wire->point_1, wire->point_2, wire->point_3, wire->point_4})
            {
                add("wire " + wire->name(), point);
            }
        }
        // For the kinds whose place is the centre of their area. Tracks and wires are described by
        // their own points above, and sounds by their offset below.
        auto const centres = [&add](char const* Kind, auto const& Table)
        {
            for (auto const& node : Table)
            {
                if (node != nullptr)
                {
                    add(std::string(Kind) + " " + node->name(), node->area.center);
                }
            }
        };
        centres("source", simulation::Powergrid);
        centres("model", simulation::Instances);
        centres("cell", simulation::Memory);
        centres("launcher", simulation::Events.basic_launchers());
        centres("radio", simulation::Events.radio_launchers());
        // The angles go under the key that already holds the centre, so a model has six numbers,
        // and one that came back in place but turned is noticed.
        for (auto const& model : simulation::Instances)
        {
            if (model != nullptr)
            {
                add("model " + model->name(), model->angles);
            }
        }
        for (auto const& sound : simulation::Sounds)
        {
            if (sound != nullptr)
            {
                add("sound " + sound->name(), sound->offset());
            }
        }
        return all;
    }
    // The three files of the export of the scenario.
    static std::vector<std::string> export_files(std::string const& Scenario)
    {
        // Only the files count here, so the lines returned are dropped; a file that was not
        // written shows when its text is compared.
        exported(Scenario);
        auto stem = Scenario;
        // The scenario name must have an extension: with no dot to find, the erase throws
        // std::out_of_range.
        stem.erase(stem.rfind('.'));
        std::vector<std::string> files;
        for (char const* suffix : {"_dirty.scm", ".scm", ".ctr"})
        {
            files.push_back(read_file("scenery/" + stem + "_export" + suffix));
        }
        return files;
    }
    // Exports the scenario loaded, reads the export back and exports that: every node stands where it stood, to the
    // last bit of each number, and the second export is the first again, byte for byte. The number of nodes placed.
    static std::size_t round_trip(std::string const& Scenario)
    {
        // Both the places and the texts are taken as values before the scenario is released,
        // because the objects are gone afterwards and the second export writes to the same three
        // files.
        auto const before = places();
        auto const first = export_files(Scenario);
        // Released before the reload, so that what is compared later was made from the exported
        // text and is not left over from the first load.
        simulation::release_scenario();
        auto stem = Scenario;
        stem.erase(stem.rfind('.'));
        // Two includes cover three files, since the .scm file ends by including the _dirty.scm
        // file itself.
        write("again.scn", "include " + stem + "_export.scm end\ninclude " + stem + "_export.ctr end\n");
        log_lines log;
        load("again.scn");
        // A node that the reader rejects would otherwise only show as missing further down,
        // without the reason.
        EXPECT_THAT(log.take(), Not(Contains(HasSubstr("Bad "))));
        auto const after = places();
        EXPECT_EQ(after.size(), before.size());
        std::size_t moved = 0;
        for (auto const& [node, numbers] : before)
        {
            auto const found = after.find(node);
            // Compared exactly, with no tolerance: one number off in its last bit counts as moved,
            // which is what the export promises.
            if (found == after.end() || found->second != numbers)
            {
                ADD_FAILURE() << node << " does not stand where it stood"
                              << (found == after.end() ? " (gone)" : "");
                // Stops after ten nodes, so that a fault common to thousands of them does not
                // flood the output.
                if (++moved == 10)
                {
                    break;
                }
            }
        }
        auto const second = export_files(Scenario);
        for (std::size_t file = 0; file < first.size(); ++file)
        {
            // The form with four iterators stops at the end of the shorter text, so the two
            // exports may differ in length. If the second only adds to the first, the position is
            // the end of the first.
            auto const [differs, _] = std::mismatch(first[file].begin(), first[file].end(), second[file].begin(),
                                                    second[file].end());
            auto const at = static_cast<std::size_t>(differs - first[file].begin());
            // Shows a window around the difference and not the whole text: for a difference at
            // character 1000 it starts at 940 and is 160 characters long. Below 60 it starts at
            // the beginning, which keeps the unsigned subtraction from wrapping.
            EXPECT_EQ(second[file], first[file]) << "the second export of file " << file << " differs from character "
                                                 << at << ": " << first[file].substr(at > 60 ? at - 60 : 0, 160);
        }
        // The count of entries lets the caller check that the comparison had enough nodes to mean
        // something.
        return before.size();
    }

    // The model's file name without folder or extension, as a node text and the model call expect
    // it.
    std::string house;

private:
    std::unique_ptr<gfx_renderer> m_renderer;
};

TEST_F(SceneryExport, TheUnsavedSceneryIsRefusedAndLeadingDollarsLeaveTheName)
{
    load_text("");
    // With its dollars dropped, this name has nothing left to name a file by, so the export is
    // refused before it reports any progress.
    EXPECT_THAT(exported("$.scn"), ElementsAre("Bad file: scenery export not supported for file \"$.scn\""));
    EXPECT_TRUE(fs::is_empty("scenery") || !fs::exists("scenery/_export.scm"));
    // One dollar, two or none: all lead to the same three files.
    for (char const* scenario : {"$demo.scn", "$$demo.scn", "demo.scn"})
    {
        SCOPED_TRACE(scenario);
        // Removed before each round, so that finding it afterwards means this round wrote it.
        fs::remove_all("scenery/demo_export.scm");
        EXPECT_THAT(exported(scenario), ElementsAre("Scenery data export in progress...", "Scenery data export done."));
        for (char const* file : {"scenery/demo_export_dirty.scm", "scenery/demo_export.scm", "scenery/demo_export.ctr"})
        {
            EXPECT_TRUE(fs::exists(file)) << file;
        }
    }
    EXPECT_THAT(exported("../outside.scn"), ElementsAre(HasSubstr("outside the data tree")));
}

TEST_F(SceneryExport, NoLinkLeadsTheWrittenFilesOutOfTheDataTree)
{
    load_text("");
    // Stands outside the tree the test runs in and holds one file with known content, against
    // which the end of the test checks that nothing was changed or added.
    temp_folder outside{"kq29-export-outside-"};
    write_file(outside.path() / "kept.scm", "outside");
    // a link at a file and one at a file's temporary name: both replaced by the file written, neither written through
    fs::create_symlink(outside.path() / "kept.scm", "scenery/demo_export.scm");
    fs::create_symlink(outside.path() / "kept.scm", "scenery/demo_export.ctr.tmp");
    // a folder of the tree that leads out of it, and one that stays inside
    fs::create_directory_symlink(outside.path(), "scenery/away");
    fs::create_directories("other");
    // The target of a relative link counts from the folder that holds the link, so this one leads
    // from scenery to the folder other beside it, still inside the tree.
    fs::create_directory_symlink("../other", "scenery/in");
    struct link_case
    {
        char const* scenario;
        char const* written; // the file that the export makes, none when it is refused
    };
    // The first name meets the two links at the files themselves, the second goes through the
    // folder link that leaves the tree, and the third through the one that stays inside. The third
    // shows that a link is judged by where it leads and not refused for being a link.
    for (auto const& c : {link_case{"demo.scn", "scenery/demo_export.scm"},
                          link_case{"away/demo.scn", nullptr}, link_case{"in/demo.scn", "other/demo_export.scm"}})
    {
        SCOPED_TRACE(c.scenario);
        if (c.written != nullptr)
        {
            EXPECT_THAT(exported(c.scenario),
                        ElementsAre("Scenery data export in progress...", "Scenery data export done."));
            // The link itself must be gone and a regular file stand in its place; a write through
            // the link would leave it standing.
            EXPECT_FALSE(fs::is_symlink(c.written));
            EXPECT_THAT(read_file(c.written), HasSubstr("// sounds"));
        }
        else
        {
            EXPECT_THAT(exported(c.scenario), ElementsAre("Bad file: the scenery export \"scenery/away/demo_export\" "
                                                          "would lie outside the data tree"));
        }
    }
    // The link at the temporary name must not stay behind either: the .ctr file was written and
    // its temporary file used up.
    EXPECT_FALSE(fs::exists("scenery/demo_export.ctr.tmp"));
    EXPECT_EQ(read_file(outside.path() / "kept.scm"), "outside");
    // One entry, the file put there at the start, so no export file was made beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(outside.path()), fs::directory_iterator()), 1);
}

TEST_F(SceneryExport, WithNoObjectsEveryFileHoldsItsHeadings)
{
    load_text("");
    exported("demo.scn");
    // The headings are written even with nothing under them, in this order, and both .scm files
    // begin with the same five.
    std::string const sections = "// groups\n// paths\n// traction\n// traction power sources\n// instanced models\n";
    EXPECT_EQ(exported_file("_dirty.scm"), sections);
    EXPECT_EQ(exported_file(".scm"), sections + "// sounds\n// modified objects\ninclude demo_export_dirty.scm\n");
    EXPECT_EQ(exported_file(".ctr"), "// memory cells\n// events\n// event launchers, basic\n"
                                     "// event launchers, radio driven\n")
        << "the system cells, which every load makes, are not written";
}

TEST_F(SceneryExport, RunTimeObjectsGoToTheirOwnFileAndGroupedOnesOnlyIntoTheirGroup)
{
    // an included file is a node group of its own, and so is the scenario
    write("grouped.inc", every_kind_text(house));
    load_text(
        "include grouped.inc end\n"
        "node -1 0 t3 track normal 60 1.435 0.15 -1 20 0 flat vis rail.dds 4 none 0.2 0.5 1.1 0 0 200 0 0 0 0 0 0 "
        "0 0 0 260 0 0 endtrack\n");
    // Made after the load and not read from the scenario, so it counts as a run-time object and
    // belongs in the _dirty.scm file.
    auto* made = simulation::Serializer.create_model("node 500 0 1 2 3 45 " + house + " none endmodel", "made",
                                                     {300.0, 0.0, 400.0});
    ASSERT_NE(made, nullptr);
    // Clears the flag on a cell that would otherwise be written with its group, so that its
    // absence below is due to the flag alone.
    simulation::Memory.find("c1")->exportable(false);
    exported("demo.scn");

    auto const dirty = exported_file("_dirty.scm");
    // The model is listed under its own heading and in no group, while the main file does not
    // mention it and only includes the file that does.
    EXPECT_THAT(section(dirty, "// instanced models"), HasSubstr(" made model "));
    EXPECT_THAT(section(dirty, "// groups"), IsEmpty());
    auto const main = exported_file(".scm");
    EXPECT_THAT(main, Not(HasSubstr(" made ")));
    EXPECT_THAT(main, EndsWith("// modified objects\ninclude demo_export_dirty.scm\n"));

    auto const groups = section(main, "// groups");
    EXPECT_THAT(groups, ::testing::StartsWith("group\n"));
    EXPECT_THAT(groups, EndsWith("endgroup\n"));
    // Nodes from the explicit group, from the included file around it and from the scenario itself
    // (t3): each of them has a group, so each is written among the groups.
    for (char const* node : {" t1 track ", " t2 track ", " t3 track ", " gc memcell ", " w1 traction ", " house model ",
                             "event ge ", "event e2 "})
    {
        EXPECT_THAT(groups, HasSubstr(node));
    }
    EXPECT_THAT(groups, Not(HasSubstr(" c1 memcell "))) << "its export flag is clear";
    EXPECT_THAT(section(main, "// paths"), IsEmpty()) << "every track is in a group";
    // Sounds keep to their own heading even when they come from the included file whose other
    // nodes form a group.
    EXPECT_THAT(section(main, "// sounds"), HasSubstr(" s1 sound "));
    // The cells that the program makes for itself carry this prefix, and they come back with every
    // load.
    EXPECT_THAT(main, Not(HasSubstr("__simulation")));

    auto const cells = exported_file(".ctr");
    // An empty section proves that no grouped cell is written twice, once with its group and once
    // under its kind.
    EXPECT_THAT(section(cells, "// memory cells"), IsEmpty()) << "c1 is not exported, gc is in its group";
    EXPECT_THAT(section(cells, "// events"), IsEmpty()) << "the events are in their group";
}

TEST_F(SceneryExport, OutsideEveryGroupNodesGoUnderTheirKindsHeadings)
{
    load_text(every_kind_text(house));
    // the reader's groups dissolved, as a scenery made without them has it
    scene::Groups = scene::grouping_registry();
    // Emptying the registry is not enough, since each node also keeps the number of its group. A
    // node whose number were left would still count as grouped and be missing from the headings
    // checked below.
    auto const ungroup = [](auto const& Table)
    {
        for (auto const& node : Table)
        {
            if (node != nullptr)
            {
                node->group(0);
            }
        }
    };
    ungroup(simulation::path_table);
    ungroup(simulation::Traction);
    ungroup(simulation::Powergrid);
    ungroup(simulation::Instances);
    ungroup(simulation::Memory);
    ungroup(simulation::Events.basic_launchers());
    ungroup(simulation::Events.radio_launchers());
    // Events are ungrouped in a loop of their own, as they are no nodes of the tables above but
    // carry a group number too.
    for (auto const& event : simulation::Events.events())
    {
        event->group(0);
    }
    exported("demo.scn");

    auto const main = exported_file(".scm");
    EXPECT_THAT(section(main, "// groups"), IsEmpty());
    // Both tracks now stand here, t2 from the explicit group and t1 from the file's own, which
    // shows that no grouping is left.
    EXPECT_THAT(section(main, "// paths"), HasSubstr(" t1 track "));
    EXPECT_THAT(section(main, "// paths"), HasSubstr(" t2 track "));
    EXPECT_THAT(section(main, "// traction"), HasSubstr(" w1 traction "));
    EXPECT_THAT(section(main, "// traction power sources"), HasSubstr(" ps1 tractionpowersource "));
    EXPECT_THAT(section(main, "// instanced models"), HasSubstr(" house model "));
    auto const cells = exported_file(".ctr");
    EXPECT_THAT(section(cells, "// memory cells"), HasSubstr(" c1 memcell "));
    EXPECT_THAT(section(cells, "// memory cells"), HasSubstr(" gc memcell "));
    EXPECT_THAT(section(cells, "// memory cells"), Not(HasSubstr("__simulation")));
    EXPECT_THAT(section(cells, "// events"), HasSubstr("event e2 "));
    EXPECT_THAT(section(cells, "// event launchers, basic"), HasSubstr(" l1 eventlauncher "));
    // the channel as its code's byte, which reads back as the channel
    EXPECT_THAT(section(cells, "// event launchers, radio driven"), HasSubstr(" lr eventlauncher 20 0 10 15 \xff "));
}

TEST_F(SceneryExport, AnExportReadsBackToTheSameObjectsAndExportsAgainByteForByte)
{
    load_text(every_kind_text(house));
    // Compares names only, on a scenery with every kind of node; the two tests after this one
    // compare the places of the nodes too.
    auto const before = names();
    // Makes sure that the model and the sound were loaded at all, since two lists that both lack
    // them would be equal as well.
    ASSERT_THAT(before, Contains("model house"));
    ASSERT_THAT(before, Contains("sound s1"));
    exported("demo.scn");
    // Kept as text because the second export writes over the same three files.
    std::vector<std::string> first;
    for (char const* suffix : {"_dirty.scm", ".scm", ".ctr"})
    {
        first.push_back(exported_file(suffix));
    }

    // each include ends with "end": the words up to it are the include's parameters
    write("again.scn", "include demo_export.scm end\ninclude demo_export.ctr end\n");
    log_lines log;
    load("again.scn");
    // Checked before the names, so that a line the reader could not take is reported in its own
    // words.
    EXPECT_THAT(log.take(), Not(Contains(HasSubstr("Bad "))));
    EXPECT_EQ(names(), before);

    exported("demo.scn");
    std::vector<std::string> second;
    for (char const* suffix : {"_dirty.scm", ".scm", ".ctr"})
    {
        second.push_back(exported_file(suffix));
    }
    EXPECT_EQ(second, first);
}

// The demo line: a memory cell at x 2536.623, an event launcher at 1181.546, a signal at 2593.005 (six significant
// digits made them 2536.62, 1181.55 and 2593.01, and nine tracks longer or shorter).
TEST_F(SceneryExport, TheDemoLineComesBackFromItsExportToTheLastBit)
{
    // the data of content/, without what a run of the program in the source tree may have left there (its logs,
    // region cache and the sockets of its message link, which no copy takes)
    for (auto const& entry : fs::directory_iterator(fs::path(KQ29_SOURCE_DIR) / "content"))
    {
        // The entries are compared by name at the top level only; whatever lies in a folder that
        // is copied comes along.
        auto const name = entry.path().filename().string();
        if (name != "kq29-messages" && name != "logs" && name != "log.txt" && name != "errors.txt")
        {
            // The fixture has already made folders such as models and sounds in the test's tree,
            // so the copy must merge into them and not stop at what exists.
            fs::copy(entry.path(), name, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        }
    }
    // A region cache may have come along with the scenery folder. It is removed so that the load
    // reads the scenery's text; when there is none, the call does nothing.
    fs::remove("scenery/kq29demo.sbt");
    load("kq29demo.scn");
    // Fatal, because a line that did not load would make the round trip compare next to nothing.
    ASSERT_GT(simulation::path_table.size(), 20u);
    EXPECT_GT(round_trip("kq29demo.scn"), 100u);
}

// A line of 100 km: its numbers far from the origin have eleven significant digits, each of which the export keeps.
TEST_F(SceneryExport, AGeneratedLineOf100KmComesBackFromItsExportToTheLastBit)
{
    bench_scenery::counts counts;
    // 10000 tracks of 10.000123 make a line of 100001.23, the length checked after the load.
    counts.tracks = 10'000;
    counts.track_length = 10.000123; // the line's numbers keep their six decimals: -49990.432456 and on
    // A third has no finite decimal form, so the positions do not fall on round numbers that a
    // shortened output would happen to keep.
    counts.line_start = -50'000.0 - 1.0 / 3.0;
    counts.wires = 1'000;
    counts.models = 2'000;
    counts.events = 500;
    counts.memcells = 1'000;
    counts.trainsets = 0;
    counts.terrain = 0;
    bench_scenery::write_tree(counts, "line");
    load("line.scn");
    ASSERT_EQ(simulation::path_table.size(), 10'000u);
    // The names count from t0, so t9999 is the last of the 10000 tracks.
    auto const& last = simulation::path_table.find("t9999")->point_sets.front().end;
    EXPECT_NEAR(last.z - simulation::path_table.find("t0")->point_sets.front().start.z, 100'001.23, 0.01);
    // The tracks, wires, models and memory cells asked for come to 10000 + 1000 + 2000 + 1000 =
    // 14000. The events have no place and do not count, so the excess must come from other nodes
    // of the scenery, such as its power sources.
    EXPECT_GT(round_trip("line.scn"), 14'000u);
}

TEST_F(SceneryExport, AFileThatCannotBeWrittenIsReportedAndLeavesTheEarlierExportAsItWas)
{
    // A first export that succeeds, whose files the failed one must leave alone.
    load_text(every_kind_text(house));
    exported("demo.scn");
    std::vector<std::string> earlier;
    for (char const* suffix : {"_dirty.scm", ".scm", ".ctr"})
    {
        earlier.push_back(exported_file(suffix));
    }
    // Changes what an export would write: the model belongs in _dirty.scm, so a file replaced in
    // spite of the error would differ from the earlier one.
    simulation::Serializer.create_model("node 500 0 1 2 3 45 " + house + " none endmodel", "made", {300.0, 0.0, 400.0});
    // where the temporary files go stand folders, as in a folder that takes no new files
    for (char const* suffix : {"_dirty.scm", ".scm", ".ctr"})
    {
        // The folder taken inside keeps each of these from being empty, because an empty folder
        // could be removed like a file and the export could then go ahead.
        fs::create_directories("scenery/demo_export" + std::string(suffix) + ".tmp/taken");
    }
    auto const lines = exported("demo.scn");
    // Each file is tried and reported on its own; the failure of the first does not keep the other
    // two from being named.
    EXPECT_THAT(lines, Contains("Bad file: cannot write the scenery export \"scenery/demo_export_dirty.scm\""));
    EXPECT_THAT(lines, Contains("Bad file: cannot write the scenery export \"scenery/demo_export.scm\""));
    EXPECT_THAT(lines, Contains("Bad file: cannot write the scenery export \"scenery/demo_export.ctr\""));
    // The closing line is left out as soon as files are missing, so it can be relied on as the
    // sign of a complete export.
    EXPECT_THAT(lines, Not(Contains("Scenery data export done.")));
    std::vector<std::string> now;
    for (char const* suffix : {"_dirty.scm", ".scm", ".ctr"})
    {
        now.push_back(exported_file(suffix));
    }
    // The text goes to the temporary name first, so a failure there happens before the earlier
    // file is touched.
    EXPECT_EQ(now, earlier);
}

} // namespace
