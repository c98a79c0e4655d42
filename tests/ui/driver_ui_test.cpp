// The driver's user-interface layer without drawing: the panel keys, the listing of the panels, the pause state; and
// the driving aid panel's lines read from a driven train.

#include "tests/ui/driving_fixture.h"

#include "ai/driver.h"
#include "core/translation.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/log_lines.h"
#include "ui/driver_ui.h"
#include "ui/drivingaid_panel.h"

#include <GLFW/glfw3.h>

#include <algorithm>
#include <sstream>

namespace
{

using namespace driving_test;

// Sets the globals a layer reads to known values for the length of a test. The members are
// constructed before the test body and destroyed after it, so a layer made in the body sees these
// values from its constructor to its destructor.
class driver_layer : public testing::Test
{
protected:
    saved_value<bool> shift{Global.shift_state, false};
    saved_value<bool> ctrl{Global.ctrl_state, false};
    saved_value<bool> transcripts{Global.gui_showtranscripts, true};
    saved_value<bool> defaults{Global.gui_defaultwindows, true};
    // An odd size on purpose: 95 % of it is 950.95 x 665.95, so a limit that is truncated (950,
    // 665) can be told from one that is rounded (951, 666).
    saved_value<std::array<int, 2>> framebuffer{Global.framebuffer_size, std::array<int, 2>{1001, 701}};
    saved_value<std::uint32_t> pause{Global.pause_state, 0u};
    saved_value<bool> debug{debugmode, false};
    saved_value<bool> picking{Global.cab_control_mouse_mode, true};
};

// Both halves of a key stroke must be claimed by the layer. The callers then compare panel states
// after the pair, so a release that toggled a panel a second time would show up there.
void press_and_release(ui::driver_ui& layer, int key)
{
    EXPECT_TRUE(layer.on_key(key, GLFW_PRESS)) << key;
    EXPECT_TRUE(layer.on_key(key, GLFW_RELEASE)) << key << ": a release is taken without effect";
}

TEST_F(driver_layer, a_training_being_recorded_opens_the_camera_preview_under_its_name)
{
    scratch_folder folder{"kq29-recording-"};
    ui::driver_ui layer;
    layer.update();
    EXPECT_FALSE(layer.camera_preview.is_open);
    layer.training_report.start_training();
    layer.update();
    EXPECT_TRUE(layer.camera_preview.is_open);
    EXPECT_EQ(layer.camera_preview.record_name, layer.training_report.report_name);
    // Closed as the user would close it while the training still runs. The next update must leave
    // it so: the start of a recording opens the preview, not the fact that one is going on.
    layer.camera_preview.is_open = false;
    layer.update();
    EXPECT_FALSE(layer.camera_preview.is_open) << "opened once, when the recording began";
    layer.training_report.reset();
    layer.update();
    EXPECT_FALSE(layer.camera_preview.set_recording(false)) << "the recording ended with the training";
}

TEST_F(driver_layer, f1_and_f2_step_through_closed_open_and_expanded)
{
    ui::driver_ui layer;
    // The driving aid is open in a new layer and the timetable is not; closing it lets both panels
    // run through the same expected sequence.
    layer.driving_aid.is_open = false;
    struct state
    {
        bool open;
        bool expanded;
        bool operator==(state const&) const = default;
    };
    for (ui_expandable_panel* panel : std::initializer_list<ui_expandable_panel*>{&layer.driving_aid, &layer.timetable})
    {
        int const key = panel == &layer.driving_aid ? GLFW_KEY_F1 : GLFW_KEY_F2;
        std::vector<state> seen;
        // Three presses go round the cycle and the fourth starts it again. That last state, open
        // but not expanded, shows that closing also cleared the expansion.
        for (int i = 0; i < 4; ++i)
        {
            press_and_release(layer, key);
            seen.push_back({panel->is_open, panel->is_expanded});
        }
        EXPECT_EQ(seen, (std::vector<state>{{true, false}, {true, true}, {false, false}, {true, false}})) << key;
    }

    struct toggle
    {
        int key;
        ui_panel* panel;
    };
    for (toggle const t : {toggle{GLFW_KEY_TAB, &layer.map}, toggle{GLFW_KEY_F3, &layer.scenario},
                           toggle{GLFW_KEY_F12, &layer.debug}})
    {
        // Compared with the state before the key, so the check holds whether a panel starts open
        // or closed.
        bool const before = t.panel->is_open;
        press_and_release(layer, t.key);
        EXPECT_EQ(t.panel->is_open, !before) << t.key;
    }
    EXPECT_FALSE(layer.on_key(GLFW_KEY_F5, GLFW_PRESS)) << "not a panel key";
}

TEST_F(driver_layer, with_shift_or_ctrl_the_panel_keys_pass_on)
{
    ui::driver_ui layer;
    bool const aid = layer.driving_aid.is_open;
    bool const map = layer.map.is_open;
    // One modifier at a time, put back before the next, so each has to block the keys by itself.
    for (bool* modifier : {&Global.shift_state, &Global.ctrl_state})
    {
        *modifier = true;
        for (int key : {GLFW_KEY_TAB, GLFW_KEY_F1, GLFW_KEY_F2, GLFW_KEY_F3, GLFW_KEY_F12})
        {
            EXPECT_FALSE(layer.on_key(key, GLFW_PRESS)) << key;
            EXPECT_FALSE(layer.on_key(key, GLFW_RELEASE)) << key;
        }
        *modifier = false;
    }
    // A refused key could still have changed its panel, so the states are checked besides the
    // return values, here for F1 and Tab.
    EXPECT_EQ(layer.driving_aid.is_open, aid);
    EXPECT_EQ(layer.map.is_open, map);
}

TEST_F(driver_layer, the_panels_are_listed_in_order_with_the_log_hidden)
{
    for (bool shown : {true, false})
    {
        // Set before the layer is made, and the list is read without an update in between: the
        // constructor itself has to follow the setting.
        Global.gui_showtranscripts = shown;
        ui::driver_ui layer;
        std::vector<ui_panel*> expected{&layer.driving_aid, &layer.scenario, &layer.timetable, &layer.debug};
        if (shown)
        {
            // The transcripts stand between the debug panel and the training report, so they are
            // added here, before the rest of the list.
            expected.push_back(&layer.transcripts);
        }
        for (ui_panel* panel : std::initializer_list<ui_panel*>{&layer.training_report, &layer.vehicle_list, &layer.time, &layer.map,
                                static_cast<ui_panel*>(&layer.log_panel), &layer.performance, &layer.camera_preview})
        {
            expected.push_back(panel);
        }
        EXPECT_EQ(layer.panels, expected) << shown;
        EXPECT_TRUE(layer.transcripts.is_open) << "it exists, open, listed or not";
        EXPECT_FALSE(layer.log_panel.is_open);
        EXPECT_TRUE(layer.on_key(GLFW_KEY_F9, GLFW_PRESS));
        EXPECT_TRUE(layer.log_panel.is_open) << "F9 shows the log";
    }

    ui::driver_ui layer;
    EXPECT_EQ(layer.scenario.size_min, glm::ivec2(435, 85));
    EXPECT_EQ(layer.scenario.size_max, glm::ivec2(950, 665)) << "95 % of 1001 x 701, truncated";
    EXPECT_EQ(layer.timetable.size_max, glm::ivec2(435, 665));
    EXPECT_EQ(layer.transcripts.size_max, glm::ivec2(950, 665));
    EXPECT_EQ(layer.driving_aid.title, "Driving Aid");
    EXPECT_TRUE(layer.driving_aid.is_open);
    EXPECT_FALSE(layer.timetable.is_open);
}

TEST_F(driver_layer, the_mode_windows_menu_lists_the_performance_panel_only_in_debug_mode)
{
    ui::driver_ui layer;
    // Turns each menu item into one string: the label, the shortcut if there is one, and "(opens)"
    // for an item without a check state. "Map" with "Tab" gives "Map Tab". The items are asked for
    // anew at each call, so the same layer can be read again after debug mode changes.
    auto labels = [&layer]
    {
        std::vector<std::string> shown;
        for (auto const& item : layer.mode_window_items())
        {
            shown.push_back(item.label + (item.shortcut != nullptr ? std::string(" ") + item.shortcut : "") +
                            (item.check ? "" : " (opens)"));
        }
        return shown;
    };
    std::vector<std::string> expected{"Driving Aid F1", "Scenario F3",    "Timetable F2",    "Debug Data F12",
                                      "Map Tab",        "Vehicle list",   "Training report", "Camera preview",
                                      "Time and environment (opens)"};
    EXPECT_EQ(labels(), expected);
    debugmode = true;
    // Goes in before the last entry, which keeps "Time and environment" at the end of the menu.
    expected.insert(expected.end() - 1, "Performance");
    EXPECT_EQ(labels(), expected);
    for (auto const& item : layer.mode_window_items())
    {
        EXPECT_NE(item.panel, nullptr) << item.label;
    }
}

TEST_F(driver_layer, the_pause_is_due_outside_debug_mode_for_the_user_and_command_bits)
{
    ui::driver_ui layer;
    struct row
    {
        std::uint32_t flags;
        bool debug;
        bool paused;
    };
    // Bits 1 and 2 pause, each alone; 4 and 8 do not. The last row sets both pausing bits in debug
    // mode and still expects no pause.
    for (row const r : {row{0, false, false}, row{1, false, true}, row{2, false, true}, row{4, false, false},
                        row{8, false, false}, row{3, true, false}})
    {
        Global.pause_state = r.flags;
        debugmode = r.debug;
        layer.update();
        EXPECT_EQ(layer.paused(), r.paused) << r.flags << " " << r.debug;
        // While paused the layer claims pointer movement and buttons; otherwise it returns false
        // and they pass on.
        EXPECT_EQ(layer.on_cursor_pos(1.0, 1.0), r.paused);
        EXPECT_EQ(layer.on_mouse_button(0, GLFW_PRESS, 0), r.paused);
    }
}

// A driven train for the driving aid: the cab, its vehicle with physics and its own driver controlling it.
class driving_aid : public driving
{
protected:
    // The base class has prepared the empty world by now, and add_player_train sets the player's
    // cab that is picked up here. The panel starts open because a closed one does not renew its
    // lines.
    driving_aid() : panel("Driving Aid", true)
    {
        vehicle = &add_player_train("loco");
        cab = simulation::PlayerTrain;
    }

