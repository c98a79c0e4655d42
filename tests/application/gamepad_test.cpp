/*
 * Drives a gamepad handler from a fake joystick and a hand-moved clock, and checks the commands it
 * posts for the player's train and for the camera. A typical test writes a binding file,
 * initialises the handler, sets axis positions and button states, runs frames and then takes the
 * posted records. Taking the records empties their queue, so where a test reads them decides which
 * frames a check covers. Other tests look at the parsed bindings or at the log of a binding file
 * that cannot be fully used.
 */
#include "input_fakes.h"
#include "main_loop_test_support.h"

#include "application/command_queue.h"
#include "application/gamepad_input.h"
#include "core/timer.h"
#include "tests/support/files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <unordered_map>
#include <vector>

namespace
{

using loop_test::camera;
using loop_test::player;

constexpr command_id masterincrease = command_named("mastercontrollerincrease");
constexpr command_id masterdecrease = command_named("mastercontrollerdecrease");
constexpr command_id trainbrakeset = command_named("trainbrakeset");
constexpr command_id hornlow = command_named("hornlowactivate");
constexpr command_id movehorizontal = command_named("movehorizontal");
constexpr command_id viewturn = command_named("viewturn");

// Parameters are left out of the match, so this suits checks of how often a command came, not of
// its value.
std::size_t count_of(std::vector<posted> const& records, command_id command, std::int32_t action)
{
    return std::count_if(records.begin(), records.end(),
                         [&](posted const& record) { return record.command == command && record.action == action; });
}

class gamepad : public loop_test::environment
{
protected:
    void SetUp() override
    {
        environment::SetUp();
        // Six axes and twelve buttons make 0 to 5 and 0 to 11 the valid indices; the binding tests
        // use axis9 and button12 as controls beyond them.
        devices.connect(0, "Test Pad", 6, 12);
    }

    // Writes the binding file and starts the handler on the device.
    void start(std::string const& bindings)
    {
        write_file(gamepad_bindings_file, bindings);
        // The file has to be in place before init reads it. A failed ASSERT here leaves this
        // helper but not the calling test, which then runs on.
        ASSERT_TRUE(pad.init());
    }

    // This accessor and the next write straight into the fake device. They need its arrays to be
    // present and the index within them, so they cannot be used after a test resets the arrays.
    float& axis(std::size_t index) { return (*devices.devices[0].axes)[index]; }
    unsigned char& button(std::size_t index) { return (*devices.devices[0].buttons)[index]; }

    // One frame of `seconds`: the timer measures it (simulated time stands still while paused), then the pad polls.
    void frame(double seconds = 0.02, bool paused = false)
    {
        // The clock moves first so that the timer update measures this step, and the poll comes
        // last so that it works with the new delta.
        test_clock::advance(seconds);
        timer_update(paused);
        pad.poll();
    }

    // Frames run without a call in between add up in one result, in the order posted.
    static std::vector<posted> train() { return records_of(command_mailbox_instance().take_pending()[player]); }
    static std::vector<posted> view() { return records_of(loop_test::pop_all(camera)); }

