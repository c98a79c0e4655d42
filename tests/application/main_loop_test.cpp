/*
 * Drives the real main_loop with fakes on its edges and a clock that the tests and the fake
 * sleeper move. In a frame the loop first polls fake_host for events, then runs one or more
 * updates of the current fake_mode, and after them draws and lets the mode poll its input.
 * fake_mode empties the command queues inside its update, so its records show which step received
 * which command. fake_network turns the same loop into a client or a server. The fixture shares
 * Global, the current renderer, the simulation view and the sleeper with the loop, so SetUp
 * installs them and TearDown takes them back.
 */
#include "fake_simulation.h"
#include "main_loop_test_support.h"

#include "application/application_mode.h"
#include "application/command_queue.h"
#include "application/input_moments.h"
#include "application/keyboard_input.h"
#include "application/main_loop.h"
#include "application/standin_modes.h"
#include "core/globals.h"
#include "core/timer.h"
#include "gfx/null_renderer.h"
#include "gfx/renderer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <functional>
#include <random>
#include <utility>
#include <vector>

namespace
{

using namespace loop_test;

// A mode whose update runs what the test gives it; it keeps what the player's cab and the simulation received.
class fake_mode : public standin::driver_mode
{
public:
    explicit fake_mode(bool driving) : driving(driving) {}

    // The order matters here: on_update runs first and usually measures the timer, so the delta
    // stored next belongs to this step. The queues are emptied last, so a callback that looks at
    // cab_records sees what earlier steps took and not what this one takes. Camera commands are
    // left in their queue for the tests to pop.
    bool update() override
    {
        ++updates;
        bool const result = on_update ? on_update() : true;
        step_deltas.push_back(timer_sim_delta());
        auto const cab = pop_all(player);
        cab_records.insert(cab_records.end(), cab.begin(), cab.end());
        auto const sim = pop_all(simulation_recipient);
        simulation_records.insert(simulation_records.end(), sim.begin(), sim.end());
        return result;
    }
    void on_event_poll() override
    {
        ++event_polls;
        if (on_poll)
        {
            on_poll();
        }
    }
    // The loop asks this to decide what happens to vehicle and simulation commands: they are
    // dropped for a mode that answers false, while camera commands still get through.
    bool processes_commands() const override { return driving; }

    bool driving;
    std::function<bool()> on_update; // by default an update advances the clock by 20 ms and measures a step
    std::function<void()> on_poll;
    int updates = 0;
    int event_polls = 0;
    std::vector<double> step_deltas;
    std::vector<queued_command> cab_records;
    std::vector<queued_command> simulation_records;
};

// The client end of the link. A test fills due with the server's records before the run and reads
// back which step numbers the loop asked for and what it sent to the server.
class fake_client : public network::link_client
{
public:
    // Hands out the waiting records in order, one per call. With none left it returns a default
    // record, which the loop still runs as a last step of zero length.
    network::frame_record get_next_delta(int step) override
    {
        steps_asked.push_back(step);
        if (due.empty())
        {
            return {};
        }
        auto record = std::move(due.front());
        due.pop_front();
        return record;
    }
    void send_commands(command_batch const& commands) override { sent.push_back(commands); }
    std::size_t frames_received() const override { return received; }
    // Shrinks as steps take records while received stays as the test set it; the loop works out
    // its catching-up progress from the two.
    std::size_t frames_waiting() const override { return due.size(); }

    std::deque<network::frame_record> due;
    std::size_t received = 0;
    std::vector<int> steps_asked;
    std::vector<command_batch> sent;
};

// One object plays both roles: is_client makes client() return the fake client, server makes
// has_servers() true. With both left false the loop has a network but neither role.
class fake_network : public network::link_manager
{
public:
    void create_server(std::string const&, std::string const&) override {}
    void create_client(std::string const&, std::string const&) override {}
    // The batch is moved out and replaced with an empty one, so the clients' commands enter a
    // single step even if the loop asks again.
    command_batch pop_commands() override { return std::exchange(from_clients, {}); }
    void push_delta(double frame_time, double time_step, double checksum, command_batch const& commands) override
    {
        pushed.push_back({frame_time, time_step, checksum, commands});
    }
    void poll() override { ++polls; }
    network::link_client* client() override { return is_client ? &the_client : nullptr; }
    bool has_servers() const override { return server; }

