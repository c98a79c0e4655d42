// The driving mode in the main loop's frames on a loaded scenario: the player's locomotive taken over once the
// simulation has made its cab, a key of the bindings reaching that cab, and the pause key stopping the
// scenario while the camera goes on.

#include "ai/driver.h"
#include "application/command.h"
#include "application/command_queue.h"
#include "application/keyboard_input.h"
#include "cab/driver_hooks.h"
#include "cab/train_table.h"
#include "core/globals.h"
#include "core/scenario_clock.h"
#include "core/timer.h"
#include "physics/vehicle_parameters.h"
#include "tests/simulation/frame_host.h"
#include "tests/simulation/trainset_fixture.h"
#include "tests/support/log_lines.h"
#include "tests/support/saved_value.h"
#include "tests/support/test_clock.h"
#include "ui/driver_mode.h"

#include <GLFW/glfw3.h>

#include <gtest/gtest.h>

#include <tuple>

namespace
{

using driving_host = frame_host_of<ui::driver_mode>;

void empty_queues()
{
    command_mailbox_instance().take_pending();
    queued_command record;
    for (auto kind : {command_recipient_kind::simulation, command_recipient_kind::camera})
    {
        while (command_mailbox_instance().pop(make_recipient(kind), record))
        {
        }
    }
}

class driving_loop : public TrainsetScenery
{
protected:
    driving_loop()
    {
        empty_queues();
        keyboard_input::reset_key_state();
        timer_reset();
        load_with_tracks("trainset express t 100 0\n"
                         "node -1 0 a dynamic " +
                         loco() +
                         "-1 headdriver 3 0 enddynamic\n"
                         "node -1 0 b dynamic " +
                         wagon() +
                         "-1 nobody 0 0 enddynamic\n"
                         "endtrainset\n");
        host = std::make_unique<driving_host>();
        host->mode.init();
        host->mode.enter();
    }
    ~driving_loop() override
    {
        host.reset();
        empty_queues();
        keyboard_input::reset_key_state();
        timer_reset();
    }

    void frame(double seconds = 0.02)
    {
        test_clock::advance(seconds);
        main_loop(*host).frame();
    }
    void key(int code, int action, int mods = 0) { host->mode.on_key(code, 0, action, mods); }
    static double clock_seconds()
    {
        auto const& clock = scenario_clock_instance();
        return (clock.hour * 60.0 + clock.minute) * 60.0 + clock.second + clock.millisecond * 0.001;
    }

