#pragma once

// The application is always in one of four modes; each is an object derived from `application_mode`. The current
// mode (the top of the application's mode stack) gets the per-frame update and input poll from the main loop and the
// window's input events that the user interface did not take.

#include <memory>

class ui_layer;

// Mode numbers, the index of each mode in the application.
namespace mode_id
{
inline constexpr int launcher = 0;
inline constexpr int scenarioloader = 1;
inline constexpr int driver = 2;
inline constexpr int editor = 3;
inline constexpr int count = 4;
} // namespace mode_id

class application_mode
{
public:
    // releases the user-interface layer
    virtual ~application_mode() = default;

    // called once, right after the mode is created; false makes the push fail
    virtual bool init() = 0;
    // once a frame, or once per simulation step for the driving mode; false makes the main loop return
    virtual bool update() = 0;
    // the mode becomes current (it was pushed)
    virtual void enter() = 0;
    // the mode was popped
    virtual void exit() = 0;
    // a key event the user interface did not take; GLFW's key, scancode, action and modifier bits
    virtual void on_key(int key, int scancode, int action, int mods) = 0;
    // every cursor movement, in window coordinates
    virtual void on_cursor_pos(double x, double y) = 0;
    // a mouse button event the user interface did not take
    virtual void on_mouse_button(int button, int action, int mods) = 0;
    // a scroll event the user interface did not take
    virtual void on_scroll(double xoffset, double yoffset) = 0;
    // once a frame, after the frame is presented
    virtual void on_event_poll() = 0;
    // true only for the driving mode: the main loop then runs its update as simulation steps
    virtual bool processes_commands() const = 0;

    // the mode's user-interface layer; may be empty
    std::shared_ptr<ui_layer> const& ui() const { return m_userinterface; }

protected:
    std::shared_ptr<ui_layer> m_userinterface;
};

#include <functional>

// Makers of the four modes. The launcher, the scenario loader, the driving mode and the editor are built above the
// application shell and install their makers here; until one does, its stand-in (standin_modes.h) is made.
using mode_factory = std::function<std::shared_ptr<application_mode>()>;

// Replaces the maker of a mode; an empty one restores the stand-in. False for an id outside 0 to 3.
bool register_mode_factory(int id, mode_factory factory);
// A new mode of that id from its maker; null for an id outside 0 to 3.
std::shared_ptr<application_mode> make_mode(int id);
