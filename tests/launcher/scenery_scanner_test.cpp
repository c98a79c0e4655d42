// The scenario catalogue: the scenario files of "scenery" with their header lines and trainsets, each vehicle
// resolved against a vehicle catalogue.

#include "launcher/scenery_scanner.h"

#include "tests/launcher/data_tree.h"
#include "tests/support/log_lines.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{

using ui::scenery_scanner;
using ui::vehicle_scanner;

// a catalogue of the folder "dynamic/Road1/Loco1", whose file names the skins "blue" and "red" of model "Loco1"
class scenario_catalogue : public ::testing::Test
{
protected:
    // The members are built before this body runs, so the scenario scanner is bound to a vehicle
    // catalogue that is still empty. The scan here fills it before any test reads a scenario, and
    // the look-ups of types and skins depend on that order.
    scenario_catalogue()
    {
        tree.put("dynamic/Road1/Loco1/textures.txt", "Blue.dds=Loco1,g,\nred=Loco1,g,\n");
        vehicles.scan();
    }

    // the only scenario of a catalogue read from the one file "scenery/one.scn"
    ui::scenery_desc const& only(std::string const& text)
    {
        // The file name is fixed, so a second call in the same test overwrites the first text. The
        // returned reference points into the fixture's own list and must not be used after another
        // scan.
        tree.put("scenery/one.scn", text);
        scenarios.scan();
        if (scenarios.scenarios.size() != 1)
        {
            // An ASSERT macro returns without a value and cannot stand in a function that returns
            // a reference; the exception ends the test as a failure instead.
            throw std::runtime_error("not one scenario");
        }
        return scenarios.scenarios.front();
    }

    std::size_t lines_containing(std::string const& text) const
    {
        auto const lines = log.take();
        // Counts lines, not occurrences: a line that holds the text twice counts once.
        return std::count_if(lines.begin(), lines.end(),
                             [&](std::string const& line) { return line.find(text) != std::string::npos; });
    }

    // The order of these members matters. They are built from top to bottom and destroyed in
    // reverse, so the tree and the log outlive both scanners, and the vehicle catalogue exists
    // before the scenario scanner that takes it.
    data_tree tree;
    log_lines log;
    vehicle_scanner vehicles;
    scenery_scanner scenarios{vehicles};
};

TEST_F(scenario_catalogue, ListsOnlyScenarioFilesOfTheFolderItselfSortedByPath)
{
    // Put in reverse order, so that the expected order has to come from sorting by path.
    tree.put("scenery/b.scn", "");
    tree.put("scenery/a.scn", "");
    // The next entries each miss for one reason: a leading "$", an extension in capitals, another
    // extension, a subfolder, and last a directory that merely has the right extension.
    tree.put("scenery/$test.scn", "");
    tree.put("scenery/old.SCN", "");
    tree.put("scenery/notes.txt", "");
    tree.put("scenery/sub/c.scn", "");
    std::filesystem::create_directories("scenery/folder.scn");
    scenarios.scan();
    ASSERT_EQ(scenarios.scenarios.size(), 2u);
    EXPECT_EQ(scenarios.scenarios[0].path, "a.scn");
    EXPECT_EQ(scenarios.scenarios[1].path, "b.scn");
}

TEST_F(scenario_catalogue, WithoutTheFolderTheListIsEmptyAndTheFailureLogged)
{
    // The fixture has created files under "dynamic" alone, so "scenery" does not exist here. The
    // scan has to return normally with one logged line rather than throw.
    scenarios.scan();
    EXPECT_TRUE(scenarios.scenarios.empty());
    EXPECT_EQ(lines_containing("Bad scenario folder: \"scenery\" cannot be listed"), 1u);
}

