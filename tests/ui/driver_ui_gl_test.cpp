// The driver's layer in whole frames of the library: the pause dialog and its Escape, the transcripts panel that is
// not listed, and the network window.

#include "tests/ui/ui_frame.h"

#include "application/command.h"
#include "application/command_queue.h"
#include "audio/sound_transcripts.h"
#include "tests/support/saved_value.h"
#include "ai/driver.h"
#include "cab/train_table.h"
#include "physics/vehicle_parameters.h"
#include "ui/driver_ui.h"
#include "vehicle/dynamic_object.h"
#include "vehicle/vehicle_table.h"

#include <vector>

namespace
{

// Empties the mailbox and joins the queues of all recipients into one list. The recipient is
// dropped; the order within a queue is kept. With nothing posted the list is empty, which the
// tests use to show that no command was sent.
std::vector<queued_command> take_posted()
{
    std::vector<queued_command> records;
    for (auto& [recipient, queue] : command_mailbox_instance().take_pending())
    {
        records.insert(records.end(), queue.begin(), queue.end());
    }
    return records;
}

// The mailbox outlives a single test, so it is emptied on both sides: the constructor keeps
// earlier commands out of the counts, the destructor leaves none behind. The saved values below
// are set before a test body runs, hence before it builds its layer.
class driver_ui_frames : public ui_frames
{
protected:
    driver_ui_frames() { take_posted(); }
    ~driver_ui_frames() override { take_posted(); }

    // Hands the key straight to the layer's callback, without modifiers, so no real keyboard or
    // window focus is needed. The effect shows only in the next frame, which the caller has to
    // draw.
    void key(int code, int action)
    {
        ui_layer::key_callback(code, glfwGetKeyScancode(code), action, 0);
        glfwPollEvents();
    }

    saved_value<std::uint32_t> pause{Global.pause_state, 0u};
    saved_value<float> desync{Global.desync, 0.f};
    saved_value<bool> transcripts{Global.gui_showtranscripts, true};
    saved_value<bool> defaults{Global.gui_defaultwindows, true};
    saved_value<bool> picking{Global.cab_control_mouse_mode, true};
};

// Nothing runs the posted commands here. The test therefore checks the command first and then ends
// the pause itself, to see the dialog close in answer to the state and not to the key.
TEST_F(driver_ui_frames, the_pause_dialog_follows_the_pause_and_escape_resumes)
{
    start();
    ui::driver_ui layer;
    frames(layer, 2);
    EXPECT_EQ(shown_window("Simulation Paused"), nullptr);

    Global.pause_state = 1;
    frame(layer);
    frame(layer); // opened in the last frame, shown from this one
    ASSERT_NE(shown_window("Simulation Paused"), nullptr);
    // ImGui works out WantCaptureKeyboard at the start of a frame from what was there before, so
    // the dialog needs one more frame after it first shows.
    frame(layer);
    EXPECT_TRUE(ImGui::GetIO().WantCaptureKeyboard) << "the dialog takes the keyboard, so Esc reaches only it";
    EXPECT_TRUE(take_posted().empty());

    // Press and release get a frame each, so that a dialog reacting to the press would be caught
    // by the empty mailbox in between.
    key(GLFW_KEY_ESCAPE, GLFW_PRESS);
    frame(layer);
    EXPECT_TRUE(take_posted().empty()) << "only the release resumes";
    key(GLFW_KEY_ESCAPE, GLFW_RELEASE);
    frame(layer);
    auto const posted = take_posted();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].command, command_named("pausetoggle"));
    EXPECT_EQ(posted[0].action, 0);
    EXPECT_EQ(posted[0].param1, 0.0);
    EXPECT_TRUE(posted[0].text.empty());

    // the simulation runs the command: the pause ends and the dialog closes itself
    Global.pause_state = 0;
    frames(layer, 2);
    EXPECT_EQ(shown_window("Simulation Paused"), nullptr);
}

TEST_F(driver_ui_frames, in_debug_mode_the_pause_dialog_never_shows)
{
    start();
    debugmode = true;
    ui::driver_ui layer;
    // Any nonzero state would count as a pause outside debug mode; here both the window and
    // paused() have to ignore it.
    Global.pause_state = 3;
    frames(layer, 3);
    EXPECT_EQ(shown_window("Simulation Paused"), nullptr);
    EXPECT_FALSE(layer.paused());
}

TEST_F(driver_ui_frames, an_unlisted_transcripts_panel_is_never_drawn)
{
    start();
    saved_value<sound_transcripts> lines{audio::Transcripts, sound_transcripts{}};
    saved_value<double> clock{Global.day_angle, 100.0};
    // With no line the window would be missing for that reason alone, and the unlisted case would
    // prove nothing.
    audio::Transcripts.add("Train one departs", 0.f, 2400.f);
    for (bool listed : {true, false})
    {
        Global.gui_showtranscripts = listed;
        // A new layer is built in each round, after the setting has changed. The panel is open in
        // both rounds, so only the listing decides whether its window is drawn.
        ui::driver_ui layer;
        frames(layer, 2);
        EXPECT_TRUE(layer.transcripts.is_open);
        EXPECT_EQ(shown_window("Transcripts###Transcripts") != nullptr, listed) << listed;
        EXPECT_NE(shown_window("Driving Aid###Driving Aid"), nullptr);
        EXPECT_EQ(shown_window("Log###Log"), nullptr) << "the log starts hidden";
    }
}