    bool server = false;
    bool is_client = false;
    fake_client the_client;
    command_batch from_clients;
    std::vector<network::frame_record> pushed;
    int polls = 0;
};

// Stands in for the window and the mode stack. A test sets frames_left before a run; the run
// brings it down to zero, so a second run in the same test has to set it again or the loop ends
// before its first frame.
class fake_host : public main_loop_host
{
public:
    bool close_requested() override { return close || frames_left == 0; }
    void poll_events() override
    {
        // Counted before on_events runs, so inside that callback event_polls is the number of the
        // current frame, starting at 1.
        ++event_polls;
        // Stops at zero, because close_requested compares with exactly zero and a negative count
        // would no longer ask the loop to end.
        if (frames_left > 0)
        {
            --frames_left;
        }
        if (on_events)
        {
            on_events();
        }
    }
    application_mode* current_mode() override { return mode; }
    void poll_head_tracking() override {}
    void begin_ui_frame() override {}
    void set_progress(float value, float sub) override { progress.push_back({value, sub}); }
    void upload_script_screens() override {}
    void reset_texture_units() override {}
    // The request is cleared as it is read, so one request gives one screenshot however many
    // frames follow.
    bool take_screenshot_request() override { return std::exchange(screenshot, false); }
    // Null by default, which is the stand-alone case without any network.
    network::link_manager* network() override { return net; }

    bool close = false;
    int frames_left = 1; // the window is asked to close after this many frames
    application_mode* mode = nullptr;
    network::link_manager* net = nullptr;
    bool screenshot = false;
    std::function<void()> on_events;
    int event_polls = 0;
    std::vector<std::pair<float, float>> progress;
};

// Counts what the loop asks of the renderer. Setting draws to false makes render report failure,
// on which the loop ends without a swap.
class counting_renderer : public null_renderer
{
public:
    bool render() override
    {
        ++renders;
        return draws;
    }
    void swap_buffers() override { ++swaps; }
    void save_screenshot() override { ++screenshots; }

    bool draws = true;
    int renders = 0;
    int swaps = 0;
    int screenshots = 0;
};

// Kept outside the fixture because fake_sleep is a plain function with no fixture to write to.
// SetUp clears it so that no test sees the sleeps of another.
std::vector<std::chrono::milliseconds> sleeps;
// Moves the test clock by the requested time instead of waiting, so code that looks at the clock
// after a sleep finds the time passed and the tests take no real time.
void fake_sleep(std::chrono::milliseconds duration)
{
    sleeps.push_back(duration);
    test_clock::advance_ms(static_cast<double>(duration.count()));
}

// One draw of random_between (1, 100) from a copy of the simulation engine, as the checksum makes it.
double draw_1_100(std::mt19937& engine)
{
    double const t = static_cast<double>(engine()) / 4294967295.0;
    return (1.0 - t) * 1.0 + t * 100.0;
}

class main_loop_test : public environment
{
protected:
    // The base goes first because it starts the clock and takes the first measurements. Everything
    // the loop reads from Global is then set to known values, above all the random seed, without
    // which the checksums could not be predicted.
    void SetUp() override
    {
        environment::SetUp();
        auto renderer = std::make_unique<counting_renderer>();
        // The raw pointer is taken before ownership moves to current_renderer; it stays valid
        // until TearDown resets that.
        draw = renderer.get();
        current_renderer = std::move(renderer);
        sleeps.clear();
        set_frame_sleeper(fake_sleep);
        Global.fpslimit = 0.f;
        Global.desync = 0.f;
        Global.pause_state = 0;
        Global.simulation_random.seed(1234u);
        host.mode = &driver;
        // Both modes measure a step in their update unless a test replaces the callback. A
        // replacement that does not call timer_update leaves the timer where it was.
        driver.on_update = [this] { return measure_step(); };
        other.on_update = [this] { return measure_step(); };
        // two vehicles: (2 + 1) + 3 + (5 + 4) + 6
        world.add_vehicle("first").place = {1.0, 2.0, 3.0};
        world.add_vehicle("second").place = {4.0, 5.0, 6.0};
        // The view is a plain pointer to a member of this fixture, so TearDown clears it before
        // the fixture goes away.
        set_simulation_view(&world);
    }

