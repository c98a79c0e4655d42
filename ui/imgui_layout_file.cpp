#include "ui/imgui_layout_file.h"

#include "core/log.h"
#include "core/replace_file.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace ui
{

void read_layout_file()
{
    ImGuiIO& io = ImGui::GetIO();
    // the library would write the file in place by itself
    io.IniFilename = nullptr;
    std::ifstream input(layout_file, std::ios::binary);
    if (!input)
        return;
    std::string const text{std::istreambuf_iterator<char>(input), std::istreambuf_iterator<char>()};
    ImGui::LoadIniSettingsFromMemory(text.data(), text.size());
}

void write_layout_file()
{
    ImGuiContext const* const context = ImGui::GetCurrentContext();
    // before the first frame the library has not taken the layout in: writing would drop the file's windows
    if (context == nullptr || !context->SettingsLoaded)
        return;
    std::size_t size = 0;
    char const* const text = ImGui::SaveIniSettingsToMemory(&size);
    ImGui::GetIO().WantSaveIniSettings = false;
    if (!replace_file(layout_file, std::string_view(text, size)))
        write_error_log(std::string("Bad file: cannot write the window layout \"") + layout_file + "\"");
}

void write_layout_file_when_asked()
{
    if (ImGui::GetCurrentContext() != nullptr && ImGui::GetIO().WantSaveIniSettings)
        write_layout_file();
}

} // namespace ui
