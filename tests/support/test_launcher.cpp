// The launcher of the test programs that ctest runs: it starts the program from its argument vector, waits for it and
// ends as the program ended (the same exit status, or the same signal, so that ctest reports it as before).
//
// A test process can end without a word of its own: the kernel's out-of-memory killer and anyone else who sends
// SIGKILL leave it no chance to print, and a test that loses its X server dies in Xlib's handler with a line that
// does not say that the whole display is gone. So when the program fails, the launcher adds one line on stderr:
// how it ended (the signal or the exit status), after how long, its peak resident memory, whether the kernel counted
// an out-of-memory kill while it ran (the machine's count and the memory cgroup's), and, when DISPLAY names a local
// X server, whether that server still takes connections.
//
// It is built without the sanitizers: it re-raises the signal its program died of, which a sanitizer's own handler
// would take for a fault of the launcher.
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <spawn.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace
{

pid_t child = -1;

// A signal that asks the launcher to stop asks its program too.
void pass_on(int Signal)
{
    if (child > 0)
    {
        kill(child, Signal);
    }
}

// The number after the key in a file of "key number" lines; none when the file or the key is missing.
std::optional<long> counter(std::string const& Path, std::string const& Key)
{
    std::ifstream file(Path);
    std::string key;
    long value = 0;
    while (file >> key >> value)
    {
        if (key == Key)
        {
            return value;
        }
    }
    return std::nullopt;
}

// Where the kernel counts out-of-memory kills: the whole machine's count, and the count of this process's memory
// cgroup (version 2: memory.events; version 1: memory.oom_control), whose folder inside a container may be the
// mount's root.
struct oom_counter
{
    std::string path;
    std::string key;
};

std::vector<oom_counter> oom_counters()
{
    // the launcher's own test counts in a file of its own
    if (char const* file = std::getenv("KQ29_OOM_COUNTER_FILE"); file != nullptr && *file != '\0')
    {
        return {{file, "oom_kill"}};
    }
    std::vector<oom_counter> counters{{"/proc/vmstat", "oom_kill"}};
    std::ifstream groups("/proc/self/cgroup");
    std::string line;
    while (std::getline(groups, line))
    {
        // "id:controllers:path"
        auto const first = line.find(':');
        auto const second = line.find(':', first + 1);
        if (first == std::string::npos || second == std::string::npos)
        {
            continue;
        }
        auto const controllers = line.substr(first + 1, second - first - 1);
        auto const path = line.substr(second + 1);
        if (controllers.empty())
        {
            for (auto const& folder : {"/sys/fs/cgroup" + path, std::string("/sys/fs/cgroup")})
            {
                counters.push_back({folder + "/memory.events", "oom_kill"});
            }
        }
        else if (controllers == "memory" || controllers.find("memory,") != std::string::npos ||
                 controllers.find(",memory") != std::string::npos)
        {
            for (auto const& folder : {"/sys/fs/cgroup/memory" + path, std::string("/sys/fs/cgroup/memory")})
            {
                counters.push_back({folder + "/memory.oom_control", "oom_kill"});
            }
        }
    }
    return counters;
}

std::vector<std::optional<long>> read_counts(std::vector<oom_counter> const& Counters)
{
    std::vector<std::optional<long>> counts;
    for (auto const& c : Counters)
    {
        counts.push_back(counter(c.path, c.key));
    }
    return counts;
}

// Whether the X server that DISPLAY names on this machine (":N", ":N.S", "unix:N") takes a connection on its local
// socket; none when DISPLAY is unset or names another machine.
std::optional<bool> x_server_answers(std::string& Display)
{
    char const* value = std::getenv("DISPLAY");
    if (value == nullptr || *value == '\0')
    {
        return std::nullopt;
    }
    Display = value;
    auto const colon = Display.rfind(':');
    auto const host = Display.substr(0, colon);
    if (colon == std::string::npos || !(host.empty() || host == "unix"))
    {
        return std::nullopt;
    }
    auto const number = Display.substr(colon + 1, Display.find('.', colon) - colon - 1);
    auto const path = "/tmp/.X11-unix/X" + number;
    // the server listens on the socket file and on the abstract name of the same path
    for (bool const abstract : {false, true})
    {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::size_t const offset = abstract ? 1 : 0;
        if (path.size() + offset >= sizeof(address.sun_path))
        {
            return std::nullopt;
        }
        std::memcpy(address.sun_path + offset, path.data(), path.size());
        int const socket_fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (socket_fd < 0)
        {
            return std::nullopt;
        }
        auto const length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + offset + path.size());
        bool const connected = connect(socket_fd, reinterpret_cast<sockaddr const*>(&address), length) == 0;
        close(socket_fd);
        if (connected)
        {
            return true;
        }
    }
    return false;
}

std::string program_name(char const* Path)
{
    std::string name = Path;
    auto const slash = name.rfind('/');
    return slash == std::string::npos ? name : name.substr(slash + 1);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
    {
        std::fprintf(stderr, "usage: %s program [arguments...]\n", argv[0]);
        return 2;
    }
    auto const counters = oom_counters();
    auto const before = read_counts(counters);
    auto const start = std::chrono::steady_clock::now();

    for (int const signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT})
    {
        std::signal(signal, &pass_on);
    }
    if (int const error = posix_spawnp(&child, argv[1], nullptr, nullptr, argv + 1, environ); error != 0)
    {
        std::fprintf(stderr, "test-launcher: %s cannot start: %s\n", argv[1], std::strerror(error));
        return 127;
    }
    int status = 0;
    rusage usage{};
    while (wait4(child, &status, 0, &usage) < 0)
    {
        if (errno != EINTR)
        {
            std::fprintf(stderr, "test-launcher: lost %s: %s\n", argv[1], std::strerror(errno));
            return 127;
        }
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
    {
        return 0;
    }

    double const seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::ostringstream report;
    report << "test-launcher: " << program_name(argv[1]);
    if (WIFSIGNALED(status))
    {
        report << " died of signal " << WTERMSIG(status) << " (" << strsignal(WTERMSIG(status)) << ")";
    }
    else
    {
        report << " exited with status " << WEXITSTATUS(status);
    }
    char figures[96];
    // ru_maxrss is in kilobytes
    std::snprintf(figures, sizeof(figures), " after %.1f s, peak resident memory %.0f MB", seconds,
                  static_cast<double>(usage.ru_maxrss) / 1024.0);
    report << figures;

    auto const after = read_counts(counters);
    long killed = 0;
    std::string where;
    for (std::size_t i = 0; i < counters.size(); ++i)
    {
        if (before[i] && after[i] && *after[i] - *before[i] > killed)
        {
            killed = *after[i] - *before[i];
            where = counters[i].path;
        }
    }
    if (killed > 0)
    {
        report << "; the kernel's out-of-memory killer ended " << killed << " process" << (killed > 1 ? "es" : "")
               << " meanwhile (oom_kill in " << where << ")";
    }
    else if (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
    {
        report << "; no out-of-memory kill was counted meanwhile: another process sent the signal";
    }
    std::string display;
    if (auto const answers = x_server_answers(display); answers && !*answers)
    {
        report << "; the X server of display " << display << " takes no connection any more";
    }
    std::fprintf(stderr, "%s\n", report.str().c_str());

    if (WIFSIGNALED(status))
    {
        std::signal(WTERMSIG(status), SIG_DFL);
        std::raise(WTERMSIG(status));
        return 128 + WTERMSIG(status);
    }
    return WEXITSTATUS(status);
}
