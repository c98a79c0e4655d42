/*
 * Reads the catalogues, registers the three panels with the base layer and draws the main menu.
 * The menu's buttons only flip a panel's open flag; the panels draw themselves.
 */
#include "launcher/launcher_ui.h"

#include "application/application.h"
#include "core/globals.h"
#include "launcher/panel_parts.h"

#include <imgui.h>

namespace launcher
{

launcher_ui::launcher_ui()
    : m_scenarios(m_vehicles), m_scenario_list(m_scenarios)
{
    // the picker's catalogue is read as the picker is made, before the layer's own
    m_vehicles.scan();
    // Scenario files refer to vehicles in the other catalogue, so that one is scanned first.
    m_scenarios.scan();
    // The list holds plain pointers to members, so they are valid only while this layer lives at
    // its address.
    panels.push_back(&m_scenario_list);
    panels.push_back(&m_keymapper);
    panels.push_back(&m_vehicle_picker);
    pick_random_logo();
}

bool launcher_ui::on_key(int key, int action)
{
    // A key taken as a binding stops here, so it does not also act on the base layer.
    if (m_keymapper.key(key))
    {
        return true;
    }
    return ui_layer::on_key(key, action);
}

void launcher_ui::render_content()
{
    ImGuiIO const& io = ImGui::GetIO();
    // On a display of 1920 by 1080 the window's corner lies at about 1267, 540.
    ImGui::SetNextWindowPos(ImVec2(io.DisplaySize.x * 0.66f, io.DisplaySize.y * 0.5f));
    ImGui::SetNextWindowSize(ImVec2(200.f * Global.ui_scale, -1.f));
    if (ImGui::Begin(translated("Main menu"), nullptr,
                     ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoScrollbar |
                         ImGuiWindowFlags_NoCollapse))
    {
        if (ImGui::Button(translated("Scenario list"), ImVec2(-1.f, 0.f)))
        {
            m_scenario_list.is_open = !m_scenario_list.is_open;
        }
        if (ImGui::Button(translated("Vehicle list"), ImVec2(-1.f, 0.f)))
        {
            m_vehicle_picker.is_open = !m_vehicle_picker.is_open;
        }
        if (ImGui::Button(translated("Keymapper"), ImVec2(-1.f, 0.f)))
        {
            m_keymapper.is_open = !m_keymapper.is_open;
        }
        if (ImGui::Button(translated("Quit"), ImVec2(-1.f, 0.f)))
        {
            Application.request_quit(false);
        }
    }
    // ImGui requires End even when Begin returned false.
    ImGui::End();
}

} // namespace launcher
