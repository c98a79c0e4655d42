/*
 * Exchanges frames with a serial panel: the driven train's state goes out as lamps and gauges, and
 * the panel's switches and levers come back as commands. `poll` drives it: it applies port and
 * rate choices from the shared `uart_status`, rescans the ports, then once per update interval
 * either opens the port or reads one frame and sends one. Sending is paced by replies through
 * `awaiting_reply_`, so a new frame waits until the panel has answered the last. Port errors lead
 * back to `open_port`, which flushes the port and starts the exchange afresh. The frame layouts
 * and the translation into commands are free functions that never touch the port.
 */
#include "application/uart_link.h"

#include "application/command_queue.h"
#include "core/globals.h"
#include "core/log.h"
#include "core/parser.h"
#include "core/scenario_clock.h"
#include "core/timer.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <limits>
#include <thread>

uart_status_record uart_status;

namespace
{

constexpr std::int64_t ns_per_s = 1'000'000'000;

std::int64_t now()
{
    return timer_clock_now();
}

// The integer part of a value, with what no integer holds (not a number, beyond the range) made 0 or the limit.
std::int64_t truncated(double value)
{
    // `std::clamp` passes not-a-number through unchanged, and converting that to an integer is
    // undefined, so it is caught first.
    if (std::isnan(value))
    {
        return 0;
    }
    // Just under 2^63 (about 9.223e18), so the conversion after the clamp stays defined at both
    // ends.
    constexpr double limit = 9.2e18;
    return static_cast<std::int64_t>(std::clamp(value, -limit, limit));
}

// Low byte first, keeping the low 16 bits only: 70000 (0x11170) goes out as 0x70 0x11, which reads
// back as 4464. Negative values go out in two's complement.
void put16(uart_frame::output& frame, std::size_t offset, std::int64_t value)
{
    frame[offset] = static_cast<std::uint8_t>(value & 0xff);
    frame[offset + 1] = static_cast<std::uint8_t>((value >> 8) & 0xff);
}

// Low half first, so 0x12345678 becomes 78 56 34 12. `put16` masks its value, so the upper bits
// need no clearing here.
void put32(uart_frame::output& frame, std::size_t offset, std::int64_t value)
{
    put16(frame, offset, value);
    put16(frame, offset + 2, value >> 16);
}

// A value with the physical full scale `full` and the raw full scale `raw`, as the panel's gauges take it: the
// raw full scale at most, in single precision.
std::int64_t scaled(float value, float factor, float full, float raw)
{
    // With factor 0.1, full scale 1 and raw scale 1000, a value of 5 gives 0.5 and then 500. A
    // zero `full` divides to infinity or not-a-number. Infinity is capped at `raw`; not-a-number
    // passes through `std::min` because it is the first argument, and `truncated` makes it 0.
    float const fraction = value * factor / full * raw;
    return truncated(std::min(fraction, raw));
}

std::uint8_t bit(bool on, int position)
{
    return static_cast<std::uint8_t>((on ? 1u : 0u) << position);
}

// Pin 19 is bit 3 of byte 2. The payload is indexed unchecked, so the pin must be below
// `pin_count`.
bool pin_state(uart_frame::payload const& payload, std::uint64_t pin)
{
    return ((payload[pin / 8] >> (pin % 8)) & 1u) != 0;
}

// A raw lever reading within its two ends, as a fraction; 0 when the ends coincide.
double lever_fraction(unsigned raw, float low, float high)
{
    if (high == low)
    {
        return 0.0;
    }
    // The ends may be given in either order: raw 300 is 0.25 between 100 and 900, and 0.75 between
    // 900 and 100. Nothing is clamped, so a reading past an end gives a fraction below 0 or above
    // 1.
    return (static_cast<float>(raw) - low) / (high - low);
}

void post(command_id command, double param1, std::int32_t action)
{
    post_command(command, param1, 0.0, action, 0, glm::vec3(0.f));
}

// These ids are resolved at compile time, so posting a lever value needs no lookup by name.
constexpr command_id mastercontrollerset = command_named("mastercontrollerset");
constexpr command_id secondcontrollerset = command_named("secondcontrollerset");
constexpr command_id trainbrakeset = command_named("trainbrakeset");
constexpr command_id independentbrakeset = command_named("independentbrakeset");
constexpr command_id radiochannelset = command_named("radiochannelset");
constexpr command_id radiovolumeset = command_named("radiovolumeset");

constexpr std::size_t pin_count = uart_frame::payload_size * 8;

} // namespace

