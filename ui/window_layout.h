#pragma once

// Where the layers' windows open and how an unsized panel's window keeps to its contents.
//
// Placement: a window that a layer's frame shows for the first time in the run, where the library put it by itself
// (no layout saved for it, no place given by its owner), moves to the first free place once its first frame has
// measured its size: down the left edge first, below the menu bar, then column by column to the right of the windows
// shown; where nothing is free, to the place where it covers the least of them. A window placed so that later grows
// into others (a panel keeping to its contents) moves to a free place again, until the user moves it.
//
// Fitting: a panel window with neither a size nor size limits grows to its contents whenever they need more room than
// the window has (its first contents among them: a panel may open before it has anything to show), until the user
// sizes the window; from then on it keeps the user's size.
//
// Main thread only, inside the user interface's frame.

#include <imgui.h>

#include "application/ui_layer.h"

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

struct ImGuiWindow;

namespace ui
{

struct placed_rect
{
    ImVec2 min;
    ImVec2 max;
};

// The place for a window of the size among the windows shown on a display of the size: the first free one, tried
// column by column from the left, else the one where it covers the least of the windows shown; none when the window
// does not fit on the display. The places tried: across, the left margin, the right edges of the windows shown, their
// left edges less the window's width and the right margin less it; down, the top below the menu bar, the windows'
// bottom edges, their top edges less the window's height and the bottom margin less it.
std::optional<ImVec2> free_place(ImVec2 Size, std::vector<placed_rect> const& Shown, ImVec2 Display);
// How much of the windows shown, each with the margin around it, the window covers (pixels squared).
float covered_area(placed_rect const& Window, std::vector<placed_rect> const& Shown);

class window_placement
{
public:
    // the margin kept to the display's edges and between windows, pixels
    static constexpr float margin = 10.f;
    // the top of the first row, below the main menu bar
    static constexpr float top = 30.f;

    // At the end of a layer's frame, before the library renders it: the windows new in this frame that stand where
    // the library put them go to free places.
    void place_new_windows();

private:
    std::unordered_set<std::uint32_t> m_seen;
    // the windows placed here and not moved since, with their last place and size
    std::unordered_map<std::uint32_t, placed_rect> m_placed;
};

class window_fitting
{
public:
    // Before the window begins (the window as the last frame left it, or null while it has none): takes the size a
    // fit of the last frames settled at, or notices that the user has sized the window, and asks the library to fit
    // the window to its contents when they need more room than it has.
    void before(ImGuiWindow* Window);

private:
    struct fit
    {
        ImVec2 size{0.f, 0.f}; // the size the last fit settled at
        bool settled = false;
        bool fitting = false; // a fit asked for and not done yet
        bool by_user = false;
    };
    std::unordered_map<std::uint32_t, fit> m_fits;
};

// The fits of the panels' windows, one for the library's context (the user interface starts it anew).
window_fitting& panel_fitting();
// Before the panel's window of the label begins: a panel with neither a size nor size limits keeps to its contents.
void keep_to_contents(ui_panel const& Panel, std::string const& Label);

} // namespace ui
