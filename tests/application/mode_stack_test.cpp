// The mode stack, the input routing to the user interface and the current mode, and the services that need no
// window.
#include "app_fakes.h"

#include "application/command.h"
#include "application/command_queue.h"
#include "application/standin_modes.h"
#include "core/globals.h"

#include <gtest/gtest.h>

namespace
{

// Gives each test its own application and, for each mode id, a factory that builds a
// recording_mode. Pushes and input leave text entries in the list behind calls(), and the tests
// compare that list whole, so one call too many fails as surely as a missing one.
class ModeStack : public ::testing::Test
{
protected:
    void SetUp() override
    {
        calls().clear();
        for (int id = 0; id < mode_id::count; ++id)
        {
            // The lambda looks up names and init_results when the mode is made, not here, so a
            // test can still change init_results before the first push of a mode. It also holds
            // the fixture's address, so it must not stay registered after the test.
            register_mode_factory(
                id, [id, this]
                { return std::make_shared<recording_mode>(names[id], init_results[id], id == mode_id::driver); });
        }
        auto fake = std::make_unique<recording_ui_backend>();
        // The pointer is taken before the move leaves fake empty; the user interface layer owns
        // the backend afterwards.
        backend = fake.get();
        ui_layer::install_backend(std::move(fake));
        // The mailbox is shared by the whole process, so commands left in it are dropped before a
        // test counts its own.
        command_mailbox_instance().take_pending();
    }
    void TearDown() override
    {
        for (int id = 0; id < mode_id::count; ++id)
            register_mode_factory(id, {});
        ui_layer::install_backend(nullptr);
    }

