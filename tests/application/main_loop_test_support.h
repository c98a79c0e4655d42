#pragma once

// Shared by the main-loop and input tests: each test runs in a folder of its own with the log service writing there,
// an empty mailbox, a driven train, every key released and the timer on a clock the test moves.

#include "application/command_queue.h"
#include "application/keyboard_input.h"
#include "core/globals.h"
#include "core/log.h"
#include "core/timer.h"
#include "fake_cab.h"
#include "tests/support/log_lines.h"
#include "tests/support/mailbox.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/test_clock.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace loop_test
{

inline constexpr std::uint16_t player_cab_id = 7;
inline constexpr command_recipient player = make_recipient(command_recipient_kind::vehicle, player_cab_id);
inline constexpr command_recipient camera = make_recipient(command_recipient_kind::camera);
inline constexpr command_recipient simulation_recipient = make_recipient(command_recipient_kind::simulation);

// The train the user drives in these tests; each test starts with it as constructed here.
inline fake_cab& driven_cab()
{
    static fake_cab cab(player_cab_id);
    return cab;
}

using ::pop_all;

class environment : public testing::Test
{
protected:
    void SetUp() override
    {
        Global.debuglog = 1;
        Global.shift_state = false;
        Global.ctrl_state = false;
        log_service_start();
        driven_cab() = fake_cab(player_cab_id);
        set_player_train_source([]() -> player_cab* { return &driven_cab(); });
        keyboard_input::reset_key_state();
        drain_mailbox();
        clock.emplace(1'000'000'000);
        timer_reset();
        timer_update(false); // the first measurement counts from the clock's zero
        test_clock::advance_ms(20.0);
        timer_update(false); // a step of 20 ms
    }

    void TearDown() override
    {
        log_service_drain();
        keyboard_input::reset_key_state();
        drain_mailbox();
        set_player_train_source({});
        timer_reset();
        clock.reset();
        Global.debuglog = 3;
        Global.shift_state = false;
        Global.ctrl_state = false;
    }

    static void drain_mailbox()
    {
        command_mailbox_instance().take_pending();
        for (auto recipient : {player, camera, simulation_recipient})
        {
            pop_all(recipient);
        }
    }

    // The main-log lines written while `action` runs; the log service goes on afterwards.
    template <typename Action>
    static std::vector<std::string> logged_by(Action action)
    {
        int const debuglog = Global.debuglog.load();
        log_lines const lines;
        Global.debuglog = debuglog; // the log files go on being written as well
        action();
        auto taken = lines.take();
        log_service_start();
        return taken;
    }

    scratch_folder folder{"kq29-loop-"}; // the working folder from before SetUp until after TearDown
    std::optional<test_clock> clock;     // the timer's clock from SetUp to TearDown; only the tests move it
};

} // namespace loop_test
