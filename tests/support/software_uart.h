// A cab panel made in software for the tests of the serial link: socat makes a pair of pseudo-terminals and relays
// between them, the link opens one end and a small Python panel (tests/application/data/uart/panel.py) the other.
// Every wait has a deadline well beyond what the slowest machine needs; none assumes how fast anything runs.
#pragma once

#include <chrono>
#include <cstdint>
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

namespace software_uart
{

using steady = std::chrono::steady_clock;

constexpr auto deadline_span = std::chrono::seconds(30);

// A child process, ended by its id when the object goes.
class child_process
{
public:
    explicit child_process(std::vector<std::string> arguments)
    {
        std::vector<char*> argv;
        for (auto& argument : arguments)
        {
            argv.push_back(argument.data());
        }
        argv.push_back(nullptr);
        if (posix_spawnp(&pid_, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        {
            pid_ = -1;
        }
    }
    ~child_process()
    {
        if (pid_ > 0)
        {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    child_process(child_process const&) = delete;
    child_process& operator=(child_process const&) = delete;

    bool started() const { return pid_ > 0; }

private:
    pid_t pid_ = -1;
};

template <typename Condition>
bool wait_for(Condition condition)
{
    auto const deadline = steady::now() + deadline_span;
    while (!condition())
    {
        if (steady::now() > deadline)
        {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// The panel and the pseudo-terminals between it and the link.
class software_panel
{
public:
    software_panel(std::filesystem::path const& folder, std::string const& mode, std::string const& payload = {})
        : folder_(folder), relay_({"socat", "PTY,link=" + (folder / "port").string() + ",rawer",
                                   "PTY,link=" + (folder / "panel").string() + ",rawer"})
    {
        if (!relay_.started() ||
            !wait_for(
                [&] { return std::filesystem::exists(folder / "port") && std::filesystem::exists(folder / "panel"); }))
        {
            return;
        }
        port_ = std::filesystem::canonical(folder / "port").string();
        // held open, so that the link may close and reopen its end without hanging the terminal up, and to see
        // what waits for the link to read
        fd_ = ::open(port_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        std::vector<std::string> arguments{"python3", KQ29_SOURCE_DIR "/tests/application/data/uart/panel.py",
                                           (folder / "panel").string(), mode, record().string()};
        if (!payload.empty())
        {
            arguments.push_back(payload);
        }
        panel_.emplace(arguments);
    }
    ~software_panel()
    {
        panel_.reset();
        if (fd_ >= 0)
        {
            ::close(fd_);
        }
    }

    bool ready() const { return fd_ >= 0 && panel_ && panel_->started(); }
    // The link's end: "/dev/pts/N".
    std::string const& port() const { return port_; }
    // Bytes that wait for the link to read them.
    int waiting() const
    {
        int count = -1;
        ::ioctl(fd_, FIONREAD, &count);
        return count;
    }
    // The rate set on the link's end.
    speed_t speed() const
    {
        termios settings{};
        ::tcgetattr(fd_, &settings);
        return ::cfgetospeed(&settings);
    }
    // Every byte the panel received.
    std::vector<std::uint8_t> received() const
    {
        std::ifstream file(record(), std::ios::binary);
        return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    }

private:
    std::filesystem::path record() const { return folder_ / "record.bin"; }

    std::filesystem::path folder_;
    child_process relay_;
    std::string port_;
    int fd_ = -1;
    std::optional<child_process> panel_;
};

} // namespace software_uart
