/*
 * Lists the key bindings and lets the user replace them one at a time. The waiting command links
 * drawing and input: a click on a row's button sets it, and the next named key stores a binding
 * for it and clears it. Loading, saving and editing all work on the same keyboard object, so a
 * rebound key shows at the next drawing.
 */
#include "launcher/keymapper_panel.h"

#include "core/globals.h"
#include "core/utilities.h"
#include "launcher/panel_parts.h"

#include <imgui.h>

namespace ui
{

using launcher::translated;

std::string binding_text(binding_value value)
{
    std::string text;
    // The modifiers are flag bits beside the key code, so ctrl and shift with a key named "a" give
    // "CTRL + SHIFT + A".
    if ((value & binding_ctrl) != 0)
    {
        text += "ctrl + ";
    }
    if ((value & binding_shift) != 0)
    {
        text += "shift + ";
    }
    if (auto const name = key_names.find(value & binding_key_mask); name != key_names.end())
    {
        text += name->second;
    }
    return to_upper_copy(text);
}

keymapper_panel::keymapper_panel() : ui_panel(launcher::translated_name("Keymapper"), false)
{
    m_keyboard.init();
}

void keymapper_panel::render()
{
    if (!is_open)
    {
        return;
    }
    // ImGui takes the window's identity from the part after "###", so a changed title does not
    // make it a new window.
    std::string const label = (title.empty() ? name : title) + "###" + name;
    if (ImGui::Begin(label.c_str(), &is_open, 0))
    {
        if (ImGui::Button(translated("Load")))
        {
            m_keyboard.init();
        }
        ImGui::SameLine();
        if (ImGui::Button(translated("Save")))
        {
            m_keyboard.save_bindings();
        }
        for (auto const& [command, binding] : m_keyboard.bindings())
        {
            // Measured before the row's texts move the cursor; 600 units of free width put the
            // button at 450.
            float const right = ImGui::GetContentRegionAvail().x - 150.f;
            std::string_view const command_name = command_table[static_cast<std::size_t>(command)].name;
            ImGui::AlignTextToFramePadding();
            // The end is passed because a string_view need not be null-terminated.
            ImGui::TextUnformatted(command_name.data(), command_name.data() + command_name.size());
            ImGui::SameLine(260.f);
            ImGui::TextUnformatted(binding.description.empty() ? translated("(No description)")
                                                               : binding.description.c_str());
            // Kept for the whole row, since the click below may change the waiting command and the
            // colour push and pop must still match.
            bool const waits = waiting == command;
            std::string const text = waits ? std::string(translated("Press key (F10 to unbind)"))
                                           : binding_text(binding.value);
            // The command number keeps buttons with equal text apart, such as those of two unbound
            // commands.
            std::string const id = text + "##" + std::to_string(command);
            if (waits)
            {
                ImGui::PushStyleColor(ImGuiCol_Button, ImGui::GetStyleColorVec4(ImGuiCol_ButtonActive));
            }
            ImGui::SameLine(right);
            if (ImGui::Button(id.c_str(), ImVec2(150.f, 0.f)))
            {
                // A second click on the waiting button cancels the wait.
                waiting = waits ? -1 : command;
            }
            if (waits)
            {
                ImGui::PopStyleColor();
            }
        }
    }
    ImGui::End();
}

bool keymapper_panel::key(int code)
{
    if (!is_open || waiting == -1)
    {
        return false;
    }
    auto const name = key_names.find(code);
    // A key without a name is not taken, and the command goes on waiting.
    if (name == key_names.end())
    {
        return false;
    }
    binding_value value = code;
    if (Global.shift_state)
    {
        value |= binding_shift;
    }
    if (Global.ctrl_state)
    {
        value |= binding_ctrl;
    }
    // Clears the modifier bits as well, so F10 unbinds even with shift or ctrl held.
    if (name->second == "f10")
    {
        value = 0;
    }
    if (auto const entry = m_keyboard.bindings().find(waiting); entry != m_keyboard.bindings().end())
    {
        entry->second.value = value;
    }
    waiting = -1;
    // The binding was changed directly in the map, so the lookup has to be rebuilt from it.
    m_keyboard.rebuild_lookup();
    return true;
}

} // namespace ui