    void TearDown() override
    {
        set_simulation_view(nullptr);
        set_frame_sleeper(nullptr);
        current_renderer.reset();
        Global.fpslimit = 0.f;
        Global.desync = 0.f;
        Global.pause_state = 0;
        environment::TearDown();
    }

    // The clock moves before the timer measures, so the measured step is step_ms long: 20 ms gives
    // a delta of 0.02. With paused set the clock still moves but the delta is 0.
    bool measure_step()
    {
        test_clock::advance_ms(step_ms);
        timer_update(paused);
        return true;
    }

    // Posts a press with no parameters. No release follows, so a command that repeats while held
    // stays held unless the test releases it.
    static void post(command_id command) { post_command(command, 0.0, 0.0, command_press, 0, glm::vec3(0.f)); }

    fake_simulation world;
    fake_mode driver{true};
    fake_mode other{false};
    fake_host host;
    fake_network net;
    counting_renderer* draw = nullptr;
    double step_ms = 20.0;
    bool paused = false;
};

// The share of a step's checksum that comes from the two vehicles of SetUp: 6 from the first and
// 15 from the second. It has to change together with their coordinates.
constexpr double vehicle_total = 21.0;

TEST_F(main_loop_test, stand_alone_runs_one_step_and_one_draw_per_frame)
{
    // A copy taken before the run; discarding three numbers from it must lead to the engine's
    // state after three frames, which proves one draw per step.
    auto expected = Global.simulation_random;
    host.frames_left = 3;
    main_loop loop(host);
    EXPECT_EQ(loop.run(), 0);

    EXPECT_EQ(host.event_polls, 3);
    EXPECT_EQ(driver.updates, 3);
    EXPECT_EQ(driver.event_polls, 3);
    EXPECT_EQ(draw->renders, 3);
    EXPECT_EQ(draw->swaps, 3);
    expected.discard(3);
    EXPECT_EQ(Global.simulation_random, expected);
    EXPECT_EQ(host.progress, (std::vector<std::pair<float, float>>(3, {0.f, 0.f})));
    // The duration is in microseconds: the update's 20 ms are all that moves the clock within the
    // frame.
    EXPECT_EQ(stopwatches::mainloop_total.last_duration, 20'000);

    // the checksum of a step: the vehicles' coordinates and one draw
    auto engine = Global.simulation_random;
    EXPECT_DOUBLE_EQ(step_checksum(), draw_1_100(engine) + vehicle_total);
}

// A paused step still runs the mode's update, but with a delta of zero it must not touch the
// random engine. Otherwise a pause would shift the sequence that client and server have to share.
TEST_F(main_loop_test, paused_step_draws_nothing)
{
    auto const before = Global.simulation_random;
    paused = true;
    host.frames_left = 2;
    main_loop(host).run();
    EXPECT_EQ(driver.updates, 2);
    EXPECT_EQ(driver.step_deltas, (std::vector<double>{0.0, 0.0}));
    EXPECT_EQ(Global.simulation_random, before);
    EXPECT_EQ(step_checksum(), 0.0);
}

// One command goes to the vehicle and one to the simulation; both are posted before the run and
// must be in their queues when the first update empties them.
TEST_F(main_loop_test, local_commands_reach_the_live_queues_at_the_next_step)
{
    post(command_named("mastercontrollerincrease"));
    post(command_named("timejumplarge"));
    main_loop(host).run();
    ASSERT_EQ(driver.cab_records.size(), 1u);
    EXPECT_EQ(driver.cab_records[0].command, command_named("mastercontrollerincrease"));
    ASSERT_EQ(driver.simulation_records.size(), 1u);
    EXPECT_EQ(driver.simulation_records[0].command, command_named("timejumplarge"));
}

// Frame 1 takes the press. The repeat made after its step is taken in frame 2, and the one made
// after the second step in frame 3, ahead of the release posted there. The fourth frame shows that
// nothing is repeated after the release.
TEST_F(main_loop_test, held_command_repeats_after_every_step_until_released)
{
    host.frames_left = 4;
    host.on_events = [&]
    {
        if (host.event_polls == 1)
        {
            post(command_named("trainbrakeincrease")); // held
        }
        if (host.event_polls == 3)
        {
            post_command(command_named("trainbrakeincrease"), 0.0, 0.0, command_release, 0, glm::vec3(0.f));
        }
    };
    main_loop(host).run();
    std::vector<int> actions;
    for (auto const& record : driver.cab_records)
    {
        actions.push_back(record.action);
    }
    EXPECT_EQ(actions, (std::vector<int>{command_press, command_repeat, command_repeat, command_release}));
}

TEST_F(main_loop_test, other_modes_drop_vehicle_and_simulation_commands_but_not_camera_ones)
{
    host.mode = &other;
    host.frames_left = 1;
    post(command_named("mastercontrollerincrease"));
    post(command_named("timejumplarge"));
    post(command_named("viewturn"));
    main_loop(host).run();
    EXPECT_EQ(other.updates, 1);
    EXPECT_TRUE(other.cab_records.empty());
    EXPECT_TRUE(other.simulation_records.empty());
    // fake_mode does not empty the camera queue, so the command is still there after the run.
    auto const camera_records = pop_all(camera);
    ASSERT_EQ(camera_records.size(), 1u);
    EXPECT_EQ(camera_records[0].command, command_named("viewturn"));

    // nothing of it turns up later in the driving mode
    host.mode = &driver;
    host.frames_left = 1;
    main_loop(host).run();
    EXPECT_TRUE(driver.cab_records.empty());
    EXPECT_TRUE(driver.simulation_records.empty());
    EXPECT_EQ(host.progress.size(), 1u) << "only the driving mode reports progress";
}

// Five records are waiting, so the frame runs six updates: one for each record with the server's
// step, then one for the empty record that ends the queue. Drawing and progress still happen once
// for the whole frame.
TEST_F(main_loop_test, client_runs_one_step_per_due_record_and_a_last_one_with_step_zero)
{
    net.is_client = true;
    host.net = &net;
    auto engine = Global.simulation_random;
    for (int i = 0; i < 5; ++i)
    {
        network::frame_record record;
        record.frame_time = 0.02;
        // Different steps of 0.01 to 0.05, so a record used twice, skipped or out of order shows
        // in the deltas. Their sum is the 0.15 expected at the end.
        record.time_step = 0.01 * (i + 1);
        // The copied engine moves on by one draw per record, so record i carries the checksum the
        // client must compute at its step i + 1, counted from 1. A client that drew more or less
        // often than once per step would report a desync.
        record.checksum = draw_1_100(engine) + vehicle_total;
        queued_command command;
        command.command = command_named("mastercontrollerincrease");
        // The index travels in the parameter so that the order of arrival can be checked below.
        command.param1 = i;
        record.commands[player].push_back(command);
        net.the_client.due.push_back(record);
    }
    net.the_client.received = 5;
    post(command_named("hornhighactivate")); // local: sent to the server, not run here

    std::vector<std::string> lines;
    lines = logged_by([&] { main_loop(host).run(); });

    EXPECT_EQ(driver.updates, 6);
    // The sixth call finds the queue empty and gets the default record.
    EXPECT_EQ(net.the_client.steps_asked, (std::vector<int>{1, 2, 3, 4, 5, 6}));
    ASSERT_EQ(driver.step_deltas.size(), 6u);
    for (int i = 0; i < 5; ++i)
    {
        EXPECT_DOUBLE_EQ(driver.step_deltas[i], 0.01 * (i + 1)) << "the server's step";
    }
    EXPECT_EQ(driver.step_deltas[5], 0.0);
    ASSERT_EQ(driver.cab_records.size(), 5u) << "the records' commands, and not the local one";
    for (int i = 0; i < 5; ++i)
    {
        EXPECT_EQ(driver.cab_records[i].param1, i);
    }
    ASSERT_FALSE(net.the_client.sent.empty());
    ASSERT_EQ(net.the_client.sent[0][player].size(), 1u);
    EXPECT_EQ(net.the_client.sent[0][player][0].command, command_named("hornhighactivate"));

    EXPECT_EQ(Global.desync, 0.f);
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](auto const& line) { return line.starts_with("net: "); }), 0);
    EXPECT_EQ(host.progress, (std::vector<std::pair<float, float>>{{0.f, 0.f}}));
    EXPECT_EQ(Global.simulation_random, engine) << "one draw per step with a non-zero step";
    EXPECT_NEAR(timer_sim_delta(), 0.15, 1e-12) << "after the steps the step reads the frame's simulated time";
    EXPECT_EQ(net.polls, 1);
}

