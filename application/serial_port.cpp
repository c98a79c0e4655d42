/*
 * Finds serial ports by name and moves bytes through them behind one interface with two
 * implementations. find_serial_port asks libserialport first and tries the pseudo-terminal class
 * only for a name that the library refuses. Either way the caller gets a closed port, and has to
 * call open() and then configure() before any transfer. The hardware class hands each call to the
 * library, while the pseudo-terminal class works on a non-blocking descriptor and keeps the time
 * limits itself in transfer().
 */
#include "application/serial_port.h"

#include <libserialport.h>

#include <cerrno>
#include <chrono>

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>

namespace
{

// --- ports of serial hardware, through libserialport ---

class hardware_port : public serial_port
{
public:
    // Takes ownership of the port structure, which the destructor frees even when the port was
    // never opened.
    explicit hardware_port(sp_port* port) : port_(port) {}
    ~hardware_port() override
    {
        // Closing comes before freeing, because sp_close still needs the structure, and only an
        // open port may be closed.
        if (open_)
        {
            sp_close(port_);
        }
        sp_free_port(port_);
    }
    hardware_port(hardware_port const&) = delete;
    hardware_port& operator=(hardware_port const&) = delete;

    bool open() override
    {
        open_ = sp_open(port_, SP_MODE_READ_WRITE) == SP_OK;
        return open_;
    }

    bool configure(unsigned baud) override
    {
        sp_port_config* config = nullptr;
        if (sp_new_config(&config) != SP_OK)
        {
            return false;
        }
        // The chain stops at the first setting refused. The earlier calls only fill in the config
        // object; the port itself changes with the last one, sp_set_config.
        bool const set = sp_set_config_baudrate(config, static_cast<int>(baud)) == SP_OK &&
                         sp_set_config_flowcontrol(config, SP_FLOWCONTROL_NONE) == SP_OK &&
                         sp_set_config_bits(config, 8) == SP_OK && sp_set_config_stopbits(config, 1) == SP_OK &&
                         sp_set_config_parity(config, SP_PARITY_NONE) == SP_OK && sp_set_config(port_, config) == SP_OK;
        // Reached whether or not the settings were taken, so the config object does not leak on a
        // failure.
        sp_free_config(config);
        return set;
    }

    bool flush() override { return sp_flush(port_, SP_BUF_BOTH) == SP_OK; }
    int input_waiting() override { return sp_input_waiting(port_); }
    int output_waiting() override { return sp_output_waiting(port_); }

    int read(std::span<std::uint8_t> buffer, unsigned timeout_ms) override
    {
        // libserialport takes a limit of 0 as waiting without end, which is why the interface asks
        // for one above 0.
        return sp_blocking_read(port_, buffer.data(), buffer.size(), timeout_ms);
    }
    int write(std::span<std::uint8_t const> bytes, unsigned timeout_ms) override
    {
        return sp_blocking_write(port_, bytes.data(), bytes.size(), timeout_ms);
    }

private:
    sp_port* port_;
    bool open_ = false;
};

// --- pseudo-terminals, through the terminal interface ---

// The slave ends of pseudo-terminals have these device majors.
constexpr unsigned first_pty_slave_major = 136;
constexpr unsigned last_pty_slave_major = 143;

// Goes by the device number and not by the path. stat follows symbolic links, so a link that leads
// to a slave end is accepted too.
bool is_pseudo_terminal(std::string const& name)
{
    struct stat status
    {
    };
    if (::stat(name.c_str(), &status) != 0 || !S_ISCHR(status.st_mode))
    {
        return false;
    }
    auto const device_major = major(status.st_rdev);
    return device_major >= first_pty_slave_major && device_major <= last_pty_slave_major;
}

// The B constants are codes of the terminal interface and need not equal the rate, hence the
// table. A rate outside it, such as 14400, gives nothing, and configure() then keeps the current
// speed.
std::optional<speed_t> terminal_speed(unsigned baud)
{
    switch (baud)
    {
    case 300:
        return B300;
    case 1200:
        return B1200;
    case 2400:
        return B2400;
    case 4800:
        return B4800;
    case 9600:
        return B9600;
    case 19200:
        return B19200;
    case 38400:
        return B38400;
    case 57600:
        return B57600;
    case 115200:
        return B115200;
    case 230400:
        return B230400;
    case 500000:
        return B500000;
    case 1000000:
        return B1000000;
    case 2000000:
        return B2000000;
    default:
        return std::nullopt;
    }
}

class pseudo_terminal_port : public serial_port
{
public:
    explicit pseudo_terminal_port(std::string name) : name_(std::move(name)) {}
    ~pseudo_terminal_port() override
    {
        if (fd_ >= 0)
        {
            ::close(fd_);
        }
    }
    pseudo_terminal_port(pseudo_terminal_port const&) = delete;
    pseudo_terminal_port& operator=(pseudo_terminal_port const&) = delete;

