/*
 * Runs the scenery editor as a mode of the program: simulation time stands still while a free
 * camera moves and the mouse picks, drags, turns, copies and inserts models. enter saves the
 * cameras and flags that exit puts back, so the two belong in pairs. A left press only asks the
 * renderer for a node; the answer arrives during the renderer's turn in update, where
 * on_node_picked selects, copies or inserts. m_node is the node being dragged, and m_pick_pending
 * tells whether the press that asked for it still stands.
 */
#include "editor/editor_mode.h"

#include "application/application.h"
#include "application/command.h"
#include "application/pokeys.h"
#include "audio/audio_renderer.h"
#include "core/globals.h"
#include "core/random.h"
#include "core/timer.h"
#include "core/utilities.h"
#include "gfx/renderer.h"
#include "model/anim_model.h"
#include "scene/region.h"
#include "simulation/simulation_state.h"
#include "simulation/world_environment.h"
#include "vehicle/dynamic_object.h"

#include <GLFW/glfw3.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

namespace editor
{
namespace
{

constexpr command_id viewturn = command_named("viewturn");

// cursor_world_position gives NaN when there is no renderer; this test keeps such a point from
// becoming a model's position.
bool finite(glm::dvec3 const& Point)
{
    return std::isfinite(Point.x) && std::isfinite(Point.y) && std::isfinite(Point.z);
}

// The camera's velocity damped by one fixed step; a component that has nearly stopped stops.
void damp(glm::dvec3& Velocity)
{
    for (int axis = 0; axis < 3; ++axis)
    {
        // A velocity of 1.0 falls to 0.65, then 0.4225, and is set to zero at the eleventh step,
        // where it would be about 0.0088. Without the cut-off it would creep on for a long time.
        Velocity[axis] *= 0.65;
        if (std::abs(Velocity[axis]) < 0.01)
        {
            Velocity[axis] = 0.0;
        }
    }
}

// A scenery record of a model ("node", the ranges, its name, "model", the body) as the model reader of run-time
// models takes it: without the record's own name and kind. Empty for a record of another kind.
std::string model_body(std::string const& Record)
{
    std::size_t position = 0;
    std::array<std::pair<std::size_t, std::size_t>, 5> tokens{};
    // Finds the start and end of the first five words; a record with fewer gives an empty result.
    for (auto& [start, end] : tokens)
    {
        start = Record.find_first_not_of(" \t\r\n", position);
        if (start == std::string::npos)
        {
            return {};
        }
        end = std::min(Record.find_first_of(" \t\r\n", start), Record.size());
        position = end;
    }
    if (Record.compare(tokens[4].first, tokens[4].second - tokens[4].first, "model") != 0)
    {
        return {};
    }
    // Joins the text up to the third word with what follows the fifth: "node 100 0 lamp model 1 2
    // 3" becomes "node 100 0 1 2 3".
    return Record.substr(0, tokens[2].second) + Record.substr(tokens[4].second);
}

} // namespace

// mouse

void editormouse_input::move(double X, double Y)
{
    if (m_turning)
    {
        post_command(viewturn, X - m_position.x, Y - m_position.y, GLFW_PRESS, 0, glm::vec3(0.f));
    }
    // Kept up to date while not turning as well, so a turn starts from where the cursor is and the
    // view does not jump.
    m_position = {X, Y};
}

void editormouse_input::button(int Button, int Action)
{
    if (Button < 0 || Button >= static_cast<int>(m_buttons.size()))
    {
        return;
    }
    m_buttons[Button] = Action;
    if (Button == GLFW_MOUSE_BUTTON_RIGHT)
    {
        m_turning = Action == GLFW_PRESS;
    }
}

// mode

editor_mode::editor_mode(cursor_control& Cursor) : m_cursor(Cursor)
{
    m_userinterface = std::make_shared<editor_ui>();
}

bool editor_mode::init()
{
    m_camera.Init({0.0, 15.0, 0.0}, {-M_PI / 6.0, M_PI, 0.0}, nullptr);
    return m_mouse.init() && m_keyboard.init();
}

void editor_mode::enter()
{
    // Saved before anything below changes them, since exit restores from these copies. The editor
    // then moves its own copy of the main camera.
    m_saved_cameras = ui::published_cameras();
    m_saved_freefly = freefly;
    m_saved_picking = Global.cab_control_mouse_mode;
    m_camera = m_saved_cameras.main;
    if (!freefly)
    {
        // out of the cab, beside the vehicle on the side of its occupied cab
        if (auto const* vehicle = m_camera.vehicle; vehicle != nullptr && vehicle->Physics != nullptr)
        {
            // Cab -1 puts the camera on the negative side of the vehicle, any other value on the
            // positive one. With a width of 3.0 it stands 4.25 along the side vector from the
            // camera's former place.
            double const cab = vehicle->Physics->CabOccupied == -1 ? -1.0 : 1.0;
            double const width = vehicle->Physics->W;
            auto const& side = vehicle->VectorSide;
            m_camera.position.x += side.x * cab * (width + 1.25);
            m_camera.position.z += side.z * cab * (width + 1.25);
            m_camera.position.y = vehicle->Position.y + side.y * cab * width + 1.6;
            m_camera.vehicle = nullptr;
            m_camera.look_at = vehicle->Position;
            m_camera.FaceTarget();
        }
        freefly = true;
    }
    Global.cab_control_mouse_mode = true;
    Global.editor_active = true;
    m_cursor.set_cursor_mode(GLFW_CURSOR_NORMAL);
}

void editor_mode::exit()
{
    Global.editor_active = false;
    // Restored before the cursor is set, because the test below must read the former value and not
    // the editor's.
    Global.cab_control_mouse_mode = m_saved_picking;
    freefly = m_saved_freefly;
    ui::publish_cameras(m_saved_cameras.main, m_saved_cameras.debug);
    if (Global.cab_control_mouse_mode)
    {
        m_cursor.set_cursor_mode(GLFW_CURSOR_NORMAL);
    }
    else
    {
        m_cursor.set_cursor_mode(GLFW_CURSOR_DISABLED);
        m_cursor.set_cursor_pos(0.0, 0.0);
    }
}

bool editor_mode::update()
{
    // the simulation stands still while the scenery is edited
    timer_update(true);
    simulation::publish_clock();
    simulation::Environment.update();
    double const dt = timer_real_delta();
    // a clock that went back (another clock installed) must not hold the steps back for as long
    m_accumulator += std::max(dt, 0.0);
    // Runs whole fixed steps and keeps the remainder: time worth 2.5 steps runs the loop twice and
    // leaves half a step for the next frame. Damping is thus independent of the frame rate.
    while (m_accumulator >= fixed_step)
    {
        PoKeys::Poll(fixed_step);
        if (m_userinterface)
        {
            m_userinterface->update();
        }
        damp(m_camera.velocity);
        m_accumulator -= fixed_step;
    }
    m_camera.Update();
    Global.side_view = false;
    // Published after the camera has moved, so readers get this frame's view; the debug camera
    // stays as it was at enter.
    ui::publish_cameras(m_camera, m_saved_cameras.debug);
    if (simulation::Region)
    {
        simulation::Region->update_sounds();
    }
    audio::renderer().update(Global.pause_state != 0 ? 0.0 : dt);
    // the picks asked for are answered in here
    if (current_renderer)
    {
        current_renderer->update(dt);
    }
    simulation::is_ready = true;
    return true;
}

void editor_mode::on_event_poll()
{
    m_keyboard.poll();
}

void editor_mode::forget_selection()
{
    m_node = nullptr;
    panels().set_node(nullptr);
}

void editor_mode::on_key(int Key, int, int Action, int Mods)
{
    // Stored before any return below, since on_cursor_pos reads these flags even when the user
    // interface takes the key.
    Global.shift_state = (Mods & GLFW_MOD_SHIFT) != 0;
    Global.ctrl_state = (Mods & GLFW_MOD_CONTROL) != 0;
    Global.alt_state = (Mods & GLFW_MOD_ALT) != 0;
    if ((Mods & (GLFW_MOD_SHIFT | GLFW_MOD_CONTROL | GLFW_MOD_ALT)) == 0 && ui() && ui()->on_key(Key, Action))
    {
        return;
    }
    // The keyboard input is asked first so that it also gets the releases, on which no shortcut
    // below acts.
    if (m_keyboard.key(Key, Action) || Action == GLFW_RELEASE)
    {
        return;
    }
    bool const ctrl = Global.ctrl_state;
    bool const shift = Global.shift_state;
    switch (Key)
    {
    case GLFW_KEY_DELETE:
        if (auto* model = dynamic_cast<TAnimModel*>(m_node))
        {
            // Every holder of the pointer lets go before the model is deleted: the selection, the
            // properties panel and the bank panels. Clearing the pending flag also keeps an answer
            // still on its way from becoming the selection. With nothing selected the cast gives
            // null and the key does nothing.
            forget_selection();
            m_pick_pending = false;
            panels().node_deleted(model);
            simulation::delete_model_instance(model);
        }
        break;
    case GLFW_KEY_F11:
        if (Action != GLFW_PRESS)
        {
            break;
        }
        if (!ctrl && !shift)
        {
            Application.pop_mode();
        }
        else if (ctrl && shift)
        {
            simulation::export_scenery(Global.sceneryfile);
        }
        break;
    case GLFW_KEY_F12:
        if (ctrl && shift)
        {
            debugmode = !debugmode;
        }
        break;
    default:
        break;
    }
}

void editor_mode::on_mouse_button(int Button, int Action, int Mods)
{
    if (ui() && ui()->on_mouse_button(Button, Action, Mods))
    {
        return;
    }
    if (Button == GLFW_MOUSE_BUTTON_LEFT && Action == GLFW_PRESS)
    {
        // Read at the press and captured by value, so the answer acts on the settings the user
        // clicked with, even if the panels change in between.
        auto const bank = panels().current_bank_mode();
        auto const rotation = panels().current_rotation_mode();
        auto const value = panels().rotation_value();
        // the properties keep their node until the pick answers
        m_node = nullptr;
        if (current_renderer)
        {
            current_renderer->request_node_pick([this, bank, rotation, value](scene::basic_node* Node)
                                                { on_node_picked(Node, bank, rotation, value); });
        }
        m_pick_pending = true;
    }
    else if (Button == GLFW_MOUSE_BUTTON_LEFT && Action == GLFW_RELEASE)
    {
        m_pick_pending = false;
    }
    m_mouse.button(Button, Action);
}

void editor_mode::on_cursor_pos(double X, double Y)
{
    // Must be read before move overwrites it, or both differences would be zero.
    auto const last = m_mouse.position();
    double const dx = X - last.x;
    double const dy = Y - last.y;
    m_mouse.move(X, Y);
    auto const left = m_mouse.button_action(GLFW_MOUSE_BUTTON_LEFT);
    if ((left != GLFW_PRESS && left != GLFW_REPEAT) || m_node == nullptr)
    {
        return;
    }
    bool const shift = Global.shift_state;
    bool const ctrl = Global.ctrl_state;
    if (!Global.alt_state)
    {
        if (shift)
        {
            // Screen y grows downwards, hence the minus: moving the cursor up by 100 raises the
            // node by 1.0.
            scene::node_manipulator::translate_vertical(*m_node, static_cast<float>(dy * -0.01));
        }
        else
        {
            scene::node_manipulator::translate(*m_node, cursor_world_position(), ctrl);
        }
        return;
    }
    // A quarter of a degree per unit of cursor travel, so 40 gives 10 degrees. Alt alone turns
    // about y, Alt with Ctrl about x by vertical travel, and all three keys about z.
    auto const degrees = static_cast<float>(dx * 0.25);
    glm::vec3 change{0.f};
    if (!ctrl && !shift)
    {
        change.y = degrees;
    }
    else if (ctrl && shift)
    {
        change.z = degrees;
    }
    else if (ctrl)
    {
        change.x = static_cast<float>(dy * 0.25);
    }
    else
    {
        return; // alt with shift alone
    }
    scene::node_manipulator::rotate(*m_node, change, 0.f);
}

glm::dvec3 editor_mode::cursor_world_position() const
{
    if (!current_renderer)
    {
        return glm::dvec3(std::nan(""));
    }
    // The renderer's point is relative to the camera, so the camera position is added to get world
    // coordinates.
    return current_renderer->mouse_world_position() + m_camera.position;
}

void editor_mode::on_node_picked(scene::basic_node* Node, bank_mode Bank, rotation_mode Rotation,
                                 float Rotation_value)
{
    panels().pick_answered();
    switch (Bank)
    {
    case bank_mode::modify:
        // A release of the button before the answer clears the flag, and the node is then not
        // taken.
        if (m_pick_pending)
        {
            m_node = Node;
            panels().set_node(Node);
        }
        break;
    case bank_mode::copy_to_bank:
        // The cast gives null for a null node as well as for one of another kind, so neither
        // reaches the export.
        if (dynamic_cast<TAnimModel*>(Node) != nullptr)
        {
            panels().add_to_bank(Node->export_as_text_string());
        }
        m_pick_pending = false;
        break;
    case bank_mode::insert_from_bank:
    {
        auto const entry = panels().selected_bank_entry();
        auto const position = cursor_world_position();
        if (!entry || !finite(position))
        {
            break;
        }
        // model_body removes the name held in the bank entry, and this random one takes its place,
        // so copies do not all carry the name of their original.
        auto const name = format_string("editor_%f", random_between_local(0.0, 100000.0));
        auto const body = model_body(*entry);
        auto* created = body.empty() ? nullptr : simulation::insert_model_node(body, name, position);
        if (created == nullptr || !m_pick_pending)
        {
            break;
        }
        m_node = created;
        if (Rotation == rotation_mode::random)
        {
            scene::node_manipulator::rotate(*created, {0.f, static_cast<float>(random_between_local(0.0, 360.0)), 0.f},
                                            1.f);
        }
        else if (Rotation == rotation_mode::fixed)
        {
            scene::node_manipulator::rotate(*created, {0.f, Rotation_value, 0.f}, 0.f);
        }
        panels().set_node(created);
        break;
    }
    default:
        break;
    }
}

} // namespace editor
