// The launcher's layer in a real window: the main menu's place and size, its buttons, and the frame on screen.

#include "tests/ui/ui_frame.h"

#include "launcher/launcher_ui.h"
#include "tests/launcher/data_tree.h"

#include <cstdlib>

namespace
{

class launcher_frames : public ui_frames
{
protected:
    // the main menu's record, after two frames so that its size has settled
    ImGuiWindow* menu(launcher::launcher_ui& layer)
    {
        frames(layer, 2);
        return shown_window("Main menu");
    }
    // clicks the middle of the main menu's button with that label
    void press(launcher::launcher_ui& layer, char const* label)
    {
        ImGuiWindow* window = menu(layer);
        ASSERT_NE(window, nullptr);
        ImRect const box = button_box(window, label);
        click(layer, (box.Min.x + box.Max.x) * 0.5f, (box.Min.y + box.Max.y) * 0.5f);
    }
    // the button's place: the window's content rows, one button per row in the order they are drawn
    static ImRect button_box(ImGuiWindow* window, char const* label)
    {
        static constexpr char const* order[] = {"Scenario list", "Vehicle list", "Keymapper", "Quit"};
        int row = 0;
        while (std::string(order[row]) != label)
        {
            ++row;
        }
        ImGuiStyle const& style = ImGui::GetStyle();
        float const height = ImGui::GetFrameHeight();
        float const top = window->ContentRegionRect.Min.y + row * (height + style.ItemSpacing.y);
        return ImRect(window->ContentRegionRect.Min.x, top, window->ContentRegionRect.Max.x, top + height);
    }
};

TEST_F(launcher_frames, MainMenuSitsRightOfTheMiddleWithItsWidthFromTheScaleAndFollowsTheWindowSize)
{
    Global.ui_scale = 1.5f;
    start();
    launcher::launcher_ui layer;
    ImGuiWindow* window = menu(layer);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->Pos, ImVec2(std::floor(1280 * 0.66f), 360.f));
    EXPECT_EQ(window->Size.x, 300.f);
    int const flags = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoScrollbar |
                      ImGuiWindowFlags_NoCollapse;
    EXPECT_EQ(window->Flags & flags, flags);
    // four buttons fill the height
    ImGuiStyle const& style = ImGui::GetStyle();
    EXPECT_NEAR(window->Size.y, 4 * ImGui::GetFrameHeight() + 3 * style.ItemSpacing.y + 2 * style.WindowPadding.y, 1.f);
    // the menu's own grey window background at its middle, the clear colour elsewhere
    EXPECT_NE(pixel(int(window->Pos.x + window->Size.x - 4), int(window->Pos.y + 4)), pixel(10, 400));

    // a new size of the window and of the scale move the menu on the next frames
    glfwSetWindowSize(this->window.get(), 1000, 600);
    for (int tries = 0; tries < 100 && ImGui::GetIO().DisplaySize.x != 1000.f; ++tries)
    {
        frame(layer);
    }
    Global.ui_scale = 1.f;
    window = menu(layer);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->Pos, ImVec2(std::floor(1000 * 0.66f), 300.f));
    EXPECT_EQ(window->Size.x, 200.f);
}

TEST_F(launcher_frames, ButtonsOpenAndCloseTheirPanels)
{
    start();
    launcher::launcher_ui layer;
    struct row
    {
        char const* button;
        ui_panel* panel;
    };
    for (row const& row : {row{"Scenario list", &layer.scenario_list()}, row{"Vehicle list", &layer.vehicle_picker()},
                           row{"Keymapper", &layer.keymapper()}})
    {
        // the picker's window is titled with its name alone
        std::string const label =
            row.panel == &layer.vehicle_picker() ? row.panel->name : row.panel->name + "###" + row.panel->name;
        press(layer, row.button);
        EXPECT_TRUE(row.panel->is_open) << row.button;
        frame(layer);
        EXPECT_NE(shown_window(label), nullptr) << row.button;
        for (ui_panel const* other : layer.panels)
        {
            EXPECT_EQ(other->is_open, other == row.panel) << row.button << " " << other->name;
        }
        press(layer, row.button);
        EXPECT_FALSE(row.panel->is_open) << row.button;
        frame(layer);
        EXPECT_EQ(shown_window(label), nullptr) << row.button;
    }
    // the picture for a look, when asked for
    if (char const* shot = std::getenv("KQ29_LAUNCHER_SHOT"))
    {
        press(layer, "Scenario list");
        frames(layer, 2);
        glfwSwapBuffers(window.get());
        std::system((std::string("import -window root ") + shot).c_str());
    }
}

} // namespace