TEST_F(main_loop_test, client_reports_a_desync_and_keeps_the_difference)
{
    net.is_client = true;
    host.net = &net;
    auto engine = Global.simulation_random;
    double const wild = 1e60; // a checksum too long for a small text buffer
    // Braced initialisers are evaluated from left to right, so the two draws come in the order of
    // the steps.
    double const computed[] = {draw_1_100(engine) + vehicle_total, draw_1_100(engine) + vehicle_total};
    // The first value has about sixty digits before the point when printed with %f, and the
    // complete line must still reach the log. The second is an ordinary mismatch whose difference
    // can be checked.
    for (double const received : {wild, 50.25})
    {
        network::frame_record record;
        record.time_step = 0.02;
        record.checksum = received;
        net.the_client.due.push_back(record);
    }
    net.the_client.received = 2;

    auto const lines = logged_by([&] { main_loop(host).run(); });

    char expected[2][512];
    std::snprintf(expected[0], sizeof(expected[0]), "net: desync! calculated: %f, received: %f", computed[0], wild);
    std::snprintf(expected[1], sizeof(expected[1]), "net: desync! calculated: %f, received: 50.250000", computed[1]);
    for (auto const* line : expected)
    {
        EXPECT_EQ(std::count(lines.begin(), lines.end(), std::string(line)), 1) << line;
    }
    // The difference is received minus calculated, and the later record's value replaces the
    // earlier one.
    EXPECT_FLOAT_EQ(Global.desync, static_cast<float>(50.25 - computed[1]));
    // Two records and the closing step of zero length.
    EXPECT_EQ(driver.updates, 3) << "the client goes on with the server's records";
}

