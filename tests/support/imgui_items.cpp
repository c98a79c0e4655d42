// The recorder of tests/support/imgui_items.h: the wrapped library functions (linked with --wrap, see
// kq29_check_imgui_items in cmake/kq29.cmake) record what they are given and call the library's own.
#include "tests/support/imgui_items.h"

#include <imgui_internal.h>

#include <cstring>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace
{

struct frame_record
{
    int frame = -1;
    std::unordered_map<ImGuiID, std::string> labels; // the texts identifiers were made from in the frame
    std::unordered_set<ImGuiID> added;
    std::vector<imgui_items::item> items;
};

frame_record current;
std::vector<imgui_items::conflict> conflicts;

// The record of the library's frame now under way: a new frame starts a new record.
frame_record& record_now()
{
    int const frame = GImGui != nullptr ? GImGui->FrameCount : -1;
    if (frame != current.frame)
    {
        current = frame_record{};
        current.frame = frame;
    }
    return current;
}

} // namespace

// The library's own functions and their wrappers, by the names the linker gives them.
extern "C"
{
    bool __real__ZN5ImGui7ItemAddERK6ImRectjPS1_i(ImRect const& Box, ImGuiID Id, ImRect const* NavBox,
                                                  ImGuiItemFlags Flags);
    ImGuiID __real__ZN11ImGuiWindow5GetIDEPKcS1_(ImGuiWindow* Window, char const* Text, char const* TextEnd);

    bool __wrap__ZN5ImGui7ItemAddERK6ImRectjPS1_i(ImRect const& Box, ImGuiID Id, ImRect const* NavBox,
                                                  ImGuiItemFlags Flags)
    {
        if (Id != 0)
        {
            frame_record& record = record_now();
            auto const label = record.labels.find(Id);
            ImGuiWindow const* window = GImGui->CurrentWindow;
            imgui_items::item added{window != nullptr ? window->Name : "",
                                    label != record.labels.end() ? label->second : std::string(), Id, Box.Min, Box.Max};
            if (!record.added.insert(Id).second)
            {
                conflicts.push_back({added, record.frame});
            }
            record.items.push_back(std::move(added));
        }
        return __real__ZN5ImGui7ItemAddERK6ImRectjPS1_i(Box, Id, NavBox, Flags);
    }

    ImGuiID __wrap__ZN11ImGuiWindow5GetIDEPKcS1_(ImGuiWindow* Window, char const* Text, char const* TextEnd)
    {
        ImGuiID const id = __real__ZN11ImGuiWindow5GetIDEPKcS1_(Window, Text, TextEnd);
        record_now().labels.insert_or_assign(
            id, std::string(Text, TextEnd != nullptr ? TextEnd : Text + std::strlen(Text)));
        return id;
    }
}

namespace imgui_items
{

std::vector<conflict> take_conflicts()
{
    return std::exchange(conflicts, {});
}

std::vector<item> last_frame()
{
    return current.items;
}

std::optional<item> find(std::string const& WindowPrefix, std::string const& Label)
{
    for (item const& candidate : current.items)
    {
        if (candidate.label == Label && candidate.window.rfind(WindowPrefix, 0) == 0)
        {
            return candidate;
        }
    }
    return std::nullopt;
}

} // namespace imgui_items
