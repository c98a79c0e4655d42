/*
 * Names and opens a popup on its first draw, then draws its contents on later calls until the
 * library shows it no more.
 */
#include "ui/window_popup.h"

#include <imgui.h>

#include <cstdint>

namespace ui
{

std::uint32_t& window_popup::count()
{
    static std::uint32_t made = 0;
    return made;
}

bool window_popup::render()
{
    if (id.empty())
    {
        id = "popup:" + std::to_string(count()++);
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
