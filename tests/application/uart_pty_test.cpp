// The serial link against a cab panel made in software: socat makes a pair of pseudo-terminals and relays between
// them, the link opens one end and a small Python panel the other. Every wait has a deadline well beyond what the
// slowest machine needs; none assumes how fast anything runs.
#include "input_fakes.h"
#include "main_loop_test_support.h"

#include "application/standin_modes.h"
#include "application/uart_link.h"
#include "tests/support/files.h"
#include "tests/support/software_uart.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

extern char** environ;

namespace
{

using loop_test::player;
using software_uart::software_panel;
using software_uart::wait_for;
using steady = std::chrono::steady_clock;

constexpr command_id sandbox = command_named("sandboxactivate");

// An answer with pin 0 on, bound to "sandboxactivate".
constexpr char const* pin0 = "01000000000000000000000000000000";

class uart_pty : public loop_test::environment
{
protected:
    void SetUp() override
    {
        environment::SetUp();
        saved_ = Global.uart;
        saved_debug_ = Global.uartdebug;
        Global.uartdebug = false;
        uart_status = uart_status_record{};
        write_file(uart_bindings_file, "0 impulse sandboxactivate\n");
    }
    void TearDown() override
    {
        Global.uart = saved_;
        Global.uartdebug = saved_debug_;
        uart_status = uart_status_record{};
        environment::TearDown();
    }

    // A link to the panel's port, exchanging at every poll, with its bindings.
    std::unique_ptr<uart_link> connect(software_panel const& panel, int baud = 115200)
    {
        Global.uart.enable = true;
        Global.uart.port = panel.port();
        Global.uart.baud = baud;
        Global.uart.updatetime = 0.f;
        auto link = std::make_unique<uart_link>();
        EXPECT_TRUE(link->load_bindings());
        return link;
    }

    template <typename Condition>
    static bool poll_until(uart_link& link, Condition condition)
    {
        return wait_for(
            [&]
            {
                link.poll();
                return condition();
            });
    }

    static std::vector<posted> train() { return records_of(command_mailbox_instance().take_pending()[player]); }
    static bool pressed(std::vector<posted> const& records, command_id command)
    {
        return std::find(records.begin(), records.end(), posted{command, command_press}) != records.end();
    }

    std::filesystem::path folder() const { return std::filesystem::current_path(); }

    uart_config saved_;
    bool saved_debug_ = false;
};

TEST_F(uart_pty, connects_and_turns_the_panels_answers_into_commands)
{
    software_panel panel(folder(), "reply", pin0);
    ASSERT_TRUE(panel.ready());
    std::unique_ptr<uart_link> link;
    auto const lines = logged_by(
        [&]
        {
            link = connect(panel);
            ASSERT_TRUE(poll_until(*link, [] { return uart_status.packets_received >= 1; }));
        });
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "uart: connected to '" + panel.port() + "'"), 1);
    EXPECT_TRUE(panel.port().starts_with("/dev/pts/"));
    EXPECT_TRUE(uart_status.connected);
    EXPECT_TRUE(uart_status.synchronised);
    EXPECT_TRUE(pressed(train(), sandbox));

    auto const received = panel.received();
    ASSERT_GE(received.size(), uart_frame::output_size);
    EXPECT_EQ(std::vector<std::uint8_t>(received.begin(), received.begin() + 4), std::vector<std::uint8_t>(4, 0xEF));
}

