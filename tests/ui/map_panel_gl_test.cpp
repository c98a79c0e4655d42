// The map window drawn by the OpenGL 3.3 renderer in whole frames: a scenery read by the scenario loader (a track, a
// switch, a signal and a track with a vehicle on it), the map texture read back after a frame.

#include "tests/ui/map_frames.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <tuple>

#include "scene/region.h"
#include "track/track.h"
#include "ui/map_objects.h"
#include "ui/map_panel.h"
#include "vehicle/dynamic_object.h"
#include "vehicle/vehicle_table.h"

namespace
{

class map_frames : public map_gl_frames
{
protected:
    using rgb = map_test::rgb;

    // A vehicle "train" at the point, on the track "occupied" of the scenery read.
    static void occupy(glm::dvec3 const& Point)
    {
        auto vehicle = std::make_unique<TDynamicObject>();
        vehicle->Name = "train";
        vehicle->Position = Point;
        auto* occupied = simulation::path_table.find("occupied");
        ASSERT_NE(occupied, nullptr);
        occupied->occupants.push_back(vehicle.get());
        simulation::Vehicles.insert(std::move(vehicle));
    }
};

// Tracks along z: a plain one at x = 0, a switch at x = 100 whose branch 0 runs straight, one at x = -100 that will
// hold a vehicle, and a signal off the tracks at x = 200.
std::string const scenery =
    "node -1 0 plain track normal 200 1.435 0.15 -1 20 0 flat unvis 0 0 -100 0  0 0 0  0 0 0  0 0 100 0  0 "
    "endtrack\n"
    "node -1 0 occupied track normal 200 1.435 0.15 -1 20 0 flat unvis -100 0 -100 0  0 0 0  0 0 0  -100 0 100 0  0 "
    "endtrack\n"
    "node -1 0 points track switch 100 1.435 0.15 25 20 0 flat unvis 100 0 -50 0  0 0 0  0 0 0  100 0 50 0 0  "
    "100 0 -50 0  0 0 10  0 0 -10  130 0 50 0 300 endtrack\n"
    "event points+ multiple 0 none endevent\nevent points- multiple 0 none endevent\n"
    "node -1 0 s_sem_mem memcell 200 0 0 x 0 0 none endmemcell\n";

class map_pixels : public map_frames, public ::testing::WithParamInterface<int>
{
};

TEST_P(map_pixels, the_map_texture_shows_tracks_switches_occupied_tracks_and_icons)
{
    Global.multisampling = GetParam();
    start_modern();
    read_scenery(scenery);
    // a vehicle on the track at x = -100
    occupy({-100.0, 0.0, 0.0});
    ASSERT_FALSE(HasFatalFailure());

    ui::map_panel map("Map", true);
    ASSERT_TRUE(map.ready());
    map.zoom = 1.f / 400.f; // 800 m across a square image
    map_layer layer(map);
    frames(layer, 3);
    EXPECT_FALSE(map.section_lines().empty());
    EXPECT_FALSE(map.lists().switches.empty());
    EXPECT_FALSE(map.lists().tracks.occupied.empty());
    glm::vec2 const size = map.last_size();
    ASSERT_GT(size.x, 100.f);
    ASSERT_GT(size.y, 100.f);
    auto const texels_at = [&](glm::vec3 const& Point) { return map_test::map_texels_at(map, Point); };

    EXPECT_TRUE(map_test::shows(texels_at({0.f, 0.f, 20.f}), rgb{128, 128, 128})) << "grey along the plain track";
    auto const beside = texels_at({50.f, 0.f, 20.f});
    EXPECT_TRUE(std::all_of(beside.begin(), beside.end(), [](rgb const& Texel) { return Texel == rgb{0, 0, 0}; }))
        << "black beside it";
    EXPECT_TRUE(map_test::shows(texels_at({-100.f, 0.f, 20.f}), rgb{255, 0, 0})) << "red on the occupied track";
    EXPECT_FALSE(map_test::shows(texels_at({-100.f, 0.f, 20.f}), rgb{128, 128, 128})) << "drawn over its grey";
    EXPECT_TRUE(map_test::shows(texels_at({100.f, 0.f, 30.f}), rgb{0, 255, 0}))
        << "green on the switch's current branch";
    EXPECT_TRUE(map_test::shows(texels_at({126.f, 0.f, 45.f}), rgb{128, 128, 128})) << "the other branch grey";
    auto const icon = texels_at({200.f, 0.f, 0.f});
    EXPECT_TRUE(std::all_of(icon.begin(), icon.end(), [](rgb const& Texel) { return Texel != rgb{0, 0, 0}; }))
        << "the signal's icon";
}

INSTANTIATE_TEST_SUITE_P(multisampling, map_pixels, ::testing::Values(0, 2));

// A line far from the world's origin, as a scenario's line often lies: three tracks in a row along z at x = -2.25
// from 500 m to 1100 m, the middle one with a vehicle on it, and the camera by it. The map, opened in its first mode,
// shows the occupied track in the occupied colour and the tracks before and after it in the adjacent one.
TEST_F(map_frames, the_map_opens_over_the_camera_and_shows_the_occupied_track_there)
{
    start_modern();
    std::string line;
    for (auto const& [name, from, to] : {std::tuple{"behind", 500, 700}, std::tuple{"occupied", 700, 900},
                                         std::tuple{"ahead", 900, 1100}})
    {
        line += std::string("node -1 0 ") + name + " track normal 200 1.435 0.15 -1 20 0 flat unvis -2.25 0 " +
                std::to_string(from) + " 0  0 0 0  0 0 0  -2.25 0 " + std::to_string(to) + " 0  0 endtrack\n";
    }
    read_scenery(line);
    occupy({-2.25, 0.0, 800.0});
    ASSERT_FALSE(HasFatalFailure());
    saved_value<camera_record> const camera(Global.camera);
    Global.camera.position = {-2.25, 3.0, 790.0};
    saved_value<bool> const ready(simulation::is_ready, true);

    ui::map_panel map("Map", true);
    ASSERT_TRUE(map.ready());
    EXPECT_EQ(map.mode, ui::map_panel::mode_pan);
    map_layer layer(map);
    frames(layer, 3);
    auto const texels_at = [&](glm::vec3 const& Point) { return map_test::map_texels_at(map, Point); };
    EXPECT_TRUE(map_test::shows(texels_at({-2.25f, 0.f, 820.f}), rgb{255, 0, 0})) << "red on the occupied track";
    EXPECT_TRUE(map_test::shows(texels_at({-2.25f, 0.f, 650.f}), rgb{178, 178, 0})) << "yellow on the track behind it";
    // the view stays where the user pans it
    map.pan.y += 0.5f;
    glm::vec2 const panned = map.pan;
    frames(layer, 2);
    EXPECT_EQ(map.pan, panned);
}

} // namespace
