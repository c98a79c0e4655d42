#pragma once

// Stand-ins for what the input devices reach: a renderer that answers picks when the test says so, a cursor that
// records where it was put, and joysticks whose names, axes and buttons the test sets. And the posted commands in
// short, as the tests compare them.

#include "application/command.h"
#include "application/command_queue.h"
#include "application/joystick.h"
#include "application/mouse_input.h"
#include "gfx/null_renderer.h"

#include <array>
#include <cstdint>
#include <deque>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

// Keeps the pick requests until the test answers them, oldest first.
class picking_renderer : public null_renderer
{
public:
    void request_control_pick(control_pick_callback callback) override { control_picks.push_back(std::move(callback)); }
    void request_node_pick(node_pick_callback callback) override { node_picks.push_back(std::move(callback)); }

    void answer_control_pick(TSubModel* control, glm::vec2 position = glm::vec2(0.f))
    {
        auto callback = std::move(control_picks.front());
        control_picks.pop_front();
        callback(control, position);
    }
    void answer_node_pick(scene::basic_node* node)
    {
        auto callback = std::move(node_picks.front());
        node_picks.pop_front();
        callback(node);
    }

    std::deque<control_pick_callback> control_picks;
    std::deque<node_pick_callback> node_picks;
};

class recording_cursor : public cursor_control
{
public:
    void set_cursor_pos(double x, double y) override { positions.emplace_back(x, y); }
    void set_cursor_mode(int mode) override { modes.push_back(mode); }

    std::vector<std::pair<double, double>> positions;
    std::vector<int> modes;
};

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

// A posted command without its time, place and text.
struct posted
{
    command_id command;
    std::int32_t action;
    double param1 = 0.0;
    double param2 = 0.0;
    bool operator==(posted const&) const = default;
};

inline void PrintTo(posted const& record, std::ostream* out)
{
    *out << "{" << command_table[record.command].name << ", " << record.action << ", " << record.param1 << ", "
         << record.param2 << "}";
}

template <typename Queue>
std::vector<posted> records_of(Queue const& queue)
{
    std::vector<posted> result;
    for (auto const& record : queue)
    {
        result.push_back({record.command, record.action, record.param1, record.param2});
    }
    return result;
}
