// The TCP transport on real sockets of the loopback interface, on ports the system picks: the address texts, the
// reading of frames from a raw peer, and the bounds that keep a peer from holding the server or the client.
#include "network/tcp.h"

#include "application/command.h"
#include "core/globals.h"
#include "network/install.h"
#include "tests/support/log_lines.h"
#include "tests/support/saved_value.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/test_clock.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <sstream>
#include <thread>

namespace
{

using namespace network;

// A socket of the test's own, speaking bytes to a server on 127.0.0.1.
class raw_peer
{
public:
    // A receive_buffer of 0 leaves the system's size; another size is set before connect, because
    // TCP settles its window scaling in the handshake. The kernel completes that handshake for a
    // listening socket, so a peer can be connected before the server has polled once. A failed
    // connect does not throw but leaves connected false.
    explicit raw_peer(std::uint16_t port, int receive_buffer = 0)
    {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        if (receive_buffer > 0)
        {
            ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &receive_buffer, sizeof receive_buffer);
        }
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(port);
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connected = ::connect(fd_, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0;
    }
    ~raw_peer() { ::close(fd_); }
    raw_peer(raw_peer const&) = delete;
    raw_peer& operator=(raw_peer const&) = delete;

    // MSG_NOSIGNAL turns a write to a closed connection into an error return; without it SIGPIPE
    // would end the test program. The ASSERT leaves only this function, so the calling test runs
    // on after a failed send.
    void send(std::string const& bytes) { ASSERT_EQ(::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL), static_cast<ssize_t>(bytes.size())); }
    // True when the server closed its end (reading gives end of file or a reset); waits at most `ms`.
    bool closed_by_server(int ms = 0)
    {
        pollfd watch{fd_, POLLIN, 0};
        if (::poll(&watch, 1, ms) <= 0)
        {
            return false;
        }
        char byte;
        // MSG_PEEK leaves the byte for drain or read_to_end. Unread data therefore hides a close
        // behind it: recv gives 1 and the answer is false.
        auto const got = ::recv(fd_, &byte, 1, MSG_DONTWAIT | MSG_PEEK);
        return got == 0 || (got < 0 && errno == ECONNRESET);
    }
    // Reads what is left until the server's end of the stream; false when it does not come within two seconds.
    bool read_to_end()
    {
        char buffer[65536];
        // A silent round costs at most 1 ms in poll, so 2000 of them make the two seconds; a round
        // that reads data counts as well.
        for (int round = 0; round < 2000; ++round)
        {
            pollfd watch{fd_, POLLIN, 0};
            if (::poll(&watch, 1, 1) <= 0)
            {
                continue;
            }
            auto const got = ::recv(fd_, buffer, sizeof buffer, MSG_DONTWAIT);
            if (got == 0 || (got < 0 && errno == ECONNRESET))
            {
                return true;
            }
        }
        return false;
    }
    // Everything readable now.
    std::string drain()
    {
        std::string bytes;
        char buffer[4096];
        ssize_t got;
        while ((got = ::recv(fd_, buffer, sizeof buffer, MSG_DONTWAIT)) > 0)
        {
            bytes.append(buffer, static_cast<std::size_t>(got));
        }
        return bytes;
    }

    bool connected = false;

private:
    int fd_ = -1;
};

std::string framed(message const& what)
{
    std::ostringstream out;
    frame_message(what, out);
    return out.str();
}

// Builds four bytes of magic, then the length with its lowest byte first. For 100001, which is
// 0x186A1, the length bytes are A1 86 01 00. The magic must hold at least four characters.
std::string header(char const* magic, std::uint32_t length)
{
    std::string bytes(magic, 4);
    for (int i = 0; i < 4; ++i)
    {
        bytes.push_back(static_cast<char>(length >> (8 * i) & 0xff));
    }
    return bytes;
}

// The backend's bounds for the scope.
class saved_limits
{
public:
    // The old bounds are read in the initializer, before the body replaces them. The bounds belong
    // to the backend and not to a manager, so a test declares this object ahead of its managers;
    // they are then destroyed while its bounds still hold.
    explicit saved_limits(tcp::limits bounds) : old_(tcp::backend().current_limits()) { tcp::backend().set_limits(bounds); }
    ~saved_limits() { tcp::backend().set_limits(old_); }
    saved_limits(saved_limits const&) = delete;
    saved_limits& operator=(saved_limits const&) = delete;

private:
    tcp::limits old_;
};

