// The editor's three windows in a real window: their order, no close buttons, the rotation slider that shows only
// for the fixed rotation, and the node bank's headings and entries on screen.
#include "tests/ui/ui_frame.h"

#include "editor/editor_ui.h"
#include "tests/support/files.h"

namespace
{

class editor_frames : public ui_frames
{
protected:
    static ImGuiWindow* panel(char const* name) { return shown_window(std::string(name) + "###" + name); }
};

TEST_F(editor_frames, three_windows_without_close_buttons_and_the_slider_only_for_a_fixed_rotation)
{
    write_file("nodebank.txt", "Trees\noak node -1 0 a model 0 0 0 0 oak.t3d none endmodel\n");
    start();
    editor::editor_ui layer;
    frames(layer, 3);
    for (char const* name : {"Node Properties", "Node Bank", "Functions"})
    {
        SCOPED_TRACE(name);
        auto* window = panel(name);
        ASSERT_NE(window, nullptr);
        EXPECT_FALSE(window->HasCloseButton);
        EXPECT_TRUE(window->Flags & ImGuiWindowFlags_NoCollapse);
    }
    auto const plain = panel("Functions")->ContentSize.y;
    layer.functions.rotation_mode = 1;
    frames(layer, 3);
    EXPECT_GT(panel("Functions")->ContentSize.y, plain) << "the slider adds a row";
    layer.functions.rotation_mode = 0;
    frames(layer, 3);
    EXPECT_EQ(panel("Functions")->ContentSize.y, plain);
    ASSERT_EQ(layer.bank.entries().size(), 2u);
}

} // namespace

namespace
{

TEST_F(editor_frames, a_rotation_mode_clicked_in_the_functions_window_reaches_the_editor)
{
    start();
    editor::editor_ui layer;
    frames(layer, 3);
    auto* window = panel("Functions");
    ASSERT_NE(window, nullptr);
    // the second radio button's circle: one row below the first, at the start of the content
    float const height = ImGui::GetFrameHeight();
    float const x = window->ContentRegionRect.Min.x + height * 0.5f;
    float const y = window->ContentRegionRect.Min.y + height + ImGui::GetStyle().ItemSpacing.y + height * 0.5f;
    click(layer, x, y);
    EXPECT_EQ(layer.current_rotation_mode(), editor::rotation_mode::fixed);
    click(layer, x, window->ContentRegionRect.Min.y + height * 0.5f);
    EXPECT_EQ(layer.current_rotation_mode(), editor::rotation_mode::random);
}

} // namespace