TEST_F(scenario_catalogue, HeaderLines)
{
    // The literal is split before "d" because a hex escape takes in every hex digit that follows
    // it: "\xf3d" would be read as one escape.
    ui::scenery_desc const& scenario = only("//$n First name\n"
                                            "//$n Second \xb3\xf3" "d\x9f\n"
                                            "//$d First\n"
                                            "//$d Second\r\n"
                                            "//$d x\n"
                                            "//$d\n"
                                            "//$dx\n"
                                            "// $d not a header\n"
                                            "//$i pic.png\n"
                                            "//$f doc manual.pdf Read me\n"
                                            "//$f web https://example.org\n"
                                            "//$q unknown letter\n"
                                            "//$z\n");
    // A later name line replaces the earlier one. The text is converted from Windows-1250 to
    // UTF-8, so the single byte b3 becomes c5 82, f3 becomes c3 b3 and 9f becomes c5 ba.
    EXPECT_EQ(scenario.name, "Second \xc5\x82\xc3\xb3" "d\xc5\xba");
    // Description lines add up, each with a line feed after it, and a carriage return from the
    // file stays in the text. The bare "//$d", the "//$dx" without a blank and the "// $d" add
    // nothing, not even an empty line.
    EXPECT_EQ(scenario.description, "First\nSecond\r\nx\n");
    EXPECT_EQ(scenario.image_path, "scenery/images/pic.png");
    // Scanning records the picture's path but loads no texture.
    EXPECT_EQ(scenario.image, null_texture_handle);
    ASSERT_EQ(scenario.links.size(), 2u);
    EXPECT_EQ(scenario.links[0].target, "manual.pdf");
    // The target is the second word after the letter and the label is the untouched rest of the
    // line, its leading blank included. The first word, "doc" or "web", appears in neither.
    EXPECT_EQ(scenario.links[0].label, " Read me");
    EXPECT_EQ(scenario.links[1].target, "https://example.org");
    EXPECT_EQ(scenario.links[1].label, "");
    EXPECT_TRUE(scenario.trainsets.empty());
}

TEST_F(scenario_catalogue, PictureOutsideTheDataTreeIsNotKept)
{
    // Each path climbs above "scenery/images": "a/../../b.png", for one, comes to "scenery/b.png".
    // The last uses backslashes, which must count as separators on every platform. The scenario
    // itself stays listed, with an empty picture path.
    for (char const* picture : {"../../secret.png", "a/../../b.png", "..\\..\\c.png"})
    {
        // A new scanner for each picture, so that no pass can see the result of the one before.
        scenery_scanner fresh{vehicles};
        tree.put("scenery/one.scn", std::string("//$i ") + picture + "\n");
        fresh.scan();
        ASSERT_EQ(fresh.scenarios.size(), 1u);
        EXPECT_EQ(fresh.scenarios.front().image_path, "") << picture;
    }
}

TEST_F(scenario_catalogue, TrainsetWithItsVehiclesResolvedAgainstTheVehicleCatalogue)
{
    ui::scenery_desc const& scenario =
        only("//$o outside every trainset\n"
             "trainset Train_A Track_1 12.5 40\n"
             "//$o the \xb3" "adny train\n"
             "node -1 0 Loco_A dynamic Road1\\Loco1 BLUE.dds Loco1 2.5 HeadDriver 3.abc 20 Coal enddynamic\n"
             "node -1 0 Car_B dynamic road1/loco1 red loco1 0 nobody 3 0 enddynamic\n"
             "node -1 0 Car_C dynamic road1/loco1 none loco1 0 nobody 99999999999 0 enddynamic\n"
             "node -1 0 Car_D dynamic road1/loco1 green loco1 0 passenger 1 0 enddynamic\n"
             "node -1 0 Car_E dynamic road2/loco9 blue loco9 0 nobody 1 0 enddynamic\n"
             "endtrainset\n"
             "\n"
             "//$o after the trainset\n");
    ASSERT_EQ(scenario.trainsets.size(), 1u);
    ui::trainset_desc const& train = scenario.trainsets.front();
    EXPECT_EQ(train.first_line, 2);
    // the tokenizer has read past the line end of "endtrainset"
    EXPECT_EQ(train.last_line, 10);
    // Trainset and track names are lowered, as is the load type further down, while a vehicle's
    // name and occupancy keep their case.
    EXPECT_EQ(train.name, "train_a");
    EXPECT_EQ(train.track, "track_1");
    EXPECT_FLOAT_EQ(train.offset, 12.5f);
    EXPECT_FLOAT_EQ(train.velocity, 40.f);
    EXPECT_EQ(train.description, "the \xc5\x82" "adny train");
    ASSERT_EQ(train.vehicles.size(), 5u);

    ui::dynamic_desc const& loco = train.vehicles[0];
    EXPECT_EQ(loco.name, "Loco_A");
    EXPECT_EQ(loco.occupancy, "HeadDriver");
    EXPECT_FLOAT_EQ(loco.offset, 2.5f);
    // The field "3.abc" is split at the dot: the number before it is the coupling, the rest the
    // parameters.
    EXPECT_EQ(loco.coupling, 3u);
    EXPECT_EQ(loco.parameters, "abc");
    EXPECT_EQ(loco.load_count, 20);
    EXPECT_EQ(loco.load_type, "coal");
    // The key is folder and model in lower case with forward slashes, so "Road1\Loco1" with
    // "Loco1" finds the same entry as "road1/loco1" with "loco1".
    auto const type = vehicles.vehicles.find("road1/loco1/loco1");
    ASSERT_NE(type, vehicles.vehicles.end());
    // Compares pointers: the scenario shares the catalogue's object instead of holding a copy with
    // equal contents.
    EXPECT_EQ(loco.vehicle, type->second);
    ASSERT_NE(loco.skin, nullptr);
    // Skins keep the order of their lines in textures.txt. "BLUE.dds" matches the first,
    // "Blue.dds", whatever the case, and the next vehicle's "red" matches the second.
    EXPECT_EQ(loco.skin, type->second->skins[0]);

    ui::dynamic_desc const& car = train.vehicles[1];
    EXPECT_EQ(car.coupling, 3u);
    EXPECT_EQ(car.parameters, "");
    EXPECT_EQ(car.load_count, 0);
    // With a count of 0 the node has no load type before "enddynamic", and the type reads as
    // "none".
    EXPECT_EQ(car.load_type, "none");
    EXPECT_EQ(car.skin, type->second->skins[1]);

    // the skin "none": a type, no skin and nothing logged; a count too large for its field reads as none
    EXPECT_EQ(train.vehicles[2].vehicle, type->second);
    EXPECT_EQ(train.vehicles[2].skin, nullptr);
    EXPECT_EQ(train.vehicles[2].coupling, 0u);
    EXPECT_EQ(train.vehicles[3].vehicle, type->second);
    EXPECT_EQ(train.vehicles[3].skin, nullptr);
    // A vehicle of unknown type stays in the trainset with null pointers, so whoever uses the list
    // must check both.
    EXPECT_EQ(train.vehicles[4].vehicle, nullptr);
    EXPECT_EQ(train.vehicles[4].skin, nullptr);

    EXPECT_EQ(lines_containing("skin not found: green, vehicle type: road1/loco1/loco1, file: scenery/one.scn"), 1u);
    EXPECT_EQ(lines_containing("vehicle type not found: road2/loco9/loco9, file: scenery/one.scn"), 1u);
    // The first two checks fix the wording, these two the totals. Three vehicles end without a
    // skin, yet one line is logged: "none" is a valid choice, and an unknown type is reported as
    // such without a second line for its skin.
    EXPECT_EQ(lines_containing("skin not found: "), 1u);
    EXPECT_EQ(lines_containing("vehicle type not found: "), 1u);
}

