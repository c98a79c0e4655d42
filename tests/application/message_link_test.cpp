// The socket link to the companion program: its private folder, the simulator's socket, records in both directions
// with a companion made here, a companion that is missing or restarts, and the folder and socket left by others.
#include "fake_simulation.h"
#include "main_loop_test_support.h"

#include "application/external_messaging.h"
#include "core/globals.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace
{

using namespace loop_test;
namespace fs = std::filesystem;
using bytes = std::vector<std::uint8_t>;

// every wait of these tests ends after this, so that a loaded machine slows them down without failing them
constexpr auto patience = std::chrono::seconds(10);

// The structure starts zeroed and the copy stops one byte short of the array, so the path stays
// terminated. A longer path would be cut there.
sockaddr_un address_of(fs::path const& path)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
    return address;
}

// One end of a sequenced-packet connection, closed with the object.
class packet_socket
{
public:
    // A sequenced-packet socket keeps record boundaries: one send arrives as one receive, so the
    // tests need no framing of their own.
    packet_socket() : fd(::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0)) {}
    explicit packet_socket(int descriptor) : fd(descriptor) {}
    ~packet_socket()
    {
        if (fd >= 0)
        {
            ::close(fd);
        }
    }
    // The source is left with -1, which the destructor skips, so the descriptor is closed once.
    packet_socket(packet_socket&& other) noexcept : fd(std::exchange(other.fd, -1)) {}
    // After the swap the other object holds the descriptor this one had before and closes it when
    // it is destroyed.
    packet_socket& operator=(packet_socket&& other) noexcept
    {
        std::swap(fd, other.fd);
        return *this;
    }

    // Binding creates the socket file, and closing the descriptor does not remove it. The path
    // must be free, or bind fails and this returns false.
    bool listen_at(fs::path const& path)
    {
        auto const address = address_of(path);
        return ::bind(fd, reinterpret_cast<sockaddr const*>(&address), sizeof(address)) == 0 && ::listen(fd, 4) == 0;
    }
    bool connect_to(fs::path const& path)
    {
        auto const address = address_of(path);
        return ::connect(fd, reinterpret_cast<sockaddr const*>(&address), sizeof(address)) == 0;
    }
    // For a listening socket this is true when a connection waits to be accepted. A peer that hung
    // up also counts, so a following receive may still find no data.
    bool readable(int milliseconds) const
    {
        pollfd waiting{fd, POLLIN, 0};
        return ::poll(&waiting, 1, milliseconds) == 1;
    }
    std::optional<packet_socket> accept_one(int milliseconds) const
    {
        if (!readable(milliseconds))
        {
            return std::nullopt;
        }
        return packet_socket(::accept4(fd, nullptr, nullptr, SOCK_CLOEXEC));
    }
    bool send(bytes const& record) const
    {
        // MSG_NOSIGNAL turns a closed peer into a failed send; without it the signal would end the
        // whole test program.
        return ::send(fd, record.data(), record.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(record.size());
    }
    std::optional<bytes> receive(int milliseconds) const
    {
        if (!readable(milliseconds))
        {
            return std::nullopt;
        }
        // Larger than the longest answer the tests expect, 1992 bytes. The rest of a packet that
        // did not fit would be lost.
        bytes record(4096);
        ssize_t const size = ::recv(fd, record.data(), record.size(), 0);
        // Zero means that the peer closed the connection and a negative size is an error; to the
        // caller both look like no record.
        if (size <= 0)
        {
            return std::nullopt;
        }
        record.resize(static_cast<std::size_t>(size));
        return record;
    }

    int fd;
};

// A companion program: it listens on its socket and takes the connection the simulator opens for its reports.
class companion
{
public:
    explicit companion(fs::path const& folder) { EXPECT_TRUE(listener.listen_at(folder / "TKQ29SRK")); }

    // The next record the simulator sends, polling the link meanwhile; none after the tests' patience.
    std::optional<bytes> next_record()
    {
        auto const until = std::chrono::steady_clock::now() + patience;
        while (std::chrono::steady_clock::now() < until)
        {
            external_messaging::poll_link();
            if (!reports)
            {
                reports = listener.accept_one(10);
                continue;
            }
            if (auto record = reports->receive(10))
            {
                return record;
            }
        }
        return std::nullopt;
    }
    // Nothing arrives within a short look.
    bool quiet()
    {
        if (!reports)
        {
            reports = listener.accept_one(50);
        }
        return !reports || !reports->receive(50);
    }

