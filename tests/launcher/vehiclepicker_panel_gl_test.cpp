// The vehicle picker in a real window: choosing a category and a grouping by clicking, the skin rows as drag
// sources of "vehicle_pure", and the notes of a skin on hover.

#include "tests/launcher/pointer_frames.h"

#include "launcher/vehiclepicker_panel.h"
#include "tests/launcher/data_tree.h"

#include <cstring>

namespace
{

class picker_frames : public pointer_frames
{
protected:
    void open()
    {
        start();
        make_picture("textures/mini/pic1.bmp", 60, 30, "#ff0000");
        make_picture("textures/mini/eicon.bmp", 30, 30, "#00ff00");
        put_file("dynamic/a/textures.txt",
                 "!e=e,eicon\n"
                 "red1=loco,red,pic1 // x,Old red,PKP,DEP1,12.05.1995,works,au1,ph1\n"
                 // no picture of its own, none of its group, and no placeholder
                 "bare=loco,red,\n");
        panel = std::make_unique<ui::vehiclepicker_panel>();
        panel->is_open = true;
        layer.panels.push_back(panel.get());
        frames(layer, 3);
    }
    // the middle of the row of that number in the child region, at x from its left
    static ImVec2 in_row(char const* region, std::size_t row, float x)
    {
        ImGuiWindow* shown = child(region);
        EXPECT_NE(shown, nullptr) << region;
        if (shown == nullptr)
        {
            return {};
        }
        float const pitch = 30.f + ImGui::GetStyle().ItemSpacing.y;
        return ImVec2(shown->Pos.x + x, shown->Pos.y + row * pitch + 15.f);
    }
    // the payload's skin while the left button is still held after a drag from the row's right end
    ui::skin_set const* dragged_from(std::size_t row)
    {
        ImGuiWindow* skins = child("box3");
        if (skins == nullptr)
        {
            return nullptr;
        }
        ImVec2 const from(skins->ContentRegionRect.Max.x - 10.f, in_row("box3", row, 0).y);
        glfwSetCursorPos(window.get(), from.x, from.y);
        frame_holding(layer, false);
        frame_holding(layer, false);
        ui::skin_set const* skin = nullptr;
        for (int step = 0; step <= 3; ++step)
        {
            glfwSetCursorPos(window.get(), from.x - 20.f * step, from.y + 10.f * step);
            frame_holding(layer, true);
        }
        if (GImGui->DragDropActive && GImGui->DragDropPayload.IsDataType("vehicle_pure") &&
            GImGui->DragDropPayload.DataSize == sizeof(skin))
        {
            std::memcpy(&skin, GImGui->DragDropPayload.Data, sizeof(skin));
        }
        frame_holding(layer, false);
        frame_holding(layer, false);
        return skin;
    }

    ui_layer layer;
    std::unique_ptr<ui::vehiclepicker_panel> panel;
};

TEST_F(picker_frames, ClicksChooseCategoryGroupAndSkinAndOnlyADrawnPictureCanBeDragged)
{
    open();
    // nothing in the middle or on the right until a category is chosen
    EXPECT_TRUE(panel->build_lists().groups.empty());
    ImVec2 const electric = in_row("box1", 0, 20);
    click(layer, electric.x, electric.y);
    EXPECT_EQ(panel->selected_category, 0);
    // its icon at the row's right end
    ImGuiWindow* categories = child("box1");
    ASSERT_NE(categories, nullptr);
    auto const icon = pixel(int(categories->ContentRegionRect.Max.x - 10.f), int(electric.y));
    EXPECT_GT(icon[1], 150);
    EXPECT_LT(icon[0], 80);

    ImVec2 const red = in_row("box2", 0, 20);
    click(layer, red.x, red.y);
    ASSERT_NE(panel->selected_group, nullptr);
    EXPECT_EQ(*panel->selected_group, "red");
    auto const& skins = panel->catalogue.vehicles.at("a/loco")->skins;
    ImVec2 const first = in_row("box3", 0, 20);
    click(layer, first.x, first.y);
    EXPECT_EQ(panel->selected_skin, skins.at(0).get());

    EXPECT_EQ(dragged_from(0), skins.at(0).get());
    // neither its own picture nor the placeholder can be drawn
    EXPECT_EQ(dragged_from(1), nullptr);

    // the notes of a skin that has them, on hover
    glfwSetCursorPos(window.get(), first.x, first.y);
    frames(layer, 2);
    EXPECT_TRUE(shown_with_prefix("##Tooltip"));

    // grouping by type lists the type by its model's name
    ImGuiWindow* middle = child("box2");
    ASSERT_NE(middle, nullptr);
    panel->group_by_texture = false;
    frames(layer, 2);
    ImVec2 const type = in_row("box2", 0, 20);
    click(layer, type.x, type.y);
    EXPECT_EQ(panel->selected_type, panel->catalogue.vehicles.at("a/loco"));
    EXPECT_EQ(panel->build_lists().skins.size(), 2u);

    if (char const* shot = std::getenv("KQ29_PICKER_SHOT"))
    {
        glfwSetCursorPos(window.get(), first.x, first.y);
        frames(layer, 2);
        glfwSwapBuffers(window.get());
        std::system((std::string("import -window root ") + shot).c_str());
    }
}

} // namespace