uart_settings uart_settings::from_global()
{
    // Filled by position: the order must follow the member order of `uart_settings`.
    return {Global.uart,        Global.uarttune,  Global.uarttachoscale,
            Global.uartfeature, Global.uartdebug, Global.uartmainpercentage};
}

// --- frames ---

namespace uart_frame
{

// Every field has a fixed offset that the panel relies on. Gauges take their scales from `tune` in
// pairs, the physical full scale at the even index and the raw one after it; entries 0 to 3 belong
// to the levers in `post_commands`.
output build_output(cab_feedback_state const& state, uart_settings const& settings, scenario_clock const& clock,
                    bool paused, int rear_cab)
{
    auto const& tune = settings.tune;
    output frame{};
    std::fill_n(frame.begin(), 4, preamble_byte);
    // A pause zeroes only the speed; the other fields keep showing the state.
    put16(frame, 4, paused ? 0 : truncated(state.speed * settings.tachoscale));
    // In this byte and the four after it, positions not listed stay 0, here bits 3 and 7.
    frame[6] = bit(state.voltbrake, 0) | bit(state.vent_ovld, 1) | bit(state.highcurrent, 2) |
               bit(state.main_pipe_lock, 4) | bit(state.reverser_forward, 5) | bit(state.reverser_backward, 6);
    frame[7] = bit(state.hvoltageb, 0) | bit(state.left_door_permit, 1) | bit(state.left_doors_open, 2) |
               bit(state.right_door_permit, 3) | bit(state.right_doors_open, 4) | bit(state.door_step, 5) |
               bit(state.battery, 6) | bit(state.radiomessage, 7);
    frame[8] = bit(state.trainheating, 0) | bit(state.resistors, 1) | bit(state.slippery, 2) |
               bit(state.security_aware, 6) | bit(state.security_cabsignal, 7);
    frame[9] = bit(state.contactors, 0) | bit(state.conv_ovld, 2) | bit(state.diff_relay, 3) |
               bit(state.motor_ovld, 4) | bit(state.mainbreaker, 5) | bit(state.comp_ovld, 6);
    frame[10] = bit(rear_cab != 0, 2) | bit(state.braking, 3) | bit(state.motor_current, 4) | bit(state.radiostop, 5) |
                bit(state.springbrakeactive, 6) | bit(state.alerter_sounding, 7);
    put16(frame, 11, scaled(state.brake_cylinder_pressure, 0.1f, tune[8], tune[9]));
    put16(frame, 13, scaled(state.brake_pipe_pressure, 0.1f, tune[6], tune[7]));
    put16(frame, 15, scaled(state.main_reservoir_pressure, 0.1f, tune[4], tune[5]));
    put16(frame, 17, scaled(state.high_voltage, 1.f, tune[12], tune[13]));
    // Two bytes each from offset 19. The month count starts at 25, so there is room for three
    // currents.
    for (std::size_t i = 0; i < state.currents.size(); ++i)
    {
        put16(frame, 19 + 2 * i, scaled(state.currents[i], 1.f, tune[14], tune[15]));
    }
    // Months since January of year 1: March 2024 is 12 * 2023 + 2 = 24278.
    put16(frame, 25, 12 * (clock.year - 1) + (clock.month - 1));
    // Minutes since the month began. The largest, day 31 at 23:59, is 44639 and fits 16 bits, as
    // does the 59999 of the milliseconds within the minute below.
    put16(frame, 27, 1440 * (clock.day - 1) + 60 * clock.hour + clock.minute);
    put16(frame, 29, 1000 * clock.second + clock.millisecond);
    // Four bytes, since 16 bits would soon overflow: 12.5 already becomes 125000.
    put32(frame, 31, truncated(state.odometer * 10000.0));
    put16(frame, 35, scaled(state.low_voltage, 1.f, tune[16], tune[17]));
    frame[37] = state.radio_channel;
    put16(frame, 38, scaled(state.pantograph_tank_pressure, 0.1f, tune[10], tune[11]));
    return frame; // 40 to 51 stay zero
}

// Pins act on a change only, while each enabled lever value is posted for every frame received,
// changed or not. Bindings run in list order, and several may share one pin.
void post_commands(std::vector<uart_input_binding> const& bindings, payload const& previous, payload const& current,
                   uart_settings const& settings)
{
    for (auto const& binding : bindings)
    {
        // `pin_state` would read past the payload. `load_bindings` refuses such pins, but this
        // function takes any list.
        if (binding.pin >= pin_count)
        {
            continue;
        }
        bool const on = pin_state(current, binding.pin);
        if (on == pin_state(previous, binding.pin))
        {
            continue;
        }
        switch (binding.kind)
        {
        // The only kind that also posts a release, so a held switch keeps its command pressed
        // until the pin goes off.
        case uart_input_binding::impulse:
            if (binding.on_command >= 0)
            {
                post(binding.on_command, 0.0, on ? command_press : command_release);
            }
            break;
        case uart_input_binding::toggle:
            // Each edge has its own command. A negative id, left by a missing or unknown name,
            // posts nothing for that edge.
            if (auto const command = on ? binding.on_command : binding.off_command; command >= 0)
            {
                post(command, 0.0, command_press);
            }
            break;
        case uart_input_binding::value:
            if (binding.on_command >= 0)
            {
                post(binding.on_command, 0.0, command_press);
            }
            break;
        }
    }

    if (settings.features.main)
    {
        double position = current[6];
        if (settings.mainpercentage)
        {
            // The byte is a percentage here: 50 with 11 controller positions gives 10 * 0.5 + 1 =
            // 6. For bytes 0 and 1, or without a cab or vehicle, the byte itself is posted as the
            // position.
            double const fraction = current[6] * 0.01;
            player_cab* const cab = player_train();
            if (fraction > 0.01 && cab != nullptr)
            {
                if (auto const vehicle = cab->controlled_vehicle())
                {
                    position = (vehicle->main_controller_positions - 1) * fraction + 1.0;
                }
            }
            post(mastercontrollerset, position, command_press);
            if (cab != nullptr)
            {
                // Set for a zero fraction too, so pulling the lever back also brings the demand
                // down to 0.
                cab->set_master_controller_demand(fraction);
            }
        }
        else
        {
            post(mastercontrollerset, position, command_press);
        }
    }
    if (settings.features.scnd)
    {
        // The byte is signed: 0xFF is posted as -1.
        post(secondcontrollerset, static_cast<std::int8_t>(current[7]), command_press);
    }
    // Low byte first, as in the output frame: 0x2C 0x01 is 300.
    auto const raw16 = [&](std::size_t offset) { return current[offset] | (current[offset + 1] << 8u); };
    if (settings.features.train)
    {
        post(trainbrakeset, lever_fraction(raw16(8), settings.tune[0], settings.tune[1]), command_press);
    }
    if (settings.features.local)
    {
        post(independentbrakeset, lever_fraction(raw16(10), settings.tune[2], settings.tune[3]), command_press);
    }
    if (settings.features.radiochannel)
    {
        // One byte carries both radio settings: 0xA3 is channel 3 in the low half and volume step
        // 10 of 15 in the high half.
        post(radiochannelset, current[12] & 0x0f, command_press);
    }
    if (settings.features.radiovolume)
    {
        unsigned const volume = current[12] >> 4;
        // The top step is given as exactly 1.0, so full volume does not depend on single-precision
        // rounding.
        post(radiovolumeset, volume == 15 ? 1.0 : static_cast<double>(volume * (1.f / 15.f)), command_press);
    }
}

std::string hex_text(std::span<std::uint8_t const> bytes)
{
    std::string text;
    text.reserve(bytes.size() * 3);
    for (auto const byte : bytes)
    {
        // Two digits, a space and the terminating zero.
        char digits[4];
        std::snprintf(digits, sizeof(digits), "%02X ", byte);
        text += digits;
    }
    return text;
}

} // namespace uart_frame