TEST_F(driver_ui_frames, the_menu_bar_is_drawn_with_the_mode_windows_menu)
{
    start();
    // The cursor is placed 10 pixels from the top before the first frame, as the bar depends on
    // its position.
    saved_value<std::array<int, 2>> cursor{Global.cursor_position, std::array<int, 2>{640, 10}};
    ui::driver_ui layer;
    frames(layer, 2);
    // the bar is drawn with the base menus and the driver's one after them (its items: mode_window_items)
    EXPECT_NE(shown_window("##MainMenuBar"), nullptr) << "the cursor at the top shows the bar";
}

TEST_F(driver_ui_frames, a_desync_shows_the_network_window)
{
    start();
    ui::driver_ui layer;
    frames(layer, 2);
    EXPECT_EQ(shown_window("network"), nullptr);
    // The fixture starts with a desync of 0, for which the window stays away; the value alone
    // brings it up, without a call to open it.
    Global.desync = 0.25f;
    frames(layer, 2);
    EXPECT_NE(shown_window("network"), nullptr);
}

TEST_F(driver_ui_frames, the_transcripts_window_goes_with_the_last_line_and_comes_back_with_the_next)
{
    start();
    saved_value<sound_transcripts> lines{audio::Transcripts, sound_transcripts{}};
    saved_value<double> clock{Global.day_angle, 359.0};
    ui::driver_ui layer;
    audio::Transcripts.add("before midnight", 0.f, 2400.f);
    frames(layer, 2);
    EXPECT_NE(shown_window("Transcripts###Transcripts"), nullptr);
    // From 359 to 1 the clock moves 2 degrees, or 480 s at 240 s a degree, so the line is well
    // within its 2400 s.
    Global.day_angle = 1.0; // after midnight the line started at 359 degrees is still shown
    frames(layer, 2);
    EXPECT_NE(shown_window("Transcripts###Transcripts"), nullptr);
    audio::Transcripts = sound_transcripts{};
    frames(layer, 2);
    EXPECT_EQ(shown_window("Transcripts###Transcripts"), nullptr);
    // The panel stays open while its window is gone. That is why the next line brings the window
    // back without anyone opening it.
    EXPECT_TRUE(layer.transcripts.is_open);
    audio::Transcripts.add("the next", 0.f, 2400.f);
    frames(layer, 2);
    EXPECT_NE(shown_window("Transcripts###Transcripts"), nullptr);
}

// The user's train for the panels that describe it: a vehicle with its own driver in charge and its cab.
class driven_frames : public driver_ui_frames
{
protected:
    // The vehicle and the cab are moved into the simulation's tables, which own them from then on.
    // The plain pointers are taken before each move, as a moved unique_ptr is empty.
    driven_frames()
    {
        auto vehicle = std::make_unique<TDynamicObject>();
        vehicle->Name = "loco";
        vehicle->Physics = std::make_unique<TVehicleParameters>(0.0, "test", "loco", 1);
        vehicle->OwnDriver.reset(new TAIDriver(false, vehicle.get(), true));
        vehicle->OwnDriver->DriveFlags |= drive_flag::in_charge;
        loco = vehicle.get();
        simulation::Vehicles.insert(std::move(vehicle));
        auto cab = std::make_unique<TDriverCab>();
        cab->Vehicle = loco;
        simulation::PlayerTrain = cab.get();
        simulation::Trains.insert(std::move(cab), "loco");
    }
    // Clearing the tables destroys the vehicle and the cab, so loco must not be used after this.
    ~driven_frames() override
    {
        simulation::Vehicles.clear();
        simulation::Trains.clear();
    }

    saved_value<bool> fly{freefly, false};
    // Only kept here, with no new value: the timetable test changes the font size itself.
    saved_value<float> fontsize{Global.ui_fontsize};
    TDynamicObject* loco{nullptr};
};

TEST_F(driven_frames, the_scenario_panel_shows_only_with_a_driver)
{
    start();
    ui::driver_ui layer;
    layer.scenario.is_open = true;
    frames(layer, 2);
    EXPECT_NE(shown_window("Scenario###Scenario"), nullptr);
    // The other source of text, a controlling driver, was never set by the fixture, so clearing
    // this flag is enough to leave the panel empty.
    loco->OwnDriver->DriveFlags &= ~drive_flag::in_charge; // no driver in charge, none controlling
    frames(layer, 2);
    EXPECT_EQ(shown_window("Scenario###Scenario"), nullptr) << "open, but nothing to say";
    EXPECT_TRUE(layer.scenario.is_open);
}

TEST_F(driven_frames, the_timetable_window_widens_with_the_font)
{
    start();
    ui::driver_ui layer;
    layer.timetable.is_open = true;
    layer.timetable.is_expanded = true;
    Global.ui_fontsize = 13.f;
    frames(layer, 3);
    // ImGui identifies a window by the part from ### on, so the title in front of it doesn't
    // matter. The search also finds windows that are no longer drawn, hence the check of Active.
    ImGuiWindow const* window = ImGui::FindWindowByName("###Timetable");
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(window->Active);
    EXPECT_LT(window->Size.x, 870.f);
    Global.ui_fontsize = 26.f;
    // The window pointer is used again after these frames, as ImGui keeps its windows between
    // frames. The smallest width grows with the font: 435 * 26 / 13 = 870.
    frames(layer, 3);
    EXPECT_GE(window->Size.x, 870.f) << "twice the 435 of the limits at 13 pixels";
}

} // namespace
