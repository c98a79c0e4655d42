#include "application/feedback_devices.h"

#include "core/log.h"

#include <hidapi.h>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include <fcntl.h>
#include <linux/parport.h>
#include <linux/ppdev.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace
{

// --- keyboard LEDs through the X server's keyboard extension ---

// While it lives, an X error of the requests made is taken note of instead of ending the program, as Xlib's default
// handler would; it waits for the server's answer to every request before it lets go.
class x_error_trap
{
public:
    explicit x_error_trap(Display* display) : display_(display), previous_(XSetErrorHandler(&note)) {}
    ~x_error_trap()
    {
        XSync(display_, False);
        XSetErrorHandler(previous_);
    }
    x_error_trap(x_error_trap const&) = delete;
    x_error_trap& operator=(x_error_trap const&) = delete;

private:
    static int note(Display*, XErrorEvent*) { return 0; }

    Display* display_;
    int (*previous_)(Display*, XErrorEvent*);
};

// Each LED is one of the keyboard map's named indicators. Its state is set "explicitly", which lights it whatever
// the lock keys say; the lock state itself is never changed. Keyboard maps usually refuse explicit changes of the
// Caps Lock indicator, so while it is in use its map allows them, and the map the server had is put back at the end.
class x11_keyboard_leds : public keyboard_leds
{
public:
    x11_keyboard_leds()
    {
        int major = XkbMajorVersion;
        int minor = XkbMinorVersion;
        int reason = 0;
        display_ = XkbOpenDisplay(nullptr, nullptr, nullptr, &major, &minor, &reason);
        if (display_ == nullptr)
        {
            write_log("feedback: keyboard LEDs need an X server with the keyboard extension");
            return;
        }
        x_error_trap const trap(display_);
        indicators_[0].name = XInternAtom(display_, "Caps Lock", False);
        indicators_[1].name = XInternAtom(display_, "Scroll Lock", False);
        for (auto& indicator : indicators_)
        {
            int index = 0;
            Bool state = False;
            Bool real = False;
            if (!XkbGetNamedIndicator(display_, indicator.name, &index, &state, &indicator.original, &real) || !real)
            {
                continue;
            }
            if ((indicator.original.flags & XkbIM_LEDDrivesKB) != 0)
            {
                // changing this LED would lock or unlock its key for every program
                char* const name = XGetAtomName(display_, indicator.name);
                write_log(std::string("feedback: the keyboard map ties the ") + (name ? name : "lock") +
                          " LED to its key; it is left alone");
                XFree(name);
                continue;
            }
            indicator.in_use = indicator.original;
            indicator.in_use.flags &= static_cast<unsigned char>(~XkbIM_NoExplicit);
            indicator.usable = true;
        }
    }

    ~x11_keyboard_leds() override
    {
        if (display_ == nullptr)
        {
            return;
        }
        {
            x_error_trap const trap(display_);
            for (auto& indicator : indicators_)
            {
                if (indicator.touched)
                {
                    XkbSetNamedIndicator(display_, indicator.name, True, False, False, &indicator.in_use);
                    XkbSetNamedIndicator(display_, indicator.name, False, False, False, &indicator.original);
                }
            }
        }
        XCloseDisplay(display_);
    }

    x11_keyboard_leds(x11_keyboard_leds const&) = delete;
    x11_keyboard_leds& operator=(x11_keyboard_leds const&) = delete;

    bool lit(keyboard_led led) const override { return indicators_[index(led)].lit; }

    void set(keyboard_led led, bool on) override
    {
        auto& indicator = indicators_[index(led)];
        indicator.lit = on;
        if (!indicator.usable)
        {
            return;
        }
        x_error_trap const trap(display_);
        XkbSetNamedIndicator(display_, indicator.name, True, on ? True : False, False, &indicator.in_use);
        indicator.touched = true;
    }

private:
    struct indicator
    {
        Atom name = 0;
        XkbIndicatorMapRec original{};
        XkbIndicatorMapRec in_use{}; // the original one that also takes explicit changes
        bool usable = false;
        bool touched = false;
        bool lit = false;
    };

    static std::size_t index(keyboard_led led) { return led == keyboard_led::caps_lock ? 0 : 1; }

    Display* display_ = nullptr;
    std::array<indicator, 2> indicators_;
};

// --- the parallel port through the kernel's ppdev driver ---

class ppdev_port : public port_io
{
public:
    ppdev_port(int fd, std::uint16_t base) : fd_(fd), base_(base) {}
    ~ppdev_port() override
    {
        ::ioctl(fd_, PPRELEASE);
        ::close(fd_);
    }
    ppdev_port(ppdev_port const&) = delete;
    ppdev_port& operator=(ppdev_port const&) = delete;

    void out(std::uint16_t address, std::uint16_t value) override
    {
        auto byte = static_cast<unsigned char>(value & 0xff);
        if (address == base_)
        {
            ::ioctl(fd_, PPWDATA, &byte);
        }
        else if (address == base_ + 2)
        {
            ::ioctl(fd_, PPWCONTROL, &byte);
        }
        // the other registers, the extended control register among them, belong to the kernel's driver, which keeps
        // the port in its standard mode while it is claimed
    }

private:
    int fd_;
    std::uint16_t base_;
};

// The parallel ports the kernel knows, with their I/O base addresses: /dev/parportN for parportN.
std::string parport_with_base(int address)
{
    std::error_code error;
    for (auto const& entry : std::filesystem::directory_iterator("/proc/sys/dev/parport", error))
    {
        auto const name = entry.path().filename().string();
        if (!name.starts_with("parport"))
        {
            continue;
        }
        std::ifstream base_file(entry.path() / "base-addr");
        long base = -1;
        if (base_file >> base && base == address)
        {
            return "/dev/" + name;
        }
    }
    return {};
}

// --- the PoKeys55 board through hidapi ---

class hidapi_link : public hid_link
{
public:
    explicit hidapi_link(hid_device* device) : device_(device) {}
    ~hidapi_link() override { hid_close(device_); }
    hidapi_link(hidapi_link const&) = delete;
    hidapi_link& operator=(hidapi_link const&) = delete;

    bool write(hid_report const& report) override { return hid_write(device_, report.data(), report.size()) > 0; }

    int read(hid_report& report) override
    {
        // the board's reports carry no number: it is put in front
        int const read = hid_read_timeout(device_, report.data() + 1, report.size() - 1, pokeys55_read_timeout_ms);
        if (read <= 0)
        {
            return read;
        }
        report[0] = 0;
        return read + 1;
    }

private:
    hid_device* device_;
};

constexpr unsigned short pokeys55_vendor = 0x1dc3;
constexpr unsigned short pokeys55_product = 0x1001;
constexpr int pokeys55_interface = 1;

} // namespace

