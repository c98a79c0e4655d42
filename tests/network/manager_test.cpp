/*
 * Runs servers and clients in one process over an in-memory backend and checks the handshake, the
 * frames, the command requests and who may send what. Commands go from a client to the server,
 * which hands them out through pop_commands; a test passes them back with the next step, and the
 * frame made from it reaches every live client. Nothing travels until the managers are polled, so
 * the tests count polls. Frames are also written to a backbuffer file, from which late and
 * returning clients catch up. Settings and time are global, so the fixture saves the settings and
 * the tests move a clock of their own.
 */
#include "network/manager.h"

#include "application/command.h"
#include "application/player_cab.h"
#include "core/globals.h"
#include "tests/application/fake_simulation.h"
#include "tests/network/memory_backend.h"
#include "tests/support/log_lines.h"
#include "tests/support/saved_value.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/test_clock.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace
{

using namespace network;
using test_network::memory_backend;
using test_network::memory_backend_name;
using test_network::memory_connection;

// The text does nothing for this command here; tests use it as a label to tell which request came
// through.
queued_command vehicle_command(char const* text = "")
{
    queued_command c;
    c.command = command_named("mastercontrollerincrease");
    c.text = text;
    return c;
}

constexpr command_recipient other_train = make_recipient(command_recipient_kind::vehicle, 7);
constexpr command_recipient to_simulation = make_recipient(command_recipient_kind::simulation);

// A command for the whole scenery, which any client may send.
queued_command event_command(std::string text)
{
    queued_command c;
    c.command = command_named("queueevent");
    c.text = std::move(text);
    return c;
}

// A server and its clients in one process: every client shares the settings of the server, so its seed matches.
class network_session : public ::testing::Test
{
protected:
    // The saved_value members below are built before this body runs, so they hold the settings
    // from before these assignments.
    network_session()
    {
        Global.randomseed = 1234;
        Global.start_time = 42;
        Global.start_time_ready = true;
        Global.sceneryfile = "demo.scn";
    }

    // Each server writes its backbuffer to the same path in the test's scratch folder, so a test
    // can look at the file and a second server would meet the first one's. The limit is in bytes.
    std::unique_ptr<manager> make_server(std::uint64_t limit = default_backbuffer_limit)
    {
        manager::options options;
        options.backbuffer_path = folder.path() / "backbuffer.bin";
        options.backbuffer_limit = limit;
        auto made = std::make_unique<manager>(options);
        made->create_server(memory_backend_name, address);
        return made;
    }
    // Uses the default options: the backbuffer belongs to the serving side.
    std::unique_ptr<manager> make_client()
    {
        auto made = std::make_unique<manager>();
        made->create_client(memory_backend_name, address);
        return made;
    }
    // Polls the backend and every manager given, `count` times.
    template <typename... Managers> void poll(int count, Managers&... managers)
    {
        for (int i = 0; i < count; ++i)
        {
            (managers->poll(), ...);
        }
    }
    // A time step above zero makes a frame even without commands. Only the checksum varies, so the
    // tests use it as the number of the frame.
    static void step(manager& server, int checksum, command_batch const& commands = {})
    {
        server.push_delta(0.02, 0.01, checksum, commands);
    }
    // The checksums of the frames the client holds, taken out: with nothing received for over a second, the
    // client's pacing hands out every waiting frame.
    static std::vector<int> take_frames(manager& client)
    {
        std::vector<int> checksums;
        while (client.client()->frames_waiting() > 0)
        {
            // Advanced before each frame, not once for all, because the pacing looks at the time
            // again for every request.
            test_clock::advance(2.0);
            checksums.push_back(static_cast<int>(client.client()->get_next_delta(1).checksum));
        }
        return checksums;
    }
    static std::vector<int> range(int first, int last)
    {
        std::vector<int> values;
        for (int i = first; i <= last; ++i)
            values.push_back(i);
        return values;
    }
    // The server's side of a connection, counted in the order the clients came. The cast holds
    // because the servers here are made with the memory backend. An index without a connection
    // makes at() throw.
    std::shared_ptr<memory_connection> server_end(manager& server, std::size_t index = 0)
    {
        return std::static_pointer_cast<memory_connection>(server.servers().front()->connections().at(index));
    }

    memory_backend& backend = memory_backend::registered();
    test_clock clock;
    // The backend is shared by all tests, so the test's name in the address keeps their sessions
    // apart.
    std::string address = "session-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name());
    temp_folder folder;
    // Built before the constructor's body and destroyed after the test, so these span every change
    // made to the settings in between.
    saved_value<std::uint32_t> seed{Global.randomseed};
    saved_value<std::int64_t> start{Global.start_time};
    saved_value<bool> ready{Global.start_time_ready};
    saved_value<std::string> scenery{Global.sceneryfile};
    saved_value<std::mt19937> engine{Global.simulation_random};
};

TEST_F(network_session, a_zero_step_makes_a_frame_only_with_commands)
{
    auto server = make_server();
    auto client = make_client();
    // Four rounds take a new client from connecting to live when there is nothing to replay.
    poll(4, server, client);
    ASSERT_EQ(client->client()->current()->state, connection_state::live);

    server->push_delta(0.02, 0.0, 5.0, {});
    // No time passed and nobody sent a command, so there is nothing to record or to send.
    EXPECT_EQ(std::filesystem::file_size(folder.path() / "backbuffer.bin"), 0u);
    command_batch commands;
    commands[other_train].push_back(vehicle_command());
    server->push_delta(0.02, 0.0, 6.0, commands);
    poll(2, server, client);
    // Only the frame with commands arrives; the empty one before it would have shown as a 5.
    EXPECT_EQ(take_frames(*client), std::vector<int>{6});
    EXPECT_GT(std::filesystem::file_size(folder.path() / "backbuffer.bin"), 0u);
}

TEST_F(network_session, a_late_client_gets_the_backbuffer_in_batches_then_live_frames)
{
    auto server = make_server();
    for (int i = 1; i <= 700; ++i)
        step(*server, i);
    auto client = make_client();
    // Three rounds leave the client in the middle of its replay, before it is live.
    poll(3, server, client);
    step(*server, 701); // while catching up: reaches it through the backbuffer
    poll(6, server, client);
    step(*server, 702); // live
    poll(2, server, client);
    // Every frame once and in order: the change from replay to live neither loses nor repeats any.
    EXPECT_EQ(take_frames(*client), range(1, 702));
    auto const end = server_end(*server);
    EXPECT_EQ(end->state, connection_state::live);
    // hello, three batches of replay, then one live frame
    EXPECT_EQ(end->batches, (std::vector<std::size_t>{1, 300, 300, 101, 1}));
}

TEST_F(network_session, an_empty_backbuffer_sends_the_client_live_at_once)
{
    auto server = make_server();
    auto client = make_client();
    poll(4, server, client);
    // With nothing to replay, the client goes live without any step having been made.
    EXPECT_EQ(server_end(*server)->state, connection_state::live);
    step(*server, 1);
    poll(2, server, client);
    EXPECT_EQ(take_frames(*client), std::vector<int>{1});
}

TEST_F(network_session, a_reconnecting_client_goes_on_after_its_last_frame)
{
    auto server = make_server();
    auto client = make_client();
    poll(4, server, client);
    for (int i = 1; i <= 250; ++i)
        step(*server, i);
    poll(2, server, client);
    EXPECT_EQ(take_frames(*client), range(1, 250));

    // Cut from the server's side, so the client finds out by itself. The ten frames made next have
    // no live client and can reach it only through the backbuffer.
    server_end(*server)->disconnect();
    for (int i = 251; i <= 260; ++i)
        step(*server, i);
    // One round more than the 60 polls between attempts, so the client has started to connect
    // again. The eight after it cover the handshake and the replay.
    poll(61, server, client);
    poll(8, server, client);
    EXPECT_EQ(client->client()->current()->state, connection_state::live);
    // The count goes on across the two connections. It tells where the replay has to start; from
    // zero, the first 250 frames would come again.
    EXPECT_EQ(client->client()->frames_received(), 260u);
    EXPECT_EQ(take_frames(*client), range(251, 260));
}

TEST_F(network_session, a_refused_connect_is_tried_again_sixty_polls_later)
{
    log_lines const log;
    auto client = make_client(); // nobody listens
    // The cast gives access to the counter of connection attempts, which only the memory backend's
    // client has.
    auto& made = static_cast<test_network::memory_client&>(*client->client());
    // The first poll tries at once. The next 59 do nothing, and the one after them, 60 polls after
    // the first attempt, tries again.
    poll(1, client);
    EXPECT_EQ(made.connects, 1);
    poll(59, client);
    EXPECT_EQ(made.connects, 1);
    poll(1, client);
    EXPECT_EQ(made.connects, 2);
    EXPECT_EQ(log.count_starting_with("net: failed to connect: "), 2u);
    // Each failed attempt gives both lines, so two attempts give two of each.
    EXPECT_EQ(log.count_starting_with("net: peer dropped"), 2u);
}

TEST_F(network_session, requests_for_one_recipient_keep_their_order_and_two_servers_share_the_frames)
{
    auto server = make_server();
    auto second_address = address + "-second";
    // One manager serves on two addresses; the clients below are split between them.
    server->create_server(memory_backend_name, second_address);
    auto first = make_client();
    auto second = std::make_unique<manager>();
    second->create_client(memory_backend_name, second_address);
    poll(4, server, first, second);

    command_batch a, b, c;
    a[to_simulation].push_back(event_command("a"));
    b[to_simulation].push_back(event_command("b"));
    c[to_simulation].push_back(event_command("c"));
    // Two separate messages from one peer, whose order must survive the merge with the other
    // server's request.
    first->client()->send_commands(a);
    first->client()->send_commands(b);
    second->client()->send_commands(c);
    poll(2, server, first, second);
    auto const popped = server->pop_commands();
    // The requests of both servers for one recipient are joined under a single key.
    ASSERT_EQ(popped.size(), 1u);
    std::vector<std::string> texts;
    for (auto const& command : popped.at(to_simulation))
        texts.push_back(command.text);
    EXPECT_EQ(texts, (std::vector<std::string>{"a", "b", "c"}));
    // Taking the commands empties the queue; otherwise the next step would run them a second time.
    EXPECT_TRUE(server->pop_commands().empty());

    // A single step reaches the clients of both servers.
    step(*server, 9, popped);
    poll(2, server, first, second);
    EXPECT_EQ(take_frames(*first), std::vector<int>{9});
    EXPECT_EQ(take_frames(*second), std::vector<int>{9});
}

TEST_F(network_session, a_step_takes_what_fits_into_one_frame_and_the_rest_waits)
{
    auto server = make_server();
    std::vector<std::unique_ptr<manager>> clients;
    for (int i = 0; i < 3; ++i)
        clients.push_back(make_client());
    auto poll_all = [&](int count)
    {
        for (int i = 0; i < count; ++i)
        {
            server->poll();
            for (auto const& client : clients)
                client->poll();
        }
    };
    poll_all(4);
    // three requests of about 40000 bytes each, from three peers: two fit into one step's share of a frame
    char name = 'a';
    for (auto const& client : clients)
    {
        command_batch batch;
        // Each client fills its text with a letter of its own, so the first character tells who
        // sent a request.
        batch[to_simulation].push_back(event_command(std::string(40000, name++)));
        client->client()->send_commands(batch);
        // Polled after each request, so the server receives them in the order a, b, c.
        poll_all(2);
    }
    auto first = server->pop_commands();
    // About 80000 bytes fit and 120000 would not. The third request stays queued whole instead of
    // being cut or dropped.
    ASSERT_EQ(first.at(to_simulation).size(), 2u);
    EXPECT_EQ(first.at(to_simulation)[0].text[0], 'a');
    EXPECT_EQ(first.at(to_simulation)[1].text[0], 'b');
    step(*server, 1, first); // fits one frame
    poll_all(2);
    EXPECT_EQ(take_frames(*clients[0]), std::vector<int>{1});
    auto second = server->pop_commands();
    ASSERT_EQ(second.at(to_simulation).size(), 1u);
    EXPECT_EQ(second.at(to_simulation)[0].text[0], 'c');
}

TEST_F(network_session, a_peer_with_too_much_waiting_is_dropped)
{
    auto server = make_server();
    auto client = make_client();
    poll(4, server, client);
    // The same size as in the test above, where one request from each peer was accepted. Here both
    // come from one peer, and together they pass what a single peer may have waiting.
    for (int i = 0; i < 2; ++i)
    {
        command_batch batch;
        batch[to_simulation].push_back(event_command(std::string(40000, 'x')));
        client->client()->send_commands(batch);
    }
    log_lines const log;
    poll(2, server, client);
    EXPECT_EQ(server_end(*server)->state, connection_state::dropped);
    // The first request was within the bound, but it goes with the peer that sent it.
    EXPECT_TRUE(server->pop_commands().empty());
    EXPECT_EQ(log.count_starting_with("net: Bad request: too many commands waiting"), 1u);
}

TEST_F(network_session, a_client_adopts_the_first_hello_and_refuses_another_seed_later)
{
    auto client = make_client();
    // Marks the settings as not yet agreed with a server, which lets the first hello set them.
    Global.start_time_ready = false;
    // The first argument is true for a client's end, as here, and false where a test hands the
    // connection to a server.
    auto peer = std::make_shared<memory_connection>(true, backend);
    server_hello hello;
    hello.seed = 77;
    hello.start_time = 1000;
    hello.scenery = "other/route.scn";
    // Handed over directly, without the backend, so the outcome is there as soon as the call
    // returns.
    client->client()->handle_message(*peer, std::make_shared<server_hello>(hello));
    EXPECT_EQ(peer->state, connection_state::live);
    EXPECT_EQ(Global.randomseed, 77u);
    EXPECT_EQ(Global.start_time, 1000);
    EXPECT_EQ(Global.sceneryfile, "other/route.scn");
    EXPECT_TRUE(Global.start_time_ready);
    std::mt19937 expected(77);
    // The global generator has been seeded again as well: its first number equals that of a new
    // generator seeded with 77. Drawing it moves the global generator on.
    EXPECT_EQ(Global.simulation_random(), expected());

    log_lines const log;
    // A new connection, since a second hello on the old one would be refused for being the second.
    // The seed must be the reason here.
    auto again = std::make_shared<memory_connection>(true, backend);
    hello.seed = 78;
    client->client()->handle_message(*again, std::make_shared<server_hello>(hello));
    EXPECT_EQ(again->state, connection_state::dropped);
    // The refused hello leaves the adopted seed in place.
    EXPECT_EQ(Global.randomseed, 77u);
    EXPECT_EQ(log.count_starting_with("net: seed mismatch"), 1u);
}

TEST_F(network_session, a_client_drops_a_server_that_sends_what_it_may_not)
{
    auto client = make_client();
    // Takes the seed in force at the call, so the seed check passes and each case is decided by
    // the fault it names.
    auto hello_with = [](std::string scenery)
    {
        auto hello = std::make_shared<server_hello>();
        hello->seed = Global.randomseed;
        hello->scenery = std::move(scenery);
        return hello;
    };
    // Sets only the two values that are checked for range; the rest of the frame keeps its
    // defaults.
    auto frame_with = [](double step, double checksum)
    {
        auto frame = std::make_shared<frame_info>();
        frame->time_step = step;
        frame->checksum = checksum;
        return frame;
    };
    struct case_
    {
        char const* name;
        std::vector<message_ptr> messages;
        bool dropped;
    };
    // The cases that test something after the handshake begin with a good hello. In
    // "a/../../x.scn" the first ".." only returns to the start and the second one leaves the tree.
    // The last row shows what is still accepted: a backslash in the scenery's name and a step of
    // exactly one second.
    std::vector<case_> const cases{
        {"a frame before the hello", {frame_with(0.01, 0)}, true},
        {"a second hello", {hello_with("a.scn"), hello_with("a.scn")}, true},
        {"an absolute scenery", {hello_with("/etc/x.scn")}, true},
        {"a scenery outside the tree", {hello_with("a/../../x.scn")}, true},
        {"a client's hello", {std::make_shared<client_hello>()}, true},
        {"a command request", {hello_with("a.scn"), std::make_shared<request_command>()}, true},
        {"a step over a second", {hello_with("a.scn"), frame_with(1.5, 0)}, true},
        {"a negative step", {hello_with("a.scn"), frame_with(-0.01, 0)}, true},
        {"a checksum not a number", {hello_with("a.scn"), frame_with(0.01, std::nan(""))}, true},
        {"a good hello and frame", {hello_with("a\\b.scn"), frame_with(1.0, 3)}, false},
    };
    for (auto const& c : cases)
    {
        // A new connection for each case, so a peer dropped by one row doesn't decide the next.
        auto peer = std::make_shared<memory_connection>(true, backend);
        for (auto const& message : c.messages)
            peer->set_handler([&](connection& from, message_ptr const& m) { client->client()->handle_message(from, m); });
        for (auto const& message : c.messages)
            peer->receive(message);
        // Compares two booleans, so the good row fails if its peer is dropped just as a bad row
        // does if its peer stays.
        EXPECT_EQ(peer->state == connection_state::dropped, c.dropped) << c.name;
    }
}

// The cab of the server's own user. Only its number, 3, matters to these tests; the other members
// give empty answers.
class fake_cab : public player_cab
{
public:
    std::uint16_t network_id() override { return 3; }
    std::string control_name(TSubModel const*) const override { return {}; }
    std::optional<vehicle_controls> controlled_vehicle() const override { return std::nullopt; }
    std::optional<vehicle_controls> occupied_vehicle() const override { return std::nullopt; }
    simulated_vehicle* vehicle() const override { return nullptr; }
    void export_feedback_state(cab_feedback_state&) const override {}
    void set_master_controller_demand(double) override {}
};

struct player_train_guard
{
    // Keeps the pointer itself, so the cab must outlive the guard: declare the cab first. The
    // destructor puts in an empty source, and no later test can reach a cab that is gone.
    explicit player_train_guard(player_cab* cab) { set_player_train_source([cab] { return cab; }); }
    ~player_train_guard() { set_player_train_source({}); }
};

// Asks to take over the named vehicle. The second parameter is the number of the cab given up for
// it, with 0 where there is none.
queued_command enter(std::string vehicle, double leaving = 0.0)
{
    queued_command c;
    c.command = command_named("entervehicle");
    c.text = std::move(vehicle);
    c.param2 = leaving;
    c.freefly = true; // asked from the free view, as the driving mode asks
    return c;
}

command_recipient cab(std::uint16_t id)
{
    return make_recipient(command_recipient_kind::vehicle, id);
}

TEST_F(network_session, the_server_keeps_what_only_its_own_user_may_do)
{
    fake_cab own;
    player_train_guard const guard(&own);
    auto server = make_server();
    auto client = make_client();
    poll(4, server, client);

    // These commands carry no text, just the second parameter, which for "entervehicle" names the
    // cab being left.
    auto simulation = [](char const* name, double param2 = 0.0)
    {
        queued_command c;
        c.command = binding_command(name);
        c.param2 = param2;
        return c;
    };
    queued_command camera;
    camera.command = binding_command("viewturn");
    command_batch batch;
    // A batch of requests that are not the client's to make, with one at the end that is. It shows
    // that the server sorts record by record and does not refuse the whole message.
    batch[make_recipient(command_recipient_kind::camera)].push_back(camera);
    for (char const* name : {"quitsimulation", "pausetoggle", "focuspauseset", "debugtoggle", "timejump",
                             "timejumplarge", "timejumpsmall", "setdatetime", "setweather", "settemperature"})
        batch[to_simulation].push_back(simulation(name));
    // Names cab 3 as the one left, which is the cab of the server's user.
    batch[to_simulation].push_back(simulation("entervehicle", 3));
    batch[cab(0)].push_back(vehicle_command());
    batch[cab(3)].push_back(vehicle_command());
    batch[to_simulation].push_back(event_command("kept"));

    log_lines const log;
    client->client()->send_commands(batch);
    // The same batch again: the permitted command must come through twice, while the log mentions
    // the others once.
    client->client()->send_commands(batch);
    poll(2, server, client);
    // Asking for too much costs the request, not the connection. That differs from the malformed
    // requests further down, which drop the peer.
    EXPECT_NE(server_end(*server)->state, connection_state::dropped);
    auto const popped = server->pop_commands();
    // No entry remains for the camera or for the cabs 0 and 3; even their keys are gone.
    ASSERT_EQ(popped.size(), 1u);
    ASSERT_EQ(popped.at(to_simulation).size(), 2u);
    EXPECT_EQ(popped.at(to_simulation)[0].text, "kept");
    EXPECT_EQ(log.count_starting_with("net: a client's command for another user was left out"), 1u);
}

// The trains of the session, as the server's simulation holds them: its own user's "a" with a coach, "b" with a
// coach and "c" alone; its own user drives "a" from cab 3.
class taking_trains_over : public network_session
{
protected:
    // The members are complete when this body runs, so the server and both clients exist and are
    // live after the polls. Cab 3 is put into "a" to match the number that the server's own cab
    // reports.
    taking_trains_over()
    {
        for (char const* name : {"a", "a1", "b", "b1", "c"})
            world.add_vehicle(name);
        couple("a", "a1");
        couple("b", "b1");
        world.cabs.push_back({3, world.find_vehicle("a")});
        set_simulation_view(&world);
        poll(4, server, first, second);
    }
    // The view is a global pointer to world, so it is cleared before the members, world among
    // them, are destroyed.
    ~taking_trains_over() override { set_simulation_view(nullptr); }

    // Links both vehicles, each to the other, so a consist can be followed from either end. Both
    // names must already be in the world.
    void couple(char const* ahead, char const* behind)
    {
        auto* front = static_cast<fake_vehicle*>(world.find_vehicle(ahead));
        auto* back = static_cast<fake_vehicle*>(world.find_vehicle(behind));
        front->behind = back;
        back->ahead = front;
    }
    // The records delivered to the server, then what its next step takes of them.
    command_batch requests(std::vector<std::pair<manager*, command_batch>> const& sent)
    {
        // Everything is sent before the first poll, so requests of different clients compete
        // within the same step.
        for (auto const& [client, batch] : sent)
            client->client()->send_commands(batch);
        poll(2, server, first, second);
        return server->pop_commands();
    }
    // The server's step, in which its simulation made the cabs given (the take-overs the step ran).
    void step_making(std::vector<std::pair<std::uint16_t, char const*>> const& cabs, command_batch const& ran)
    {
        // The cabs are added before the step because the server looks for them in the world when
        // it handles the commands that were run.
        for (auto const& [id, vehicle] : cabs)
            world.cabs.push_back({id, world.find_vehicle(vehicle)});
        step(*server, 1, ran);
    }
    static command_batch one(command_recipient recipient, queued_command record)
    {
        command_batch batch;
        batch[recipient].push_back(std::move(record));
        return batch;
    }
    // Gives an empty list for a recipient without commands, where at() would throw, so absence can
    // be compared like any other result.
    static std::vector<std::string> texts(command_batch const& popped, command_recipient recipient)
    {
        std::vector<std::string> found;
        if (popped.contains(recipient))
            for (auto const& record : popped.at(recipient))
                found.push_back(record.text);
        return found;
    }

    // The order matters: the guard points to own and the server looks into world. Destroyed in
    // reverse, the clients and the server go first, then the world, the guard and the cab.
    fake_cab own;
    player_train_guard const guard{&own};
    fake_simulation world;
    std::unique_ptr<manager> server = make_server();
    std::unique_ptr<manager> first = make_client();
    std::unique_ptr<manager> second = make_client();
};

TEST_F(taking_trains_over, a_client_drives_the_train_it_took_over_and_no_other)
{
    // before it takes a train over, a client drives none
    auto popped = requests({{first.get(), one(cab(5), vehicle_command("before"))}});
    // Cab 5 does not exist yet, and the client has not asked for a train, so its command is left
    // out.
    EXPECT_TRUE(popped.empty());

    // the take-over keeps its free-view flag; nobody else may take that consist over meanwhile
    popped = requests({{first.get(), one(to_simulation, enter("b1"))}, {second.get(), one(to_simulation, enter("b"))}});
    // The clients name different vehicles, but "b" and "b1" are coupled and count as one train.
    // The first request gets it.
    ASSERT_EQ(texts(popped, to_simulation), std::vector<std::string>{"b1"});
    EXPECT_TRUE(popped.at(to_simulation)[0].freefly);
    // Cab 5 appears in "b1" in the step that ran the first client's request, which is how the
    // server learns that the cab is that client's.
    step_making({{5, "b1"}}, popped);

    auto mine = vehicle_command("mine");
    // Set on purpose, to show below that the server clears it for a command to a cab, though it is
    // kept for a take-over.
    mine.freefly = true;
    command_batch batch;
    batch[cab(5)].push_back(mine);
    batch[cab(3)].push_back(vehicle_command("the server's user's"));
    batch[cab(6)].push_back(vehicle_command("nobody's"));
    command_batch others;
    others[cab(5)].push_back(vehicle_command("not the second's"));
    // Each of these is refused for a reason of its own, given beside it, so one check less in the
    // server would let one of them through.
    others[to_simulation] = {
        enter("b"),         // a train another client drives
        enter("a1"),        // the server's user's train
        enter("c", 5),      // leaving a cab that is not its own
        enter("ghostview"), // no vehicle of the name
    };
    popped = requests({{first.get(), batch}, {second.get(), others}});
    // Of all the requests in both batches, only the one for the first client's own cab is left.
    EXPECT_EQ(popped.size(), 1u);
    ASSERT_EQ(texts(popped, cab(5)), std::vector<std::string>{"mine"});
    EXPECT_FALSE(popped.at(cab(5))[0].freefly); // on the cab addressed, not through the free camera's reach
    // None of the refused requests counts as a broken message, so both clients stay connected.
    for (auto const& end : server->servers().front()->connections())
        EXPECT_NE(end->state, connection_state::dropped);
}

TEST_F(taking_trains_over, a_train_left_for_another_is_free_and_the_trains_of_a_client_gone_wait_for_it)
{
    step_making({{5, "b"}}, requests({{first.get(), one(to_simulation, enter("b"))}}));
    // the first client moves on to "c", leaving its cab in "b", whose train the computer drives again
    step_making({{6, "c"}}, requests({{first.get(), one(to_simulation, enter("c", 5))}}));
    // One command for the cab it left and one for the cab it has now; only the second may pass.
    command_batch batch;
    batch[cab(5)].push_back(vehicle_command("left"));
    batch[cab(6)].push_back(vehicle_command("new"));
    auto popped = requests({{first.get(), batch}});
    EXPECT_EQ(texts(popped, cab(6)), std::vector<std::string>{"new"});
    EXPECT_FALSE(popped.contains(cab(5)));
    // the second client takes "b" over: its cab is there already
    step_making({}, requests({{second.get(), one(to_simulation, enter("b1"))}}));
    // No new cab was made for this take-over. The server finds cab 5 already standing in the train
    // and gives it to the second client.
    popped = requests({{second.get(), one(cab(5), vehicle_command("taken"))}});
    EXPECT_EQ(texts(popped, cab(5)), std::vector<std::string>{"taken"});

    // the first client is gone; its cab waits for it, and the first to command it again is its user
    first->client()->current()->disconnect();
    poll(2, server, first, second);
    // A step without commands while the client is away, which must not release its cab.
    step(*server, 2, {});
    // meanwhile no other client takes its train over
    popped = requests({{second.get(), one(to_simulation, enter("c"))}});
    EXPECT_TRUE(popped.empty());
    // Enough polls for the next attempt to fall due, and four more for the handshake and the
    // replay.
    poll(client::reconnect_interval + 4, server, first, second); // the first client connects anew
    ASSERT_TRUE(first->client()->current() != nullptr && first->client()->current()->state == connection_state::live);
    popped = requests({{first.get(), one(cab(6), vehicle_command("back"))}});
    // It comes back on a new connection and has not asked for the train again. Its first command
    // to the waiting cab is enough to claim it.
    EXPECT_EQ(texts(popped, cab(6)), std::vector<std::string>{"back"});
    popped = requests({{second.get(), one(cab(6), vehicle_command("the first's again"))}});
    // Once claimed, the cab is closed to the second client again.
    EXPECT_TRUE(popped.empty());
}

TEST_F(network_session, requests_that_break_the_rules_drop_the_peer)
{
    auto server = make_server();
    auto record = [](command_id id, double param1 = 0.0)
    {
        queued_command c;
        c.command = id;
        c.param1 = param1;
        return c;
    };
    struct case_
    {
        char const* name;
        command_recipient recipient;
        queued_command record;
    };
    // Each row breaks one rule: the command's number, its match with the recipient, the recipient
    // itself or the range of a parameter.
    std::vector<case_> const cases{
        {"an unknown command", other_train, record(355)},
        {"no command", other_train, record(-1)},
        {"a vehicle command to the simulation", make_recipient(command_recipient_kind::simulation), vehicle_command()},
        {"a simulation index", make_recipient(command_recipient_kind::simulation, 2), record(binding_command("entervehicle"))},
        {"an unknown recipient kind", 0x20001, vehicle_command()},
        {"a parameter not a number", other_train, record(vehicle_command().command, std::nan(""))},
    };
    for (auto const& c : cases)
    {
        // A new client for each row, as the previous one was dropped. It is the latest to connect,
        // so back() below is its connection on the server.
        auto client = make_client();
        poll(4, server, client);
        command_batch batch;
        batch[c.recipient].push_back(c.record);
        client->client()->send_commands(batch);
        poll(2, server, client);
        EXPECT_EQ(server->servers().front()->connections().back()->state, connection_state::dropped) << c.name;
        // The broken request must not reach the simulation before its peer goes.
        EXPECT_TRUE(server->pop_commands().empty()) << c.name;
    }
}

TEST_F(network_session, a_request_before_the_hello_drops_the_peer)
{
    auto server = make_server();
    // Handed to the server without a client behind it, which allows messages that a real client
    // would not send at this point.
    auto peer = std::make_shared<memory_connection>(false, backend);
    server->servers().front()->accept(peer);
    auto request = std::make_shared<request_command>();
    request->commands[other_train].push_back(vehicle_command());
    peer->receive(request);
    EXPECT_EQ(peer->state, connection_state::dropped);
    EXPECT_TRUE(server->pop_commands().empty());

    struct case_
    {
        char const* name;
        std::vector<message_ptr> messages;
    };
    auto hello = std::make_shared<client_hello>();
    auto old_hello = std::make_shared<client_hello>();
    old_hello->version = 1;
    // The last message of each row is the one that breaks the rule. Where a good hello stands
    // before it, the peer has passed the handshake and is dropped for that message alone.
    std::vector<case_> const cases{
        {"a second hello", {hello, hello}},
        {"an old version", {old_hello}},
        {"a frame", {hello, std::make_shared<frame_info>()}},
        {"a server hello", {std::make_shared<server_hello>()}},
    };
    for (auto const& c : cases)
    {
        auto other = std::make_shared<memory_connection>(false, backend);
        server->servers().front()->accept(other);
        for (auto const& message : c.messages)
            other->receive(message);
        EXPECT_EQ(other->state, connection_state::dropped) << c.name;
    }
}

TEST_F(network_session, a_hello_before_the_seed_is_set_is_not_answered)
{
    auto server = make_server();
    // Cleared after the server was made: the server runs, but it has no seed that a client could
    // rely on.
    Global.start_time_ready = false;
    auto peer = std::make_shared<memory_connection>(false, backend);
    server->servers().front()->accept(peer);
    peer->receive(std::make_shared<client_hello>());
    EXPECT_EQ(peer->state, connection_state::dropped);
    // Nothing was written, so the peer did not receive a hello with unfinished settings before it
    // was dropped.
    EXPECT_EQ(peer->bytes_written, 0u);
}

TEST_F(network_session, an_unknown_backend_makes_nothing)
{
    log_lines const log;
    manager made;
    made.create_server("carrier-pigeon", "x:1");
    made.create_client("carrier-pigeon", "x:1");
    // An unknown name is logged, once for each call, and throws nothing; the manager remains
    // usable without a server or client.
    EXPECT_FALSE(made.has_servers());
    EXPECT_EQ(made.client(), nullptr);
    EXPECT_EQ(log.count_starting_with("net: unknown backend: carrier-pigeon"), 2u);
}

TEST_F(network_session, the_backbuffer_follows_no_symbolic_link_and_serves_one_server)
{
    auto const target = folder.path() / "precious.txt";
    std::ofstream(target) << "keep me";
    std::filesystem::create_symlink(target, folder.path() / "backbuffer.bin");
    // A link stands where the backbuffer would be made. Opening it for writing could empty the
    // target, which is why the content is checked after the exception.
    EXPECT_THROW(make_server(), std::runtime_error);
    std::ifstream in(target);
    std::string text;
    std::getline(in, text);
    EXPECT_EQ(text, "keep me");

    // Removes the link itself and leaves its target, so the path is free for a real file.
    std::filesystem::remove(folder.path() / "backbuffer.bin");
    // Kept alive through the block below, because the file is in use only as long as this server
    // exists.
    auto first = make_server();
    try
    {
        make_server();
        // Reached only if the second server was made without an exception.
        ADD_FAILURE() << "a second server opened the backbuffer";
    }
    catch (std::runtime_error const& failure)
    {
        // The wording separates this refusal from the one caused by the link above, which throws
        // the same type.
        EXPECT_NE(std::string(failure.what()).find("in use"), std::string::npos);
    }
}

TEST_F(network_session, past_its_bound_the_backbuffer_refuses_new_clients_and_the_live_one_goes_on)
{
    // an empty frame record takes 30 bytes: room for three
    auto server = make_server(100);
    auto live = make_client();
    poll(4, server, live);
    log_lines const log;
    for (int i = 1; i <= 5; ++i)
        step(*server, i);
    poll(2, server, live);
    EXPECT_EQ(take_frames(*live), range(1, 5));
    // Three records of 30 bytes make 90. A fourth would need 120, past the limit of 100, and no
    // part of it is written.
    EXPECT_EQ(std::filesystem::file_size(folder.path() / "backbuffer.bin"), 90u);
    // Frames 4 and 5 both find no room, but the log gets a single line.
    EXPECT_EQ(log.count_starting_with("net: backbuffer full"), 1u);

    auto late = make_client();
    poll(4, server, live, late);
    // The file ends at frame 3, so a replay could not bring this client up to frame 5. It is
    // turned away before it gets any frame.
    EXPECT_EQ(late->client()->frames_received(), 0u);
    EXPECT_EQ(log.count_starting_with("net: client refused"), 1u);
    step(*server, 6);
    poll(2, server, live, late);
    // Neither the full file nor the refused client disturbs the one that was live before.
    EXPECT_EQ(take_frames(*live), std::vector<int>{6});
}

} // namespace

namespace
{

TEST_F(network_session, messages_still_in_flight_reach_no_server_or_client_that_is_gone)
{
    auto server = make_server();
    auto client = make_client();
    poll(4, server, client);
    command_batch batch;
    batch[other_train].push_back(vehicle_command());
    client->client()->send_commands(batch);
    step(*server, 1);
    // Both managers go while a request and a frame are still on their way between them.
    server.reset();
    client.reset();
    backend.poll(); // the request and the frame are delivered to connections whose owners are gone
    backend.poll();
    // There is no value left to compare: the test passes by getting here without using what was
    // destroyed.
    SUCCEED();
}

} // namespace