// With 1500 records due the frame stops after 999 steps and leaves 501 waiting, so a client far
// behind still gets to draw. Progress is the handled share of all received frames: (2000 - 501) *
// 100 / 2000 = 74.95 percent.
TEST_F(main_loop_test, client_catching_up_stops_at_999_steps_and_shows_its_progress)
{
    net.is_client = true;
    host.net = &net;
    for (int i = 0; i < 1500; ++i)
    {
        network::frame_record record;
        record.time_step = 0.0001;
        net.the_client.due.push_back(record);
    }
    net.the_client.received = 2000;
    logged_by([&] { main_loop(host).run(); }); // every checksum differs from the records' zeros
    EXPECT_EQ(driver.updates, 999);
    ASSERT_EQ(host.progress.size(), 1u);
    EXPECT_FLOAT_EQ(host.progress[0].first, (2000.f - 501.f) * 100.f / 2000.f);
}

// The server's own command comes first and the clients' follow in the same step. The broadcast
// record must hold both, because clients run what the record holds and not their own local
// commands.
TEST_F(main_loop_test, server_adds_the_clients_commands_and_broadcasts_the_step)
{
    net.server = true;
    host.net = &net;
    post(command_named("mastercontrollerincrease"));
    queued_command remote;
    remote.command = command_named("hornlowactivate");
    net.from_clients[player].push_back(remote);

    main_loop(host).run();
    ASSERT_EQ(driver.cab_records.size(), 2u);
    EXPECT_EQ(driver.cab_records[0].command, command_named("mastercontrollerincrease"));
    EXPECT_EQ(driver.cab_records[1].command, command_named("hornlowactivate"));
    ASSERT_EQ(net.pushed.size(), 1u);
    EXPECT_DOUBLE_EQ(net.pushed[0].time_step, 0.02);
    EXPECT_EQ(net.pushed[0].commands.at(player).size(), 2u);
    EXPECT_EQ(net.polls, 1);
}

