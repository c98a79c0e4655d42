#pragma once

// The hardware behind the cab feedback outputs, each behind a small interface of its own: the keyboard's Caps Lock
// and Scroll Lock LEDs, the registers of a parallel port, and the HID reports of a PoKeys55 board. The program's own
// reach the hardware through the X server, the kernel's parallel-port driver and the HID raw devices.

#include <array>
#include <cstdint>
#include <memory>
#include <span>

enum class keyboard_led
{
    caps_lock,
    scroll_lock,
};

// The keyboard's lock LEDs, lit and put out without touching the lock state of the keyboard: what the user types
// stays as it was.
class keyboard_leds
{
public:
    // Gives the LEDs back to the keyboard: each shows its lock state again.
    virtual ~keyboard_leds() = default;
    // Whether the LED is lit by this object.
    virtual bool lit(keyboard_led led) const = 0;
    virtual void set(keyboard_led led, bool on) = 0;
};
// The LEDs of the X server's keyboard. Without an X server, or for an LED whose keyboard map would lock its key
// when the LED changes, it changes nothing (and says so once in the log).
std::unique_ptr<keyboard_leds> open_keyboard_leds();

// The I/O registers of a parallel port, addressed as on the machine's I/O bus.
class port_io
{
public:
    virtual ~port_io() = default;
    // Writes the value's low byte to the register at that address.
    virtual void out(std::uint16_t address, std::uint16_t value) = 0;
};
// The parallel port whose I/O base address is `address`, claimed through its /dev/parportN; null (with the reason in
// the log) when there is none or it cannot be claimed.
std::unique_ptr<port_io> open_port_io(int address);

// One HID interface: reports of 65 bytes, the report number 0 first.
inline constexpr std::size_t hid_report_size = 65;
using hid_report = std::array<std::uint8_t, hid_report_size>;
class hid_link
{
public:
    virtual ~hid_link() = default; // closes the device
    virtual bool write(hid_report const& report) = 0;
    // The next input report: its length with the report number, 0 when none came within the time limit, negative on
    // an error.
    virtual int read(hid_report& report) = 0;
};
// The PoKeys55 board's interface 1 (vendor 0x1DC3, product 0x1001), opened; null when no such board is present.
std::unique_ptr<hid_link> find_pokeys55();
// How long a read waits for the board's answer, in milliseconds.
inline constexpr int pokeys55_read_timeout_ms = 50;
