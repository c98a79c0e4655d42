// The debug panel in whole frames of the library: which headers and buttons a user finds in the window, found by
// moving the pointer down it, and what its buttons post.

#include "tests/ui/ui_frame.h"

#include "ai/driver.h"
#include "application/command.h"
#include "application/command_queue.h"
#include "audio/audio_renderer.h"
#include "cab/driver_cab.h"
#include "cab/train_table.h"
#include "physics/vehicle_parameters.h"
#include "tests/support/saved_value.h"
#include "tests/ui/debug_vehicles.h"
#include "tests/ui/driving_fixture.h"
#include "tests/ui/hover_walk.h"
#include "ui/debug_panel.h"
#include "vehicle/dynamic_object.h"
#include "vehicle/vehicle_table.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace
{

using driving_test::take_posted;

// The items a user may meet in the window, by their labels.
std::vector<char const*> const items{"Vehicle",
                                     "Vehicle Engine",
                                     "Vehicle AI",
                                     "Vehicle Scan Table",
                                     "Stop and repair consist",
                                     "Scenario",
                                     "###fogend",
                                     "Scenario Event Queue",
                                     "Power Grid",
                                     "Camera",
                                     "Gfx Renderer / Statistics",
                                     "Settings",
                                     "###volumemain",
                                     "###volumevehicle",
                                     "Developer tools",
                                     "Reload current vehicle .fiz",
                                     "UART",
                                     "Debug Mode"};

// Puts one vehicle with a driver, and a cab in it as the player's train, into the global
// simulation tables and shows a single debug panel in a layer. The tests find an item by walking
// the pointer down the window, click at the height where it was met, and then look at the posted
// commands or at the globals. Nothing here runs the command queue, so a posted command has no
// effect on the simulation.
class debug_panel_frames : public ui_frames
{
protected:
    debug_panel_frames()
    {
        // Taking the commands empties the queue, so none left by an earlier test is counted in
        // this one.
        take_posted();
        auto loco = debug_test::make_vehicle("emu", "loco");
        loco->OwnDriver.reset(new TAIDriver(false, loco.get(), true));
        // The plain pointers to the vehicle and to the cab are taken before ownership moves into
        // the tables. They stay valid until the destructor clears those tables.
        vehicle = loco.get();
        simulation::Vehicles.insert(std::move(loco));
        auto cab = std::make_unique<TDriverCab>();
        cab->Vehicle = vehicle;
        simulation::PlayerTrain = cab.get();
        simulation::Trains.insert(std::move(cab), "loco");
        panel.size = {700, 640}; // room for every section, so that nothing is scrolled away
        layer.panels = {&panel};
    }
    // The tables and the queue are global, so whatever stayed in them would be met by the next
    // test.
    ~debug_panel_frames() override
    {
        simulation::Vehicles.clear();
        simulation::Trains.clear();
        take_posted();
    }

    // ImGui takes the window's identity from the part after the three hash signs. The result is
    // null when the window is not shown.
    ImGuiWindow* panel_window() { return shown_window("Debug Data###Debug Data"); }

    // The labels met with the pointer moved down the left part of the window, in order, each with the height where
    // it was first met.
    std::vector<std::pair<std::string, float>> walk()
    {
        // Two frames are drawn first so that the window exists and has been laid out before its
        // position and size are read.
        frames(layer, 2);
        ImGuiWindow* window = panel_window();
        // A fatal assertion cannot be used in a function that returns a value, so the failure is
        // recorded here and an empty list is returned.
        EXPECT_NE(window, nullptr);
        if (window == nullptr)
        {
            return {};
        }
        std::vector<std::string> const labels(items.begin(), items.end());
        float const x = window->Pos.x + 60.f;
        // The local window is ImGui's, while this->window is the GLFW window whose pointer is
        // moved. The walk runs from 20 pixels below the top edge to the bottom edge, at a fixed 60
        // pixels from the left.
        auto const found = hover_walk(
            this->window.get(), [this] { frame(layer); }, window->ID, labels, ImVec2(x, window->Pos.y + 20.f),
            ImVec2(x, window->Pos.y + window->Size.y));
        std::vector<std::pair<std::string, float>> met;
        for (auto const& [label, at] : found)
        {
            met.emplace_back(label, at.y);
        }
        // Moves the pointer from the end of the walk into the far corner of the GLFW window.
        glfwSetCursorPos(this->window.get(), width - 5, height - 5);
        return met;
    }
    std::vector<std::string> labels()
    {
        std::vector<std::string> names;
        for (auto const& [label, y] : walk())
        {
            names.push_back(label);
        }
        return names;
    }
    // Walks the window again on each call, because opening a section moves everything below it and
    // an earlier height would be wrong.
    std::optional<float> height_of(std::string const& label)
    {
        for (auto const& [name, y] : walk())
        {
            if (name == label)
            {
                return y;
            }
        }
        return std::nullopt;
    }
    // Clicks in the same column the walk used, so the item met there is the one hit. A failed
    // assertion leaves only this helper, not the calling test, so the tests check the effect of
    // the click as well.
    void click_on(std::string const& label)
    {
        auto const y = height_of(label);
        ASSERT_TRUE(y.has_value()) << label;
        click(layer, panel_window()->Pos.x + 60.f, *y);
    }

    // a click on the last pixels of the slider of that label, which sets its largest value
    void click_slider_end(std::string const& label)
    {
        auto const y = height_of(label);
        ASSERT_TRUE(y.has_value()) << label;
        ImGuiWindow const* window = panel_window();
        // The slider starts after the window's padding and is as wide as the default item width.
        // Two pixels before its end lie within the last half of the grab, where ImGui already
        // gives the largest value.
        click(layer, window->Pos.x + ImGui::GetStyle().WindowPadding.x + window->ItemWidthDefault - 2.f, *y);
    }

    saved_value<bool> fly{freefly, false};
    saved_value<bool> debug{debugmode, false};
    saved_value<TDriverCab*> train{simulation::PlayerTrain};
    // Not owned: the vehicle belongs to the simulation's table.
    TDynamicObject* vehicle{nullptr};
    ui::debug_panel panel{"Debug Data", true};
    ui_layer layer;
};

TEST_F(debug_panel_frames, far_from_every_vehicle_in_the_free_view_the_vehicle_headers_go)
{
    start();
    std::vector<std::string> const world{
        "Scenario", "Scenario Event Queue", "Power Grid", "Camera", "Gfx Renderer / Statistics",
        "Settings", "Developer tools",      "Debug Mode"};
    std::vector<std::string> with_vehicle{"Vehicle", "Vehicle Engine", "Vehicle AI", "Vehicle Scan Table"};
    with_vehicle.insert(with_vehicle.end(), world.begin(), world.end());
    // The lists are compared whole, so order counts too. All sections are still closed, so the
    // items inside them, such as the sliders and the repair button, must not be met.
    EXPECT_EQ(labels(), with_vehicle) << "no serial link: no UART header";
    freefly = true; // the free camera holds no vehicle, and no scenery is loaded to find one near it
    EXPECT_EQ(labels(), world);
}

TEST_F(debug_panel_frames, the_repair_button_shows_only_in_debug_mode_for_a_damaged_vehicle)
{
    start();
    // The button lies inside this section, which stays open for all the walks that follow.
    click_on("Vehicle");
    ASSERT_TRUE(panel.is_open);
    struct row
    {
        bool debug;
        int damage;
        bool shown;
    };
    // Damage without debug mode, debug mode without damage, then both. The last row must be the
    // one that shows the button, because its state is kept for the click after the loop.
    for (row const r : {row{false, damage_derailed, false}, row{true, 0, false}, row{true, damage_coupler, true}})
    {
        debugmode = r.debug;
        vehicle->Physics->DamageFlags = r.damage;
        auto const met = labels();
        EXPECT_EQ(std::count(met.begin(), met.end(), "Stop and repair consist"), r.shown ? 1 : 0)
            << r.debug << " " << r.damage;
    }
    // Empties the queue so that the single command counted below can only come from the button.
    take_posted();
    click_on("Stop and repair consist");
    auto const posted = take_posted();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].command, command_named("resetconsist"));
    EXPECT_EQ(posted[0].action, command_press);
    EXPECT_EQ(posted[0].param1, 0.0);
    EXPECT_EQ(posted[0].param2, 0.0);
    EXPECT_EQ(posted[0].text, "loco");
}