    // Declared before the pad, because members are built in order of declaration and the pad is
    // constructed from it.
    fake_joysticks devices;
    gamepad_handler pad{devices};
};

TEST_F(gamepad, three_state_axis_fires_fifteen_impulses_per_simulated_second)
{
    start("axis1 3state mastercontrollerincrease mastercontrollerdecrease\n");
    axis(1) = 1.f;
    std::size_t presses = 0;
    for (int i = 0; i < 500; ++i) // 10 simulated seconds
    {
        frame();
        // Taken once and kept, since a second call in the same frame would find the queue empty
        // and the check on the decrease command would prove nothing.
        auto const records = train();
        presses += count_of(records, masterincrease, command_press);
        EXPECT_EQ(count_of(records, masterdecrease, command_press), 0u);
    }
    // 500 frames of 0.02 s are 10 s, and 15 impulses a second make 150; the margin of 1 covers
    // rounding in the running sum.
    EXPECT_NEAR(static_cast<double>(presses), 150.0, 1.0);

    // half way between the dead zone and full deflection: half the rate
    axis(1) = 0.575f;
    // With a dead zone of 0.15 the position 0.575 gives (0.575 - 0.15) / 0.85 = 0.5, so 7.5
    // impulses a second and 75 in 10 s.
    presses = 0;
    for (int i = 0; i < 500; ++i)
    {
        frame();
        presses += count_of(train(), masterincrease, command_press);
    }
    EXPECT_NEAR(static_cast<double>(presses), 75.0, 1.0);

    // paused, the simulated time does not move and nothing fires
    axis(1) = 1.f;
    presses = 0;
    for (int i = 0; i < 100; ++i)
    {
        frame(0.02, true);
        presses += count_of(train(), masterincrease, command_press);
    }
    EXPECT_EQ(presses, 0u);

    // back in the dead zone: a release of its side's command on every poll
    axis(1) = 0.1f;
    frame();
    // Comparing the whole list also shows that no press slips in with the release.
    EXPECT_EQ(train(), (std::vector<posted>{{masterincrease, command_release}}));
    frame();
    EXPECT_EQ(train(), (std::vector<posted>{{masterincrease, command_release}}));
}

TEST_F(gamepad, swinging_across_releases_the_positive_command_first)
{
    start("axis1 3state mastercontrollerincrease mastercontrollerdecrease\n");
    axis(1) = 1.f;
    frame(); // gathers towards the next impulse
    // One frame gathers 0.02 * 15 = 0.3 of an impulse, too little to fire.
    EXPECT_TRUE(train().empty());

    axis(1) = -1.f;
    std::vector<posted> records;
    for (int i = 0; i < 20; ++i)
    {
        frame();
        auto const step = train();
        records.insert(records.end(), step.begin(), step.end());
    }
    ASSERT_FALSE(records.empty());
    // The records of all 20 frames are joined in order, so the front one shows that the release
    // came before any press of the opposite command. It comes once here, unlike in the dead zone,
    // where it repeats with each poll.
    EXPECT_EQ(records.front(), (posted{masterincrease, command_release}));
    EXPECT_EQ(count_of(records, masterincrease, command_release), 1u);
    EXPECT_EQ(count_of(records, masterincrease, command_press), 0u);
    EXPECT_EQ(count_of(records, masterdecrease, command_press), 5u); // 0.4 s at 15 a second, the first after 0.08 s
}

TEST_F(gamepad, value_axes_send_their_position)
{
    start("axis2 value trainbrakeset x\n"
          "axis3 value_invert movehorizontal y\n"
          "axis4 value viewturn 1\n");

    // at rest the brake's axis still means 0.5, so it is posted every frame; the camera's axes at rest post nothing
    for (int i = 0; i < 3; ++i)
    {
        frame();
        // The brake's range of -1 to 1 is mapped to 0 to 1, so the centre gives 0.5, the lower end
        // 0.0 and the upper end 1.0.
        EXPECT_EQ(train(), (std::vector<posted>{{trainbrakeset, command_press, 0.5}}));
        EXPECT_TRUE(view().empty());
    }

    axis(2) = -1.f;
    axis(3) = 0.575f; // half way: 0.5, inverted
    axis(4) = -0.575f;
    frame();
    EXPECT_EQ(train(), (std::vector<posted>{{trainbrakeset, command_press, 0.0}}));
    auto records = view();
    ASSERT_EQ(records.size(), 2u);
    // The turn is expected before the move although its axis has the higher index, so these checks
    // hold the posting order too.
    EXPECT_EQ(records[0].command, viewturn);
    // Turning is scaled by the real time of the frame: half deflection over 0.02 s gives -0.5 *
    // 600 * 0.02 = -6. The horizontal move below is not scaled, and its y word puts the value in
    // the second parameter.
    EXPECT_NEAR(records[0].param1, -0.5 * 600.0 * timer_real_delta(), 1e-4);
    EXPECT_DOUBLE_EQ(records[0].param2, 0.0);
    EXPECT_EQ(records[1].command, movehorizontal);
    EXPECT_DOUBLE_EQ(records[1].param1, 0.0);
    EXPECT_NEAR(records[1].param2, -0.5, 1e-6);

    // back at rest: the camera's commands once more with zeros, then no more
    axis(3) = 0.f;
    axis(4) = 0.1f; // inside the dead zone
    frame();
    // The closing zeros tell the camera to stop; without them it would be left with the last
    // non-zero values.
    EXPECT_EQ(view(), (std::vector<posted>{{viewturn, command_press}, {movehorizontal, command_press}}));
    frame();
    EXPECT_TRUE(view().empty());
}

TEST_F(gamepad, mode_button_switches_the_axes_and_buttons_post_press_repeat_release)
{
    start("axis1 3state mastercontrollerincrease mastercontrollerdecrease mode4 value trainbrakeset x\n"
          "axis0 3state mastercontrollerincrease mastercontrollerdecrease\n"
          "button4 mode 0\n"
          "button1 hornlowactivate\n");
    // The number after the word mode is stored on the button, but the mode entered while it is
    // held is the button's own index, 4, which is what mode4 on the axis line refers to.
    EXPECT_EQ(pad.buttons()[4].mode, 0);
    EXPECT_EQ(pad.buttons()[1].command, hornlow);

    axis(1) = 1.f;
    for (int i = 0; i < 10; ++i)
    {
        frame();
    }
    // This also empties the queue, so the exact comparisons below see nothing from before the mode
    // change.
    EXPECT_GT(count_of(train(), masterincrease, command_press), 0u);

    // held: axis 1 sets the brake, axis 0 has nothing for this mode and is idle
    button(4) = 1;
    axis(0) = 1.f;
    frame();
    EXPECT_EQ(pad.current_mode(), 4);
    for (auto const& axis_state : pad.axes())
    {
        // Part of an impulse gathered before the switch must not carry over into the new mode.
        EXPECT_EQ(axis_state.accumulator, 0.f);
    }
    // Axis 0 is at full deflection too, so a list with the brake alone shows that it does not fall
    // back to its default binding.
    EXPECT_EQ(train(), (std::vector<posted>{{trainbrakeset, command_press, 1.0}}));
    for (int i = 0; i < 20; ++i)
    {
        frame();
        EXPECT_EQ(train(), (std::vector<posted>{{trainbrakeset, command_press, 1.0}}));
    }

    button(4) = 0;
    frame();
    EXPECT_EQ(pad.current_mode(), -1);

    button(1) = 1;
    // Axis 1 is back on its default binding here, so both axes are centred before the button is
    // tried.
    axis(0) = axis(1) = 0.f;
    frame();
    frame();
    button(1) = 0;
    frame();
    // Covers the three button frames, which give press, repeat and release in turn, and also the
    // frame that left the mode. The axes post as well, so the horn's records are counted and not
    // compared as a list.
    auto const records = train();
    EXPECT_EQ(count_of(records, hornlow, command_press), 1u);
    EXPECT_EQ(count_of(records, hornlow, command_repeat), 1u);
    EXPECT_EQ(count_of(records, hornlow, command_release), 1u);
}

TEST_F(gamepad, binding_lines_report_what_they_cannot_use)
{
    struct line_case
    {
        char const* line;
        std::vector<std::string> log;
    };
    // Each entry pairs a line with the messages expected after the connection message, in order.
    // An empty list means that the line is passed over without a word.
    line_case const cases[] = {
        {"axis0 bogus 3state radiotoggle",
         {"Gamepad binding for axis0 specified unknown control type, \"bogus\"",
          "Gamepad binding for axis0 didn't specify associated command(s)"}},
        {"axis0 3state nosuch",
         {"Gamepad binding for axis0 specified unknown command, \"nosuch\"",
          "Gamepad binding for axis0 didn't specify associated command(s)"}},
        {"axis0 value", {"Gamepad binding for axis0 didn't specify associated command(s)"}},
        {"axis0 -", {"Gamepad binding for axis0 specified unknown control type, \"-\""}},
        {"axis0 mode- value radiotoggle x", {"Gamepad binding for axis0 specified unknown control type, \"mode-\""}},
        {"button1 mode", {"Gamepad binding for button1 didn't specify mode index"}},
        {"button1", {"Gamepad binding for button1 didn't specify associated command(s)"}},
        {"button1 nosuch", {"Gamepad binding for button1 specified unknown command, \"nosuch\""}},
        // controls the device does not have, and words that name no control
        {"axis9 3state radiotoggle radiotoggle", {}},
        {"axis-1 3state radiotoggle radiotoggle", {}},
        {"axis- 3state radiotoggle radiotoggle", {}},
        {"axis99999999999 3state radiotoggle radiotoggle", {}},
        {"button12 radiotoggle", {}},
        {"- radiotoggle", {}},
        {"joystick0 radiotoggle", {}},
    };
    for (auto const& entry : cases)
    {
        SCOPED_TRACE(entry.line);
        write_file(gamepad_bindings_file, std::string(entry.line) + "\n");
        // A new handler for each line keeps bindings read from an earlier one out of the result.
        gamepad_handler reader(devices);
        auto log = logged_by([&] { reader.init(); });
        // Stops before front() is called on an empty vector, which would be undefined.
        ASSERT_FALSE(log.empty());
        EXPECT_EQ(log.front(), "Connected gamepad: Test Pad");
        log.erase(log.begin());
        EXPECT_EQ(log, entry.log);
    }
}

TEST_F(gamepad, binding_lines_fill_the_axes_and_buttons)
{
    // Covers the loose forms of the syntax: an axis or mode word without a number means 0,
    // comments may span lines, and semicolons may stand between groups.
    start("// the whole line is read in lower case\n"
          "AXIS 3state MasterControllerIncrease mastercontrollerdecrease mode value trainbrakeset y\n"
          "/* a block\n comment */ axis5 value_invert movehorizontal 2; mode3 3state radiotoggle; radiotoggle mode "
          "value viewturn\n"
          "axis5 mode3 value trainbrakeset x\n"
          "button2 mode 1\n"
          "button3 mode -1\n"
          "button0 hornlowactivate\n"
          "axis9 3state radiotoggle radiotoggle\n");
    using binding_map = std::unordered_map<std::int32_t, axis_binding>;
    // Comparing sizes first catches groups that were not expected; the lookup by mode then makes
    // the unspecified order of the hash map irrelevant.
    auto const same = [](binding_map const& actual, binding_map const& expected)
    {
        if (actual.size() != expected.size())
        {
            return false;
        }
        for (auto const& [mode, binding] : expected)
        {
            auto const found = actual.find(mode);
            if (found == actual.end() || found->second.second != binding.second ||
                found->second.command != binding.command || found->second.type != binding.type)
            {
                return false;
            }
        }
        return true;
    };
    // The first value of a binding depends on its type: the decrease command for a 3state axis,
    // the parameter index for a value axis. The words y and 2 give index 1; x, or no word, gives
    // 0.
    EXPECT_TRUE(same(pad.axes()[0].bindings, {{-1, {masterdecrease, masterincrease, axis_type::three_state}},
                                              {0, {1, trainbrakeset, axis_type::value}}}));
    EXPECT_TRUE(same(pad.axes()[5].bindings,
                     {{-1, {1, movehorizontal, axis_type::value_invert}},
                      {3, {0, trainbrakeset, axis_type::value}}, // the later line replaced the first one's group
                      {0, {0, viewturn, axis_type::value}}}));
    // The line for axis9 must not end up on any axis the device does have.
    for (std::size_t i : {1, 2, 3, 4})
    {
        EXPECT_TRUE(pad.axes()[i].bindings.empty()) << i;
    }
    EXPECT_EQ(pad.buttons()[0].command, hornlow);
    EXPECT_EQ(pad.buttons()[2].mode, 1);
    EXPECT_EQ(pad.buttons()[3].mode, -1);
    EXPECT_EQ(pad.buttons()[3].command, -1);
}

TEST_F(gamepad, without_bindings_or_device_nothing_is_posted)
{
    // no binding file: the tokenizer says so, and the pad posts nothing
    auto const log = logged_by([&] { EXPECT_TRUE(pad.init()); });
    // Searched for and not compared with the whole log, because init writes other messages too. It
    // still succeeds: a missing file leaves the pad without bindings but connected.
    EXPECT_NE(std::find(log.begin(), log.end(), "Failed to open file \"kq29_input-gamepad.ini\""), log.end());
    axis(0) = axis(1) = 1.f;
    button(0) = 1;
    for (int i = 0; i < 10; ++i)
    {
        frame();
    }
    EXPECT_TRUE(train().empty());
    EXPECT_TRUE(view().empty());

    // no device
    devices.unplug(0);
    write_file(gamepad_bindings_file, "button0 hornlowactivate\n");
    // Needs its own handler, since the fixture's pad has already been initialised with the device
    // that was just unplugged.
    gamepad_handler nothing(devices);
    EXPECT_EQ(logged_by([&] { EXPECT_FALSE(nothing.init()); }), std::vector<std::string>{"No gamepad detected"});
    EXPECT_EQ(nothing.joystick(), -1);
    nothing.poll();
    EXPECT_TRUE(train().empty());
}

TEST_F(gamepad, a_device_that_shrinks_or_goes_is_read_within_what_it_reports)
{
    // Axis 5 and button 11 are the last ones of the full device, so they drop out of range when it
    // shrinks.
    start("axis5 value trainbrakeset x\nbutton11 hornlowactivate\nbutton0 radiotoggle\n");
    axis(5) = 1.f;
    button(11) = 1;
    frame();
    EXPECT_EQ(count_of(train(), hornlow, command_press), 1u);

    // two axes and three buttons now: the rest keep their last states
    devices.devices[0].axes = std::vector<float>{0.f, 0.f};
    devices.devices[0].buttons = std::vector<unsigned char>{1, 0, 0};
    frame();
    auto records = train();
    EXPECT_EQ(count_of(records, command_named("radiotoggle"), command_press), 1u);
    // Button 11 keeps its state of 1 but is no longer read, so it gives no repeat. Axis 5 differs:
    // its kept position still drives the brake.
    EXPECT_EQ(count_of(records, hornlow, command_repeat), 0u);
    EXPECT_EQ(count_of(records, trainbrakeset, command_press), 1u);
    EXPECT_EQ(pad.axes()[5].value, 1.f);
    EXPECT_EQ(pad.buttons()[11].state, 1);

    // no arrays at all: the states stand, no button is read, and the axis step runs on the last positions
    devices.devices[0].axes.reset();
    devices.devices[0].buttons.reset();
    frame();
    // The brake gets (1 + 1) / 2 = 1.0 from the kept position, and button 0 posts no repeat
    // although its state is still 1.
    EXPECT_EQ(train(), (std::vector<posted>{{trainbrakeset, command_press, 1.0}}));
    EXPECT_EQ(pad.buttons()[0].state, 1);
}

TEST_F(gamepad, shipped_bindings_read_cleanly_for_a_two_stick_pad)
{
    // Without an overwrite option copy_file throws if the target exists, so the working directory
    // must not hold a binding file yet.
    std::filesystem::copy_file(std::filesystem::path(KQ29_SOURCE_DIR) / "content" / gamepad_bindings_file,
                               gamepad_bindings_file);
    // Takes the place of the fixture's pad at index 0, and must do so before init, which looks at
    // the device's name and size.
    devices.connect(0, "Two Stick Pad", 8, 15);
    // The connection message alone means that no shipped line drew a complaint. Lines for controls
    // the pad lacks would not show up here, as they are skipped silently.
    EXPECT_EQ(logged_by([&] { ASSERT_TRUE(pad.init()); }),
              std::vector<std::string>{"Connected gamepad: Two Stick Pad"});
    for (std::size_t i : {0, 1, 3, 4})
    {
        EXPECT_FALSE(pad.axes()[i].bindings.empty()) << i;
    }
    EXPECT_EQ(pad.buttons()[4].mode, 0);

    // the left stick pushed up powers up; with the left shoulder button held it moves the camera forwards
    axis(1) = -1.f;
    for (int i = 0; i < 10; ++i)
    {
        frame();
    }
    // Ten frames gather about 10 * 0.3 = 3 impulses; one is enough to show the direction. Reading
    // the queue is not needed for the camera check, which uses the other one.
    EXPECT_GT(count_of(train(), masterincrease, command_press), 0u);
    button(4) = 1;
    frame();
    auto const moved = view();
    ASSERT_FALSE(moved.empty());
    EXPECT_EQ(moved.back().command, movehorizontal);
    // Full deflection should give about 1, and the positive sign shows that the stick's -1 was
    // inverted on the way.
    EXPECT_GT(moved.back().param2, 0.9);
}

} // namespace