// --- the link ---

uart_link::uart_link() : settings_(uart_settings::from_global())
{
    uart_status.enabled = Global.uart.enable;
    uart_status.port_name = settings_.port.port;
    // A negative configured rate becomes 0 instead of wrapping to a huge unsigned one.
    uart_status.baud = static_cast<unsigned>(std::max(0, settings_.port.baud));
    auto const rate = std::to_string(uart_status.baud);
    if (auto const found = std::find(uart_baud_rates.begin(), uart_baud_rates.end(), rate);
        found != uart_baud_rates.end())
    {
        // Selected and active are set alike, so the first poll does not take the configured rate
        // for a new choice.
        uart_status.selected_baud = uart_status.active_baud = static_cast<int>(found - uart_baud_rates.begin());
    }
    // Counting from now makes the first opening wait one update interval.
    last_exchange_ = last_open_ = now();
    // Has to follow the port name above, which the scan looks up in its list.
    scan_ports();
}

uart_link::~uart_link()
{
    if (!port_)
    {
        return;
    }
    // every lamp and gauge of the panel off; a panel that does not take it holds shutdown up for a bounded time only
    uart_frame::output frame{};
    std::fill_n(frame.begin(), 4, uart_frame::preamble_byte);
    port_->write(frame, final_frame_timeout_ms);
    // The write may only have queued the bytes, and closing at once could lose them. The wait ends
    // when the queue is empty, when its count turns negative, or at the deadline.
    auto const deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(final_frame_timeout_ms);
    while (port_->output_waiting() > 0 && std::chrono::steady_clock::now() < deadline)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    close_port();
}