std::unique_ptr<keyboard_leds> open_keyboard_leds()
{
    return std::make_unique<x11_keyboard_leds>();
}

std::unique_ptr<port_io> open_port_io(int address)
{
    auto const device = parport_with_base(address);
    if (device.empty())
    {
        write_log("lpt: no parallel port has the address " + std::to_string(address));
        return nullptr;
    }
    int const fd = ::open(device.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0)
    {
        write_log("lpt: cannot open " + device + ": " + std::strerror(errno));
        return nullptr;
    }
    if (::ioctl(fd, PPCLAIM) != 0)
    {
        write_log("lpt: cannot claim " + device + ": " + std::strerror(errno));
        ::close(fd);
        return nullptr;
    }
    return std::make_unique<ppdev_port>(fd, static_cast<std::uint16_t>(address));
}

std::unique_ptr<hid_link> find_pokeys55()
{
    if (hid_init() != 0)
    {
        return nullptr;
    }
    hid_device_info* const devices = hid_enumerate(pokeys55_vendor, pokeys55_product);
    hid_device* opened = nullptr;
    for (auto const* device = devices; device != nullptr && opened == nullptr; device = device->next)
    {
        if (device->interface_number == pokeys55_interface)
        {
            opened = hid_open_path(device->path);
        }
    }
    hid_free_enumeration(devices);
    return opened != nullptr ? std::make_unique<hidapi_link>(opened) : nullptr;
}
