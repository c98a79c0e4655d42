#pragma once

// The mouse of the driving mode. With the cab-control mouse mode off the cursor is hidden and movement turns the
// view. With it on the cursor is free: a click on a control of the 3D cab posts the command bound to that control for
// the button used, and a held click repeats it; a click on a lever starts a vertical drag that sets the lever's
// position; the right button over a place without a right-button command turns the view while held; the wheel posts
// a pair of commands (the master controller up and down unless the binding file says otherwise) or, with ctrl held,
// zooms. The control under the cursor comes from the renderer's control pick, which answers a press one or more
// frames later.
//
// Main thread only.

#include "application/command.h"

#include <glm/vec2.hpp>

#include <array>
#include <functional>
#include <string>
#include <unordered_map>
#include <utility>

class TSubModel;
namespace scene
{
class basic_node;
}

// The binding file, in the working directory. Only its "wheel" line has an effect.
inline constexpr char const* mouse_bindings_file = "kq29_input-mouse.ini";

// Where the mouse moves the cursor and sets its mode. The program's is the application's main window.
class cursor_control
{
public:
    virtual ~cursor_control() = default;
    virtual void set_cursor_pos(double x, double y) = 0;
    virtual void set_cursor_mode(int mode) = 0; // GLFW cursor mode
};
cursor_control& main_window_cursor();

// Operations of subsystems built later, installed by them; until then they do nothing.
struct mouse_hooks
{
    // A left click landed at that texture position on the cab sub-model: a screen that collects touch positions
    // appends it to its list.
    std::function<void(TSubModel*, glm::vec2)> screen_touch;
    // A left click picked the scenery object (or nothing) while the camera flies free: for an animated scenery model
    // the event launchers near it that bear its name run. The events install it.
    std::function<void(scene::basic_node*)> scenery_click;

    // The one set of installed operations.
    static mouse_hooks& installed();

    // The operations, or nothing.
    static void touch_screen(TSubModel* submodel, glm::vec2 position);
    static void click_scenery(scene::basic_node* node);
};

// The keyboard repeat speed the window system is set to, 0 (slowest, about 2.5 repeats a second) to 31 (fastest,
// about 30 a second): on X11 the server's repeat rate; elsewhere, and when the server does not say, 31.
int system_keyboard_speed();
// Repeats per second to a keyboard speed, 0 to 31.
int keyboard_speed_from_rate(double repeats_per_second);
// Seconds between repeats of a held mouse command at a keyboard speed: 0.5 at speed 0, 0.04 at speed 31.
double mouse_repeat_interval(int speed);

// A lever being dragged.
struct mouse_slider_drag
{
    command_id command{-1}; // -1 while no drag is active
    double value{0.0};      // the lever's position when the drag began
    double range{0.0};      // steps of a stepped lever; 1 for a continuous one; 0 while the lever cannot be set
    bool continuous{false}; // the value is a fraction 0 to 1 instead of a step number
    bool reversed{false};   // higher values lie lower on the drag track
    double saved_x{0.0};    // where the cursor was when the drag began
    double saved_y{0.0};
};

class mouse_handler
{
public:
    using command_pair = std::pair<command_id, command_id>; // left button, right button; -1 none

    explicit mouse_handler(cursor_control& cursor = main_window_cursor()) : cursor_(&cursor) {}

    // The repeat interval from the system's keyboard speed, the built-in control bindings, then the binding file.
    // Always true.
    bool init();
    // A mouse-button event: GLFW's button index (0 left, 1 right, 2 middle, ...) and action (0 release, 1 press).
    void button(int button, int action);
    // The answer to the control pick asked for by a press of that button: the cab control picked (or null) and the
    // texture position on its surface.
    void on_control_pick(TSubModel* control, glm::vec2 position, int button, int action);
    // A cursor-position event, in window pixels.
    void move(double x, double y);
    // Once a frame: repeats the held commands.
    void poll();
    // A scroll event; positive away from the user.
    void scroll(double yoffset);

    // The commands bound to a cab control's name; (-1, -1) for a name without a binding.
    command_pair bindings(std::string const& control) const;
    // The last action of a button (0 release, 1 press); 0 for buttons GLFW does not report.
    int button_state(int button) const;

    double repeat_interval() const { return repeat_interval_; }
    command_id wheel_up_command() const { return wheel_up_; }
    command_id wheel_down_command() const { return wheel_down_; }
    mouse_slider_drag const& slider_drag() const { return drag_; }
    std::unordered_map<std::string, command_pair> const& control_bindings() const { return control_bindings_; }

private:
    void default_bindings();
    void load_bindings();
    void start_drag(command_id command);
    // the drag's lever can be set by cursor travel
    bool drag_usable() const;
    command_id& held_slot(int button) { return button == 0 ? left_held_ : right_held_; }

    cursor_control* cursor_;
    mouse_slider_drag drag_;
    std::unordered_map<std::string, command_pair> control_bindings_;
    command_id wheel_up_{command_named("mastercontrollerincrease")};
    command_id wheel_down_{command_named("mastercontrollerdecrease")};
    command_id left_held_{-1};
    command_id right_held_{-1}; // pressed with any other button
    double repeat_interval_{0.075};
    double repeat_accumulator_{0.0};
    bool view_turning_{false};
    double last_x_{0.0};
    double last_y_{0.0};
    bool tracking_{false};
    double tracking_x_{0.0};
    double tracking_y_{0.0};
    std::array<int, 8> button_states_{}; // GLFW reports buttons 0 to 7
    bool pick_pending_{false};
};