// The old bindings are dropped before the file is opened, so a failed reload leaves none. A line
// with a bad pin or kind is logged and skipped, and the rest still load.
bool uart_link::load_bindings()
{
    bindings_.clear();
    cParser file(uart_bindings_file, cParser::buffer_FILE);
    if (file.fail())
    {
        return false;
    }
    char const* const separators = "\n\r\t ";
    for (std::string line = file.readString(true, "\n\r"); !line.empty(); line = file.readString(true, "\n\r"))
    {
        cParser tokens(line, cParser::buffer_TEXT);
        tokens.joinReading(file);
        std::string const pin_text = tokens.readString(true, separators);
        std::string const prefix = "Uart binding for input pin " + pin_text;
        uart_input_binding binding;
        auto const [end, error] = std::from_chars(pin_text.data(), pin_text.data() + pin_text.size(), binding.pin);
        // The whole token must be a number: "12x" parses as 12 but stops short of the end, so it
        // is refused.
        if (error != std::errc() || end != pin_text.data() + pin_text.size() || binding.pin >= pin_count)
        {
            write_log(prefix + " is no pin of the panel's 128");
            continue;
        }
        std::string const kind = tokens.readString(true, separators);
        if (kind == "impulse")
        {
            binding.kind = uart_input_binding::impulse;
        }
        else if (kind == "toggle")
        {
            binding.kind = uart_input_binding::toggle;
        }
        else if (kind == "value")
        {
            binding.kind = uart_input_binding::value;
        }
        else
        {
            write_log(prefix + " specified unknown control type, \"" + kind + "\"");
            continue;
        }
        for (auto* slot : {&binding.on_command, &binding.off_command})
        {
            // Only a toggle has a second command to read.
            if (slot == &binding.off_command && binding.kind != uart_input_binding::toggle)
            {
                break;
            }
            std::string const name = tokens.readString(true, separators);
            if (name.empty())
            {
                write_log(prefix + " didn't specify associated command(s)");
                break;
            }
            *slot = binding_command(name);
            if (*slot < 0)
            {
                write_log(prefix + " specified unknown command, \"" + name + "\"");
            }
        }
        // Kept even if a command is missing or unknown; its id is then negative and
        // `post_commands` passes over it.
        bindings_.push_back(binding);
    }
    return true;
}

// Indices shift as ports come and go, so they are looked up again by name. Setting both alike
// keeps a shift from looking like a new choice in `poll`: if the port ahead of the one in use
// disappears, index 1 becomes 0 without a restart. A failed listing leaves the old names and
// indices.
void uart_link::scan_ports()
{
    if (auto const names = list_serial_ports())
    {
        uart_status.port_names = *names;
        auto const found = std::find(names->begin(), names->end(), uart_status.port_name);
        int const index = found != names->end() ? static_cast<int>(found - names->begin()) : -1;
        uart_status.selected_port = uart_status.active_port = index;
    }
    else
    {
        write_log("uart: cannot read serial ports list");
    }
    last_scan_ = now();
}