    // Indexed by mode id, so the order has to follow the mode_id values.
    std::vector<std::string> names{"launcher", "loader", "driver", "editor"};
    std::vector<bool> init_results{true, true, true, true};
    recording_ui_backend* backend = nullptr;
    application app;
};

// A mode is initialised by its first push only; later pushes just enter it. Covering the driver
// with the editor gives the driver no exit, and uncovering it gives no second enter.
TEST_F(ModeStack, InitRunsOncePerModeAndEnterExitFollowThePushesAndPops)
{
    EXPECT_TRUE(app.push_mode(mode_id::launcher));
    // the launcher hands over to the scenario loader, which hands over to the driving mode
    EXPECT_TRUE(app.pop_mode());
    EXPECT_TRUE(app.push_mode(mode_id::scenarioloader));
    EXPECT_TRUE(app.pop_mode());
    EXPECT_TRUE(app.push_mode(mode_id::driver));
    // the editor goes on top and returns, twice
    EXPECT_TRUE(app.push_mode(mode_id::editor));
    EXPECT_TRUE(app.pop_mode());
    EXPECT_TRUE(app.push_mode(mode_id::editor));
    EXPECT_EQ(app.current_mode_id(), mode_id::editor);
    EXPECT_EQ(app.mode_stack_depth(), 2u);
    EXPECT_TRUE(app.pop_mode());
    EXPECT_EQ(app.current_mode_id(), mode_id::driver);

    std::vector<std::string> const expected{
        "launcher.init", "launcher.enter", "launcher.exit", "loader.init", "loader.enter", "loader.exit", "driver.init",
        "driver.enter",  "editor.init",    "editor.enter",  "editor.exit", "editor.enter", "editor.exit"};
    EXPECT_EQ(calls().entries, expected);
}

// Two pushes of one id give two stack entries but one init, since the mode made for the first push
// is used again.
TEST_F(ModeStack, SameModeTwiceOnTheStackIsEnteredTwice)
{
    ASSERT_TRUE(app.push_mode(mode_id::driver));
    ASSERT_TRUE(app.push_mode(mode_id::driver));
    EXPECT_EQ(app.mode_stack_depth(), 2u);
    std::vector<std::string> const expected{"driver.init", "driver.enter", "driver.enter"};
    EXPECT_EQ(calls().entries, expected);
}

TEST_F(ModeStack, RefusedPushesLeaveTheStackAsItWas)
{
    EXPECT_FALSE(app.push_mode(-1));
    EXPECT_FALSE(app.push_mode(mode_id::count));
    EXPECT_FALSE(app.pop_mode());

    // Has to come before the first push of the editor, because the factory reads the value when it
    // makes the mode.
    init_results[mode_id::editor] = false;
    ASSERT_TRUE(app.push_mode(mode_id::launcher));
    EXPECT_FALSE(app.push_mode(mode_id::editor));
    EXPECT_EQ(app.current_mode_id(), mode_id::launcher);
    EXPECT_EQ(app.mode_stack_depth(), 1u);

    // the mode whose init failed stays made: a later push enters it without a second init
    EXPECT_TRUE(app.push_mode(mode_id::editor));
    std::vector<std::string> const expected{"launcher.init", "launcher.enter", "editor.init", "editor.enter"};
    EXPECT_EQ(calls().entries, expected);
}

TEST_F(ModeStack, InputTheUserInterfaceTakesNeverReachesTheMode)
{
    backend->taken_key = 65;
    backend->taken_button = 1;

    // with nothing on the stack only the user interface and the stored values see the input
    app.on_key(66, 0, 1, 0);
    app.on_cursor_pos(10.75, 20.25);
    // The stored position drops the fraction: 10.75 becomes 10 and 20.25 becomes 20.
    EXPECT_EQ(Global.cursor_position, (std::array<int, 2>{10, 20}));
    EXPECT_TRUE(calls().entries.empty());

    ASSERT_TRUE(app.push_mode(mode_id::driver));
    calls().clear();
    app.on_key(65, 38, 1, 0);     // taken
    app.on_key(66, 56, 1, 0);     // passed on
    app.on_mouse_button(1, 1, 0); // taken
    app.on_mouse_button(0, 1, 0); // passed on
    app.on_scroll(0.0, 1.0);      // taken
    app.on_scroll(0.0, -1.0);     // passed on
    app.on_cursor_pos(3.5, 4.5);  // always passed on
    app.on_char(0x105);           // to the user interface alone

    // The three taken inputs leave no entry here. The mode gets the cursor position with its
    // fraction, while Global keeps whole numbers, and the character 0x105 shows as decimal 261.
    std::vector<std::string> const expected{"driver.key 66 1", "driver.button 0", "driver.scroll -1.000000",
                                            "driver.cursor 3.500000 4.500000", "ui_layer.char 261"};
    EXPECT_EQ(calls().entries, expected);
    EXPECT_EQ(Global.cursor_position, (std::array<int, 2>{3, 4}));
}

TEST_F(ModeStack, SizeCallbacksStoreTheSizes)
{
    app.on_window_size(800, 600);
    app.on_framebuffer_size(1600, 1200);
    EXPECT_EQ(Global.width, 800);
    EXPECT_EQ(Global.height, 600);
    EXPECT_EQ(Global.framebuffer_size, (std::array<int, 2>{1600, 1200}));
}

TEST_F(ModeStack, QuitInTheDrivingModePostsQuitSimulation)
{
    ASSERT_TRUE(app.push_mode(mode_id::driver));
    app.request_quit();

    // Taking the batch empties the mailbox, so the check at the end sees only what the two later
    // quits post.
    auto batch = command_mailbox_instance().take_pending();
    auto const simulation = make_recipient(command_recipient_kind::simulation);
    ASSERT_EQ(batch.size(), 1u);
    ASSERT_EQ(batch[simulation].size(), 1u);
    queued_command const& record = batch[simulation].front();
    EXPECT_EQ(record.command, command_named("quitsimulation"));
    EXPECT_EQ(record.action, command_press);
    EXPECT_EQ(record.param1, 0.0);
    EXPECT_EQ(record.param2, 0.0);
    EXPECT_TRUE(record.text.empty());

    // forced, or in another mode, the window is asked to close instead: nothing is posted
    app.request_quit(true);
    ASSERT_TRUE(app.push_mode(mode_id::editor));
    app.request_quit();
    EXPECT_TRUE(command_mailbox_instance().take_pending().empty());
}

TEST_F(ModeStack, FocusChangesPauseOnlyOutsideANetworkClient)
{
    Global.inactivepause = true;
    app.on_focus(false);
    auto batch = command_mailbox_instance().take_pending();
    auto const simulation = make_recipient(command_recipient_kind::simulation);
    ASSERT_EQ(batch[simulation].size(), 1u);
    EXPECT_EQ(batch[simulation].front().command, command_named("focuspauseset"));
    EXPECT_EQ(batch[simulation].front().param1, 0.0);
}

TEST_F(ModeStack, ProgressAndDrawingGoToTheCurrentModesLayer)
{
    // nothing with an empty stack, nor for a mode without a layer
    app.set_progress(50.f, 10.f);
    app.render_ui();
    ASSERT_TRUE(app.push_mode(mode_id::launcher));
    app.set_progress(50.f, 10.f);
    app.render_ui();
    EXPECT_EQ(calls().entries, (std::vector<std::string>{"launcher.init", "launcher.enter"}));
    calls().clear();

    // The cast holds because the fixture's factories build a recording_mode for each id.
    auto* launcher = static_cast<recording_mode*>(app.current_mode());
    launcher->give_ui(std::make_shared<ui_layer>());
    app.set_progress(50.f, 10.f);
    app.render_ui();
    app.set_cursor_mode(0x00034003); // GLFW_CURSOR_DISABLED
    EXPECT_EQ(calls().entries,
              (std::vector<std::string>{"ui.render 50 10", "ui_layer.cursor_mode 212995"}));
}

TEST_F(ModeStack, ServicesWithoutWindowsOrNetwork)
{
    EXPECT_EQ(app.window(0), nullptr);
    EXPECT_EQ(app.window(5), nullptr);
    EXPECT_FALSE(app.has_network_session());
    // scripting is off until the script screens exist
    EXPECT_FALSE(app.queue_python_render({"screen", nullptr, nullptr}));
}

TEST(StandinModes, EachModeIsMadeUntilItsOwnerRegistersOne)
{
    EXPECT_NE(dynamic_cast<standin::launcher_mode*>(make_mode(mode_id::launcher).get()), nullptr);
    // the scenario loader has no stand-in: only the simulation makes one
    EXPECT_EQ(make_mode(mode_id::scenarioloader), nullptr);
    auto const driver = make_mode(mode_id::driver);
    ASSERT_NE(dynamic_cast<standin::driver_mode*>(driver.get()), nullptr);
    EXPECT_TRUE(driver->processes_commands());
    EXPECT_FALSE(make_mode(mode_id::editor)->processes_commands());
    // 4 is the first id past the last mode; making and registering must both refuse it.
    EXPECT_EQ(make_mode(4), nullptr);
    EXPECT_FALSE(register_mode_factory(4, [] { return make_mode(0); }));
}

TEST(StandinModes, WithoutTheSimulationTheScenarioLoaderIsNotPushed)
{
    // Application is the process-wide object, so the launcher pushed here is popped at the end to
    // leave the stack as it was.
    ASSERT_TRUE(Application.push_mode(mode_id::launcher));
    EXPECT_FALSE(Application.push_mode(mode_id::scenarioloader));
    EXPECT_EQ(Application.current_mode_id(), mode_id::launcher);
    EXPECT_TRUE(Application.pop_mode());
}

} // namespace
