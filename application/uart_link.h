#pragma once

// The serial cab panel: a board with the switches, levers, lamps and gauges of a cab on a serial port. The link
// sends the driven train's lamps and gauges in a 52-byte frame and gets back a 20-byte frame of the panel's switch
// and lever positions, which become commands for the driven vehicle. The driving mode owns the link while it runs
// and polls it once a frame; the debug panel picks the port and the rate and switches the link on and off through
// `uart_status`.
//
// Main thread only.

#include "application/command.h"
#include "application/player_cab.h"
#include "application/serial_port.h"
#include "core/globals.h"

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

struct scenario_clock;

// The pin bindings, in the working directory.
inline constexpr char const* uart_bindings_file = "kq29_input-uart.ini";

// The rates the debug panel offers, by index.
inline constexpr std::array<std::string_view, 15> uart_baud_rates{"300",    "1200",   "2400",   "4800",    "9600",
                                                                  "19200",  "38400",  "57600",  "74880",   "115200",
                                                                  "230400", "250000", "500000", "1000000", "2000000"};

// The state of the link that the debug panel shows and changes.
struct uart_status_record
{
    std::vector<std::string> port_names; // found by the last scan
    int selected_port = -1;              // index into port_names chosen in the panel; -1 none
    int active_port = -1;                // index in use; -1 none
    int selected_baud = -1;              // index into uart_baud_rates chosen in the panel; -1 none
    int active_baud = -1;                // index in use; -1 for a configured rate the table does not have
    unsigned baud = 0;                   // the rate in use
    bool enabled = false;                // the panel's switch, first copied from the "uart" setting
    bool connected = false;
    bool synchronised = false;
    std::uint32_t packets_sent = 0;
    std::uint32_t packets_received = 0;
    std::string port_name; // the port in use
};
extern uart_status_record uart_status;

// One line of the binding file: what a pin of the input frame does.
struct uart_input_binding
{
    enum kind_type : std::uint8_t
    {
        toggle = 0,  // posts one command when the pin turns on, another when it turns off
        impulse = 1, // presses its command while the pin is on
        value = 2,   // posts its command on every change
    };
    command_id on_command{-1};
    command_id off_command{-1};
    kind_type kind{impulse};
    std::uint64_t pin{0}; // bit pin mod 8 of payload byte pin div 8
};

// The settings the link copies when it is made.
struct uart_settings
{
    uart_config port;             // "uart": port name, rate and the seconds between exchanges
    std::array<float, 18> tune{}; // "uarttune"
    float tachoscale = 1.f;       // "uarttachoscale"
    uartfeature_flags features;   // "uartfeature"
    bool debug = false;           // "uartdebug"
    bool mainpercentage = false;  // "uartmainpercentage"

    static uart_settings from_global();
};

// The frames on the wire.
namespace uart_frame
{
inline constexpr std::size_t output_size = 52;
inline constexpr std::size_t input_size = 20;
inline constexpr std::size_t payload_size = 16;
inline constexpr std::uint8_t preamble_byte = 0xEF;

using output = std::array<std::uint8_t, output_size>;
using payload = std::array<std::uint8_t, payload_size>;

// The frame that shows the state; `rear_cab` is the link's rear-cab value (1 while the rear cab is occupied).
output build_output(cab_feedback_state const& state, uart_settings const& settings, scenario_clock const& clock,
                    bool paused, int rear_cab);
// Posts the commands of a payload for the driven vehicle: the bound pins that differ from the previous payload, then
// the analog values of the features that are on.
void post_commands(std::vector<uart_input_binding> const& bindings, payload const& previous, payload const& current,
                   uart_settings const& settings);
// A payload as the debug lines show it: each byte as "%02X ".
std::string hex_text(std::span<std::uint8_t const> bytes);
} // namespace uart_frame

class uart_link
{
public:
    // Copies the settings, fills `uart_status` and scans the ports. The port opens at the first poll.
    uart_link();
    // Sends a final frame that puts every output of the panel off, then closes the port.
    ~uart_link();
    uart_link(uart_link const&) = delete;
    uart_link& operator=(uart_link const&) = delete;

    // Reads the binding file; false when it cannot be opened.
    bool load_bindings();
    // Once a frame: follows the panel's choices, reopens a lost port, reads one frame and sends one.
    void poll();
    // Lists the serial ports into `uart_status`.
    void scan_ports();
    // (Re)opens the port named in `uart_status`.
    bool open_port();

    std::vector<uart_input_binding> const& bindings() const { return bindings_; }

    // How long the link waits on the port at most, in milliseconds.
    static constexpr unsigned frame_read_timeout_ms = 100;   // a frame already waiting
    static constexpr unsigned resync_byte_timeout_ms = 10;   // each byte while it looks for the preamble
    static constexpr unsigned resync_frame_timeout_ms = 500; // the rest of the frame it drops
    static constexpr unsigned write_timeout_ms = 100;        // an output frame
    static constexpr unsigned final_frame_timeout_ms = 500;  // the final frame, written and then sent

private:
    void close_port();
    void open_failure(std::string const& message, bool error_log);
    void read_input();
    void resynchronise();
    void write_output();
    void debug_log(std::string const& text) const;

    uart_settings settings_;
    std::unique_ptr<serial_port> port_; // null while closed
    std::vector<uart_input_binding> bindings_;
    uart_frame::payload previous_{};
    std::int64_t last_exchange_ = 0; // nanoseconds of the timer clock
    std::int64_t last_open_ = 0;
    std::int64_t last_scan_ = 0;
    bool awaiting_reply_ = false;
    bool open_failed_ = false;
    int rear_cab_ = 0;
    bool stop_poll_ = false; // the input step ended this poll
};