TEST_F(scenario_catalogue, AnotherNodeKindEndsTheTrainset)
{
    ui::scenery_desc const& scenario =
        only("trainset t track 0 0\n"
             "node -1 0 Loco_A dynamic road1/loco1 blue loco1 0 headdriver 3 0 enddynamic\n"
             "node -1 0 Piece model 0 0 0 0 x.t3d none endmodel\n"
             "endtrainset\n"
             "trainset u track 0 0\n"
             "endtrainset\n");
    ASSERT_EQ(scenario.trainsets.size(), 2u);
    ui::trainset_desc const& first = scenario.trainsets[0];
    // The model node is itself taken in as the last member, with its name, no vehicle type and the
    // default occupancy, and then closes the trainset.
    ASSERT_EQ(first.vehicles.size(), 2u);
    EXPECT_NE(first.vehicles[0].skin, nullptr);
    EXPECT_EQ(first.vehicles[1].name, "Piece");
    EXPECT_EQ(first.vehicles[1].vehicle, nullptr);
    EXPECT_EQ(first.vehicles[1].occupancy, "nobody");
    EXPECT_EQ(first.last_line, 3);
    EXPECT_TRUE(scenario.trainsets[1].vehicles.empty());
}

TEST_F(scenario_catalogue, TrainsetOfAnIncludedFileHasThatFilesLines)
{
    tree.put("scenery/one/trains.inc", "\n\n"
                                       "trainset inc track 0 0\n"
                                       "node -1 0 Loco_A dynamic road1/loco1 blue loco1 0 headdriver 3 0 enddynamic\n"
                                       "endtrainset\n");
    ui::scenery_desc const& scenario = only("//$n Included\n"
                                            "include one/trains.inc end\n"
                                            "//$o line 3 of the scenario\n");
    ASSERT_EQ(scenario.trainsets.size(), 1u);
    ui::trainset_desc const& train = scenario.trainsets.front();
    EXPECT_EQ(train.name, "inc");
    EXPECT_EQ(train.first_line, 3);
    EXPECT_EQ(train.last_line, 6);
    ASSERT_EQ(train.vehicles.size(), 1u);
    EXPECT_NE(train.vehicles.front().skin, nullptr);
    // the header lines are the scenario's own: its line 3 lies inside the included trainset's lines
    EXPECT_EQ(train.description, "line 3 of the scenario");
    EXPECT_EQ(lines_containing("Bad include"), 0u);
}