    test_clock clock;
    saved_value<std::string> wanted{Global.humanctrlvehicle, std::string("a")};
    saved_value<bool> fly{freefly};
    saved_value<bool> ready{simulation::is_ready, false};
    saved_value<TDynamicObject*> driven{player_vehicle};
    saved_value<std::uint32_t> pause{Global.pause_state, 0u};
    saved_value<bool> gamepad{Global.input_gamepad, false};
    saved_value<bool> capture{Global.captureonstart, false};
    saved_value<bool> picking{Global.cab_control_mouse_mode, true};
    saved_value<std::array<glm::dvec3, 10>> slots{Global.freefly_positions};
    saved_value<camera_record> published{Global.camera};
    std::unique_ptr<driving_host> host;
};

TEST_F(driving_loop, the_player_train_is_taken_over_and_a_bound_key_reaches_its_cab)
{
    frame(); // the simulation makes the cab for "entervehicle"
    frame(); // the mode takes it over
    ASSERT_NE(simulation::PlayerTrain, nullptr);
    EXPECT_EQ(simulation::PlayerTrain->Vehicle, &vehicle("a"));
    EXPECT_FALSE(freefly);
    EXPECT_EQ(player_vehicle, &vehicle("a"));
    frame();

    // num_+ through the bindings and the main loop's step reaches the cab's command intake, once
    log_lines const log;
    key(GLFW_KEY_KP_ADD, GLFW_PRESS);
    frame();
    key(GLFW_KEY_KP_ADD, GLFW_RELEASE);
    frame();
    EXPECT_EQ(log.count_starting_with("a received command: [mastercontrollerincrease]"), 1u);
}

// On a slow machine the first frames each take the second of simulated time a frame goes at the most; the AI driver
// the player's train was loaded with must not drive it in those frames, or the keys of a start-up toggle what it
// switched on. The train stands as it was loaded until the player has it.
TEST_F(driving_loop, the_ai_driver_does_not_touch_the_player_train_however_long_the_first_frames_are)
{
    auto& loco = vehicle("a");
    ASSERT_NE(loco.OwnDriver, nullptr);
    auto const& physics = *loco.Physics;
    auto const loaded = std::make_tuple(physics.BatterySwitch, physics.ActiveCab, physics.ActiveDir, physics.Mains,
                                        physics.MainCtrlPos, physics.BrakeCtrlPosR, physics.Pantographs[0].IsUp);
    for (int i = 0; i < 6; ++i)
    {
        frame(1.0);
        if (simulation::is_ready)
        {
            EXPECT_FALSE(cab_driver::ai_mode(*loco.OwnDriver)) << "ready while the AI drives, frame " << i;
        }
    }
    EXPECT_TRUE(simulation::is_ready);
    EXPECT_EQ(simulation::PlayerTrain != nullptr ? simulation::PlayerTrain->Vehicle : nullptr, &loco);
    EXPECT_EQ(std::make_tuple(physics.BatterySwitch, physics.ActiveCab, physics.ActiveDir, physics.Mains,
                              physics.MainCtrlPos, physics.BrakeCtrlPosR, physics.Pantographs[0].IsUp),
              loaded);
}

// In a network session each peer waits for a cab of its own, or for none: the simulation starts on all of them in
// the same step, the first that simulates time, neither with the cab this peer waits for nor before.
TEST_F(driving_loop, in_a_network_session_a_driver_is_ready_after_the_first_step_without_its_cab)
{
    using roles = std::vector<std::pair<std::string, std::string>>;
    saved_value<roles> const served{Global.network_server, roles{{"tcp", "127.0.0.1:0"}}};
    frame(); // the first step, which makes the cab for "entervehicle"; the mode takes it over in the next
    EXPECT_EQ(simulation::PlayerTrain, nullptr);
    EXPECT_TRUE(simulation::is_ready);
}

TEST_F(driving_loop, in_a_network_session_a_watcher_is_ready_only_after_the_first_step)
{
    using roles = std::vector<std::pair<std::string, std::string>>;
    saved_value<roles> const served{Global.network_server, roles{{"tcp", "127.0.0.1:0"}}};
    Global.humanctrlvehicle = "ghostview";
    host = std::make_unique<driving_host>();
    host->mode.init();
    host->mode.enter();
    frame(0.0); // a client's frame before the server's first step has come
    EXPECT_FALSE(simulation::is_ready);
    frame();
    EXPECT_TRUE(simulation::is_ready);
}

TEST_F(driving_loop, esc_pauses_the_scenario_while_the_camera_moves_on_and_esc_again_resumes)
{
    frame();
    frame();
    ASSERT_NE(simulation::PlayerTrain, nullptr);
    key(GLFW_KEY_F4, GLFW_PRESS); // out into the free view
    key(GLFW_KEY_F4, GLFW_RELEASE);
    frame();

    key(GLFW_KEY_ESCAPE, GLFW_PRESS);
    key(GLFW_KEY_ESCAPE, GLFW_RELEASE);
    frame();
    ASSERT_NE(Global.pause_state, 0u);
    double const stopped = clock_seconds();
    glm::dvec3 const train = vehicle("a").Position;
    glm::dvec3 const camera = host->mode.main_camera().position;
    key(GLFW_KEY_UP, GLFW_PRESS); // forward
    for (int i = 0; i < 10; ++i)
    {
        frame();
    }
    key(GLFW_KEY_UP, GLFW_RELEASE);
    EXPECT_EQ(clock_seconds(), stopped) << "the scenario clock stands";
    EXPECT_EQ(vehicle("a").Position, train);
    EXPECT_NE(host->mode.main_camera().position, camera) << "the free camera flies while paused";

    key(GLFW_KEY_ESCAPE, GLFW_PRESS);
    key(GLFW_KEY_ESCAPE, GLFW_RELEASE);
    frame();
    EXPECT_EQ(Global.pause_state, 0u);
    frame(0.5);
    EXPECT_GT(clock_seconds(), stopped) << "the clock runs again";
}

} // namespace
