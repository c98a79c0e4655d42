// Dear ImGui's items as a test program sees them: every item the library's widgets add in a frame is recorded with
// its window, its label and its place, and an identifier added twice in one frame is an ID conflict (the two items
// then answer the same clicks and share their open state and their keyboard focus). The library's own asserts stay
// on, as the package builds it: one of them ends the test program with its message.
//
// The widgets reach `ImGui::ItemAdd` and `ImGuiWindow::GetID` of the library's own code through the linker's
// --wrap, which a program asks for with kq29_check_imgui_items(<target>) (cmake/kq29.cmake); items the library adds
// from its core (the title bar's, a child region's) are not seen.
#pragma once

#include <cstddef>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <imgui.h>

namespace imgui_items
{

struct item
{
    std::string window; // the name of the window the item is in
    std::string label;  // the text its identifier was made from; empty when it was made from a pointer or a number
    ImGuiID id = 0;
    ImVec2 min;
    ImVec2 max;
};

// An identifier added again in the frame: the item that added it again.
struct conflict
{
    item repeated;
    int frame = 0;
};

// The conflicts met since the last call.
std::vector<conflict> take_conflicts();
// The items with an identifier added in the last frame that added any, in the order they were added.
std::vector<item> last_frame();
// The last frame's item of that label in a window whose name begins with the prefix, when there is one.
std::optional<item> find(std::string const& WindowPrefix, std::string const& Label);

inline std::ostream& operator<<(std::ostream& Out, conflict const& Conflict)
{
    return Out << "frame " << Conflict.frame << ", window \"" << Conflict.repeated.window << "\": \""
               << Conflict.repeated.label << "\" (id " << Conflict.repeated.id << ") added again";
}

} // namespace imgui_items