    packet_socket listener;
    std::optional<packet_socket> reports;
};

// Four tag bytes and then the code with its lowest byte first, eight bytes in all; code 6 becomes
// 6, 0, 0, 0. The cast to unsigned keeps the shift free of the sign.
bytes request(std::int32_t code)
{
    bytes record{'K', 'Q', '2', '9'};
    for (int shift = 0; shift < 32; shift += 8)
    {
        record.push_back(static_cast<std::uint8_t>(static_cast<std::uint32_t>(code) >> shift));
    }
    return record;
}

// The text starts at byte 9 and the record's last byte is not part of it: a record of 12 bytes
// holds 2 characters. A record of 9 bytes or fewer gives an empty string.
std::string text_of(bytes const& record)
{
    return record.size() > 9 ? std::string(record.begin() + 9, record.end() - 1) : std::string();
}

class message_link : public environment
{
protected:
    void SetUp() override
    {
        environment::SetUp();
        // Copied into a string, because the pointer from getenv need not stay valid after the
        // setenv below. An unset variable stays nullopt, so TearDown removes it again instead of
        // leaving it empty.
        if (char const* previous = std::getenv("XDG_RUNTIME_DIR"))
        {
            saved_runtime = previous;
        }
        runtime = folder.path() / "run";
        fs::create_directory(runtime);
        ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
        Global.version_text = "link test";
        Global.multiplayer = 1;
        set_simulation_view(&world);
    }
    // The link is closed while its folder and the variable still stand, before the environment is
    // restored and the scratch folder goes away.
    void TearDown() override
    {
        external_messaging::close_link();
        set_simulation_view(nullptr);
        Global.multiplayer = 0;
        if (saved_runtime)
        {
            ::setenv("XDG_RUNTIME_DIR", saved_runtime->c_str(), 1);
        }
        else
        {
            ::unsetenv("XDG_RUNTIME_DIR");
        }
        environment::TearDown();
    }

    // Gives the path where the link is expected; the folder itself exists after open_link or when
    // a test creates it.
    fs::path link() const { return runtime / "kq29-messages"; }

    fs::path runtime;
    std::optional<std::string> saved_runtime;
    fake_simulation world;
};

TEST_F(message_link, opens_a_private_folder_and_answers_a_companion)
{
    ASSERT_TRUE(external_messaging::open_link());
    EXPECT_EQ(external_messaging::link_folder(), link());
    EXPECT_EQ(fs::status(link()).permissions(), fs::perms::owner_all);
    EXPECT_TRUE(fs::is_socket(link() / "kq29window"));

    companion peer(link());
    packet_socket requests;
    ASSERT_TRUE(requests.connect_to(link() / "kq29window"));
    ASSERT_TRUE(requests.send(request(0)));
    auto const answer = peer.next_record();
    ASSERT_TRUE(answer);
    EXPECT_EQ(text_of(*answer), "link test");

    // several requests on one connection are answered in order, on the same connection to the companion
    world.add_vehicle("ep07");
    bytes list = request(6);
    list.insert(list.end(), {0, 0});
    // Both requests are sent before an answer is read; together they bring three records.
    ASSERT_TRUE(requests.send(list));
    ASSERT_TRUE(requests.send(request(12)));
    auto const first = peer.next_record();
    auto const second = peer.next_record();
    auto const third = peer.next_record();
    ASSERT_TRUE(first && second && third);
    EXPECT_EQ(text_of(*first), "ep07");
    EXPECT_EQ(text_of(*second), "none");
    EXPECT_EQ(third->size(), 1992u);

    external_messaging::close_link();
    EXPECT_FALSE(fs::exists(link() / "kq29window"));
}

TEST_F(message_link, without_a_companion_nothing_is_sent_and_a_later_one_gets_the_next_record)
{
    // The link has not been opened yet, so the text is not kept for later either: the first record
    // a companion gets is "t1".
    auto const lines = logged_by([] { external_messaging::send_text("early", 8); });
    EXPECT_TRUE(std::none_of(lines.begin(), lines.end(), [](auto const& line) { return line.ends_with(" sent"); }));

    ASSERT_TRUE(external_messaging::open_link());
    {
        companion first(link());
        external_messaging::send_text("t1", 8);
        auto const record = first.next_record();
        ASSERT_TRUE(record);
        EXPECT_EQ(text_of(*record), "t1");
        // The closed listener would leave its file behind, and the second companion could not bind
        // to the same path.
        fs::remove(link() / "TKQ29SRK");
    }
    // the companion ended and another started: the broken connection is replaced by a new one
    companion second(link());
    external_messaging::send_text("t2", 9);
    auto const record = second.next_record();
    ASSERT_TRUE(record);
    EXPECT_EQ(text_of(*record), "t2");
}

