/*
 * Joins the driving mode's panels into one layer and ties them to the keys, the menu and the pause
 * state. The constructor lists pointers to the member panels, and the keys and menu items change
 * the open flags of those same objects. update() derives m_paused from the global pause state; the
 * mouse handlers and the pause dialog then read it. The dialog never clears that flag itself:
 * Resume posts a command, and the dialog closes once update() has seen the pause end.
 */
#include "ui/driver_ui.h"

#include "application/application.h"
#include "application/command.h"
#include "application/command_queue.h"
#include "core/globals.h"
#include "core/translation.h"

#include <GLFW/glfw3.h>
#include <imgui.h>

namespace ui
{

namespace
{

std::string const& translated(std::string const& text)
{
    return translation_table_instance().lookup(text, false);
}

char const* translated_cstr(char const* text)
{
    return translation_table_instance().lookup_cstr(text, true);
}

// 95 % of a framebuffer extent, truncated.
int most_of(int extent)
{
    // For example, 1366 gives 1297.
    return static_cast<int>(extent * 0.95);
}

// The three-step cycle of a panel: closed, open, open and expanded.
void step_expandable(ui_expandable_panel& panel)
{
    // An expanded flag left on a closed panel is ignored, so a closed panel always opens
    // unexpanded. From open, state 1, the next is 2 and both flags are set; from 2 it is 0 and
    // both are cleared.
    int const state = !panel.is_open ? 0 : panel.is_expanded ? 2 : 1;
    int const next = (state + 1) % 3;
    panel.is_open = next > 0;
    panel.is_expanded = next > 1;
}

// ImGui finds a popup by its title, so opening and drawing must both use this same text,
// translated the same way.
constexpr char const* pause_dialog = "Simulation Paused";

} // namespace

// The vehicle list receives this object while it is still under construction, which works because
// its constructor only stores the reference.
driver_ui::driver_ui()
    : driving_aid("Driving Aid", Global.gui_defaultwindows), scenario("Scenario", Global.gui_defaultwindows),
      timetable("Timetable", false), debug("Debug Data", false), transcripts("Transcripts", true),
      training_report("Training report", Global.gui_trainingdefault), performance("Performance", false),
      vehicle_list(translated("Vehicle list"), *this), map("Map", Global.gui_trainingdefault),
      time(translated("Time and environment"))
{
    // The list's constructor leaves it closed, so the training setting is applied here.
    vehicle_list.is_open = Global.gui_trainingdefault;
    clear_panels();
    // The list holds addresses of members: the panels live exactly as long as this object.
    panels = {&driving_aid, &scenario, &timetable, &debug};
    if (Global.gui_showtranscripts)
    {
        panels.push_back(&transcripts);
    }
    // The element type is spelled out because the panels have different classes and no common type
    // could be deduced.
    for (ui_panel* panel : std::initializer_list<ui_panel*>{&training_report, &vehicle_list, &time, &map, static_cast<ui_panel*>(&log_panel),
                            &performance, &camera_preview})
    {
        panels.push_back(panel);
    }
    log_panel.is_open = false;

    // The framebuffer is read once, so the size limits set below keep the extent it had at
    // construction.
    int const width = most_of(Global.framebuffer_size[0]);
    int const height = most_of(Global.framebuffer_size[1]);
    driving_aid.title = translated("Driving Aid");
    scenario.title = translated("Scenario");
    scenario.size_min = {435, 85};
    scenario.size_max = {width, height};
    // This title is a format with places for a name and a time, so the menu uses the plain word
    // "Timetable" instead.
    timetable.title = translated("%-*.*s    Time: %d:%02d:%02d");
    timetable.size_min = {435, 70};
    timetable.size_max = {435, height};
    transcripts.title = translated("Transcripts");
    transcripts.size_min = {435, 85};
    transcripts.size_max = {width, height};
}

driver_ui::~driver_ui() = default;

bool driver_ui::on_key(int key, int action)
{
    // The base layer has the first say, and a key it takes never reaches the panels.
    if (ui_layer::on_key(key, action))
    {
        return true;
    }
    switch (key)
    {
    case GLFW_KEY_TAB:
    case GLFW_KEY_F1:
    case GLFW_KEY_F2:
    case GLFW_KEY_F3:
    case GLFW_KEY_F10:
    case GLFW_KEY_F12:
        break;
    default:
        return false;
    }
    // With Ctrl or Shift held the key is reported as unused, which leaves such combinations to
    // other handlers.
    if (Global.ctrl_state || Global.shift_state)
    {
        return false;
    }
    // Repeats and releases are taken but do nothing, so holding a key changes a panel only once.
    if (action != GLFW_PRESS)
    {
        return true;
    }
    switch (key)
    {
    case GLFW_KEY_TAB:
        map.is_open = !map.is_open;
        break;
    case GLFW_KEY_F1:
        step_expandable(driving_aid);
        break;
    case GLFW_KEY_F2:
        step_expandable(timetable);
        break;
    case GLFW_KEY_F3:
        scenario.is_open = !scenario.is_open;
        break;
    case GLFW_KEY_F12:
        debug.is_open = !debug.is_open;
        break;
    default:
        break;
    }
    return true;
}

bool driver_ui::on_cursor_pos(double, double)
{
    return m_paused;
}

bool driver_ui::on_mouse_button(int, int, int)
{
    return m_paused;
}

void driver_ui::update()
{
    // Only the two lowest bits of the pause state count: a value of 4 alone brings up no dialog,
    // and in debug mode none does.
    bool const due = !debugmode && (Global.pause_state & 3u) != 0;
    // The cursor is touched only when the state changes, and not at all while the mouse works the
    // cab controls; m_paused is updated in either case.
    if (due != m_paused && !Global.cab_control_mouse_mode)
    {
        if (due)
        {
            Application.set_cursor_mode(GLFW_CURSOR_NORMAL);
            Application.set_cursor_pos(Global.width / 2, Global.height / 2);
        }
        else
        {
            Application.set_cursor_mode(GLFW_CURSOR_DISABLED);
            Application.set_cursor_pos(0.0, 0.0);
        }
    }
    m_paused = due;
    // the recording of a training: the camera preview records under the report's name and shows itself
    auto const* recording = training_report.recording_name();
    // set_recording() stands first so that it is called at every update, also to report that no
    // recording runs. The null test after it protects the dereference below.
    if (camera_preview.set_recording(recording != nullptr) && recording != nullptr)
    {
        camera_preview.record_name = *recording;
        camera_preview.is_open = true;
    }
    ui_layer::update();
}

std::vector<driver_ui::menu_item> driver_ui::mode_window_items()
{
    std::vector<menu_item> items{
        {driving_aid.title, "F1", &driving_aid},
        {scenario.title, "F3", &scenario},
        {translated("Timetable"), "F2", &timetable},
        {debug.name, "F12", &debug},
        {map.name, "Tab", &map},
        {vehicle_list.name, nullptr, &vehicle_list},
        {training_report.name, nullptr, &training_report},
        {camera_preview.name, nullptr, &camera_preview},
    };
    if (debugmode)
    {
        items.push_back({performance.name, nullptr, &performance});
    }
    items.push_back({time.name, nullptr, &time, false});
    return items;
}

void driver_ui::render_menu()
{
    ui_layer::render_menu();
    // EndMenu() may be called only when BeginMenu() returned true, hence the early return.
    if (!ImGui::BeginMenu(translated_cstr("Mode windows")))
    {
        return;
    }
    for (auto const& item : mode_window_items())
    {
        if (item.check)
        {
            ImGui::MenuItem(item.label.c_str(), item.shortcut, &item.panel->is_open);
        }
        else if (ImGui::MenuItem(item.label.c_str(), item.shortcut))
        {
            // the time panel loads the current time and weather when it opens
            time.open();
        }
    }
    ImGui::EndMenu();
}

void driver_ui::render_content()
{
    // the pause dialog
    ImGui::SetNextWindowSize(ImVec2(-1.f, -1.f));
    if (ImGui::BeginPopupModal(translated_cstr(pause_dialog), nullptr, 0))
    {
        if (ImGui::Button(translated_cstr("Resume"), ImVec2(150.f, 0.f)) || ImGui::IsKeyReleased(GLFW_KEY_ESCAPE))
        {
            // Nothing is closed here; the dialog stays until the pause state has really changed.
            post_command(command_named("pausetoggle"), 0.0, 0.0, command_release, 0, glm::vec3(0.f));
        }
        if (ImGui::Button(translated_cstr("Quit"), ImVec2(150.f, 0.f)))
        {
            Application.request_quit(false);
        }
        if (!m_paused)
        {
            ImGui::CloseCurrentPopup();
        }
        ImGui::EndPopup();
    }
    else if (m_paused)
    {
        // The popup is opened only when it was not drawn above, so it appears from the next frame
        // on.
        ImGui::OpenPopup(translated_cstr(pause_dialog));
    }

    // the network window
    if (Global.desync != 0.f)
    {
        ImGui::SetNextWindowSize(ImVec2(-1.f, -1.f));
        if (ImGui::Begin("network", nullptr, ImGuiWindowFlags_NoCollapse))
        {
            ImGui::Text("desync: %0.2f", Global.desync);
        }
        // A window needs End() even when Begin() returned false, whereas EndPopup() above belongs
        // only to a popup that was drawn.
        ImGui::End();
    }
}

} // namespace ui
