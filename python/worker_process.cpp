#include "python/worker_process.h"

#include <cerrno>
#include <charconv>
#include <cstring>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <sstream>

#include <fcntl.h>
#include <spawn.h>
#include <sys/socket.h>
#include <unistd.h>

namespace screen_worker
{

namespace
{

// Descriptors from this number on are none of those the worker is given (0 to 3): moved there, none of them is
// duplicated onto its own number, which would keep its close-on-exec mark.
constexpr int first_own_descriptor = 10;

// The descriptor moved to a number of the simulator's own, closed on exec; -1 when that failed. The original is
// closed either way.
int moved_up(int Descriptor)
{
    if (Descriptor < 0)
    {
        return -1;
    }
    int const moved = ::fcntl(Descriptor, F_DUPFD_CLOEXEC, first_own_descriptor);
    ::close(Descriptor);
    return moved;
}

void close_all(std::initializer_list<int> Descriptors)
{
    for (int const descriptor : Descriptors)
    {
        if (descriptor >= 0)
        {
            ::close(descriptor);
        }
    }
}

// The worker's descriptors as the spawn sets them up before the worker program runs; 0 or an error number.
int set_up_descriptors(posix_spawn_file_actions_t& Actions, int Errors, int Link)
{
    int error = ::posix_spawn_file_actions_addopen(&Actions, 0, "/dev/null", O_RDONLY, 0);
    if (error == 0)
    {
        error = ::posix_spawn_file_actions_addopen(&Actions, 1, "/dev/null", O_WRONLY, 0);
    }
    if (error == 0)
    {
        error = ::posix_spawn_file_actions_adddup2(&Actions, Errors, 2);
    }
    if (error == 0)
    {
        error = ::posix_spawn_file_actions_adddup2(&Actions, Link, link_descriptor);
    }
    if (error == 0)
    {
        // whatever else the simulator has open without a close-on-exec mark
        error = ::posix_spawn_file_actions_addclosefrom_np(&Actions, link_descriptor + 1);
    }
    return error;
}

} // namespace

std::vector<std::string> const& worker_environment()
{
    static std::vector<std::string> const environment{"LC_ALL=C.UTF-8"};
    return environment;
}

start_result start(std::string const& Program, std::string const& Data)
{
    start_result result;
    int link[2] = {-1, -1};
    int errors[2] = {-1, -1};
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, link) != 0 || ::pipe2(errors, O_CLOEXEC) != 0)
    {
        result.failed = std::string("no link to a screen worker: ") + std::strerror(errno);
        close_all({link[0], link[1], errors[0], errors[1]});
        return result;
    }
    for (int& descriptor : link)
    {
        descriptor = moved_up(descriptor);
    }
    for (int& descriptor : errors)
    {
        descriptor = moved_up(descriptor);
    }
    if (link[0] < 0 || link[1] < 0 || errors[0] < 0 || errors[1] < 0 || ::fcntl(errors[0], F_SETFL, O_NONBLOCK) != 0)
    {
        result.failed = std::string("no link to a screen worker: ") + std::strerror(errno);
        close_all({link[0], link[1], errors[0], errors[1]});
        return result;
    }
    std::string const simulator = std::to_string(::getpid());
    std::vector<char*> arguments{const_cast<char*>(Program.c_str()), const_cast<char*>(Data.c_str()),
                                 const_cast<char*>(simulator.c_str()), nullptr};
    std::vector<char*> environment;
    for (auto const& variable : worker_environment())
    {
        environment.push_back(const_cast<char*>(variable.c_str()));
    }
    environment.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    pid_t id = -1;
    int spawned = set_up_descriptors(actions, errors[1], link[1]);
    if (spawned == 0)
    {
        spawned = ::posix_spawn(&id, Program.c_str(), &actions, nullptr, arguments.data(), environment.data());
    }
    ::posix_spawn_file_actions_destroy(&actions);
    close_all({link[1], errors[1]});
    if (spawned != 0)
    {
        close_all({link[0], errors[0]});
        result.failed = "the screen worker \"" + Program + "\" does not start: " + std::strerror(spawned);
        return result;
    }
    result.started = process{id, link[0], errors[0]};
    return result;
}

std::optional<usage> usage_of(std::string const& Processes, pid_t Process)
{
    std::ifstream file(Processes + "/" + std::to_string(Process) + "/stat");
    if (!file.is_open())
    {
        return std::nullopt;
    }
    std::string const text{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    return usage_in(text, ::sysconf(_SC_CLK_TCK));
}

std::optional<usage> usage_in(std::string_view Stat, long Ticks)
{
    auto const name_end = Stat.rfind(')');
    if (name_end == std::string_view::npos || Ticks <= 0)
    {
        return std::nullopt;
    }
    // from the state, the third field, on: user time is the 14th, system time the 15th, the threads the 20th
    std::istringstream rest{std::string(Stat.substr(name_end + 1))};
    std::vector<std::string> const fields{std::istream_iterator<std::string>(rest),
                                          std::istream_iterator<std::string>()};
    auto const number = [&](int Field, unsigned long long& Value)
    {
        auto const& field = fields[static_cast<std::size_t>(Field - 3)];
        auto const [end, error] = std::from_chars(field.data(), field.data() + field.size(), Value);
        return error == std::errc() && end == field.data() + field.size();
    };
    // a process's times stay far below these, in ticks (centuries), and its threads below the kernel's bound
    constexpr unsigned long long largest_time = 1ull << 40;
    constexpr unsigned long long largest_threads = 1ull << 30;
    unsigned long long user = 0, system = 0, threads = 0;
    if (fields.size() < 18 || !number(14, user) || !number(15, system) || !number(20, threads) || user > largest_time ||
        system > largest_time || threads > largest_threads)
    {
        return std::nullopt;
    }
    auto const ticks = static_cast<unsigned long long>(Ticks);
    usage result;
    // whole seconds and the ticks left, so that nothing overflows; a time beyond a century is none a process has
    // used, at any tick rate, and would not fit the count of nanoseconds
    auto const total = user + system;
    constexpr unsigned long long largest_seconds = 100ull * 366 * 24 * 3600;
    if (total / ticks > largest_seconds)
    {
        return std::nullopt;
    }
    result.processor =
        std::chrono::seconds(total / ticks) + std::chrono::nanoseconds((total % ticks) * 1'000'000'000ull / ticks);
    result.threads = static_cast<int>(threads);
    return result;
}

} // namespace screen_worker