TEST_F(main_loop_test, frame_limiter_sleeps_the_rest_of_the_period)
{
    // The limit is a frame period in seconds and the second argument the time already used, in
    // milliseconds: 33.333 - 20 leaves 13.333. A frame that used 40 ms has nothing left, and a
    // period of zero or infinity means no limit.
    EXPECT_NEAR(frame_limit_remainder(1.f / 30.f, 20.f), 13.333f, 0.001f);
    EXPECT_EQ(frame_limit_remainder(1.f / 30.f, 40.f), 0.f);
    EXPECT_EQ(frame_limit_remainder(0.f, 5.f), 0.f);
    EXPECT_EQ(frame_limit_remainder(1.f / 0.f, 5.f), 0.f) << "\"fpslimit 0\" is no limit";

    Global.fpslimit = 1.f / 30.f;
    auto const start = test_clock::now;
    main_loop(host).run();
    ASSERT_EQ(sleeps.size(), 1u);
    EXPECT_EQ(sleeps[0], std::chrono::milliseconds(14)) << "13.3 ms, rounded up to whole milliseconds";
    // In nanoseconds: 20 ms of update and 14 ms of sleep.
    EXPECT_EQ(test_clock::now - start, 34'000'000);

    sleeps.clear();
    // A frame of 40 ms is longer than the period of 33.3 ms, so the loop must not sleep at all.
    step_ms = 40.0;
    host.frames_left = 1;
    main_loop(host).run();
    EXPECT_TRUE(sleeps.empty());

    Global.fpslimit = 1.f / 0.f;
    step_ms = 5.0;
    host.frames_left = 1;
    main_loop(host).run();
    EXPECT_TRUE(sleeps.empty());
}

// The target is two days, 3 ms and 1 ns away. Two sleeps of a whole day leave 3.000001 ms, which
// is rounded up to 4 so that the wait does not end early.
TEST_F(main_loop_test, long_waits_sleep_a_day_at_a_time)
{
    constexpr std::int64_t day_ms = 24 * 60 * 60 * 1000;
    auto const target = test_clock::now + (2 * day_ms + 3) * 1'000'000 + 1;
    sleep_until(target);
    EXPECT_EQ(sleeps,
              (std::vector<std::chrono::milliseconds>{
                  std::chrono::milliseconds(day_ms), std::chrono::milliseconds(day_ms), std::chrono::milliseconds(4)}));
}

// Four runs share the fixture and its counters, so the expected numbers add up from run to run.
TEST_F(main_loop_test, loop_ends_on_close_empty_stack_failed_draw_or_leaving_update)
{
    host.close = true;
    main_loop(host).run();
    EXPECT_EQ(host.event_polls, 0) << "closed before the first frame";

    host.close = false;
    host.frames_left = 5;
    host.screenshot = true;
    int frames = 0;
    driver.on_update = [&]
    {
        measure_step();
        // The count goes on in the third run, where it reaches 3; the mode is therefore not taken
        // away a second time.
        if (++frames == 2)
        {
            host.mode = nullptr; // the mode popped itself
        }
        return true;
    };
    main_loop(host).run();
    EXPECT_EQ(driver.updates, 2);
    EXPECT_EQ(draw->swaps, 2) << "the frame that emptied the stack is still presented";
    EXPECT_EQ(draw->screenshots, 1);
    // The second frame has no mode left after its update, so the input poll happened in the first
    // frame alone.
    EXPECT_EQ(driver.event_polls, 1);

    host.mode = &driver;
    host.frames_left = 5;
    // The update runs and render is called, which makes three of each, but the failed draw ends
    // the loop before the swap.
    draw->draws = false;
    main_loop(host).run();
    EXPECT_EQ(driver.updates, 3);
    EXPECT_EQ(draw->swaps, 2);

    draw->draws = true;
    host.frames_left = 5;
    driver.on_update = [] { return false; };
    main_loop(host).run();
    EXPECT_EQ(driver.updates, 4);
    EXPECT_EQ(draw->renders, 3) << "an update that asks to leave ends the frame before the drawing";
}