TEST_F(scenario_catalogue, TrainsetsOfIncludedFilesAreFoundWhateverWayTheyCome)
{
    // a shared route file without trainsets, a file that only includes another, and a trainset keyword that comes
    // in as an include's parameter
    tree.put("scenery/route.scm", "node -1 0 t1 track normal 25 endtrack\n");
    tree.put("scenery/outer.inc", "include inner.inc end\n");
    // The mixed case checks that the keyword is found whatever its case.
    tree.put("scenery/inner.inc", "TrainSet inner track 0 0\nendtrainset\n");
    // "(p1)" stands for the include's first parameter. With "trainset" passed in, the line reads
    // "trainset param track 0 0", so a search of this file's raw text for the opening keyword
    // would miss it.
    tree.put("scenery/param.inc", "(p1) param track 0 0\nendtrainset\n");
    tree.put("scenery/a.scn", "include route.scm end\ninclude outer.inc end\ninclude param.inc trainset end\n"
                              "include missing.inc end\n");
    // The second scenario shares two includes with the first. It must get "inner" again, and must
    // not inherit "param" from the scan before it.
    tree.put("scenery/b.scn", "include route.scm end\ninclude outer.inc end\n");
    scenarios.scan();
    ASSERT_EQ(scenarios.scenarios.size(), 2u);
    auto const& first = scenarios.scenarios[0].trainsets;
    ASSERT_EQ(first.size(), 2u);
    EXPECT_EQ(first[0].name, "inner");
    EXPECT_EQ(first[1].name, "param");
    ASSERT_EQ(scenarios.scenarios[1].trainsets.size(), 1u);
    EXPECT_EQ(scenarios.scenarios[1].trainsets[0].name, "inner");
    // a missing file is the tokenizer's to report
    EXPECT_EQ(lines_containing("Bad include: can't open file \"missing.inc\""), 1u);
}

TEST_F(scenario_catalogue, FilesThatALinkLeadsOutOfTheDataTreeAreNotReadOnesLinkedInsideAre)
{
    namespace fs = std::filesystem;
    temp_folder outside{"kq29-launcher-outside-"};
    put_file(outside.path() / "secret.scn", "//$n Secret\n");
    put_file(outside.path() / "textures.txt", "green=Secret,g,\n");
    // This file lies in a subfolder and is not listed by itself; the one scenario expected below
    // comes from the link "in.scn".
    tree.put("scenery/parts/real.scn", "//$n Real\n");
    tree.put("dynamic/Road2/Real/textures.txt", "green=Real,g,\n");
    fs::create_symlink(outside.path() / "secret.scn", "scenery/out.scn");
    // A relative link target is resolved from the folder that holds the link, so this one leads to
    // "scenery/parts/real.scn", and the "../../Road2" one below to "dynamic/Road2".
    fs::create_symlink("parts/real.scn", "scenery/in.scn");
    fs::create_directories("dynamic/Road1/Out");
    fs::create_directories("dynamic/Road1/In");
    fs::create_symlink(outside.path() / "textures.txt", "dynamic/Road1/Out/textures.txt");
    fs::create_symlink("../../Road2/Real/textures.txt", "dynamic/Road1/In/textures.txt");
    log.take();
    // A new catalogue, because the fixture's own was scanned before these links existed.
    vehicle_scanner catalogue;
    catalogue.scan();
    ui::scenery_scanner listed{catalogue};
    listed.scan();
    ASSERT_EQ(listed.scenarios.size(), 1u);
    EXPECT_EQ(listed.scenarios.front().name, "Real");
    // The key takes its folder from where the link stands, "road1/in", and its model from the text
    // of the file it leads to.
    EXPECT_NE(catalogue.vehicles.find("road1/in/real"), catalogue.vehicles.end());
    EXPECT_EQ(catalogue.vehicles.find("road1/out/secret"), catalogue.vehicles.end());
    auto const lines = log.take();
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](std::string const& Line)
                            { return Line.starts_with("Bad ") && Line.find("leads out of the") != std::string::npos; }),
              2)
        << "one line for the scenario and one for the vehicle folder";
}

TEST_F(scenario_catalogue, ScenarioThatCannotBeReadIsStillListed)
{
    // a link to a file that is not there
    std::filesystem::create_directories("scenery");
    // The target would be "scenery/missing.txt", inside the tree, so the rule against links that
    // lead outside does not apply. Opening the file fails, and the entry stays with its path and
    // no trainsets.
    std::filesystem::create_symlink("missing.txt", "scenery/one.scn");
    scenarios.scan();
    ASSERT_EQ(scenarios.scenarios.size(), 1u);
    EXPECT_EQ(scenarios.scenarios.front().path, "one.scn");
    EXPECT_TRUE(scenarios.scenarios.front().trainsets.empty());
}

} // namespace