TEST_F(uart_pty, a_port_that_cannot_be_opened_is_reported_once_and_tried_again_each_second)
{
    software_panel panel(folder(), "reply");
    ASSERT_TRUE(panel.ready());
    Global.uart = {true, (folder() / "no-such-port").string(), 115200, 0.5f};
    uart_link link;
    auto const missing = "uart: cannot find specified port '" + Global.uart.port + "'";
    auto const connected = "uart: connected to '" + panel.port() + "'";

    // nothing until the interval has passed
    EXPECT_TRUE(logged_by([&] { link.poll(); }).empty());
    auto const lines = logged_by(
        [&]
        {
            test_clock::advance(0.5);
            link.poll(); // fails
            for (int i = 0; i < 4; ++i)
            {
                test_clock::advance(0.5);
                link.poll(); // fails again every second, unreported
            }
            uart_status.port_name = panel.port();
            test_clock::advance(0.5);
            link.poll(); // less than a second since the last attempt
            EXPECT_FALSE(uart_status.connected);
            test_clock::advance(0.5);
            link.poll();
            EXPECT_TRUE(uart_status.connected);
        });
    EXPECT_EQ(lines, (std::vector<std::string>{missing, connected}));

    // after a success the next failure is reported again
    uart_status.port_name = Global.uart.port;
    uart_status.selected_baud = 4;
    EXPECT_EQ(logged_by([&] { link.poll(); }), (std::vector<std::string>{missing}));
    EXPECT_FALSE(uart_status.connected);
}

TEST_F(uart_pty, a_frame_with_three_preamble_bytes_resynchronises)
{
    Global.uartdebug = true;
    software_panel panel(folder(), "resync", pin0);
    ASSERT_TRUE(panel.ready());
    auto link = connect(panel);
    ASSERT_TRUE(poll_until(*link, [] { return uart_status.packets_sent == 1; }));
    // the bad frame and the run that follows it are all there before the next poll
    ASSERT_TRUE(wait_for([&] { return panel.waiting() >= 40; }));
    train();

    auto const lines = logged_by([&] { link->poll(); });
    std::vector<std::string> const expected{
        "uart: bad sync",       "uart: read byte: 239", "uart: read byte: 239",
        "uart: read byte: 239", "uart: read byte: 239", "uart: synced, skipping one packet..",
    };
    EXPECT_EQ(lines, expected);
    // the frame after the run is dropped (its pin 0 would press), and no output goes in that poll
    EXPECT_TRUE(train().empty());
    EXPECT_EQ(uart_status.packets_sent, 1u);
    EXPECT_EQ(uart_status.packets_received, 0u);
    EXPECT_FALSE(uart_status.synchronised);
    EXPECT_EQ(panel.waiting(), 0);

    // the exchange goes on: a second frame, its answer and, in the poll that reads it, a third frame
    ASSERT_TRUE(poll_until(*link, [] { return uart_status.packets_received == 1; }));
    EXPECT_EQ(uart_status.packets_sent, 3u);
    EXPECT_TRUE(uart_status.synchronised);
    EXPECT_TRUE(pressed(train(), sandbox));
}

TEST_F(uart_pty, another_rate_reopens_the_port_and_zeroes_the_counters)
{
    software_panel panel(folder(), "reply");
    ASSERT_TRUE(panel.ready());
    auto link = connect(panel, 115200);
    EXPECT_EQ(uart_status.active_baud, 9);
    ASSERT_TRUE(poll_until(*link, [] { return uart_status.packets_received >= 3; }));
    EXPECT_EQ(panel.speed(), B115200);

    uart_status.selected_baud = 7; // 57600
    auto const lines = logged_by([&] { link->poll(); });
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "uart: connected to '" + panel.port() + "'"), 1);
    EXPECT_EQ(uart_status.baud, 57600u);
    EXPECT_EQ(uart_status.active_baud, 7);
    EXPECT_EQ(panel.speed(), B57600);
    // the counters start again from zero; the same poll may send the first frame at the new rate, and may read the
    // panel's late answer to the last frame before the reopen (the panel answers on its own thread, after the flush)
    EXPECT_LE(uart_status.packets_received, 1u);
    EXPECT_LE(uart_status.packets_sent, 1u);
    EXPECT_TRUE(uart_status.connected);
    ASSERT_TRUE(poll_until(*link, [] { return uart_status.packets_received >= 1; }));
}

