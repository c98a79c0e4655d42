// A plain `kq29` in content/, as a user meets it: the launcher's scenario list launches a scenario whose file has
// gone since the launcher listed it, and the failed load comes back to the launcher; then it launches the demo,
// which the scenario loader reads and the driving mode enters in the cab of the player's locomotive kq29-101.

#include "tests/program/program_frames.h"

#include <algorithm>
#include <filesystem>
#include <string>

#include <gmock/gmock.h>

#include "cab/driver_cab.h"
#include "tests/ui/map_frames.h"
#include "ui/driver_ui.h"
#include "vehicle/dynamic_object.h"

namespace
{

using program_test::program_frames;

// how many vehicles a trainset text holds
std::size_t vehicle_lines(std::string const& Text)
{
    std::size_t count = 0;
    for (auto at = Text.find("node -1 0 "); at != std::string::npos; at = Text.find("node -1 0 ", at + 1))
    {
        ++count;
    }
    return count;
}

class launching : public program_frames
{
protected:
    // the cab of kq29-101 is the driven one and the camera sits in it
    static bool in_the_cab()
    {
        auto const* train = simulation::PlayerTrain;
        return Application.current_mode_id() == mode_id::driver && train != nullptr && train->Vehicle != nullptr &&
               train->Vehicle->Name == "kq29-101" && !freefly && ui::published_cameras().main.vehicle == train->Vehicle;
    }
};

TEST_F(launching, the_launcher_launches_the_demo_into_the_cab_of_kq29_101_and_a_failed_load_comes_back_to_it)
{
    start_program({{"scenery/gone.scn", "trainset gone a_station 0 0\n"
                                        "node -1 0 g1 dynamic kq29demo/e1 none e1 0 headdriver 0 0 enddynamic\n"
                                        "endtrainset\n"}});
    std::filesystem::remove("scenery/gone.scn");
    launch_from_list("gone");
    EXPECT_EQ(Global.sceneryfile, "gone.scn");
    ASSERT_TRUE(run_until([] { return Application.current_mode_id() == mode_id::launcher; }, 20))
        << "the failed load did not come back to the launcher";
    EXPECT_EQ(Application.mode_stack_depth(), 1u);

    launch_from_list("kq29demo");
    EXPECT_EQ(Global.sceneryfile, "kq29demo.scn");
    EXPECT_EQ(Global.humanctrlvehicle, "kq29-101");
    // both trainsets handed over whole: every vehicle resolved to its type and skin
    std::vector<std::size_t> handed;
    for (auto const& [line, text] : Global.trainset_overrides)
    {
        if (text.rfind("trainset kq29_", 0) == 0)
        {
            handed.push_back(vehicle_lines(text));
        }
    }
    std::sort(handed.begin(), handed.end());
    EXPECT_EQ(handed, (std::vector<std::size_t>{3, 4}));

    ASSERT_TRUE(run_until(in_the_cab, 3000))
        << "not in the cab of kq29-101: mode " << Application.current_mode_id() << ", player train "
        << (simulation::PlayerTrain != nullptr && simulation::PlayerTrain->Vehicle
                ? simulation::PlayerTrain->Vehicle->Name
                : std::string("none"));
    // the whole train stands behind the locomotive, as the scenario places it
    for (char const* name : {"kq29-101", "kq29-101a", "kq29-101b", "kq29-101c", "kq29-202", "kq29-202b"})
    {
        EXPECT_NE(simulation::Vehicles.find(name), nullptr) << name;
    }
    run_frames(5);
    EXPECT_TRUE(in_the_cab());

    // the map, opened from the cab, shows the train's track in the occupied colour
    press_key(GLFW_KEY_TAB);
    run_frames(3);
    auto& map = dynamic_cast<ui::driver_ui&>(*Application.current_mode()->ui()).map;
    ASSERT_TRUE(map.is_open);
    EXPECT_TRUE(map_test::shows(map_test::map_texels_at(map, glm::vec3(simulation::PlayerTrain->Vehicle->Position)),
                                map_test::rgb{255, 0, 0}));
    EXPECT_THAT(imgui_items::take_conflicts(), testing::IsEmpty());
}

} // namespace
