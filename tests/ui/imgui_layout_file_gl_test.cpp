// The window layout file "imgui.ini": what the library keeps of the windows reaches the file when the library
// stops, comes back at the next start, and a write that cannot finish leaves the file as it was.

#include "tests/ui/ui_frame.h"

#include "tests/support/file_size_limit.h"
#include "tests/support/files.h"
#include "tests/support/log_lines.h"

#include <filesystem>

#include <gmock/gmock.h>

namespace
{

using ::testing::Contains;
using ::testing::HasSubstr;

class layout_file : public ui_frames
{
protected:
    // one frame of a layer with the panel "placed", whose window then stands where the library keeps it
    ImVec2 placed_window_position()
    {
        ui_layer layer;
        ui_panel panel("placed", true);
        panel.size = {200, 100};
        layer.panels.push_back(&panel);
        frames(layer, 2);
        ImGuiWindow const* const shown = shown_window("placed###placed");
        return shown != nullptr ? shown->Pos : ImVec2(-1.f, -1.f);
    }
    void move_placed_window(ImVec2 Position)
    {
        ui_layer layer;
        ui_panel panel("placed", true);
        panel.size = {200, 100};
        layer.panels.push_back(&panel);
        frame(layer);
        ImGui::SetWindowPos("placed###placed", Position);
        frame(layer);
    }
    void stop()
    {
        ui_layer::shutdown();
        started = false;
    }
};

TEST_F(layout_file, AWindowMovedInOneRunStandsThereInTheNext)
{
    ASSERT_FALSE(std::filesystem::exists("imgui.ini"));
    start();
    move_placed_window(ImVec2(300.f, 200.f));
    stop();
    EXPECT_THAT(read_file("imgui.ini"), HasSubstr("[Window][###placed]\nPos=300,200\n"));
    EXPECT_FALSE(std::filesystem::exists("imgui.ini.tmp"));

    start({}); // the fonts are there from the first start
    EXPECT_EQ(placed_window_position(), ImVec2(300.f, 200.f));
}

TEST_F(layout_file, ALayoutThatCannotBeWrittenWholeLeavesTheFileAsItWas)
{
    std::string const before = "[Window][###placed]\nPos=40,30\nSize=200,100\nCollapsed=0\n\n";
    write_file("imgui.ini", before);
    start();
    EXPECT_EQ(placed_window_position(), ImVec2(40.f, 30.f));
    move_placed_window(ImVec2(500.f, 400.f));
    {
        // the disk fills up ten bytes past the old file's size
        file_size_limit const full(before.size() + 10);
        ASSERT_TRUE(full.set());
        log_lines log;
        stop();
        EXPECT_THAT(log.take(), Contains("Bad file: cannot write the window layout \"imgui.ini\""));
    }
    EXPECT_EQ(read_file("imgui.ini"), before);
    EXPECT_FALSE(std::filesystem::exists("imgui.ini.tmp"));
}

} // namespace
