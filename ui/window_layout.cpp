#include "ui/window_layout.h"

#include <imgui_internal.h>

#include <algorithm>

namespace ui
{

namespace
{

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

float covered_area(placed_rect const& Window, std::vector<placed_rect> const& Shown)
{
    // the margin stays free around every window shown
    float const margin = window_placement::margin;
    float covered = 0.f;
    for (placed_rect const& shown : Shown)
    {
        covered +=
            std::max(0.f, std::min(Window.max.x, shown.max.x + margin) - std::max(Window.min.x, shown.min.x - margin)) *
            std::max(0.f, std::min(Window.max.y, shown.max.y + margin) - std::max(Window.min.y, shown.min.y - margin));
    }
    return covered;
}

std::optional<ImVec2> free_place(ImVec2 Size, std::vector<placed_rect> const& Shown, ImVec2 Display)
{
    float const margin = window_placement::margin;
    std::vector<float> across{margin, Display.x - margin - Size.x};
    std::vector<float> down{window_placement::top, Display.y - margin - Size.y};
    for (placed_rect const& shown : Shown)
    {
        across.push_back(shown.max.x + margin);
        across.push_back(shown.min.x - margin - Size.x);
        down.push_back(shown.max.y + margin);
        down.push_back(shown.min.y - margin - Size.y);
    }
    std::sort(across.begin(), across.end());
    std::sort(down.begin(), down.end());
    std::optional<ImVec2> best;
    float least = 0.f;
    for (float const x : across)
    {
        for (float const y : down)
        {
            placed_rect const candidate{{x, y}, {x + Size.x, y + Size.y}};
            if (x < margin || y < window_placement::top || candidate.max.x > Display.x - margin ||
                candidate.max.y > Display.y - margin)
            {
                continue;
            }
            float const covered = covered_area(candidate, Shown);
            if (covered == 0.f)
            {
                return candidate.min;
            }
            if (!best || covered < least)
            {
                best = candidate.min;
                least = covered;
            }
        }
    }
    return best;
}

void window_placement::place_new_windows()
{
    ImGuiContext& g = *GImGui;
    auto const rect_of = [](ImVec2 Pos, ImVec2 Size) { return placed_rect{Pos, {Pos.x + Size.x, Pos.y + Size.y}}; };
    std::vector<ImGuiWindow*> shown_windows;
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
            shown_windows.push_back(window);
            shown.push_back(rect_of(window->Pos, window->Size));
        }
    }
    // a window placed here that has grown into others since (a panel keeping to its contents) goes to a free place,
    // until the user moves it
    for (std::size_t index = 0; index < shown_windows.size(); ++index)
    {
        ImGuiWindow* window = shown_windows[index];
        auto const placed = m_placed.find(window->ID);
        if (placed == m_placed.end())
        {
            continue;
        }
        if (window->Pos.x != placed->second.min.x || window->Pos.y != placed->second.min.y)
        {
            m_placed.erase(placed);
            continue;
        }
        bool const grew = shown[index].max.x > placed->second.max.x || shown[index].max.y > placed->second.max.y;
        placed->second = shown[index];
        std::vector<placed_rect> others = shown;
        others.erase(others.begin() + static_cast<std::ptrdiff_t>(index));
        if (!grew || covered_area(shown[index], others) == 0.f)
        {
            continue;
        }
        auto const place = free_place(window->Size, others, g.IO.DisplaySize);
        if (place && covered_area(rect_of(*place, window->Size), others) == 0.f)
        {
            ImGui::SetWindowPos(window, *place, ImGuiCond_Always);
            shown[index] = placed->second = rect_of(*place, window->Size);
        }
    }
    for (ImGuiWindow* window : fresh)
    {
        // a window that fits its contents knows its size at the end of its first frame, which it spends hidden
        ImVec2 const size = window->AutoFitFramesX > 0 || window->AutoFitFramesY > 0
                                ? ImGui::CalcWindowNextAutoFitSize(window)
                                : window->SizeFull;
        // a window larger than the display takes the top left corner
        ImVec2 const place = free_place(size, shown, g.IO.DisplaySize).value_or(ImVec2(margin, top));
        ImGui::SetWindowPos(window, place, ImGuiCond_Always);
        shown.push_back(rect_of(place, size));
        m_placed[window->ID] = shown.back();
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
    // the user holds a resize grip or border of the window, or has changed the size of a settled one (between two
    // frames nothing else does): the user's size from now on
    bool holding = Window->ResizeBorderHeld != -1;
    for (int corner = 0; corner < 4 && !holding; ++corner)
    {
        holding = GImGui->ActiveId != 0 && GImGui->ActiveId == ImGui::GetWindowResizeCornerID(Window, corner);
    }
    bool const changed =
        state.settled && !state.fitting && (Window->SizeFull.x != state.size.x || Window->SizeFull.y != state.size.y);
    if (holding || changed)
    {
        state.by_user = true;
        return;
    }
    if (!state.settled || state.fitting)
    {
        // a fit takes the library two frames: its size once done
        if (Window->AutoFitFramesX <= 0 && Window->AutoFitFramesY <= 0)
        {
            state.size = Window->SizeFull;
            state.settled = true;
            state.fitting = false;
        }
    }
    ImVec2 const wanted = ImGui::CalcWindowNextAutoFitSize(Window);
    if (wanted.x > Window->SizeFull.x + 0.5f || wanted.y > Window->SizeFull.y + 0.5f)
    {
        ImGui::SetNextWindowSize(ImVec2(0.f, 0.f), ImGuiCond_Always);
        state.fitting = true;
    }
}

window_fitting& panel_fitting()
{
    static window_fitting fitting;
    return fitting;
}

void keep_to_contents(ui_panel const& Panel, std::string const& Label)
{
    if (Panel.size.x <= 0 && Panel.size_min.x <= 0)
    {
        panel_fitting().before(ImGui::FindWindowByName(Label.c_str()));
    }
}

} // namespace ui
