#pragma once

// The scenery editor, application mode 3: pushed by the driving mode with F11 and popped with F11 again. While it
// is on top the simulation stands still; the user flies a free camera over the scenery, picks nodes with the left
// mouse button and drags them: across the ground, with shift up and down, with alt turned (alt alone about the
// vertical axis). Delete removes a picked scenery model; Ctrl+Shift+F11 exports the scenery; Ctrl+Shift+F12
// switches debug mode.
//
// Entering keeps the driving view (the published cameras, the free-camera switch and the control-picking switch)
// and steps out of the cab beside the vehicle; leaving puts all of it back as it was. Picks answer later, from the
// renderer's update: a pick is applied only while the left button that asked for it is still held.

#include "application/application_mode.h"
#include "application/keyboard_input.h"
#include "application/mouse_input.h"
#include "editor/editor_ui.h"
#include "editor/node_manipulator.h"
#include "ui/driving_cameras.h"
#include "ui/view_camera.h"

#include <array>
#include <memory>

namespace editor
{

// The editor's mouse: the right button turns the camera while it is held.
class editormouse_input
{
public:
    bool init() { return true; }
    // Posts the camera's turn by the cursor's travel while turning, and remembers the position.
    void move(double X, double Y);
    void button(int Button, int Action);
    int button_action(int Button) const { return Button >= 0 && Button < 8 ? m_buttons[Button] : 0; }
    glm::dvec2 position() const { return m_position; }

private:
    bool m_turning = false;
    glm::dvec2 m_position{0.0};
    std::array<int, 8> m_buttons{};
};

class editor_mode : public application_mode
{
public:
    explicit editor_mode(cursor_control& Cursor = main_window_cursor());

    bool init() override;
    bool update() override;
    void enter() override;
    void exit() override;
    void on_key(int Key, int Scancode, int Action, int Mods) override;
    void on_cursor_pos(double X, double Y) override;
    void on_mouse_button(int Button, int Action, int Mods) override;
    void on_scroll(double, double) override {}
    void on_event_poll() override;
    bool processes_commands() const override { return false; }

    // The renderer's answer to a pick asked at a left press, with the modes read at the press.
    void on_node_picked(scene::basic_node* Node, bank_mode Bank, rotation_mode Rotation, float Rotation_value);

    scene::basic_node* selection() const { return m_node; }
    TViewCamera const& camera() const { return m_camera; }
    editor_ui& panels() const { return static_cast<editor_ui&>(*m_userinterface); }

    static constexpr double fixed_step = 0.02; // seconds of the damping and panel steps

private:
    // The world position under the cursor.
    glm::dvec3 cursor_world_position() const;
    void forget_selection();

    cursor_control& m_cursor;
    ui::driving_cameras m_saved_cameras;
    bool m_saved_freefly = false;
    bool m_saved_picking = false;
    editormouse_input m_mouse;
    editorkeyboard_input m_keyboard;
    TViewCamera m_camera;
    double m_accumulator = 0.0;
    scene::basic_node* m_node = nullptr;
    bool m_pick_pending = false;
};

} // namespace editor
