#pragma once

// Stand-ins for what the input devices reach: joysticks whose names, axes and buttons the test sets.

#include "application/joystick.h"

#include <array>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// Joysticks by index; an index without a name is not connected.
class fake_joysticks : public joystick_devices
{
public:
    struct device
    {
        std::optional<std::string> name;
        std::optional<std::vector<float>> axes;
        std::optional<std::vector<unsigned char>> buttons;
    };

    std::optional<std::string> name(int joystick) override { return at(joystick).name; }
    std::optional<std::span<float const>> axes(int joystick) override
    {
        auto const& axes = at(joystick).axes;
        return axes ? std::optional(std::span<float const>(*axes)) : std::nullopt;
    }
    std::optional<std::span<unsigned char const>> buttons(int joystick) override
    {
        auto const& buttons = at(joystick).buttons;
        return buttons ? std::optional(std::span<unsigned char const>(*buttons)) : std::nullopt;
    }

    // a device with that many axes (all at rest) and buttons (all released)
    void connect(int joystick, std::string name, std::size_t axes, std::size_t buttons)
    {
        devices[static_cast<std::size_t>(joystick)] =
            device{std::move(name), std::vector<float>(axes, 0.f), std::vector<unsigned char>(buttons, 0)};
    }
    void unplug(int joystick) { devices[static_cast<std::size_t>(joystick)] = device{}; }

    std::array<device, last_joystick + 1> devices;

private:
    device& at(int joystick)
    {
        static device nothing;
        nothing = device{};
        return joystick >= 0 && joystick <= last_joystick ? devices[static_cast<std::size_t>(joystick)] : nothing;
    }
};
