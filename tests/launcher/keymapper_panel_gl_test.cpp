// The key mapper's window: a command's button makes it wait, shown in the colour of a pressed button, and a second
// click, or a click on another command, changes that.

#include "tests/ui/ui_frame.h"

#include "launcher/keymapper_panel.h"
#include "tests/launcher/data_tree.h"

namespace
{

class keymapper_frames : public ui_frames
{
protected:
    // the middle of the key button of the command row, counted from 0 below "Load" and "Save"
    ImVec2 key_button(std::size_t row) const
    {
        ImGuiWindow* shown = shown_window(panel->name + "###" + panel->name);
        EXPECT_NE(shown, nullptr);
        if (shown == nullptr)
        {
            return {};
        }
        float const pitch = ImGui::GetFrameHeight() + ImGui::GetStyle().ItemSpacing.y;
        return ImVec2(shown->ContentRegionRect.Max.x - 83.f,
                      shown->ContentRegionRect.Min.y + (row + 1) * pitch + ImGui::GetFrameHeight() * 0.5f);
    }
    command_id command(std::size_t row) const
    {
        return std::next(panel->keyboard().bindings().begin(), static_cast<std::ptrdiff_t>(row))->first;
    }

    std::unique_ptr<ui::keymapper_panel> panel;
    ui_layer layer;
};

TEST_F(keymapper_frames, ButtonMakesItsCommandWaitInThePressedColour)
{
    start();
    panel = std::make_unique<ui::keymapper_panel>();
    panel->is_open = true;
    layer.panels.push_back(panel.get());
    frames(layer, 3);
    ImVec2 const first = key_button(0);
    // the button's left end, away from its text
    auto const colour_of = [&](ImVec2 at) { return pixel(int(at.x - 70.f), int(at.y)); };
    frame(layer);
    auto const idle = colour_of(first);

    click(layer, first.x, first.y);
    EXPECT_EQ(panel->waiting, command(0));
    glfwSetCursorPos(window.get(), width - 5, height - 5);
    frames(layer, 2);
    EXPECT_NE(colour_of(first), idle);

    ImVec2 const second = key_button(1);
    click(layer, second.x, second.y);
    EXPECT_EQ(panel->waiting, command(1));
    click(layer, second.x, second.y);
    EXPECT_EQ(panel->waiting, -1);
    glfwSetCursorPos(window.get(), width - 5, height - 5);
    frames(layer, 2);
    EXPECT_EQ(colour_of(first), idle);

    if (char const* shot = std::getenv("KQ29_KEYMAPPER_SHOT"))
    {
        click(layer, first.x, first.y);
        glfwSetCursorPos(window.get(), width - 5, height - 5);
        frames(layer, 2);
        glfwSwapBuffers(window.get());
        std::system((std::string("import -window root ") + shot).c_str());
    }
}

} // namespace
