#pragma once

// The gamepad of the driving mode: GLFW's first joystick. A button posts its command on press and release and repeats
// it while held; an axis either fires repeated impulses of one of two commands at a rate that grows with its
// deflection ("3state") or sends its position as a command parameter ("value", "value_invert"). A mode button
// switches every axis to its second set of bindings while it is held. All bindings come from the binding file; there
// are no built-in ones.
//
// Main thread only.

#include "application/command.h"
#include "application/joystick.h"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

class cParser;

// The binding file, in the working directory.
inline constexpr char const* gamepad_bindings_file = "kq29_input-gamepad.ini";

struct gamepad_button
{
    std::uint8_t state{0}; // the last value reported: 1 pressed, 0 released
    std::int32_t mode{-1}; // 0 or more for a mode button
    command_id command{-1};
};

namespace axis_type
{
inline constexpr std::int32_t three_state = 0;  // "3state"
inline constexpr std::int32_t value = 2;        // "value"
inline constexpr std::int32_t value_invert = 3; // "value_invert"
} // namespace axis_type

struct axis_binding
{
    // "3state": the negative-side command; "value", "value_invert": 1 sends the position as the second parameter,
    // 0 as the first
    std::int32_t second{-1};
    // "3state": the positive-side command; "value", "value_invert": the command that receives the position
    command_id command{-1};
    std::int32_t type{axis_type::three_state};
};

struct gamepad_axis
{
    float value{0.f};       // the last position reported, -1 to 1
    float accumulator{0.f}; // "3state": time gathered towards the next impulse, signed by the side
    // by mode: -1 while no mode button is held, n while button n is held
    std::unordered_map<std::int32_t, axis_binding> bindings;
};

class gamepad_handler
{
public:
    explicit gamepad_handler(joystick_devices& devices = glfw_joysticks()) : devices_(&devices) {}

    // Finds the device (joystick 0) and reads the binding file; false when there is no device, which leaves the
    // handler idle for the rest of its life.
    bool init();
    // Once a frame: reads the buttons and axes and posts their commands.
    void poll();
    // Reads the binding file; false when it cannot be opened.
    bool load_bindings();
    // One button change: press 1, release 0.
    void on_button(int button, int action);
    // The axis step at the end of each poll.
    void process_axes();

    std::vector<gamepad_button> const& buttons() const { return buttons_; }
    std::vector<gamepad_axis> const& axes() const { return axes_; }
    int joystick() const { return joystick_; }
    int current_mode() const { return current_mode_; }

private:
    // One line of the file; its includes count against the file's reading.
    void load_line(std::string const& line, cParser& file);

    joystick_devices* devices_;
    std::vector<gamepad_button> buttons_;
    std::vector<gamepad_axis> axes_;
    int joystick_{-1};
    int current_mode_{-1}; // the held mode button; -1 while none is held
    float dead_zone_{0.15f};
    // the parameters the axis step last posted for each command
    std::unordered_map<command_id, std::pair<double, double>> last_posted_;
};