void uart_link::close_port()
{
    port_.reset();
}

// Only the first of a row of failures is logged, since `poll` keeps retrying; a successful opening
// clears the flag.
void uart_link::open_failure(std::string const& message, bool error_log)
{
    if (!open_failed_)
    {
        error_log ? write_error_log(message) : write_log(message);
    }
    close_port();
    scan_ports();
    open_failed_ = true;
    uart_status.connected = false;
}

// Serves both the first opening and recovery from an error. On failure `port_` is null again, so
// callers must check it before further use.
bool uart_link::open_port()
{
    if (!port_)
    {
        scan_ports();
    }
    // The old port object must be gone before a new one is made for what may be the same device.
    close_port();
    last_open_ = now();

    auto const& name = uart_status.port_name;
    port_ = find_serial_port(name);
    if (!port_)
    {
        open_failure("uart: cannot find specified port '" + name + "'", true);
        return false;
    }
    if (!port_->open())
    {
        open_failure("uart: cannot open port '" + name + "'", true);
        return false;
    }
    if (!port_->configure(uart_status.baud))
    {
        open_failure("uart: cannot set config", false);
        return false;
    }
    if (!port_->flush())
    {
        open_failure("uart: cannot flush", false);
        return false;
    }
    // True for a new connection or one regained after a failure. A reopening that succeeds at once
    // in mid-session keeps the counters and logs nothing.
    if (open_failed_ || !uart_status.connected)
    {
        write_error_log("uart: connected to '" + name + "'");
        uart_status.packets_sent = 0;
        uart_status.packets_received = 0;
        uart_status.connected = true;
    }
    // whatever was asked before is gone with the flushed buffers
    awaiting_reply_ = false;
    open_failed_ = false;
    return true;
}

void uart_link::debug_log(std::string const& text) const
{
    if (settings_.debug)
    {
        write_log(text);
    }
}

void uart_link::poll()
{
    // Clearing `connected` makes `open_port` treat the result as a new connection and log it.
    auto const restart = [&]
    {
        uart_status.packets_sent = 0;
        uart_status.packets_received = 0;
        uart_status.connected = false;
        open_port();
    };
    auto const selected_baud = uart_status.selected_baud;
    if (selected_baud != uart_status.active_baud && selected_baud >= 0 &&
        selected_baud < static_cast<int>(uart_baud_rates.size()))
    {
        auto const text = uart_baud_rates[static_cast<std::size_t>(selected_baud)];
        std::from_chars(text.data(), text.data() + text.size(), uart_status.baud);
        // Marked active even if the opening then fails; retries are left to the timed path below.
        uart_status.active_baud = selected_baud;
        restart();
    }
    auto const selected_port = uart_status.selected_port;
    if (!uart_status.port_names.empty() && selected_port >= 0 &&
        selected_port < static_cast<int>(uart_status.port_names.size()) && selected_port != uart_status.active_port)
    {
        uart_status.port_name = uart_status.port_names[static_cast<std::size_t>(selected_port)];
        uart_status.active_port = selected_port;
        restart();
    }
    // Comes after the port choice is handled, because a scan overwrites `selected_port`. A closed
    // port is looked for every second, an open one every five.
    if (now() - last_scan_ > (port_ ? 5 : 1) * ns_per_s)
    {
        scan_ports();
    }
    if (!uart_status.enabled)
    {
        close_port();
        uart_status.connected = false;
        return;
    }
    if (static_cast<double>(now() - last_exchange_) < settings_.port.updatetime * ns_per_s)
    {
        return;
    }
    last_exchange_ = now();
    if (!port_)
    {
        // The first try is immediate; after a failure, tries are at least a second apart.
        if (!open_failed_ || now() - last_open_ >= ns_per_s)
        {
            open_port();
        }
        return;
    }
    // Without a train there is nothing to show or command, and `write_output` uses the cab
    // unchecked.
    if (player_train() == nullptr)
    {
        return;
    }
    stop_poll_ = false;
    read_input();
    // The flag stops the poll even when the port was reopened successfully; the null check covers
    // a failed reopening.
    if (stop_poll_ || !port_)
    {
        return;
    }
    write_output();
}

