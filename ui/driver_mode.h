#pragma once

// The driving mode: the application mode in which the user drives (mode 2).
//
// Each frame its update measures the time, advances the scenario clock and runs the simulation in sub-steps of at
// most 0.01 s, then the trains, the event queue, the event launchers and the vehicle lights; then it runs the
// commands addressed to the simulation; then, at most 50 times a second of real time, the cab panel, the transcripts
// and the user interface; last the camera, the precipitation, the sounds, the particles and the renderer's update.
// Keys go first to the user interface (only when no modifier is held), then to the key bindings, then to the mode's
// own keys. Mouse buttons and cursor movement go to the user interface first, then to the mouse handler.
//
// The camera is in one of three places: in the player's cab (free-fly off, tied to the cab's vehicle), outside tied
// to a vehicle of the player's train (free-fly on, tied), or flying free (free-fly on, tied to none). The mode keeps
// its main camera and a debug camera, driven in its place while `debug_camera_active` is set, and publishes both
// every frame (ui/driving_cameras.h).
//
// The mode owns the driver's user-interface layer (ui/driver_ui.h).
//
// Main thread only.

#include "application/application_mode.h"
#include "application/command.h"
#include "application/external_messaging.h"
#include "application/gamepad_input.h"
#include "application/keyboard_input.h"
#include "application/motion_telemetry.h"
#include "application/mouse_input.h"
#include "application/uart_link.h"
#include "ui/view_camera.h"

#include <array>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <glm/vec2.hpp>

class basic_event;
class TDriverCab;
class TDynamicObject;

namespace ui
{

// One sub-step batch of a frame's simulated time: the step and how many times it runs.
struct sub_step
{
    double step{0.0};
    int iterations{0};
    bool operator==(sub_step const&) const = default;
};

// How a frame's simulated time is split: n = ceil(dt / 0.01) steps of dt / n when dt is above 0.01, else one step of
// dt; with full physics in batches of at most five. A time outside 0 to 1 s is bounded first. Empty for no time.
std::vector<sub_step> split_frame_time(double dt, bool full_physics);

// The last state of one of the outside views tied to a vehicle.
struct saved_external_view
{
    TDynamicObject* vehicle{nullptr}; // not owned
    glm::dvec3 offset{0.0};
    double pitch{0.0};
    double yaw{0.0};
    double roll{0.0};
};

class driver_mode : public application_mode
{
public:
    using command_pair = std::pair<command_id, command_id>;

    driver_mode();
    ~driver_mode() override;

    bool init() override;
    bool update() override;
    void enter() override;
    void exit() override {}
    void on_key(int key, int scancode, int action, int mods) override;
    void on_cursor_pos(double x, double y) override;
    void on_mouse_button(int button, int action, int mods) override;
    void on_scroll(double xoffset, double yoffset) override;
    void on_event_poll() override;
    bool processes_commands() const override { return true; }

    // Picking cab controls with a visible cursor (on), or looking around with the cursor captured (off).
    void set_picking_mode(bool on);
    // The mode's own keys: the keyboard scenery events, the camera slots, the views, and the debug keys.
    void handle_own_key(int key);
    // The key hints of the two commands as the tooltip shows them: "a] [b", or the one that has a key.
    std::string binding_hint_text(command_pair commands) const;
    // The commands whose keys stand in for a command that has none of its own; (-1, -1) when there are none.
    static command_pair hint_fallback(command_id command);

    // --- the camera ---

    // Puts the camera into the player train's cab; nothing in the free-fly state or without a player train.
    void enter_cab_view();
    // Frees the camera near the player's vehicle (or the last one looked at), looking at it: stepped out through the
    // side of the cab, or 50 m ahead and 10 m aside.
    void place_free_camera(bool beside_cab);
    // The next outside view of the player train (Shift+F4).
    void cycle_external_view();
    // Cab view and free view in turn (F4).
    void toggle_cab_view();
    // Places the camera for the frame (rt the real frame time) and publishes both cameras.
    void update_camera(double rt);

    TViewCamera const& main_camera() const { return m_main_camera; }
    // the main camera, to be placed by hand (the debug tools, tests)
    TViewCamera& main_camera() { return m_main_camera; }
    TViewCamera const& debug_camera() const { return m_debug_camera; }
    int external_view_index() const { return m_external_view_index; }
    bool outside_view() const { return m_outside_view; }
    std::string const& pending_train_name() const { return m_pending_train_name; }
    keyboard_input const& keyboard() const { return m_keyboard; }
    // Milliseconds, 20 times the moving averages (new + 0.95 × old) of the simulation's part and the whole update.
    double physics_time_average() const { return m_physics_time; }
    double update_time_average() const { return m_update_time; }

private:
    // the kept vehicle pointers whose vehicle has left the vehicle table become null
    void forget_removed_vehicles();
    void refresh_tooltip();
    void take_over_pending_train();
    // the vehicle point of a camera offset: the vehicle's position plus its orientation applied to the offset
    static glm::dvec3 vehicle_point(TDynamicObject const& vehicle, glm::dvec3 const& offset);
    glm::dvec3 look_ahead_point(TDynamicObject const& vehicle, glm::dvec3 const& offset) const;
    void face_vehicle_on_left_button();

    gamepad_handler m_gamepad;
    mouse_handler m_mouse;
    glm::dvec2 m_saved_cursor{0.0};
    driverkeyboard_input m_keyboard;
    std::unique_ptr<uart_link> m_uart;
    std::unique_ptr<motion_telemetry> m_telemetry;
    std::array<basic_event*, 10> m_keyctrl_events{};
    TViewCamera m_main_camera;
    TViewCamera m_debug_camera;
    int m_external_view_index{0};
    bool m_outside_view{true};
    std::array<saved_external_view, 3> m_saved_external_views{};
    TDynamicObject* m_last_looked_at{nullptr};
    double m_real_time_accumulator{0.0};
    double m_max_substep{0.01};
    double m_shake_period{0.02};
    double m_sim_time_accumulator{0.02};
    external_messaging::pause_watch m_pause_watch;
    std::string m_pending_train_name;
    bool m_side_look{false};
    double m_physics_time{0.0};
    double m_update_time{0.0};
};

} // namespace ui

// The vehicle the player's train sits in; null without a player train. Written by the driving mode every frame.
extern TDynamicObject* player_vehicle;
