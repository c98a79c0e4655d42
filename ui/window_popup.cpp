#include "ui/window_popup.h"

#include <imgui.h>

#include <cstdint>

namespace ui
{

namespace
{

std::uint32_t popups_made = 0;

} // namespace

bool window_popup::render()
{
    if (id.empty())
    {
        id = "popup:" + std::to_string(popups_made++);
        ImGui::OpenPopup(id.c_str());
    }
    if (!ImGui::BeginPopup(id.c_str(), 0))
    {
        return true;
    }
    render_content();
    ImGui::EndPopup();
    return false;
}

} // namespace ui
