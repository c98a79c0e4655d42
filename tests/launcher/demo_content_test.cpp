// The catalogues on the demo data tree as it ships (read only): its one scenario with both trainsets, and vehicles
// that, without a skin list in their folders, are named but not resolved.

#include "launcher/scenery_scanner.h"

#include "tests/support/log_lines.h"
#include "tests/support/scratch_folder.h"

#include <gtest/gtest.h>

namespace
{

TEST(DemoContent, TheDemoScenarioIsListedWithItsTwoTrainsets)
{
    working_folder const content(std::filesystem::path(KQ29_SOURCE_DIR) / "content");
    log_lines const log;
    ui::vehicle_scanner vehicles;
    vehicles.scan();
    ui::scenery_scanner scenarios(vehicles);
    scenarios.scan();

    ASSERT_EQ(scenarios.scenarios.size(), 1u);
    ui::scenery_desc const& demo = scenarios.scenarios.front();
    EXPECT_EQ(demo.path, "kq29demo.scn");
    ASSERT_EQ(demo.trainsets.size(), 2u);
    EXPECT_EQ(demo.trainsets[0].name, "kq29_101");
    EXPECT_EQ(demo.trainsets[0].track, "a_station");
    EXPECT_FLOAT_EQ(demo.trainsets[0].offset, 185.f);
    EXPECT_EQ(demo.trainsets[0].first_line, 13);
    ASSERT_EQ(demo.trainsets[0].vehicles.size(), 4u);
    EXPECT_EQ(demo.trainsets[0].vehicles[0].name, "kq29-101");
    EXPECT_EQ(demo.trainsets[0].vehicles[0].occupancy, "headdriver");
    EXPECT_EQ(demo.trainsets[0].vehicles[3].coupling, 0u);
    ASSERT_EQ(demo.trainsets[1].vehicles.size(), 3u);
    EXPECT_EQ(demo.trainsets[1].name, "kq29_202");
    // the included route files are found where the scenario loader finds them
    EXPECT_EQ(log.count_starting_with("Bad include"), 0u);
}

} // namespace
