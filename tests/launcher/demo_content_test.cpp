// The catalogues on the demo data tree as it ships (read only): its one scenario with both trainsets, every vehicle
// of them resolved to its type and its skin by the skin lists of the vehicle folders, so that a launch hands over
// the trainsets as the scenario has them, and the pictures the picker and the list show.

#include "launcher/scenery_scanner.h"
#include "launcher/scenerylist_panel.h"

#include "tests/support/files.h"
#include "tests/support/log_lines.h"
#include "tests/support/scratch_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>

namespace
{

std::filesystem::path const content = std::filesystem::path(KQ29_SOURCE_DIR) / "content";

// The lines of the scenario file from the first to the last (1-based, both included), as the scenery reader reads
// them: comment lines left out, each line ended by "\n".
std::string scenario_lines(std::string const& File, int First, int Last)
{
    std::istringstream text(read_file(content / "scenery" / File));
    std::string line;
    std::string lines;
    for (int number = 1; std::getline(text, line) && number <= Last; ++number)
    {
        if (number >= First && line.rfind("//", 0) != 0)
        {
            lines += line + "\n";
        }
    }
    return lines;
}

// The two texts hold the same words, in order: alike, or numbers of the same value ("0" and "0.000000").
testing::AssertionResult same_words(std::string const& Left, std::string const& Right)
{
    std::istringstream left(Left);
    std::istringstream right(Right);
    std::string a;
    std::string b;
    for (int word = 0;; ++word)
    {
        bool const more_left = static_cast<bool>(left >> a);
        bool const more_right = static_cast<bool>(right >> b);
        if (!more_left || !more_right)
        {
            return more_left == more_right ? testing::AssertionSuccess()
                                           : testing::AssertionFailure() << "one text ends at word " << word << "\n"
                                                                         << Left << "\n"
                                                                         << Right;
        }
        char* end_a = nullptr;
        char* end_b = nullptr;
        double const number_a = std::strtod(a.c_str(), &end_a);
        double const number_b = std::strtod(b.c_str(), &end_b);
        bool const numbers = *end_a == '\0' && *end_b == '\0' && !a.empty() && !b.empty();
        if (a != b && !(numbers && number_a == number_b))
        {
            return testing::AssertionFailure() << "word " << word << ": \"" << a << "\" against \"" << b << "\"\n"
                                               << Left << "\n"
                                               << Right;
        }
    }
}

class DemoContent : public ::testing::Test
{
protected:
    DemoContent()
    {
        vehicles.scan();
        scenarios.scan();
    }

    working_folder const folder{content};
    log_lines const log;
    ui::vehicle_scanner vehicles;
    ui::scenery_scanner scenarios{vehicles};
};

TEST_F(DemoContent, TheDemoScenarioIsListedWithItsTwoTrainsets)
{
    ASSERT_EQ(scenarios.scenarios.size(), 1u);
    ui::scenery_desc const& demo = scenarios.scenarios.front();
    EXPECT_EQ(demo.path, "kq29demo.scn");
    EXPECT_EQ(demo.name, "KQ29 demo: Millbrook");
    EXPECT_NE(demo.description.find("you drive kq29-101"), std::string::npos) << demo.description;
    ASSERT_EQ(demo.trainsets.size(), 2u);
    EXPECT_EQ(demo.trainsets[0].name, "kq29_101");
    EXPECT_EQ(demo.trainsets[0].track, "a_station");
    EXPECT_FLOAT_EQ(demo.trainsets[0].offset, 185.f);
    EXPECT_EQ(scenario_lines("kq29demo.scn", demo.trainsets[0].first_line, demo.trainsets[0].first_line),
              "trainset kq29_101 a_station 185 0\n");
    EXPECT_NE(demo.trainsets[0].description.find("your train"), std::string::npos);
    ASSERT_EQ(demo.trainsets[0].vehicles.size(), 4u);
    EXPECT_EQ(demo.trainsets[0].vehicles[0].name, "kq29-101");
    EXPECT_EQ(demo.trainsets[0].vehicles[0].occupancy, "headdriver");
    EXPECT_EQ(demo.trainsets[0].vehicles[3].coupling, 0u);
    ASSERT_EQ(demo.trainsets[1].vehicles.size(), 3u);
    EXPECT_EQ(demo.trainsets[1].name, "kq29_202");
    // the included route files are found where the scenario loader finds them
    EXPECT_EQ(log.count_starting_with("Bad include"), 0u);
}

TEST_F(DemoContent, EveryVehicleHasItsTypeAndSkinAndALaunchHandsTheTrainsetsOverAsTheScenarioHasThem)
{
    ASSERT_EQ(scenarios.scenarios.size(), 1u);
    EXPECT_EQ(log.count_starting_with("vehicle type not found"), 0u);
    EXPECT_EQ(log.count_starting_with("skin not found"), 0u);
    for (ui::trainset_desc const& trainset : scenarios.scenarios.front().trainsets)
    {
        for (ui::dynamic_desc const& vehicle : trainset.vehicles)
        {
            ASSERT_NE(vehicle.vehicle, nullptr) << vehicle.name;
            ASSERT_NE(vehicle.skin, nullptr) << vehicle.name;
            EXPECT_EQ(vehicle.skin->skin, "none") << "the models' own textures, as the scenario gives them";
        }
        // the text the launch puts in the trainset's place is the scenario's own block, number for number
        EXPECT_TRUE(same_words(ui::trainset_text(trainset),
                               scenario_lines("kq29demo.scn", trainset.first_line, trainset.last_line)));
    }
    EXPECT_EQ(log.count_starting_with("trainset contains invalid vehicle"), 0u);
}

TEST_F(DemoContent, ThePickerFindsBothKindsWithTheirPictures)
{
    auto const loco = vehicles.vehicles.find("kq29demo/e1/e1");
    auto const coach = vehicles.vehicles.find("kq29demo/c1/c1");
    ASSERT_NE(loco, vehicles.vehicles.end());
    ASSERT_NE(coach, vehicles.vehicles.end());
    EXPECT_EQ(loco->second->type, ui::vehicle_type::electric_loco);
    EXPECT_EQ(coach->second->type, ui::vehicle_type::carriage);
    for (auto const& [type, name] :
         {std::pair{loco->second, "KQ29 E1 electric locomotive"}, std::pair{coach->second, "KQ29 C1 coach"}})
    {
        ASSERT_EQ(type->skins.size(), 1u) << type->path;
        ui::skin_set const& skin = *type->skins.front();
        ASSERT_NE(skin.meta, nullptr);
        EXPECT_EQ(skin.meta->note1, name) << "listed under its name, not as \"none\"";
        EXPECT_EQ(skin.meta->carrier_code, "KQ29");
        EXPECT_EQ(skin.meta->year, -1) << "no maintenance date";
        EXPECT_TRUE(std::filesystem::is_regular_file(skin.thumbnail.texture_path)) << skin.thumbnail.texture_path;
        EXPECT_EQ(vehicles.texture_groups.at(skin.texture_group).count(type), 1u);
        EXPECT_TRUE(std::filesystem::is_regular_file(vehicles.group_thumbnails.at(skin.texture_group).texture_path));
        EXPECT_TRUE(std::filesystem::is_regular_file(vehicles.type_icons.at(type->type))) << type->path;
    }
}

} // namespace