class tcp_session : public ::testing::Test
{
protected:
    tcp_session()
    {
        // Members are built before this body runs, so the saved_value members below are made while
        // the globals still have their former values.
        Global.randomseed = 99;
        Global.start_time = 7;
        Global.start_time_ready = true;
        Global.sceneryfile = "line.scn";
    }

    // The default address has no port, so the system picks one and port_of reads it back. The back
    // buffer file has a fixed name in the fixture's folder, so two servers made in one test would
    // be given the same path.
    std::unique_ptr<manager> make_server(std::string const& address = "127.0.0.1")
    {
        manager::options options;
        options.backbuffer_path = folder.path() / "backbuffer.bin";
        auto made = std::make_unique<manager>(options);
        made->create_server("tcp", address);
        return made;
    }
    static std::uint16_t port_of(manager& server)
    {
        return static_cast<tcp::server&>(*server.servers().front()).port();
    }
    static std::unique_ptr<manager> make_client(std::uint16_t port)
    {
        auto made = std::make_unique<manager>();
        made->create_client("tcp", "127.0.0.1:" + std::to_string(port));
        return made;
    }
    // Polls the managers, pausing a millisecond between rounds, until the condition holds or two seconds passed.
    template <typename Condition, typename... Managers>
    static bool poll_until(Condition condition, Managers&... managers)
    {
        // A round polls the managers in the order given and then evaluates the condition, which
        // may itself change state, as the one calling pop_commands does. The sleep is real time; a
        // test that needs test_clock to move advances it inside its condition.
        for (int round = 0; round < 2000; ++round)
        {
            (managers->poll(), ...);
            if (condition())
            {
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }
    static std::size_t live_peers(manager& server)
    {
        std::size_t count = 0;
        for (auto const& peer : server.servers().front()->connections())
        {
            count += peer->state == connection_state::live;
        }
        return count;
    }

    temp_folder folder;
    test_clock clock; // the client's pacing: a frame is due once nothing has arrived for a second
    saved_value<std::uint32_t> seed{Global.randomseed};
    saved_value<std::int64_t> start{Global.start_time};
    saved_value<bool> ready{Global.start_time_ready};
    saved_value<std::string> scenery{Global.sceneryfile};
    saved_value<std::mt19937> engine{Global.simulation_random};
};

TEST(tcp_address, a_text_splits_at_its_first_colon_into_address_and_port)
{
    struct row
    {
        char const* text;
        char const* address;
        std::uint16_t port;
    };
    // What follows the first colon is the port text, and text that is no number gives 0: "::1"
    // leaves an empty address and ":1", while "fe80::1:80" leaves "fe80" and ":1:80". The port is
    // kept in sixteen bits, so 65537 comes out as 65537 - 65536 = 1.
    for (auto const& [text, address, port] :
         {row{"127.0.0.1:7000", "127.0.0.1", 7000}, row{"0.0.0.0", "0.0.0.0", 0}, row{"127.0.0.1:", "127.0.0.1", 0},
          row{"127.0.0.1:port", "127.0.0.1", 0}, row{"::1", "", 0}, row{"fe80::1:80", "fe80", 0},
          row{"10.0.0.1:65537", "10.0.0.1", 1}})
    {
        SCOPED_TRACE(text);
        auto const split = tcp::split_address(text);
        EXPECT_EQ(split.address, address);
        EXPECT_EQ(split.port, port);
    }
}

TEST_F(tcp_session, literal_addresses_listen_and_others_are_refused_naming_the_step)
{
    // This server stays up to the end of the test, because the last row below needs its port to be
    // taken: the address is valid there and the failure comes from bind.
    auto const listening = make_server("127.0.0.1");
    auto const port = port_of(*listening);
    EXPECT_NE(port, 0) << "a text without a port listens on a port the system picks";
    raw_peer const reached(port);
    EXPECT_TRUE(reached.connected);

    struct row
    {
        std::string text;
        char const* step;
    };
    for (auto const& [text, step] :
         {row{"localhost:7000", ": address: "}, row{"::1", ": address: "}, row{"[::1]:7000", ": address: "},
          row{"", ": address: "}, row{"127.0.0.1:" + std::to_string(port), ": bind: "}})
    {
        SCOPED_TRACE(text);
        manager refused({.backbuffer_path = folder.path() / "refused.bin"});
        try
        {
            refused.create_server("tcp", text);
            ADD_FAILURE() << "listens";
        }
        catch (std::runtime_error const& failure)
        {
            EXPECT_NE(std::string(failure.what()).find(step), std::string::npos) << failure.what();
            EXPECT_EQ(std::string(failure.what()).rfind("net: ", 0), 0u) << failure.what();
        }
    }
    manager client;
    EXPECT_THROW(client.create_client("tcp", "localhost:7000"), std::runtime_error);
}

TEST_F(tcp_session, a_client_and_a_server_exchange_frames_and_commands)
{
    auto server = make_server();
    auto client = make_client(port_of(*server));
    // The order inside the condition matters: current() is dereferenced only once the server
    // counts a live peer.
    ASSERT_TRUE(poll_until([&] { return live_peers(*server) == 1 && client->client()->current()->state ==
                                                                         connection_state::live; },
                           server, client));
    command_batch commands;
    queued_command record;
    record.command = command_named("queueevent");
    record.text = "signal_7";
    commands[make_recipient(command_recipient_kind::simulation)].push_back(record);
    for (int i = 1; i <= 500; ++i)
    {
        server->push_delta(0.02, 0.01, i, i == 250 ? commands : command_batch{});
    }
    ASSERT_TRUE(poll_until([&] { return client->client()->frames_received() == 500; }, server, client));
    client->client()->send_commands(commands);
    command_batch arrived;
    // The batch is popped inside the condition and the wait ends at the first one that is not
    // empty; another pop would overwrite it.
    ASSERT_TRUE(poll_until([&] { arrived = server->pop_commands(); return !arrived.empty(); }, server, client));
    EXPECT_EQ(arrived, commands);
}

TEST_F(tcp_session, a_frame_read_from_the_stream_byte_by_byte_or_with_a_bad_header)
{
    client_hello hello;
    auto const whole = framed(hello);
    struct row
    {
        char const* what;
        std::string bytes;
        bool one_at_a_time;
        bool dropped;
        char const* line;
    };
    // The rejected rows fail at different points. The wrong magic keeps the length and body of a
    // proper hello; 100001 is refused from the header alone, with no body sent; length 1 is too
    // short for a kind; the last row has an accepted length and fails on its body. That body is
    // built with an explicit size of 2 because it contains a zero byte.
    for (auto const& [what, bytes, one_at_a_time, dropped, line] :
         {row{"a hello one byte at a time", whole, true, false, "net: client accepted"},
          row{"a wrong magic", "KQ28" + whole.substr(4), false, true, "net: Bad frame: wrong magic"},
          row{"a length over the largest frame", header("KQ29", 100001), false, true, "net: Bad frame: length 100001"},
          row{"a length without room for the kind", header("KQ29", 1) + "x", false, true, "net: Bad frame: length 1"},
          row{"an unknown kind", header("KQ29", 2) + std::string("\x09\x00", 2), false, true, "net: Bad message: "}})
    {
        SCOPED_TRACE(what);
        log_lines const log;
        auto server = make_server();
        raw_peer peer(port_of(*server));
        ASSERT_TRUE(peer.connected);
        ASSERT_TRUE(poll_until([&] { return server->servers().front()->connections().size() == 1; }, server));
        // A whole row goes out in one pass, since the step is then the full size. Byte by byte,
        // the pause and the second poll let the server read one byte before the next is sent, so
        // the frame is put together from many reads.
        for (std::size_t at = 0; at < bytes.size(); at += one_at_a_time ? 1 : bytes.size())
        {
            peer.send(bytes.substr(at, one_at_a_time ? 1 : std::string::npos));
            server->poll();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            server->poll();
        }
        if (dropped)
        {
            ASSERT_TRUE(poll_until([&] { return peer.closed_by_server(); }, server));
            EXPECT_EQ(log.count_starting_with("net: peer dropped"), 1u);
        }
        else
        {
            ASSERT_TRUE(poll_until([&] { return peer.drain().size() > 0; }, server)) << "the server's hello";
            EXPECT_FALSE(peer.closed_by_server());
            EXPECT_EQ(log.count_starting_with("net: peer dropped"), 0u);
        }
        EXPECT_EQ(log.count_starting_with(line), 1u);
    }
}

TEST_F(tcp_session, a_peer_that_never_reads_is_dropped_past_the_bound_and_the_others_go_on)
{
    saved_limits const bounds({.max_waiting_bytes = 256 * 1024});
    log_lines const log;
    auto server = make_server();
    auto client = make_client(port_of(*server));
    raw_peer stalled(port_of(*server), 4096);
    stalled.send(framed(client_hello{}));
    ASSERT_TRUE(poll_until([&] { return live_peers(*server) == 2; }, server, client));

    command_batch bulky;
    queued_command record;
    // With 2000 bytes of text in a frame, about 131 frames make up the bound (262144 / 2000), on
    // top of what the kernel buffers take. The limit of 20000 frames only keeps the loop finite if
    // the drop never comes.
    record.text = std::string(2000, 'x');
    bulky[make_recipient(command_recipient_kind::vehicle, 1)].push_back(record);
    int frames = 0;
    // the client reads everything; the stalled peer's kernel buffers fill, then the bytes waiting for it pass the bound
    while (frames < 20000 && live_peers(*server) == 2)
    {
        server->push_delta(0.02, 0.01, ++frames, bulky);
        server->poll();
        client->poll();
        // Moving the clock makes the waiting frames due, and taking them keeps the client's queue
        // short. A client that stopped reading would itself fall behind the bound.
        test_clock::advance(5.0);
        while (client->client()->frames_waiting() > 0)
        {
            client->client()->get_next_delta(2);
        }
    }
    EXPECT_LT(frames, 20000);
    EXPECT_EQ(live_peers(*server), 1u);
    EXPECT_EQ(log.count_starting_with("net: Bad peer: "), 1u);
    EXPECT_EQ(log.count_starting_with("net: peer dropped"), 1u);
    server->push_delta(0.02, 0.01, ++frames, {});
    ASSERT_TRUE(poll_until([&] { return client->client()->frames_received() == static_cast<std::size_t>(frames); },
                           server, client));
    // The stalled peer has unread frames ahead of the close, so the stream is read through;
    // closed_by_server would see only the first waiting byte.
    EXPECT_TRUE(stalled.read_to_end());
}

TEST_F(tcp_session, a_client_reads_no_further_while_its_queue_is_full_and_a_poll_runs_a_bounded_number_of_handlers)
{
    saved_limits const bounds({.max_queued_frames = 50, .handlers_per_poll = 20});
    auto server = make_server();
    auto client = make_client(port_of(*server));
    ASSERT_TRUE(poll_until([&] { return live_peers(*server) == 1 && client->client()->current()->state ==
                                                                         connection_state::live; },
                           server, client));
    for (int i = 1; i <= 300; ++i)
    {
        server->push_delta(0.02, 0.01, i, {});
    }
    server->poll();
    // Gives the loopback time to deliver, so that more than ten frames are ready for the single
    // poll that follows; with fewer, the bound below would hold without being tested.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // a header and a body are a handler each: one poll reads no more than ten frames
    client->poll();
    EXPECT_LE(client->client()->frames_waiting(), 10u);
    // 51 and not 50: reading goes on while 50 frames wait, and the frame that takes the count past
    // the bound is still queued.
    ASSERT_TRUE(poll_until([&] { return client->client()->frames_waiting() == 51; }, server, client));
    for (int i = 0; i < 50; ++i)
    {
        server->poll();
        client->poll();
    }
    EXPECT_EQ(client->client()->frames_waiting(), 51u) << "reading waits while more than 50 frames wait";
    std::vector<double> checksums;
    ASSERT_TRUE(poll_until(
        [&]
        {
            test_clock::advance(5.0);
            while (client->client()->frames_waiting() > 0)
            {
                checksums.push_back(client->client()->get_next_delta(2).checksum);
            }
            return checksums.size() == 300;
        },
        server, client));
    // The step number was pushed as the checksum, so the value i + 1 at place i shows that the
    // pause in reading lost, repeated and reordered nothing.
    for (std::size_t i = 0; i < checksums.size(); ++i)
    {
        ASSERT_EQ(checksums[i], static_cast<double>(i + 1));
    }
}

TEST_F(tcp_session, a_client_without_a_server_logs_the_failure_and_tries_again_sixty_polls_later)
{
    // A server is made only to learn a free port and is destroyed at the end of the block, so
    // nothing listens there afterwards. The log starts after it, which keeps its lines out of the
    // counts.
    std::uint16_t port;
    {
        auto const closed = make_server();
        port = port_of(*closed);
    }
    log_lines const log;
    auto client = make_client(port);
    auto failures = [&] { return log.count_starting_with("net: failed to connect: "); };
    ASSERT_TRUE(poll_until([&] { return failures() == 1; }, client));
    EXPECT_EQ(log.count_starting_with("net: peer dropped"), 1u);
    int polls = 0;
    // Counts the polls from the first failure to the second; 200 ends the loop if no second
    // attempt comes. The range of 58 to 62 leaves room for the polls that pass before a refusal is
    // noticed.
    while (polls < 200 && failures() == 1)
    {
        client->poll();
        ++polls;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(failures(), 2u);
    EXPECT_GE(polls, 58);
    EXPECT_LE(polls, 62);
    EXPECT_EQ(log.count_starting_with("net: peer dropped"), 2u);
}

} // namespace