void uart_link::read_input()
{
    int const waiting = port_->input_waiting();
    if (waiting < 0)
    {
        open_port();
        stop_poll_ = true;
        return;
    }
    // A partial frame stays in the port's buffer for a later poll, so the main thread does not
    // wait for the rest.
    if (waiting < static_cast<int>(uart_frame::input_size))
    {
        return;
    }
    std::array<std::uint8_t, uart_frame::input_size> frame{};
    if (port_->read(frame, frame_read_timeout_ms) != static_cast<int>(frame.size()))
    {
        open_port();
        stop_poll_ = true;
        return;
    }
    // The read did not start on a frame boundary, so none of these bytes can be trusted as switch
    // positions.
    if (std::any_of(frame.begin(), frame.begin() + 4,
                    [](std::uint8_t byte) { return byte != uart_frame::preamble_byte; }))
    {
        resynchronise();
        stop_poll_ = true;
        return;
    }
    uart_status.synchronised = true;
    uart_frame::payload payload;
    std::copy(frame.begin() + 4, frame.end(), payload.begin());
    debug_log("uart: sync ok");
    debug_log("uart: rx: " + uart_frame::hex_text(payload));
    ++uart_status.packets_received;
    awaiting_reply_ = false;
    uart_frame::post_commands(bindings_, previous_, payload, settings_);
    // Only after the commands are posted, which need the old payload to find the changed pins.
    previous_ = payload;
}

// Reads byte by byte until four preamble bytes come in a row, then drops the payload behind them
// so that the next read starts on a boundary. `synchronised` stays false until `read_input`
// accepts a whole frame.
void uart_link::resynchronise()
{
    uart_status.synchronised = false;
    debug_log("uart: bad sync");
    int preamble_run = 0;
    int stray = 0;
    while (true)
    {
        std::uint8_t byte = 0;
        int const read = port_->read(std::span(&byte, 1), resync_byte_timeout_ms);
        if (read < 0)
        {
            open_port();
            return;
        }
        if (read == 1)
        {
            debug_log("uart: read byte: " + std::to_string(byte));
        }
        if (read == 1 && byte == uart_frame::preamble_byte)
        {
            if (++preamble_run == 4)
            {
                debug_log("uart: synced, skipping one packet..");
                std::array<std::uint8_t, uart_frame::payload_size> dropped{};
                if (port_->read(dropped, resync_frame_timeout_ms) < 0)
                {
                    open_port();
                    return;
                }
                // The dropped frame still counts as the panel's answer; otherwise output would
                // stay held back.
                awaiting_reply_ = false;
                return;
            }
            continue;
        }
        // a byte other than the preamble's, or none within the time limit
        preamble_run = 0;
        // Gives up at the 60th stray byte or timeout. On a silent line that is 60 waits of 10 ms,
        // about 0.6 s.
        if (++stray > 59)
        {
            debug_log("uart: tired of trying");
            return;
        }
    }
}

void uart_link::write_output()
{
    // One frame at a time: the flag is cleared by a received frame, by one dropped in
    // `resynchronise`, or by reopening the port.
    if (awaiting_reply_ || port_->output_waiting() != 0)
    {
        return;
    }
    player_cab* const cab = player_train();
    cab_feedback_state state;
    cab->export_feedback_state(state);
    // Cab 1 gives 0 and cab 2 gives 1; with cab 0 the last value is kept.
    if (state.cab != 0)
    {
        rear_cab_ = state.cab - 1;
    }
    auto const frame =
        uart_frame::build_output(state, settings_, scenario_clock_instance(), Global.pause_state != 0, rear_cab_);
    debug_log("uart: tx: " + uart_frame::hex_text(frame));
    int const written = port_->write(frame, write_timeout_ms);
    // A short write is neither counted nor treated as a lost port; the next interval builds a
    // fresh frame.
    if (written == static_cast<int>(frame.size()))
    {
        ++uart_status.packets_sent;
        awaiting_reply_ = true;
    }
    else if (written < 0)
    {
        open_port();
    }
}