// A driving mode with the driving keyboard, fed by key events from the window.
TEST_F(main_loop_test, key_press_reaches_the_cab_as_press_repeat_release)
{
    driverkeyboard_input keyboard;
    keyboard.init();
    // The mode polls the keyboard after the frame's steps, while the key events themselves arrive
    // earlier, when the loop polls the host.
    driver.on_poll = [&] { keyboard.poll(); };
    int const actions[] = {command_press, command_repeat, command_release};
    // One frame more than there are key events, so the last event still has a step after it.
    host.frames_left = 4;
    host.on_events = [&]
    {
        if (host.event_polls <= 3)
        {
            keyboard.key(334, actions[host.event_polls - 1]); // num_+
        }
    };
    main_loop(host).run();
    ASSERT_EQ(driver.cab_records.size(), 3u);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(driver.cab_records[i].command, command_named("mastercontrollerincrease"));
        EXPECT_EQ(driver.cab_records[i].action, actions[i]);
        EXPECT_DOUBLE_EQ(driver.cab_records[i].time, 0.02) << "the frame's step when it was posted";
    }
}

TEST_F(main_loop_test, held_movement_key_moves_every_frame_and_stops_once)
{
    driverkeyboard_input keyboard;
    keyboard.init();
    std::vector<std::vector<queued_command>> camera_per_frame;
    // The camera queue is emptied once per frame, right after the keyboard was polled, so each
    // entry holds the commands of a single frame.
    driver.on_poll = [&]
    {
        keyboard.poll();
        camera_per_frame.push_back(pop_all(camera));
    };
    host.frames_left = 5;
    host.on_events = [&]
    {
        if (host.event_polls == 1)
        {
            keyboard.key(265, command_press); // up: moveforward
        }
        if (host.event_polls == 3)
        {
            keyboard.key(265, command_release);
        }
    };
    main_loop(host).run();
    ASSERT_EQ(camera_per_frame.size(), 5u);
    for (int frame : {0, 1})
    {
        ASSERT_EQ(camera_per_frame[frame].size(), 1u);
        EXPECT_EQ(camera_per_frame[frame][0].command, command_named("movehorizontal"));
        EXPECT_FLOAT_EQ(camera_per_frame[frame][0].param2, 0.6666667f);
    }
    // The release sends one command with zero movement. Without it the camera would have no word
    // that the key went up; the two empty frames after it show that zero is not sent again.
    ASSERT_EQ(camera_per_frame[2].size(), 1u);
    EXPECT_EQ(camera_per_frame[2][0].command, command_named("movehorizontal"));
    EXPECT_EQ(camera_per_frame[2][0].param2, 0.0);
    EXPECT_TRUE(camera_per_frame[3].empty());
    EXPECT_TRUE(camera_per_frame[4].empty());
}

