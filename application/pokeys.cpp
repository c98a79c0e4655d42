/*
 * Shows feedback bits on keyboard LEDs, a parallel port or a PoKeys55 board, and exchanges analog
 * values with the board. ModeSet picks the output and Open creates it; BitsSet and BitsClear then
 * update the shared bits and hand the changed ones to ApplyBits. The analog functions touch only
 * the device's arrays, which Poll exchanges with the board, one step of Cycle per call.
 */
#include "application/pokeys.h"

#include "core/globals.h"
#include "core/log.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>

// --- the PoKeys55 board ---

namespace
{

constexpr std::uint8_t request_header = 0xbb;
constexpr std::uint8_t command_identity = 0x00;
constexpr std::uint8_t command_digital_output = 0x40;
constexpr std::uint8_t command_pwm = 0xcb;
constexpr std::uint8_t command_analog_inputs = 0x3a;
constexpr std::uint8_t command_second_input = 0x31;
constexpr std::uint8_t command_analog_output = 0x41;

// The board's digital output pins of feedback bits 0 to 14.
constexpr std::array<std::uint8_t, 15> output_pins{22, 23, 31, 24, 26, 28, 29, 27, 32, 25, 30, 33, 51, 52, 15};

void put32(std::uint8_t* bytes, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
    {
        bytes[i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
}

} // namespace

void PoKeys55Device::Close()
{
    link_.reset();
}

bool PoKeys55Device::Find()
{
    Close();
    link_ = find_ ? find_() : nullptr;
    if (!link_)
    {
        return false;
    }
    errors = 0;
    return true;
}

bool PoKeys55Device::Write(std::uint8_t command, std::uint8_t parameter1, std::uint8_t parameter2,
                           std::uint8_t parameter3, std::span<std::uint8_t const> data)
{
    // taken as sent even when the write fails, so that the exchange goes on to read, and a board that is gone
    // counts its failed reads
    last_command = command;
    if (!link_)
    {
        return false;
    }
    output_report.fill(0);
    output_report[1] = request_header;
    output_report[2] = command;
    output_report[3] = parameter1;
    output_report[4] = parameter2;
    output_report[5] = parameter3;
    // Read accepts only an answer that carries this number, so a late answer to an earlier request
    // is refused.
    output_report[7] = ++request_number;
    unsigned sum = 0;
    for (std::size_t i = 1; i <= 7; ++i)
    {
        sum += output_report[i];
    }
    // The sum of bytes 1 to 7, modulo 256: a PWM request with parameter 1 and request number 5
    // gives 187 + 203 + 1 + 5 = 396, sent as 140.
    output_report[8] = static_cast<std::uint8_t>(sum % 256);
    std::copy_n(data.begin(), std::min(data.size(), output_report.size() - 9), output_report.begin() + 9);
    return link_->write(output_report);
}

bool PoKeys55Device::Read()
{
    return link_ && link_->read(input_report) == static_cast<int>(input_report.size()) &&
           input_report[7] == request_number;
}

// Blocks for up to ten reads, with a 1 ms pause after each failed one. Answer bytes 3 to 6 of 1,
// 44, 0x25 and 7 give "PoKeys55 #300 v3.5.7".
std::string PoKeys55Device::DeviceName()
{
    if (!Write(command_identity, 0, 0, 0))
    {
        return {};
    }
    for (int attempt = 0; attempt < 10; ++attempt)
    {
        if (Read())
        {
            auto const& answer = input_report;
            return "PoKeys55 #" + std::to_string(answer[3] * 256 + answer[4]) + " v" +
                   std::to_string((answer[5] >> 4) + 1) + "." + std::to_string(answer[5] & 0x0f) + "." +
                   std::to_string(answer[6]);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return {};
}

// Steps 1 and 2: the request, then its answer in a later call.
bool PoKeys55Device::ReadStep(std::uint8_t command, int next)
{
    // last_command separates the two halves: the first call sends and returns false, the next one
    // reads. After a failed read it still matches, so later calls read again without a new
    // request.
    if (last_command != command)
    {
        Write(command, 0, 0, 0);
        return false;
    }
    if (!Read())
    {
        ++errors;
        return false;
    }
    errors = 0;
    step = next;
    return true;
}

// Does one step per call and stays on it while its read fails. Steps 1 and 2 take at least two
// calls each, so a full round needs six or more.
bool PoKeys55Device::Cycle(bool resend)
{
    if (resend)
    {
        // No ReadStep command is 0, so a read step sends its request again instead of waiting for
        // an answer from before the reconnection.
        last_command = 0;
    }
    switch (step)
    {
    case 0:
    {
        std::array<std::uint8_t, 29> pwm{};
        pwm[0] = 0x3f; // all six channels
        for (std::size_t channel = 0; channel < 6; ++channel)
        {
            put32(&pwm[1 + 4 * channel], static_cast<std::uint32_t>(analog_outputs[channel]));
        }
        put32(&pwm[25], pwm_period);
        if (Write(command_pwm, 1, 0, 0, pwm))
        {
            errors = 0;
        }
        step = 1;
        break;
    }
    case 1:
        if (ReadStep(command_analog_inputs, 2))
        {
            for (int input = 0; input < 7; ++input)
            {
                // The inputs lie in reverse order, high byte first: input 0 in bytes 21 and 22,
                // input 6 in bytes 9 and 10. Bytes 8 and 0 give 2048, about 0.5.
                unsigned const value = input_report[21 - 2 * input] * 256u + input_report[22 - 2 * input];
                analog_inputs[input] = static_cast<float>(value) / 4095.f;
            }
        }
        break;
    case 2:
        if (ReadStep(command_second_input, 3))
        {
            // Input 7 arrives as a ready float and is not divided by 4095.
            std::memcpy(&analog_inputs[7], input_report.data() + 3, sizeof(float));
        }
        break;
    case 3:
    {
        // The 12-bit value is split into its upper eight bits and its lower four, shifted up:
        // 0xabc goes out as 0xab and 0xc0.
        auto const value = analog_outputs[6];
        if (Write(command_analog_output, 42, static_cast<std::uint8_t>(value >> 4),
                  static_cast<std::uint8_t>((value << 4) & 0xff)))
        {
            errors = 0;
        }
        step = 0;
        break;
    }
    default:
        step = 0;
        break;
    }
    if (errors == 0)
    {
        connected = true;
    }
    if (errors > 9)
    {
        // Gives up the step whose reads keep failing. errors restarts at 1, because at 0 the next
        // call would report the board as connected without a successful exchange.
        ++step;
        errors = 1;
        connected = false;
        return false;
    }
    return connected;
}

// --- the service ---

namespace
{

// The state that the functions of PoKeys share. port is the port address in mode 3, but in modes 1
// and 2 a count of Scroll Lock changes. A maker that is set replaces the default opener.
struct service
{
    int mode = 0;
    int port = 0;
    std::uint32_t bits = 0;
    std::unique_ptr<PoKeys55Device> device;
    std::unique_ptr<ParallelPort> parallel;
    std::unique_ptr<keyboard_leds> keyboard;
    PoKeys::devices makers;
};

service& state()
{
    static service instance;
    return instance;
}

keyboard_leds& keyboard()
{
    auto& s = state();
    if (!s.keyboard)
    {
        s.keyboard = s.makers.keyboard ? s.makers.keyboard() : open_keyboard_leds();
    }
    return *s.keyboard;
}

void SetKeyLed(keyboard_led led, bool on)
{
    auto& leds = keyboard();
    if (leds.lit(led) != on)
    {
        leds.set(led, on);
    }
}

bool has(std::uint32_t bits, std::uint32_t mask)
{
    return (bits & mask) != 0;
}

// s.bits must already hold the new state: changed only selects the outputs to touch, and their
// levels come from s.bits.
void ApplyBits(std::uint32_t changed)
{
    auto& s = state();
    switch (s.mode)
    {
    case 1:
    case 2:
    {
        // the bits of each LED: in mode 1 the cab signal or the alerter on Caps Lock and the resistors on Scroll
        // Lock, in mode 2 the alerter on Caps Lock and the cab signal on Scroll Lock
        std::uint32_t const caps = s.mode == 1 ? 0b11 : 0b10;
        std::uint32_t const scroll = s.mode == 1 ? 0b100 : 0b1;
        // In mode 1 two bits share this LED, so clearing 0b01 from 0b11 leaves 0b10 and the LED
        // stays lit.
        if (has(changed, caps))
        {
            SetKeyLed(keyboard_led::caps_lock, has(s.bits, caps));
        }
        if (has(changed, scroll))
        {
            SetKeyLed(keyboard_led::scroll_lock, has(s.bits, scroll));
            ++s.port;
        }
        break;
    }
    case 3:
        if (s.parallel)
        {
            s.parallel->Out32(s.parallel->address, static_cast<int>(s.bits));
        }
        break;
    case 4:
        if (s.device)
        {
            for (std::size_t bit = 0; bit < output_pins.size(); ++bit)
            {
                if (has(changed, 1u << bit))
                {
                    s.device->Write(command_digital_output, output_pins[bit], has(s.bits, 1u << bit) ? 1 : 0, 0);
                }
            }
        }
        break;
    default:
        break;
    }
}

// c0 + c1·x + ... + c5·x⁵
double polynomial(std::array<double, 6> const& c, double x)
{
    // Horner's scheme, from c5 down to c0: c = {1, 2, 0, 0, 0, 0} and x = 3 give 7.
    double y = 0.0;
    for (auto i = c.size(); i-- > 0;)
    {
        y = y * x + c[i];
    }
    return y;
}

// The integer part of y × 4095 + 0.5 in its low 12 bits; 0 for what no integer holds.
int output_value(double y)
{
    // 0.5 gives 2048 and 1.0 gives 4095. A y outside 0 to 1 wraps and is not clamped: 1.001 gives
    // 4099, then 3.
    double const value = std::trunc(y * 4095.0 + 0.5);
    if (!std::isfinite(value) || std::fabs(value) > 9.0e15)
    {
        return 0;
    }
    return static_cast<int>(static_cast<std::int64_t>(value) & 0xfff);
}

PoKeys55Device* board()
{
    auto& s = state();
    return s.mode == 4 ? s.device.get() : nullptr;
}

} // namespace

namespace PoKeys
{

void ModeSet(int mode, int port)
{
    state().mode = mode;
    state().port = port;
}

// Drops the devices without switching their outputs off, unlike Shutdown; mode, bits and keyboard
// stay.
void Init()
{
    state().device.reset();
    state().parallel.reset();
}

void Open()
{
    auto& s = state();
    switch (s.mode)
    {
    case 1:
    case 2:
        s.port = 0;
        break;
    case 3:
    {
        write_log("lpt: trying to connect lpt, port " + std::to_string(s.port));
        auto io = s.makers.parallel_port ? s.makers.parallel_port(s.port) : open_port_io(s.port);
        if (!io)
        {
            write_log("lpt: failed to load inpout32");
            s.parallel.reset();
            break;
        }
        s.parallel = std::make_unique<ParallelPort>(s.port, std::move(io));
        write_log("lpt: inpout32 loaded");
        if (s.port == 632 || s.port == 888)
        {
            s.parallel->Out32(s.port + 1026, 0);
        }
        else if (s.port == 0xbc00 || s.port == 0xbd00)
        {
            s.parallel->Out32(s.port + 6, 0);
        }
        write_log("lpt: port opened successfully");
        s.parallel->Out32(s.port, static_cast<int>(s.bits));
        write_log("Feedback Mode 3: InpOut32.dll OK");
        break;
    }
    case 4:
        s.device = std::make_unique<PoKeys55Device>(s.makers.pokeys55 ? s.makers.pokeys55 : find_pokeys55);
        if (!s.device->Find())
        {
            // Without a device, Poll and the analog functions return early, so the search is
            // repeated only by another Open.
            s.device.reset();
            write_log("PoKeys not found!");
            break;
        }
        write_log("Found " + s.device->DeviceName());
        for (std::size_t bit = 0; bit < output_pins.size(); ++bit)
        {
            s.device->Write(command_digital_output, output_pins[bit], has(s.bits, 1u << bit) ? 1 : 0, 0);
        }
        break;
    default:
        break;
    }
}

void Shutdown()
{
    auto& s = state();
    // The bits are cleared and applied while the devices still exist, so the outputs are switched
    // off before the links are released.
    if (s.bits != 0)
    {
        auto const changed = s.bits;
        s.bits = 0;
        ApplyBits(changed);
    }
    // In these modes port counts the Scroll Lock changes since Open; an odd count is followed by
    // one more on and off, ending unlit.
    if ((s.mode == 1 || s.mode == 2) && s.port % 2 != 0)
    {
        SetKeyLed(keyboard_led::scroll_lock, true);
        SetKeyLed(keyboard_led::scroll_lock, false);
    }
    s.device.reset();
    s.parallel.reset();
    s.keyboard.reset(); // the LEDs show the keyboard's lock state again
}

void BitsSet(int mask)
{
    auto& s = state();
    auto const wanted = static_cast<std::uint32_t>(mask);
    if ((s.bits & wanted) == wanted)
    {
        return;
    }
    // Only bits that were off count: 0b001 with mask 0b011 changes 0b010. s.bits is updated before
    // ApplyBits, which reads it.
    auto const changed = wanted & ~s.bits;
    s.bits |= wanted;
    ApplyBits(changed);
    if (s.mode == 4)
    {
        write_log("PoKeys::BitsSet: mask: " + std::to_string(mask) + " iBits: " + std::to_string(s.bits));
    }
}

void BitsClear(int mask)
{
    auto& s = state();
    auto const changed = s.bits & static_cast<std::uint32_t>(mask);
    if (changed == 0)
    {
        return;
    }
    s.bits &= ~changed;
    ApplyBits(changed);
}

void Poll(double)
{
    auto* const device = board();
    if (device == nullptr)
    {
        return;
    }
    if (device->Cycle((Global.pause_state & 8) != 0))
    {
        Global.pause_state &= ~8u;
    }
    else
    {
        // While this flag stands, the next poll makes Cycle resend its request. If Find fails,
        // Cycle keeps returning false and the following poll searches again.
        Global.pause_state |= 8u;
        device->Find();
    }
}

// Works on the value of the last completed read and does no transfer itself; -1 means no board or
// no such input.
float AnalogIn(int input)
{
    auto const* const device = board();
    auto const& calibration = Global.calibratein;
    if (device == nullptr || input < 0 || input >= static_cast<int>(calibration.size()))
    {
        return -1.f;
    }
    auto const channel = static_cast<std::size_t>(input);
    auto const y = static_cast<float>(polynomial(calibration[channel], device->analog_inputs[channel]));
    switch (input)
    {
    case 0:
        // Maps -2 to 6 onto 0 to 1: y = 2 gives 0.5.
        return (y + 2.f) * 0.125f;
    case 1:
        return y / 10.f;
    default:
        return y;
    }
}

void AnalogOut(int index, double value)
{
    auto* const device = board();
    if (device == nullptr || index < 0 || index >= static_cast<int>(Global.pwm.size()))
    {
        return;
    }
    int const channel = Global.pwm[static_cast<std::size_t>(index)];
    if (channel < 0 || channel >= static_cast<int>(PoKeys55Device::output_channels))
    {
        return;
    }
    auto const slot = static_cast<std::size_t>(channel);
    bool const debug = channel == Global.calibrateoutdebuginfo;
    auto const show = [&](char const* label, double shown)
    {
        if (debug)
        {
            write_log(label + std::to_string(shown));
        }
    };
    show("CalibrateOutDebugInfo: oryginal=", value);
    // Without a positive maximum the raw value goes into the polynomial. With a maximum of 150, a
    // value of 180 is cut to 150 and becomes 1.0.
    if (double const full = Global.calibrateoutmaxvalues[slot]; full > 0.0)
    {
        value = std::min(full, std::max(0.0, value));
        show(" cutted=", value);
        value /= full;
        show(" fraction=", value);
    }
    double const y = polynomial(Global.calibrateout[slot], value);
    show(" calibrated=", y);
    // Only stored here: Cycle sends channels 0 to 5 in step 0 and channel 6 in step 3.
    device->analog_outputs[slot] = output_value(y);
}

int Mode()
{
    return state().mode;
}

std::uint32_t Bits()
{
    return state().bits;
}

int Port()
{
    return state().port;
}

PoKeys55Device* Device()
{
    return state().device.get();
}

ParallelPort* Parallel()
{
    return state().parallel.get();
}

void SetDevices(devices makers)
{
    // Devices already open stay as they are; the new makers serve the next Open, and the keyboard
    // when it is next opened.
    state().makers = std::move(makers);
}

} // namespace PoKeys
