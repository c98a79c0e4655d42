// Where windows open and how big, in whole frames of the library: new windows take free places apart from the
// others (a saved layout stays), a panel without a size keeps to its contents, also when they come after it opened
// and when they grow, until the user sizes it; the time panel keeps its fixed width and nothing in it runs past the
// window's edge.

#include "tests/launcher/pointer_frames.h"

#include <algorithm>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "ui/driver_panels.h"

namespace
{

bool overlap(ImGuiWindow const& A, ImGuiWindow const& B)
{
    return A.Pos.x < B.Pos.x + B.Size.x && B.Pos.x < A.Pos.x + A.Size.x && A.Pos.y < B.Pos.y + B.Size.y &&
           B.Pos.y < A.Pos.y + A.Size.y;
}

// how far the window's contents reach past its inner width, pixels (0 when they fit)
float overrun(ImGuiWindow const& Window)
{
    float const inner = Window.Size.x - 2.f * ImGui::GetStyle().WindowPadding.x;
    return std::max(0.f, Window.ContentSizeIdeal.x - inner);
}

std::deque<text_line> lines(std::initializer_list<char const*> Texts)
{
    std::deque<text_line> result;
    for (char const* text : Texts)
    {
        result.push_back({text, glm::vec4(1.f)});
    }
    return result;
}

TEST_F(ui_frames, NewWindowsOpenApartAndASavedLayoutKeepsItsPlace)
{
    start();
    ImGui::LoadIniSettingsFromMemory("[Window][saved###saved]\nPos=500,300\nSize=200,100\n");
    ui_layer layer;
    std::vector<std::unique_ptr<ui_panel>> panels;
    for (char const* name : {"first", "second", "third", "saved"})
    {
        panels.push_back(std::make_unique<ui_panel>(name, true));
        panels.back()->text_lines = lines({"a panel's line, a little longer than a word", "and a second line"});
        layer.panels.push_back(panels.back().get());
    }
    frames(layer, 3);
    std::vector<ImGuiWindow*> windows;
    for (char const* name : {"first###first", "second###second", "third###third"})
    {
        windows.push_back(shown_window(name));
        ASSERT_NE(windows.back(), nullptr) << name;
        EXPECT_FALSE(windows.back()->Pos.x == 60.f && windows.back()->Pos.y == 60.f)
            << name << " stays where the library puts every new window";
        EXPECT_GE(windows.back()->Pos.y, 30.f) << name << " below the menu bar";
        EXPECT_LE(windows.back()->Pos.x + windows.back()->Size.x, width) << name;
        EXPECT_LE(windows.back()->Pos.y + windows.back()->Size.y, height) << name;
    }
    EXPECT_FALSE(overlap(*windows[0], *windows[1]));
    EXPECT_FALSE(overlap(*windows[0], *windows[2]));
    EXPECT_FALSE(overlap(*windows[1], *windows[2]));
    ASSERT_NE(shown_window("saved###saved"), nullptr);
    EXPECT_EQ(shown_window("saved###saved")->Pos, ImVec2(500.f, 300.f));

    // one opened later takes a free place too; one moved by the user keeps the user's place, also when reopened
    ui_panel later("later", true);
    later.text_lines = lines({"opened later"});
    layer.panels.push_back(&later);
    frames(layer, 3);
    ImGuiWindow const* opened = shown_window("later###later");
    ASSERT_NE(opened, nullptr);
    for (ImGuiWindow* window : windows)
    {
        EXPECT_FALSE(overlap(*opened, *window));
    }
    ImGui::SetWindowPos("first###first", ImVec2(700.f, 500.f));
    panels[0]->is_open = false;
    frames(layer, 2);
    panels[0]->is_open = true;
    frames(layer, 2);
    ASSERT_NE(shown_window("first###first"), nullptr);
    EXPECT_EQ(shown_window("first###first")->Pos, ImVec2(700.f, 500.f));
}

TEST_F(ui_frames, APanelThatGrowsIntoAnotherMovesToAFreePlaceUntilTheUserMovesIt)
{
    start();
    ui_layer layer;
    // opened together: the empty one first, at the top left, the other below it
    ui_expandable_panel aid("aid", true);
    ui_panel scenario("scenario", true);
    scenario.text_lines = lines({"the scenario's line"});
    layer.panels = {&aid, &scenario};
    frames(layer, 3);
    ImGuiWindow* grown = shown_window("aid###aid");
    ImGuiWindow* other = shown_window("scenario###scenario");
    ASSERT_NE(grown, nullptr);
    ASSERT_NE(other, nullptr);
    ASSERT_FALSE(overlap(*grown, *other));
    ImVec2 const other_place = other->Pos;

    // its lines come, longer and more than the room above the other: it moves, the other stays
    aid.text_lines = lines({"Throttle:   0+0 D  the line the panel shows once its vehicle is there", "Brakes:   0.0+0",
                            "a third line", "a fourth line"});
    frames(layer, 4);
    EXPECT_FALSE(overlap(*grown, *other));
    EXPECT_EQ(other->Pos, other_place);

    // moved by the user, it stays where the user put it, also when it grows again
    ImGui::SetWindowPos("aid###aid", ImVec2(20.f, 40.f));
    frames(layer, 2);
    aid.text_lines.push_back({"a fifth line", glm::vec4(1.f)});
    frames(layer, 3);
    EXPECT_EQ(grown->Pos, ImVec2(20.f, 40.f));
}

TEST_F(pointer_frames, APanelThatOpensBeforeItsLinesGrowsToThemAndToLongerOnesUntilTheUserSizesIt)
{
    start();
    ui_layer layer;
    ui_expandable_panel panel("aid", true);
    layer.panels.push_back(&panel);
    // nothing to show yet: the window fits its check box
    frames(layer, 3);
    ImGuiWindow* shown = shown_window("aid###aid");
    ASSERT_NE(shown, nullptr);
    ImGuiWindow& window = *shown;
    float const empty_width = window.Size.x;
    float const padding = 2.f * ImGui::GetStyle().WindowPadding.x;

    std::string const line = "Throttle:   0+0 D  the line the panel shows once its vehicle is there";
    panel.text_lines = lines({line.c_str(), "Brakes:   0.0+0"});
    frames(layer, 3);
    EXPECT_GT(window.Size.x, empty_width);
    EXPECT_GE(window.Size.x, ImGui::CalcTextSize(line.c_str()).x + padding);
    EXPECT_EQ(overrun(window), 0.f);

    // expanded, its lines grow longer: so does the window
    std::string const longer = line + " Speed: 0 km/h (limit 60 km/h, new limit: 40 km/h in 0.8 km)";
    panel.text_lines = lines({longer.c_str(), "Brakes:   0.0+0"});
    frames(layer, 3);
    EXPECT_GE(window.Size.x, ImGui::CalcTextSize(longer.c_str()).x + padding);

    // sized by the user with the pointer on its corner, it keeps that size when its lines grow again
    ImVec2 const corner(window.Pos.x + window.Size.x - 3.f, window.Pos.y + window.Size.y - 3.f);
    drag(layer, corner, ImVec2(window.Pos.x + 200.f, window.Pos.y + 150.f));
    ImVec2 const sized = window.Size;
    EXPECT_LT(sized.x, 300.f);
    panel.text_lines = lines({(longer + " and more, and more").c_str()});
    frames(layer, 3);
    EXPECT_EQ(window.Size, sized);
}

class time_panel_frames : public ui_frames, public ::testing::WithParamInterface<float>
{
};

TEST_P(time_panel_frames, TheTimePanelKeepsItsWidthAndNoLabelRunsPastItsEdge)
{
    Global.ui_fontsize = GetParam();
    start();
    ui_layer layer;
    ui::time_panel panel("Time and environment");
    panel.is_open = true;
    layer.panels.push_back(&panel);
    frames(layer, 3);
    ImGuiWindow const* window = shown_window("Time and environment###Time and environment");
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->Size.x, 450.f);
    EXPECT_EQ(overrun(*window), 0.f) << "the contents reach past the window's fixed width";
}

// the shipped font size, and one at which the longest label no longer fits on one line
INSTANTIATE_TEST_SUITE_P(font_sizes, time_panel_frames, ::testing::Values(13.f, 40.f));

} // namespace
