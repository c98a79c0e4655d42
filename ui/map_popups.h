#pragma once

// The small windows the map opens on its objects: a signal's lights and events, a launcher's two events, a switch's
// routes, a train's signal and driver commands, the choice among several objects under the cursor, and the
// obstacle windows. Each is a window popup (ui/window_popup.h): it opens itself on its first render and closes when
// the user clicks outside it or it has done its work. What the
// windows do to the simulation they post as commands, which the simulation runs at its next step.
//
// Main thread only, inside the frame of the panel that owns them.

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec3.hpp>

#include "application/ui_layer.h"
#include "ui/window_popup.h"
#include "ui/map_objects.h"

class TAnimModel;

namespace ui
{

class map_panel;

// One light of a model as the windows show it: its slot, colour (grey without one), level and state.
struct light_swatch
{
    int slot{0};
    glm::vec3 colour{0.5f};
    float level{0.f};
    int state{0};
};
// The lights of the model with a state of 0 or more, after the renderer has updated them.
std::vector<light_swatch> light_swatches(TAnimModel& Model);
// The next state of a light clicked in a signal window: 0, 1, 2 and round again.
int next_light_state(int State);
// The button a signal window shows for one of its events: the name without the signal's name, its second
// character in upper case; empty (no button) when one character or none is left.
std::string signal_event_label(std::string const& Event, std::string const& Signal);

class semaphore_window : public window_popup
{
public:
    semaphore_window(ui_panel& Owner, std::shared_ptr<map::semaphore> Signal)
        : window_popup(Owner), m_signal(std::move(Signal))
    {
    }
    void render_content() override;

private:
    std::shared_ptr<map::semaphore> m_signal;
};

class launcher_window : public window_popup
{
public:
    launcher_window(ui_panel& Owner, std::shared_ptr<map::launcher> Launcher)
        : window_popup(Owner), m_launcher(std::move(Launcher))
    {
    }
    void render_content() override;

private:
    std::shared_ptr<map::launcher> m_launcher;
};

// Drawn half transparent; hovering a route shows the branches it sets on the map.
class track_switch_window : public window_popup
{
public:
    track_switch_window(map_panel& Owner, std::shared_ptr<map::track_switch> Switch);
    bool render() override;
    void render_content() override;

private:
    map_panel& m_map;
    std::shared_ptr<map::track_switch> m_switch;
};

class vehicle_click_window : public window_popup
{
public:
    // the AI commands offered in debug mode
    static std::array<char const*, 20> const& command_names();

    vehicle_click_window(ui_panel& Owner, std::shared_ptr<map::vehicle> Vehicle)
        : window_popup(Owner), m_vehicle(std::move(Vehicle))
    {
    }
    void render_content() override;

private:
    // the vehicle's name as it was picked: the vehicle itself may be gone by the time a button is clicked
    void send(std::string_view Command, int First, int Second) const;

    std::shared_ptr<map::vehicle> m_vehicle;
    std::array<char, 128> m_command{};
    int m_first{0};
    int m_second{0};
};

// The choice among the objects near the cursor, nearest first.
class disambiguation_popup : public window_popup
{
public:
    disambiguation_popup(map_panel& Owner, std::multimap<float, std::shared_ptr<map::map_object>> Objects);
    void render_content() override;

private:
    map_panel& m_map;
    std::multimap<float, std::shared_ptr<map::map_object>> m_objects;
};

// One offer of the obstacle bank: the button's label and the model text handed to the simulation.
struct obstacle_entry
{
    std::string label;
    std::string model;
};
// The bank file's entries: one a line (ended by "\n"; a "\r" before it stays), split at ":" into label and model,
// anything after a second ":" left out. A line without a model text offers nothing: an empty one silently, any
// other with a "Bad file: " line naming the file and the line. At most max_obstacle_lines lines are read.
inline constexpr std::size_t max_obstacle_lines = 10'000;
inline constexpr std::size_t max_obstacle_bank_size = 1024 * 1024;
std::vector<obstacle_entry> parse_obstacle_bank(std::string_view Text, std::string const& File);
// "obstaclebank.txt" of the working folder; none without the file.
std::vector<obstacle_entry> read_obstacle_bank();

class obstacle_insert_window : public window_popup
{
public:
    obstacle_insert_window(ui_panel& Owner, glm::dvec3 const& Position);
    void render_content() override;

    std::vector<obstacle_entry> const& bank() const { return m_bank; }

private:
    glm::dvec3 m_position;
    std::vector<obstacle_entry> m_bank;
};

class obstacle_remove_window : public window_popup
{
public:
    obstacle_remove_window(ui_panel& Owner, std::shared_ptr<map::obstacle> Obstacle)
        : window_popup(Owner), m_obstacle(std::move(Obstacle))
    {
    }
    void render_content() override;

private:
    std::shared_ptr<map::obstacle> m_obstacle;
};

} // namespace ui
