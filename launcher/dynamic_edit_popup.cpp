/*
 * Draws the fields of one vehicle and writes edits into the record it holds by reference. The
 * constructor copies three texts into fixed buffers, which ImGui then edits in place. At each
 * drawing a buffer goes back to the record only when its input reports a change, while skin,
 * occupancy, load count and coupling are read from the record itself.
 */
#include "launcher/dynamic_edit_popup.h"

#include "core/translation.h"
#include "launcher/panel_parts.h"
#include "launcher/scenerylist_panel.h"

#include <imgui.h>

#include <array>
#include <cstdint>
#include <cstring>

namespace ui
{

using launcher::translated;

namespace
{

// the record's text cut to what the buffer holds, then copied into it
void fill(std::string& text, char (&buffer)[dynamic_edit_popup::text_size])
{
    // A text of 128 or more characters is cut to 127, so the copy below, which includes the
    // terminator, fits the buffer.
    if (text.size() >= dynamic_edit_popup::text_size)
    {
        text.resize(dynamic_edit_popup::text_size - 1);
    }
    std::memcpy(buffer, text.c_str(), text.size() + 1);
}

// characters that would split a word of the scenery text are not typed
int single_word_filter(ImGuiInputTextCallbackData* data)
{
    // Returning 1 makes ImGui drop the character, 0 keeps it.
    ImWchar const c = data->EventChar;
    return c == ' ' || c == '\t' || c == ';' || c == '\n' || c == '\r' ? 1 : 0;
}

bool word_input(char const* label, char (&buffer)[dynamic_edit_popup::text_size])
{
    return ImGui::InputText(label, buffer, sizeof(buffer), ImGuiInputTextFlags_CallbackCharFilter,
                            single_word_filter);
}

// These words go into the record as they stand; only their display is translated.
std::array<char const*, 4> const occupancies{"headdriver", "reardriver", "passenger", "nobody"};

} // namespace

dynamic_edit_popup::dynamic_edit_popup(ui_panel& owner, dynamic_desc& vehicle)
    : window_popup(owner), m_vehicle(vehicle)
{
    fill(m_vehicle.name, m_name);
    fill(m_vehicle.load_type, m_load_type);
    fill(m_vehicle.parameters, m_parameters);
}

void dynamic_edit_popup::render_content()
{
    if (word_input(translated("Name"), m_name))
    {
        m_vehicle.name = m_name;
    }
    // Both pointers are followed below, so a vehicle lacking either one gets no type line and no
    // skin choice.
    if (m_vehicle.vehicle && m_vehicle.skin)
    {
        ImGui::Text(translated("Type: %s"), vehicle_type_name(*m_vehicle.vehicle).c_str());
        if (ImGui::BeginCombo(translated("Skin"), m_vehicle.skin->skin.c_str(), ImGuiComboFlags_HeightLargest))
        {
            for (std::shared_ptr<skin_set> const& skin : m_vehicle.vehicle->skins)
            {
                // The address serves as the ID, so two skins with the same name remain separate
                // entries.
                ImGui::PushID(skin.get());
                bool const chosen = skin == m_vehicle.skin;
                if (ImGui::Selectable(skin->skin.c_str(), chosen))
                {
                    m_vehicle.skin = skin;
                }
                if (chosen)
                {
                    ImGui::SetItemDefaultFocus();
                }
                ImGui::PopID();
            }
            ImGui::EndCombo();
        }
    }
    auto& table = translation_table_instance();
    if (ImGui::BeginCombo(translated("Occupancy"), table.lookup_cstr(m_vehicle.occupancy.c_str(), false)))
    {
        for (char const* choice : occupancies)
        {
            bool const chosen = m_vehicle.occupancy == choice;
            if (ImGui::Selectable(translated(choice), chosen))
            {
                m_vehicle.occupancy = choice;
            }
            if (chosen)
            {
                ImGui::SetItemDefaultFocus();
            }
        }
        ImGui::EndCombo();
    }
    if (word_input(translated("Load type"), m_load_type))
    {
        // An emptied field is stored as "none" while the buffer itself stays empty, ready for
        // further typing.
        m_vehicle.load_type = m_load_type[0] != '\0' ? m_load_type : "none";
    }
    // With "none" the count is reset at each drawing, so an earlier count is gone once the load
    // type has been cleared.
    if (m_vehicle.load_type != "none")
    {
        ImGui::InputInt(translated("Load count"), &m_vehicle.load_count, 1, 10);
    }
    else
    {
        m_vehicle.load_count = 0;
    }
    // InputInt has no lower limit: stepping down from 0 gives -1, which is brought back to 0 here.
    if (m_vehicle.load_count < 0)
    {
        m_vehicle.load_count = 0;
    }
    if (word_input(translated("Parameters"), m_parameters))
    {
        m_vehicle.parameters = m_parameters;
    }
    ImGui::NewLine();
    ImGui::TextUnformatted(translated("Coupling:"));
    // Covers the nine bits from 1 to 256; higher bits of the coupling are left as they are. The
    // xor flips just the clicked bit: clearing 2 in a coupling of 3 leaves 1.
    for (std::uint32_t bit = 1; bit <= 256; bit <<= 1)
    {
        bool set = (m_vehicle.coupling & bit) != 0;
        if (ImGui::Checkbox(coupling_type_name(bit).c_str(), &set))
        {
            m_vehicle.coupling ^= bit;
        }
    }
}

} // namespace ui