TEST_F(debug_panel_frames, the_debug_mode_box_asks_the_simulation_and_changes_nothing_itself)
{
    start();
    click_on("Debug Mode");
    EXPECT_FALSE(debugmode) << "the simulation toggles it when it runs the command";
    auto const posted = take_posted();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].command, command_named("debugtoggle"));
    // This command is posted as a release, while the repair button posts a press.
    EXPECT_EQ(posted[0].action, command_release);
    EXPECT_TRUE(posted[0].text.empty());
}

TEST_F(debug_panel_frames, the_fog_sliders_right_end_asks_for_the_longest_visibility)
{
    saved_value<float> fog{Global.fog_end, 10.f};
    saved_value<float> overcast{Global.overcast, 0.5f};
    start();
    click_on("Scenario");
    // The section is opened first and the queue emptied after it, so that only the slider's
    // commands remain.
    take_posted();
    click_slider_end("###fogend");
    auto const posted = take_posted();
    // The slider may post more than once during a click, so the number is left open and the last
    // command is checked.
    ASSERT_FALSE(posted.empty());
    EXPECT_EQ(posted.back().command, command_named("setweather"));
    EXPECT_FLOAT_EQ(static_cast<float>(posted.back().param1), 50000.f);
    // The command carries the current overcast along with the new visibility, so moving one slider
    // does not ask for a change of the other value.
    EXPECT_FLOAT_EQ(static_cast<float>(posted.back().param2), 0.5f);
    EXPECT_EQ(Global.fog_end, 10.f) << "the simulation sets it when it runs the command";
}

TEST_F(debug_panel_frames, only_the_group_volumes_raise_the_volume_flag)
{
    saved_value<float> main{Global.sound_volume, 1.f};
    saved_value<float> vehicles{Global.sound_volume_vehicle, 0.5f};
    saved_value<bool> changed{audio::volume_changed, false};
    start();
    click_on("Settings");
    // The main volume goes first because the flag is not cleared in between: after the vehicle
    // volume it would already be true and the check would prove nothing. Both volumes start away
    // from their right ends, 1 against 2 and 0.5 against 1, so a click that missed would show.
    click_slider_end("###volumemain");
    EXPECT_FLOAT_EQ(Global.sound_volume, 2.f);
    EXPECT_FALSE(audio::volume_changed);
    click_slider_end("###volumevehicle");
    EXPECT_FLOAT_EQ(Global.sound_volume_vehicle, 1.f);
    EXPECT_TRUE(audio::volume_changed);
}

TEST_F(debug_panel_frames, a_closed_panel_draws_no_window)
{
    start();
    // The open window is looked up first, which proves that the lookup finds it and that the null
    // result after closing is meaningful.
    frames(layer, 2);
    EXPECT_NE(panel_window(), nullptr);
    panel.is_open = false;
    frames(layer, 2);
    EXPECT_EQ(panel_window(), nullptr);
}

} // namespace
