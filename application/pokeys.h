#pragma once

// The cab feedback outputs: lamps of the driven train's cab mirrored on hardware beside the screen, one kind at a
// time by the "feedbackmode" setting. Modes 1 and 2 light the keyboard's Caps Lock and Scroll Lock LEDs, mode 3 sets
// the data lines of a parallel port, mode 4 drives a PoKeys55 USB board, which also has analog outputs for gauges and
// analog inputs for the brake handles and the master controller. Any other mode has no device.
//
// The cab sets and clears the feedback bits as its lamps change: 0 cab signal, 1 alerter, 2 resistors, 3 line
// breaker, 4 motor overload, 5 line contactors, 6 wheel slip, 7 converter overload (converter off), 8 compressor
// overload, 9 ventilator overload, 10 high current, 11 train heating, 12 braking, 13 motor current, 14 alerter
// buzzer. The driving mode initialises the service when it is made, opens the device when it starts and shuts it
// down when it goes; the driving and editing modes poll it every frame.
//
// Main thread only.

#include "application/feedback_devices.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>

// The PoKeys55 board: requests and answers in HID reports, one exchange step per frame.
class PoKeys55Device
{
public:
    // Analog output channels: 0 to 5 the board's PWM outputs, 6 its analog output.
    static constexpr std::size_t output_channels = 7;
    static constexpr std::uint32_t pwm_period = 4096;
    using finder = std::function<std::unique_ptr<hid_link>()>;

    // The board is looked for with `find`.
    explicit PoKeys55Device(finder find = find_pokeys55) : find_(std::move(find)) {}

    // Closes the board if it is open, then looks for it; true when found (the error count starts again).
    bool Find();
    void Close();
    bool Found() const { return link_ != nullptr; }
    // One request: command, three parameters and the data from report byte 9 on. False when it could not be sent.
    bool Write(std::uint8_t command, std::uint8_t parameter1, std::uint8_t parameter2, std::uint8_t parameter3,
               std::span<std::uint8_t const> data = {});
    // One answer; true when it answers the last request.
    bool Read();
    // "PoKeys55 #<serial> v<major>.<minor>.<build>", or empty when the board does not answer.
    std::string DeviceName();
    // One step of the exchange that sends the outputs and reads the inputs; false once the board stopped
    // answering. `resend` sends the step's request again.
    bool Cycle(bool resend);

    std::array<int, output_channels> analog_outputs{}; // 12-bit values
    // inputs 0 to 6 from the analog read (-1 until read), value 7 from the second read
    std::array<float, 8> analog_inputs{-1.f, -1.f, -1.f, -1.f, -1.f, -1.f, -1.f, 0.f};
    std::uint8_t request_number = 0;
    std::uint8_t last_command = 0; // 0 none
    int step = 0;                  // 0 to 3
    int errors = 0;
    bool connected = true;
    hid_report output_report{};
    hid_report input_report{};

private:
    bool ReadStep(std::uint8_t command, int next);

    finder find_;
    std::unique_ptr<hid_link> link_;
};

// A parallel port at an I/O address.
class ParallelPort
{
public:
    ParallelPort(int address, std::unique_ptr<port_io> io) : address(address), io_(std::move(io)) {}
    void Out32(int port, int value) { io_->out(static_cast<std::uint16_t>(port), static_cast<std::uint16_t>(value)); }

    int const address;

private:
    std::unique_ptr<port_io> io_;
};

namespace PoKeys
{

// Stores the mode and the parallel port's address; the settings reader calls it after every reading.
void ModeSet(int mode, int port);
// Drops the device and the port, as the driving mode does when it is made.
void Init();
// Opens the device of the mode and says how it went in the log.
void Open();
// Puts every output off and lets the devices go.
void Shutdown();
// Sets (clears) feedback bits and shows the change on the device.
void BitsSet(int mask);
void BitsClear(int mask);
// Once a frame: one exchange step with the PoKeys55 board; while the board does not answer the simulation pauses
// (the bit of value 8 of the pause state) and the board is looked for again.
void Poll(double);
// The calibrated value of an analog input of the PoKeys55 board; -1 without one, or for an input that has no
// calibration.
float AnalogIn(int input);
// Sets an analog output (0 to 6) of the PoKeys55 board, through its channel, full scale and calibration.
void AnalogOut(int index, double value);

// What the service holds, for the driving mode's panels and for tests.
int Mode();
std::uint32_t Bits();
int Port(); // the parallel port's address; in modes 1 and 2 the Scroll Lock updates made since opening
PoKeys55Device* Device();
ParallelPort* Parallel();

// How the service reaches the hardware. An empty member gives the system's own (feedback_devices.h).
struct devices
{
    std::function<std::unique_ptr<keyboard_leds>()> keyboard;
    std::function<std::unique_ptr<port_io>(int address)> parallel_port;
    std::function<std::unique_ptr<hid_link>()> pokeys55;
};
void SetDevices(devices makers);

} // namespace PoKeys