    TAIDriver& driver() { return *vehicle->OwnDriver; }
    TVehicleParameters& physics() { return *vehicle->Physics; }
    // Every call updates the panel first, so a value changed in the physics or the driver shows in
    // the next call. Only the texts are compared, not the colours.
    std::vector<std::string> lines()
    {
        panel.update();
        std::vector<std::string> result;
        for (auto const& line : panel.text_lines)
        {
            result.push_back(line.data);
        }
        return result;
    }

    ui::drivingaid_panel panel;
    // Neither pointer owns anything: the vehicle and train tables do, and the base class clears
    // them at the end of the test.
    TDynamicObject* vehicle{nullptr};
    TDriverCab* cab{nullptr};
};

TEST_F(driving_aid, the_short_lines_end_after_their_flags)
{
    physics().MainCtrlPos = 12;
    physics().ScndCtrlPos = 3;
    physics().ActiveDir = 1;
    physics().BrakeCtrlPosR = 2.5;
    physics().LocalBrakePosA = 0.4;
    // The local brake is shown in tenths, 0.4 as 4, padded to two columns. The third line stays 17
    // blanks wide when no warning is lit.
    EXPECT_EQ(lines(), (std::vector<std::string>{"Throttle:  12+3 D", "Brakes:   2.5+4  ", std::string(17, ' ')}));

    // the combined controller, the integrated brake, reversing, the speed control and a slip
    physics().EIMCtrlType = 1;
    // One signed demand feeds both lines: -0.5 gives throttle 0 and brakes 50.0, while 0.5 further
    // down gives throttle 50. The 12 after the plus is the main controller's position.
    physics().EimcDemand = -0.5;
    physics().IntegratedBrake = true;
    physics().ActiveDir = -1;
    physics().WheelSlip = true;
    auto shown = lines();
    EXPECT_EQ(shown[0], "Throttle:   0+12 R");
    EXPECT_EQ(shown[1], "Brakes:  50.0+4 !");
    physics().EimcDemand = 0.5;
    physics().SpeedCtrlUnit.IsActive = true;
    physics().ActiveDir = 0;
    EXPECT_EQ(lines()[0], "Throttle:  50+12 T");
    physics().SpeedCtrlUnit.IsActive = false;
    EXPECT_EQ(lines()[0], "Throttle:  50+12 N");
}

TEST_F(driving_aid, the_alerter_blinks_with_the_cab_and_the_cab_signal_does_not)
{
    auto& vigilance = physics().SecuritySystem;
    vigilance.Powered = true;
    // One second past the delay, so the alerter is due; the sign of the cab's blink value then
    // decides whether its text is visible.
    vigilance.AlerterTimer = vigilance.AwareDelay + 1.0;
    vigilance.CabSignalAlarm = true;
    cab->AlerterBlink = 0.5;
    EXPECT_EQ(lines()[2], "!ALERTER! !SHP!  ");
    cab->AlerterBlink = -0.5;
    // Ten blanks take the place of "!ALERTER! ", so the second warning keeps its column while the
    // first blinks.
    EXPECT_EQ(lines()[2], std::string(10, ' ') + "!SHP!  ");
    vigilance.CabSignalAlarm = false;
    EXPECT_EQ(lines()[2], std::string(17, ' '));
}

TEST_F(driving_aid, expanded_the_speed_limits_grade_pressures_and_what_holds_the_train)
{
    panel.is_expanded = true;
    physics().ActiveDir = 1;
    // Shown as 57: the speed is truncated, not rounded.
    physics().Speed = 57.9;
    physics().BrakePress = 0.35;
    physics().PipePress = 0.5;
    driver().VelDesired = 80.0;
    driver().VelSignalLast = 40.0;
    driver().VelocityNext = 40.0;
    driver().ActualProximityDist = 1500.0;
    // A rise of 0.2 %, for which the first line names no grade; the fall of 0.3 % below is named.
    vehicle->VectorFront = glm::normalize(glm::dvec3(0.0, 0.002, 1.0));
    auto shown = lines();
    EXPECT_EQ(shown[0], "Throttle:   0+0 D Speed: 57 km/h (limit 80 km/h, new limit: 40 km/h in 1.5 km)");
    EXPECT_EQ(shown[1], "Brakes:   0.0+0   Pressure: 35.00 kPa (train pipe: 50.00 kPa)");

    // downhill by 0.3 %: one percent sign
    vehicle->VectorFront = glm::normalize(glm::dvec3(0.0, -0.003, 1.0));
    EXPECT_EQ(lines()[0], "Throttle:   0+0 D Speed: 57 km/h (limit 80 km/h, new limit: 40 km/h in 1.5 km) Grade: -0.3%");

    // 10 km or more ahead: not shown; the proximity of the obstacle is none either
    driver().ActualProximityDist = 10000.0;
    vehicle->VectorFront = {0.0, 0.0, 1.0};
    EXPECT_EQ(lines()[0], "Throttle:   0+0 D Speed: 57 km/h (limit 80 km/h)");
    driver().ActualProximityDist = 75.0;
    // The same distance as the proximity but for the sign. The limit of 40 is therefore not
    // announced, and the third line reports the vehicle ahead at 75.0 m.
    driver().ObstacleDistance = -75.f;
    shown = lines();
    EXPECT_EQ(shown[0], "Throttle:   0+0 D Speed: 57 km/h (limit 80 km/h)") << "the limit is the obstacle";
    EXPECT_EQ(shown[2], std::string(17, ' ') + " Another vehicle ahead (distance: 75.0 m)");

    // a desired velocity of 0: limit 0, never a next limit
    driver().VelDesired = 0.0;
    // Back at a distance that announced the next limit before, so its absence now comes from the
    // desired velocity of 0.
    driver().ActualProximityDist = 1500.0;
    EXPECT_EQ(lines()[0], "Throttle:   0+0 D Speed: 57 km/h (limit 0 km/h)");

    driver().PassengerExchangeTime = 12.7f;
    EXPECT_EQ(lines()[2], std::string(17, ' ') + " Loading/unloading in progress (12 s left)");
}

TEST_F(driving_aid, without_cab_vehicle_or_own_driver_the_panel_is_empty)
{
    // Three lines to begin with, so that the empty results below come from what is taken away.
    // driver() must not be called after the reset.
    ASSERT_EQ(lines().size(), 3u);
    vehicle->OwnDriver.reset();
    EXPECT_TRUE(lines().empty());
    simulation::PlayerTrain = nullptr;
    EXPECT_TRUE(lines().empty());
    // a closed panel keeps its lines
    panel.text_lines.push_back({"kept", glm::vec4(1.f)});
    // lines() still calls update(), which has to leave the text alone once the panel is closed.
    panel.is_open = false;
    EXPECT_EQ(lines(), std::vector<std::string>{"kept"});
}

// The texts are the test's own: the table is the program's one, and what it learns here stays for the run.
TEST(translated_formats, a_translation_with_other_conversions_is_refused_and_logged_once)
{
    auto& table = translation_table_instance();
    // The first translation has %3s where the original has %3d, so an integer would be read as a
    // string pointer; the second keeps all conversions and is accepted.
    std::istringstream po("msgid \"Test throttle: %3d+%d %c%s\"\nmsgstr \"Nastawnik testowy: %3s+%d %c%s\"\n\n"
                          "msgid \"Test brakes: %5.1f+%-2.0f%c%s\"\nmsgstr \"Hamulce testowe: %5.1f+%-2.0f%c%s\"\n\n");
    while (table.parse_po(po))
    {
    }
    // Opened after the parsing, so the count covers only what checked_format logs. The refused
    // format is asked for twice and must give the original text both times, with a single message.
    log_lines const log;
    EXPECT_STREQ(ui::checked_format("Test throttle: %3d+%d %c%s"), "Test throttle: %3d+%d %c%s");
    EXPECT_STREQ(ui::checked_format("Test throttle: %3d+%d %c%s"), "Test throttle: %3d+%d %c%s");
    EXPECT_STREQ(ui::checked_format("Test brakes: %5.1f+%-2.0f%c%s"), "Hamulce testowe: %5.1f+%-2.0f%c%s");
    EXPECT_EQ(log.count_starting_with("translation: "), 1u);
}

} // namespace
