#pragma once

// The joysticks the window system reports, by GLFW's joystick index (0 to 15): the gamepad and the head tracker read
// them through this interface. The program reads them through GLFW; tests give devices of their own.

#include <optional>
#include <span>
#include <string>

class joystick_devices
{
public:
    virtual ~joystick_devices() = default;

    // The device's name; nothing when no device is connected at that index.
    virtual std::optional<std::string> name(int joystick) = 0;
    // The positions of the device's axes, each -1 to 1; nothing when the device reports no axis array.
    virtual std::optional<std::span<float const>> axes(int joystick) = 0;
    // The states of the device's buttons, 1 pressed and 0 released; nothing when the device reports no button array.
    virtual std::optional<std::span<unsigned char const>> buttons(int joystick) = 0;
};

// GLFW's joysticks. The arrays it hands out stay valid until the next poll of the window events, the device's
// disconnection or the end of GLFW.
joystick_devices& glfw_joysticks();

// The highest joystick index GLFW knows.
inline constexpr int last_joystick = 15;