TEST_F(message_link, without_XDG_RUNTIME_DIR_the_folder_is_in_the_working_folder)
{
    ::unsetenv("XDG_RUNTIME_DIR");
    // The working folder is the scratch folder of this test, so the link does not end up in the
    // place the tests were started from.
    EXPECT_EQ(external_messaging::link_folder(), fs::current_path() / "kq29-messages");
    ASSERT_TRUE(external_messaging::open_link());
    EXPECT_TRUE(fs::is_socket("kq29-messages/kq29window"));
}

TEST_F(message_link, a_wider_folder_of_this_user_is_narrowed_and_what_is_no_folder_refused)
{
    // The mode is set in a separate step because the umask may take bits away when a folder is
    // created.
    fs::create_directory(link());
    ::chmod(link().c_str(), 0777);
    ASSERT_TRUE(external_messaging::open_link());
    EXPECT_EQ(fs::status(link()).permissions(), fs::perms::owner_all);
    external_messaging::close_link();

    fs::remove_all(link());
    fs::create_directory(runtime / "elsewhere");
    // The link's target is a real folder of this user, and the link is refused all the same. The
    // last check makes sure that no socket was created through it.
    fs::create_directory_symlink(runtime / "elsewhere", link());
    log_lines const log;
    EXPECT_FALSE(external_messaging::open_link());
    // Asked while log still collects; the log service is started again afterwards, as logged_by
    // does.
    EXPECT_EQ(log.count_starting_with("messages: "), 1u);
    log_service_start();
    EXPECT_FALSE(fs::exists(runtime / "elsewhere" / "kq29window"));
}

TEST_F(message_link, a_stale_socket_is_taken_over_and_a_live_one_left_alone)
{
    fs::create_directory(link(), runtime);
    fs::permissions(link(), fs::perms::owner_all);
    {
        packet_socket stale;
        ASSERT_TRUE(stale.listen_at(link() / "kq29window"));
    } // closed: the file stays
    ASSERT_TRUE(fs::is_socket(link() / "kq29window"));
    ASSERT_TRUE(external_messaging::open_link());
    // Closing removes the socket file, so the live listener below can bind to the path.
    external_messaging::close_link();

    packet_socket live;
    ASSERT_TRUE(live.listen_at(link() / "kq29window"));
    log_lines const log;
    EXPECT_FALSE(external_messaging::open_link());
    EXPECT_EQ(log.count_starting_with("messages: another simulator receives on "), 1u);
    log_service_start();
    // The refused attempt must leave the file in place, or the other simulator could no longer be
    // reached.
    EXPECT_TRUE(fs::is_socket(link() / "kq29window"));
}

TEST_F(message_link, a_packet_longer_than_any_request_is_dropped)
{
    ASSERT_TRUE(external_messaging::open_link());
    companion peer(link());
    packet_socket requests;
    ASSERT_TRUE(requests.connect_to(link() / "kq29window"));
    bytes huge = request(0);
    // The packet still begins with a valid tag and code 0, so its length alone is the reason to
    // drop it.
    huge.resize(70000);
    ASSERT_TRUE(requests.send(huge));
    ASSERT_TRUE(requests.send(request(1)));
    auto const lines = logged_by(
        [&]
        {
            auto const answer = peer.next_record();
            // Inside the lambda a failed assertion leaves just the lambda; the test goes on to the
            // checks after it.
            ASSERT_TRUE(answer);
            // Byte 4 is the lowest byte of the code that follows the tag, so 1 marks the answer to
            // the second request.
            EXPECT_EQ(answer->at(4), 1) << "only the second request is answered";
        });
    EXPECT_EQ(std::count(lines.begin(), lines.end(),
                         "Bad message: a record of 70000 bytes: longer than any request; dropped"),
              1);
    EXPECT_TRUE(peer.quiet());
}

} // namespace