TEST_F(uart_pty, switched_off_the_link_closes_the_port_and_reopens_it_when_switched_on)
{
    software_panel panel(folder(), "reply");
    ASSERT_TRUE(panel.ready());
    auto link = connect(panel);
    ASSERT_TRUE(poll_until(*link, [] { return uart_status.packets_received >= 1; }));

    uart_status.enabled = false;
    link->poll();
    EXPECT_FALSE(uart_status.connected);
    auto const sent = uart_status.packets_sent;
    for (int i = 0; i < 20; ++i)
    {
        link->poll();
    }
    EXPECT_EQ(uart_status.packets_sent, sent);

    uart_status.enabled = true;
    auto const lines =
        logged_by([&] { ASSERT_TRUE(poll_until(*link, [] { return uart_status.packets_received >= 1; })); });
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "uart: connected to '" + panel.port() + "'"), 1);
}

TEST_F(uart_pty, the_driving_mode_makes_the_link_when_configured_and_polls_it_every_frame)
{
    software_panel panel(folder(), "reply", pin0);
    ASSERT_TRUE(panel.ready());
    Global.uart = {true, panel.port(), 115200, 0.f};
    {
        standin::driver_mode driving;
        ASSERT_TRUE(driving.init());
        ASSERT_TRUE(wait_for(
            [&]
            {
                driving.on_event_poll();
                return uart_status.packets_received >= 1;
            }));
        EXPECT_TRUE(pressed(train(), sandbox)); // its bindings were read
    }
    // gone with the mode, after its final frame
    ASSERT_TRUE(wait_for([&] { return panel.received().size() >= 2 * uart_frame::output_size; }));
}

TEST_F(uart_pty, the_final_frame_puts_every_output_of_the_panel_off)
{
    software_panel panel(folder(), "reply");
    ASSERT_TRUE(panel.ready());
    auto link = connect(panel);
    ASSERT_TRUE(poll_until(*link, [] { return uart_status.packets_received >= 2; }));
    auto const frames = uart_status.packets_sent + 1;
    link.reset();

    ASSERT_TRUE(wait_for([&] { return panel.received().size() >= frames * uart_frame::output_size; }));
    auto const received = panel.received();
    ASSERT_EQ(received.size(), frames * uart_frame::output_size);
    std::vector<std::uint8_t> expected(uart_frame::output_size, 0);
    std::fill_n(expected.begin(), 4, 0xEF);
    EXPECT_EQ(std::vector<std::uint8_t>(received.end() - uart_frame::output_size, received.end()), expected);
}

TEST_F(uart_pty, a_panel_that_stops_reading_holds_no_poll_longer_than_the_time_out)
{
    software_panel panel(folder(), "stall");
    ASSERT_TRUE(panel.ready());
    auto link = connect(panel);
    link->poll(); // opens the port
    ASSERT_TRUE(wait_for([&] { return panel.waiting() >= static_cast<int>(uart_frame::input_size); }));
    using std::chrono::milliseconds;
    // generous beyond the time-out for a loaded machine; a write without one would never come back
    auto const bound = milliseconds(uart_link::write_timeout_ms + 1500);

    auto const started = steady::now();
    milliseconds longest{0};
    int blocked = 0; // polls that waited for the write's time-out
    while (blocked < 3 && steady::now() - started < std::chrono::seconds(120))
    {
        auto const before = steady::now();
        link->poll();
        auto const took = std::chrono::duration_cast<milliseconds>(steady::now() - before);
        longest = std::max(longest, took);
        if (took >= milliseconds(uart_link::write_timeout_ms / 2))
        {
            ++blocked;
        }
    }
    EXPECT_EQ(blocked, 3) << "the panel's buffers never filled";
    EXPECT_LT(longest, bound);

    // and the final frame does not hang shutdown either
    auto const before = steady::now();
    link.reset();
    EXPECT_LT(steady::now() - before, milliseconds(2 * uart_link::final_frame_timeout_ms + 1500));
}

} // namespace
