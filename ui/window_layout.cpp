#include "ui/window_layout.h"

#include <imgui_internal.h>

#include <algorithm>

namespace ui
{

namespace
{

bool overlaps(placed_rect const& A, placed_rect const& B)
{
    return A.min.x < B.max.x && B.min.x < A.max.x && A.min.y < B.max.y && B.min.y < A.max.y;
}

// Where the library puts a window of its own accord: the place every new window takes until something moves it.
ImVec2 const library_place{60.f, 60.f};

// The windows a user sees as windows of their own: not child regions, popups, menus, tooltips or the library's
// implicit window.
bool own_window(ImGuiWindow const& Window)
{
    return Window.Active && !Window.IsFallbackWindow && Window.ParentWindow == nullptr &&
           (Window.Flags & (ImGuiWindowFlags_ChildWindow | ImGuiWindowFlags_Popup | ImGuiWindowFlags_Tooltip |
                            ImGuiWindowFlags_ChildMenu)) == 0;
}

} // namespace

std::optional<ImVec2> free_place(ImVec2 Size, std::vector<placed_rect> const& Shown, ImVec2 Display)
{
    float const margin = window_placement::margin;
    std::vector<float> across{margin};
    std::vector<float> down{window_placement::top};
    for (placed_rect const& shown : Shown)
    {
        across.push_back(shown.max.x + margin);
        down.push_back(shown.max.y + margin);
    }
    std::sort(across.begin(), across.end());
    std::sort(down.begin(), down.end());
    for (float const x : across)
    {
        for (float const y : down)
        {
            placed_rect const candidate{{x, y}, {x + Size.x, y + Size.y}};
            if (candidate.max.x > Display.x - margin || candidate.max.y > Display.y - margin)
            {
                continue;
            }
            if (std::none_of(Shown.begin(), Shown.end(),
                             [&](placed_rect const& shown) { return overlaps(candidate, shown); }))
            {
                return candidate.min;
            }
        }
    }
    return std::nullopt;
}

void window_placement::place_new_windows()
{
    ImGuiContext& g = *GImGui;
    std::vector<placed_rect> shown;
    std::vector<ImGuiWindow*> fresh;
    for (ImGuiWindow* window : g.Windows)
    {
        if (!own_window(*window))
        {
            continue;
        }
        bool const first = m_seen.insert(window->ID).second;
        if (first && window->SettingsOffset == -1 && window->Pos.x == library_place.x &&
            window->Pos.y == library_place.y && (window->Flags & ImGuiWindowFlags_NoMove) == 0)
        {
            fresh.push_back(window);
        }
        else if (!window->Hidden)
        {
            shown.push_back({window->Pos, {window->Pos.x + window->Size.x, window->Pos.y + window->Size.y}});
        }
    }
    for (ImGuiWindow* window : fresh)
    {
        // a window that fits its contents knows its size at the end of its first frame, which it spends hidden
        ImVec2 const size = window->AutoFitFramesX > 0 || window->AutoFitFramesY > 0
                                ? ImGui::CalcWindowNextAutoFitSize(window)
                                : window->SizeFull;
        ImVec2 place;
        if (auto const found = free_place(size, shown, g.IO.DisplaySize))
        {
            place = *found;
        }
        else
        {
            float const step = 30.f * static_cast<float>(m_stepped++ % 10);
            place = ImVec2(margin + step, top + step);
        }
        ImGui::SetWindowPos(window, place, ImGuiCond_Always);
        shown.push_back({place, {place.x + size.x, place.y + size.y}});
    }
}

void window_fitting::before(ImGuiWindow* Window)
{
    if (Window == nullptr)
    {
        // a new window fits itself to its first contents
        ImGui::SetNextWindowSize(ImVec2(0.f, 0.f), ImGuiCond_FirstUseEver);
        return;
    }
    fit& state = m_fits[Window->ID];
    if (state.by_user)
    {
        return;
    }
    if (state.settled && !state.fitting && (Window->SizeFull.x != state.size.x || Window->SizeFull.y != state.size.y))
    {
        // only the user changes the size of a settled window: the user's size from now on
        state.by_user = true;
        return;
    }
    ImVec2 const wanted = ImGui::CalcWindowNextAutoFitSize(Window);
    if (wanted.x > Window->SizeFull.x + 0.5f || wanted.y > Window->SizeFull.y + 0.5f)
    {
        ImGui::SetNextWindowSize(ImVec2(0.f, 0.f), ImGuiCond_Always);
        state.fitting = true;
    }
}

void window_fitting::after(ImGuiWindow* Window)
{
    if (Window == nullptr)
    {
        return;
    }
    fit& state = m_fits[Window->ID];
    // the size of a fit, once the library has done it (it takes two frames); a size the user gives is not taken
    if (!state.by_user && (!state.settled || state.fitting) && Window->AutoFitFramesX <= 0 &&
        Window->AutoFitFramesY <= 0)
    {
        state.size = Window->SizeFull;
        state.settled = true;
        state.fitting = false;
    }
}

} // namespace ui