    bool open() override
    {
        // O_NONBLOCK makes a read or write return at once with EAGAIN, on which the time limit in
        // transfer() depends. O_NOCTTY keeps the port from becoming the process's controlling
        // terminal.
        fd_ = ::open(name_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        return fd_ >= 0;
    }

    bool configure(unsigned baud) override
    {
        // Starts from the port's present settings, so that whatever is not set below stays as it
        // was.
        termios settings{};
        if (::tcgetattr(fd_, &settings) != 0)
        {
            return false;
        }
        ::cfmakeraw(&settings);
        // CSIZE is a field of several bits and has to be cleared before CS8 is put in. Clearing
        // CSTOPB gives one stop bit.
        settings.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | CSTOPB | CRTSCTS);
        // CLOCAL ignores the modem lines, which a pseudo-terminal lacks; CREAD turns the receiver
        // on.
        settings.c_cflag |= CS8 | CLOCAL | CREAD;
        settings.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
        // a pseudo-terminal carries no rate; one the terminal interface has no name for is left as it is
        if (auto const speed = terminal_speed(baud); speed && ::cfsetspeed(&settings, *speed) != 0)
        {
            return false;
        }
        return ::tcsetattr(fd_, TCSANOW, &settings) == 0;
    }

    bool flush() override { return ::tcflush(fd_, TCIOFLUSH) == 0; }

    int input_waiting() override
    {
        int count = 0;
        return ::ioctl(fd_, FIONREAD, &count) == 0 ? count : -1;
    }
    int output_waiting() override
    {
        int count = 0;
        return ::ioctl(fd_, TIOCOUTQ, &count) == 0 ? count : -1;
    }

    int read(std::span<std::uint8_t> buffer, unsigned timeout_ms) override
    {
        // Each step goes on at the offset already reached, so data that arrives in pieces lies in
        // the buffer without gaps.
        return transfer(buffer.size(), timeout_ms, POLLIN,
                        [&](std::size_t done) { return ::read(fd_, buffer.data() + done, buffer.size() - done); });
    }
    int write(std::span<std::uint8_t const> bytes, unsigned timeout_ms) override
    {
        return transfer(bytes.size(), timeout_ms, POLLOUT,
                        [&](std::size_t done) { return ::write(fd_, bytes.data() + done, bytes.size() - done); });
    }

private:
    // Moves `size` bytes with `step` (a read or a write of what is left), waiting for the port between steps until
    // the time limit.
    template <typename Step>
    int transfer(std::size_t size, unsigned timeout_ms, short event, Step step)
    {
        using clock = std::chrono::steady_clock;
        // One deadline covers the whole transfer and is not renewed by progress. With 10 bytes
        // wanted and 4 received when it passes, the result is 4, not an error.
        auto const deadline = clock::now() + std::chrono::milliseconds(timeout_ms);
        std::size_t done = 0;
        while (done < size)
        {
            // Tried before the clock is looked at, so bytes already waiting are taken even when
            // the limit is very short.
            auto const moved = step(done);
            if (moved > 0)
            {
                done += static_cast<std::size_t>(moved);
                continue;
            }
            // EAGAIN means that the port is not ready and EINTR that a signal came in; both lead
            // to the wait below. Any other error gives -1, and bytes moved before it are not
            // reported.
            if (moved < 0 && errno != EAGAIN && errno != EINTR)
            {
                return -1;
            }
            // Whole milliseconds, rounded down: with 0.6 ms left this is 0 and the loop ends, so
            // poll is never given a zero or negative time.
            auto const left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock::now()).count();
            if (left <= 0)
            {
                break;
            }
            pollfd wait{fd_, event, 0};
            // A timeout returns 0 and leads to one more step before the deadline check ends the
            // loop. After a signal the remaining time is worked out anew.
            if (::poll(&wait, 1, static_cast<int>(left)) < 0 && errno != EINTR)
            {
                return -1;
            }
        }
        return static_cast<int>(done);
    }

    std::string name_;
    int fd_ = -1;
};

} // namespace

std::optional<std::vector<std::string>> list_serial_ports()
{
    sp_port** ports = nullptr;
    if (sp_list_ports(&ports) != SP_OK)
    {
        return std::nullopt;
    }
    std::vector<std::string> names;
    // The library ends its list with a null pointer.
    for (auto** port = ports; *port != nullptr; ++port)
    {
        names.emplace_back(sp_get_port_name(*port));
    }
    // Frees the ports along with their names, so the names had to be copied into strings first.
    sp_free_port_list(ports);
    return names;
}

std::unique_ptr<serial_port> find_serial_port(std::string const& name)
{
    sp_port* port = nullptr;
    if (sp_get_port_by_name(name.c_str(), &port) == SP_OK)
    {
        // The found port passes to the new object, which frees it.
        return std::make_unique<hardware_port>(port);
    }
    if (is_pseudo_terminal(name))
    {
        return std::make_unique<pseudo_terminal_port>(name);
    }
    return nullptr;
}