// Slow frames: the window is polled every 900 ms, and a key goes down and up between two polls. The frame that sees
// both steps the simulation from the frame's start to the press, from the press to the release and from the release
// to now, so the key counts as held for as long as it was down (the main switch, the horn, the vigilance button and
// the controllers read the hold from the steps between press and release). What reads the time step after the steps
// (the renderer's animations, the mode's input poll) gets the frame's whole time, as after a frame of one step, and
// the next frame, of 300 ms, steps its own time.
TEST_F(main_loop_test, a_key_down_and_up_between_two_slow_frames_holds_for_as_long_as_it_was_down)
{
    std::vector<std::size_t> records_before;
    driver.on_update = [&] {
        timer_update(false);
        // Runs before fake_mode empties the queues, so the number leaves out what the current step
        // is about to take.
        records_before.push_back(driver.cab_records.size());
        return true;
    };
    std::vector<double> after_steps;
    driver.on_poll = [&] { after_steps.push_back(timer_sim_delta()); };
    // Offsets count from the last measurement, which is the start of the frame being built up;
    // milliseconds become the clock's nanoseconds.
    auto const at = [](double ms) { return timer_last_measurement() + static_cast<std::int64_t>(ms * 1e6); };
    auto const post_at = [](std::int64_t moment, command_id command, int action) {
        // The scope sets the moment that the posted command counts from. It must live until
        // post_command has run.
        input_moments::scope const when(moment);
        post_command(command, 0.0, 0.0, action, 0, glm::vec3(0.f));
    };
    auto const close = command_named("linebreakerclose");
    auto const brake = command_named("trainbrakeincrease"); // held: repeated after every step
    host.frames_left = 3;
    host.on_events = [&] {
        if (host.event_polls == 2)
        {
            post_at(at(100.0), close, command_press);
            post_at(at(100.0), brake, command_press);
            post_at(at(700.0), close, command_release);
            post_at(at(700.0), brake, command_release);
        }
        // The clock moves after the posts, so both moments lie between the frame's start and the
        // time the update sees. A key moment splits the frame: 900 ms with events at 100 and 700
        // become steps of 100, 600 and 200 ms.
        test_clock::advance_ms(host.event_polls == 3 ? 300.0 : 900.0);
    };
    main_loop(host).run();

    // frame 1: one step; frame 2: the start to the press, the hold, the release to now; frame 3: one step
    ASSERT_EQ(driver.step_deltas.size(), 5u);
    EXPECT_NEAR(driver.step_deltas[1], 0.1, 1e-9);
    EXPECT_NEAR(driver.step_deltas[2], 0.6, 1e-9) << "the hold is the time between the key's press and release";
    EXPECT_NEAR(driver.step_deltas[3], 0.2, 1e-9);
    EXPECT_NEAR(driver.step_deltas[1] + driver.step_deltas[2] + driver.step_deltas[3], 0.9, 1e-9);
    EXPECT_NEAR(driver.step_deltas[4], 0.3, 1e-9) << "the next frame is one step of its own time";
    ASSERT_EQ(after_steps.size(), 3u);
    EXPECT_NEAR(after_steps[0], 0.9, 1e-9);
    EXPECT_NEAR(after_steps[1], 0.9, 1e-9) << "read after the steps: the split frame's whole time, not its last step";
    EXPECT_NEAR(after_steps[2], 0.3, 1e-9);

    // what each step takes (counted before it takes it): the presses go to the hold's step, the brake's repeat and
    // the releases to the last step of the frame
    ASSERT_EQ(records_before, (std::vector<std::size_t>{0, 0, 0, 2, 5}));
    EXPECT_EQ(driver.cab_records[0].command, close);
    EXPECT_EQ(driver.cab_records[0].action, command_press);
    EXPECT_EQ(driver.cab_records[2].command, brake);
    EXPECT_EQ(driver.cab_records[2].action, command_repeat);
    EXPECT_NEAR(driver.cab_records[2].time, 0.6, 1e-9) << "a held command's repeat carries the step it was held for";
    EXPECT_EQ(driver.cab_records[3].action, command_release);
    EXPECT_EQ(driver.cab_records[4].action, command_release);
}

// A frame of more than a second simulates a second, as one step would: its steps keep their shares of it.
TEST_F(main_loop_test, the_steps_of_a_frame_longer_than_a_second_share_one_second)
{
    driver.on_update = [&] {
        timer_update(false);
        return true;
    };
    auto const close = command_named("linebreakerclose");
    host.frames_left = 2;
    host.on_events = [&] {
        if (host.event_polls == 2)
        {
            // The frame lasts 4000 ms, with the press at 1000 and the release at 3000. The parts
            // of 1000, 2000 and 1000 ms are a quarter, a half and a quarter, so one simulated
            // second is split into 0.25, 0.5 and 0.25.
            for (auto const& [ms, action] : {std::pair{1000.0, command_press}, std::pair{3000.0, command_release}})
            {
                input_moments::scope const when(timer_last_measurement() + static_cast<std::int64_t>(ms * 1e6));
                post_command(close, 0.0, 0.0, action, 0, glm::vec3(0.f));
            }
        }
        test_clock::advance_ms(4000.0);
    };
    main_loop(host).run();
    // One step for the first frame, which had no key events, and three for the second.
    ASSERT_EQ(driver.step_deltas.size(), 4u);
    EXPECT_NEAR(driver.step_deltas[1], 0.25, 1e-9);
    EXPECT_NEAR(driver.step_deltas[2], 0.5, 1e-9);
    EXPECT_NEAR(driver.step_deltas[3], 0.25, 1e-9);
}

} // namespace
