// The scenario list in a real window: headers and their clicks, trainset rows drawn from real pictures, dragging
// vehicles, the summary and the edit popup, the chosen trainset's text and the launch popup.

#include "tests/launcher/pointer_frames.h"

#include "launcher/dynamic_edit_popup.h"
#include "launcher/scenerylist_panel.h"
#include "tests/launcher/data_tree.h"
#include "tests/support/restored.h"

#include <cstdlib>
#include <map>

namespace
{

using namespace ui;

bool reddest(std::array<int, 3> const& rgb) { return rgb[0] > 150 && rgb[1] < 80 && rgb[2] < 80; }
bool greenest(std::array<int, 3> const& rgb) { return rgb[1] > 150 && rgb[0] < 80 && rgb[2] < 80; }
bool bluest(std::array<int, 3> const& rgb) { return rgb[2] > 150 && rgb[0] < 80 && rgb[1] < 80; }
bool yellowish(std::array<int, 3> const& rgb) { return rgb[0] > 150 && rgb[1] > 150 && rgb[2] < 80; }

class scenario_list_frames : public pointer_frames
{
protected:
    // the files of the data tree, the catalogues and the panel, open in a window of fixed size
    void open(std::map<std::string, std::string> const& files)
    {
        start();
        make_picture("textures/mini/red.bmp", 60, 30, "#ff0000");
        make_picture("textures/mini/green.bmp", 60, 30, "#00ff00");
        make_picture("textures/mini/blue.bmp", 60, 30, "#0000ff");
        make_picture("textures/mini/other.bmp", 30, 30, "#ffff00");
        put_file("dynamic/loco/textures.txt", "red=e1,g,red\ngreen=e1,g,green\nblue=e1,g,blue\n");
        for (auto const& [path, text] : files)
        {
            put_file(path, text);
        }
        vehicles.scan();
        scenarios.scan();
        panel = std::make_unique<scenerylist_panel>(scenarios);
        panel->hand_over = [this] { ++hand_overs; };
        panel->is_open = true;
        layer.panels.push_back(panel.get());
    }

    // a click in child1 at the middle of the row of that number; each row is a header or a scenario
    void click_row(std::vector<bool> const& headers, std::size_t row)
    {
        ImGuiWindow* list = child("child1");
        ASSERT_NE(list, nullptr);
        float y = list->Pos.y;
        for (std::size_t before = 0; before < row; ++before)
        {
            y += (headers[before] ? ImGui::GetFrameHeight() : ImGui::GetTextLineHeight()) +
                 ImGui::GetStyle().ItemSpacing.y;
        }
        y += (headers[row] ? ImGui::GetFrameHeight() : ImGui::GetTextLineHeight()) * 0.5f;
        click(layer, list->Pos.x + 40.f, y);
    }
    // The place of a point of a trainset row, x from the left of child5. The row's content starts at the region's
    // padding: slot 0 there, 15 pixels wide, the first picture from x = 15 on, each slot after a picture straddling
    // its right edge.
    ImVec2 in_row(std::size_t row, float x) const
    {
        ImGuiWindow* rows = child("child5");
        EXPECT_NE(rows, nullptr);
        if (rows == nullptr)
        {
            return {};
        }
        float const pitch = 30.f + ImGui::GetStyle().ItemSpacing.y;
        return ImVec2(rows->Pos.x + x, rows->Pos.y + row * pitch + 15.f);
    }
    // the left button pressed at one place and let go at another in the panel's layer
    using pointer_frames::drag;
    void drag(ImVec2 from, ImVec2 to) { drag(layer, from, to); }
    std::vector<std::string> names(trainset_desc const& set) const
    {
        std::vector<std::string> result;
        for (dynamic_desc const& member : set.vehicles)
        {
            result.push_back(member.name);
        }
        return result;
    }

    // the trainsets' scenario with the panel's choice made
    scenery_desc& choose_route()
    {
        scenery_desc& route = scenarios.scenarios.at(0);
        panel->selected_scenery = &route;
        panel->selected_trainset = &route.trainsets.at(0);
        frames(layer, 3);
        return route;
    }

    std::map<std::string, std::string> const route_files{
        {"scenery/route.scn", "//$n The route\n"
                              "//$d Runs 100% on time\n"
                              "trainset first tr1 0 0\n"
                              "//$o Coal train, 50% %s %d full\n"
                              "node -1 0 a dynamic loco red e1 0 headdriver 3 0 enddynamic\n"
                              "node -1 0 b dynamic loco green e1 0 nobody 3 0 enddynamic\n"
                              "node -1 0 c dynamic loco blue e1 0 nobody 3 0 enddynamic\n"
                              "endtrainset\n"
                              "trainset second tr2 0 0\n"
                              "node -1 0 d dynamic loco missing e1 0 passenger 1 0 enddynamic\n"
                              "endtrainset\n"
                              "trainset third tr3 0 0\n"
                              "node -1 0 e dynamic loco red e1 0 nobody 3 0 enddynamic\n"
                              "endtrainset\n"}};

    ui_layer layer;
    vehicle_scanner vehicles;
    scenery_scanner scenarios{vehicles};
    std::unique_ptr<scenerylist_panel> panel;
    int hand_overs = 0;
};

TEST_F(scenario_list_frames, HeadersGroupTheScenariosAndAClickThatOpensOneSelectsItsFirst)
{
    open({{"scenery/abc-1.scn", ""}, {"scenery/abc_2.scn", ""}, {"scenery/abd.scn", ""}, {"scenery/-x.scn", ""}});
    frames(layer, 2);
    auto const& list = scenarios.scenarios;
    ASSERT_EQ(list.size(), 4u);
    ASSERT_EQ(list[0].path, "-x.scn");
    // closed: "-x", "abc", "abd"
    click_row({true, true, true}, 1);
    EXPECT_EQ(panel->selected_scenery, &list[1]);
    // open: "-x", "abc", abc-1, abc_2, "abd"
    std::vector<bool> const opened{true, true, false, false, true};
    click_row(opened, 3);
    EXPECT_EQ(panel->selected_scenery, &list[2]);
    // closing the header chooses nothing
    click_row(opened, 1);
    EXPECT_EQ(panel->selected_scenery, &list[2]);
    // the last header is "abd", holding the fourth scenario
    click_row({true, true, true}, 2);
    EXPECT_EQ(panel->selected_scenery, &list[3]);
}

TEST_F(scenario_list_frames, EqualGroupsApartMakeTwoHeadersThatOpenApart)
{
    open({{"scenery/a-1.scn", ""}, {"scenery/a.b.scn", ""}, {"scenery/a_2.scn", ""}});
    frames(layer, 2);
    auto const& list = scenarios.scenarios;
    ASSERT_EQ(list[1].path, "a.b.scn");
    // "a", "a.b", "a": the second "a" opens alone
    click_row({true, true, true}, 2);
    EXPECT_EQ(panel->selected_scenery, &list[2]);
    click_row({true, true, true, false}, 3);
    EXPECT_EQ(panel->selected_scenery, &list[2]);
    click_row({true, true, true, false}, 0);
    EXPECT_EQ(panel->selected_scenery, &list[0]);
}

TEST_F(scenario_list_frames, RowsShowThePicturesAndAVehicleWithoutSkinThePlaceholder)
{
    open(route_files);
    choose_route();
    // first row: slot 0, then red, green, blue from x = 15, 60 pixels each
    EXPECT_TRUE(reddest(pixel(int(in_row(0, 45).x), int(in_row(0, 45).y))));
    EXPECT_TRUE(greenest(pixel(int(in_row(0, 105).x), int(in_row(0, 105).y))));
    EXPECT_TRUE(bluest(pixel(int(in_row(0, 165).x), int(in_row(0, 165).y))));
    // second row: the placeholder, 30 pixels square
    EXPECT_TRUE(yellowish(pixel(int(in_row(1, 30).x), int(in_row(1, 30).y))));
    EXPECT_FALSE(yellowish(pixel(int(in_row(1, 50).x), int(in_row(1, 50).y))));

    // hovering a vehicle shows its summary
    EXPECT_FALSE(shown_with_prefix("##Tooltip"));
    glfwSetCursorPos(window.get(), in_row(1, 30).x, in_row(1, 30).y);
    frames(layer, 2);
    EXPECT_TRUE(shown_with_prefix("##Tooltip"));
}

TEST_F(scenario_list_frames, SummaryOfAVehicleWithoutSkinStartsWithTheOccupancy)
{
    open(route_files);
    scenery_desc& route = choose_route();
    dynamic_desc& bare = route.trainsets[1].vehicles[0];
    bare.load_type = "coal";
    bare.load_count = 12;
    bare.parameters = "x1";
    bare.coupling = 1 | 4 | 256;
    EXPECT_EQ(drawn_text([&] { panel->draw_vehicle_summary(bare); }),
              "Occupied: passenger\nLoad: coal: 12\nParameters: x1\nCoupling:\n+ coupler\n+ control\n"
              "+ power 24V");
    // with a skin: name, type and skin first; nobody aboard and no load leave their lines out (the library's log
    // leaves out empty lines)
    EXPECT_EQ(drawn_text([&] { panel->draw_vehicle_summary(route.trainsets[0].vehicles[1]); }),
              "ID: b\nType: loco/e1\nSkin: green\nCoupling:\n+ coupler\n+ brake hose");
}

TEST_F(scenario_list_frames, DraggingMovesWithinATrainsetAndCopiesToAnother)
{
    open(route_files);
    scenery_desc& route = choose_route();
    // the first vehicle onto the slot after the third
    drag(in_row(0, 45), in_row(0, 195));
    EXPECT_EQ(names(route.trainsets[0]), (std::vector<std::string>{"b", "c", "a"}));
    frames(layer, 2);
    EXPECT_TRUE(greenest(pixel(int(in_row(0, 45).x), int(in_row(0, 45).y))));
    EXPECT_TRUE(reddest(pixel(int(in_row(0, 165).x), int(in_row(0, 165).y))));

    // the (now) first vehicle onto the slot after the third trainset's only vehicle
    drag(in_row(0, 45), in_row(2, 75));
    EXPECT_EQ(names(route.trainsets[0]), (std::vector<std::string>{"b", "c", "a"}));
    ASSERT_EQ(route.trainsets[2].vehicles.size(), 2u);
    EXPECT_EQ(route.trainsets[2].vehicles[1].name.rfind("green_", 0), 0u) << route.trainsets[2].vehicles[1].name;

    // a skin from the picker onto slot 0 heads the trainset
    skin_set const* skin = route.trainsets[0].vehicles[0].skin.get();
    ImGuiWindow* rows = child("child5");
    ASSERT_NE(rows, nullptr);
    struct picker_layer : ui_layer
    {
        skin_set const* skin = nullptr;
        bool dragging = false;
        void render_content() override
        {
            ImGui::SetNextWindowPos(ImVec2(1180.f, 600.f));
            ImGui::Begin("picker", nullptr, ImGuiWindowFlags_NoDecoration);
            ImGui::Button("skin", ImVec2(60.f, 60.f));
            if (ImGui::BeginDragDropSource(ImGuiDragDropFlags_SourceAutoExpirePayload))
            {
                ImGui::SetDragDropPayload("vehicle_pure", &skin, sizeof(skin));
                ImGui::EndDragDropSource();
            }
            ImGui::End();
        }
    };
    // the picker stands in the same layer as the list, as in the launcher
    picker_layer both;
    both.skin = skin;
    both.panels = layer.panels;
    layer.panels.clear();
    drag(both, ImVec2(1210.f, 630.f), in_row(0, 12));
    ASSERT_EQ(route.trainsets[0].vehicles.size(), 4u);
    EXPECT_EQ(route.trainsets[0].vehicles[0].name.rfind("green_", 0), 0u) << route.trainsets[0].vehicles[0].name;
    EXPECT_EQ(names(route.trainsets[0])[1], "b");
    layer.panels = both.panels;
    both.panels.clear();
}

TEST_F(scenario_list_frames, ChosenTrainsetShowsItsTextVerbatimAndLaunchWithoutDriverSaysSo)
{
    open(route_files);
    scenery_desc& route = choose_route();
    std::string const text = drawn_text([&] { panel->render_contents(); });
    EXPECT_NE(text.find("Coal train, 50% %s %d full"), std::string::npos) << text;
    EXPECT_NE(text.find("The route"), std::string::npos) << text;
    EXPECT_NE(text.find("Runs 100% on time"), std::string::npos) << text;
    frames(layer, 2);

    // the third trainset has nobody aboard: clicking its row chooses it, "Launch" opens the popup
    ImVec2 const row = in_row(2, 300);
    click(layer, row.x, row.y);
    ASSERT_EQ(panel->selected_trainset, &route.trainsets[2]);
    ImGuiWindow* rows = child("child5");
    ASSERT_NE(rows, nullptr);
    // "Launch" sits in the second column below the description
    ImGuiWindow* area = child("child4");
    ASSERT_NE(area, nullptr);
    float const column = rows->Pos.x + rows->Size.x;
    float const launch_y = area->Pos.y + ImGui::GetStyle().WindowPadding.y * 0.f + ImGui::GetTextLineHeight() +
                           ImGui::GetStyle().ItemSpacing.y + ImGui::GetFrameHeight() * 0.5f;
    click(layer, column + 60.f, launch_y);
    EXPECT_EQ(hand_overs, 0);
    EXPECT_TRUE(shown_with_prefix("##Popup_"));
    // a click beside it closes it
    click(layer, 1200.f, 710.f);
    EXPECT_FALSE(shown_with_prefix("##Popup_"));
    // with a driver aboard the launch goes ahead
    panel->selected_trainset = &route.trainsets[0];
    frames(layer, 2);
    click(layer, column + 60.f, launch_y);
    EXPECT_EQ(hand_overs, 1);

    if (char const* shot = std::getenv("KQ29_LAUNCHER_SHOT"))
    {
        panel->selected_trainset = &route.trainsets[0];
        glfwSetCursorPos(window.get(), in_row(0, 105).x, in_row(0, 105).y);
        frames(layer, 3);
        glfwSwapBuffers(window.get());
        std::system((std::string("import -window root ") + shot).c_str());
    }
}

// --- the edit popup ---

class edit_popup_frames : public scenario_list_frames
{
protected:
    // the popup of the vehicle at that place of a row, opened by a right click on its picture
    void right_click(ImVec2 at)
    {
        glfwSetCursorPos(window.get(), at.x, at.y);
        frames(layer, 2);
        ui_layer::mouse_button_callback(GLFW_MOUSE_BUTTON_RIGHT, GLFW_PRESS, 0);
        frame(layer);
        ui_layer::mouse_button_callback(GLFW_MOUSE_BUTTON_RIGHT, GLFW_RELEASE, 0);
        frames(layer, 3);
    }
    static ImGuiWindow* popup_window()
    {
        for (ImGuiWindow* window : GImGui->Windows)
        {
            if (window->Active && std::string(window->Name).rfind("##Popup_", 0) == 0)
            {
                return window;
            }
        }
        return nullptr;
    }
    // The rows of the popup's items, found by moving the pointer down its left side: item identifier to the middle
    // of its row.
    std::map<ImGuiID, ImVec2> popup_items()
    {
        std::map<ImGuiID, ImVec2> rows;
        ImGuiWindow* popup = popup_window();
        if (popup == nullptr)
        {
            return rows;
        }
        ImVec2 const top = popup->Pos;
        float const bottom = popup->Pos.y + popup->Size.y;
        std::map<ImGuiID, std::pair<float, float>> spans;
        for (float y = top.y + 1.f; y < bottom; y += 2.f)
        {
            glfwSetCursorPos(window.get(), top.x + 14.f, y);
            frame(layer);
            if (ImGuiID const hovered = GImGui->HoveredId; hovered != 0)
            {
                auto [span, added] = spans.try_emplace(hovered, y, y);
                span->second.second = y;
            }
        }
        for (auto const& [id, span] : spans)
        {
            rows[id] = ImVec2(top.x + 14.f, (span.first + span.second) * 0.5f);
        }
        return rows;
    }
    static ImGuiID item(char const* label)
    {
        ImGuiWindow* popup = popup_window();
        return popup != nullptr ? popup->GetIDNoKeepAlive(label) : 0;
    }
    // the text field of an integer input
    static ImGuiID number_field(char const* label)
    {
        return ImHashStr("", 0, item(label));
    }
    void key(int code)
    {
        ui_layer::key_callback(code, glfwGetKeyScancode(code), GLFW_PRESS, 0);
        frame(layer);
        ui_layer::key_callback(code, glfwGetKeyScancode(code), GLFW_RELEASE, 0);
        frame(layer);
    }
    void type(std::string const& text)
    {
        for (char c : text)
        {
            ui_layer::char_callback(static_cast<unsigned char>(c));
            frame(layer);
        }
    }
    // a click into the text field of that row, then its cursor at the end
    void edit(ImVec2 row)
    {
        click(layer, row.x, row.y);
        key(GLFW_KEY_END);
    }
};

TEST_F(edit_popup_frames, RightClickOpensThePopupWhoseFieldsTakeNoBlanksAndClearingTheLoadEmptiesIt)
{
    open(route_files);
    scenery_desc& route = choose_route();
    dynamic_desc& vehicle = route.trainsets[0].vehicles[0];
    vehicle.load_type = "coal";
    vehicle.load_count = 5;
    right_click(in_row(0, 45));
    ASSERT_EQ(panel->popups.size(), 1u);
    ASSERT_NE(popup_window(), nullptr);
    auto const rows = popup_items();
    for (ImGuiID const id : {item("Name"), item("Skin"), item("Occupancy"), item("Load type"),
                             number_field("Load count"), item("Parameters"), item("coupler")})
    {
        ASSERT_EQ(rows.count(id), 1u) << id;
    }

    edit(rows.at(item("Name")));
    type(" x;\ty");
    EXPECT_EQ(vehicle.name, "axy");
    edit(rows.at(item("Parameters")));
    type("p q");
    EXPECT_EQ(vehicle.parameters, "pq");

    // clearing the load type: "none" and no count in the frame of the last key
    edit(rows.at(item("Load type")));
    for (int left = 4; left > 0; --left)
    {
        ASSERT_EQ(vehicle.load_count, 5) << left;
        key(GLFW_KEY_BACKSPACE);
    }
    EXPECT_EQ(vehicle.load_type, "none");
    EXPECT_EQ(vehicle.load_count, 0);
    // the count's field has gone
    auto const after = popup_items();
    EXPECT_EQ(after.count(number_field("Load count")), 0u);
    EXPECT_EQ(after.count(item("Parameters")), 1u);
    EXPECT_EQ(panel->popups.size(), 1u);
}

TEST_F(edit_popup_frames, NegativeCountBecomesNoneAndCouplingBoxesFlipTheirBits)
{
    open(route_files);
    scenery_desc& route = choose_route();
    dynamic_desc& vehicle = route.trainsets[0].vehicles[1];
    vehicle.load_type = "coal";
    vehicle.load_count = 5;
    vehicle.coupling = 0;
    right_click(in_row(0, 105));
    auto const rows = popup_items();
    ASSERT_EQ(rows.count(number_field("Load count")), 1u);
    edit(rows.at(number_field("Load count")));
    key(GLFW_KEY_BACKSPACE);
    type("-3");
    EXPECT_EQ(vehicle.load_count, 0);

    click(layer, rows.at(item("coupler")).x, rows.at(item("coupler")).y);
    EXPECT_EQ(vehicle.coupling, 1u);
    click(layer, rows.at(item("brake hose")).x, rows.at(item("brake hose")).y);
    EXPECT_EQ(vehicle.coupling, 3u);
    click(layer, rows.at(item("coupler")).x, rows.at(item("coupler")).y);
    EXPECT_EQ(vehicle.coupling, 2u);
}

TEST_F(edit_popup_frames, SkinAndOccupancyComboBoxes)
{
    open(route_files);
    scenery_desc& route = choose_route();
    dynamic_desc& vehicle = route.trainsets[0].vehicles[2];
    vehicle.occupancy = "guard";
    // an occupancy that is none of the choices is the preview (the contents drawn alone, in a window of their own,
    // so that their texts can be read); choosing one sets it
    dynamic_edit_popup probe(*panel, vehicle);
    std::string const text = drawn_text([&] { probe.render_content(); });
    EXPECT_NE(text.find("Type: loco/e1"), std::string::npos) << text;
    EXPECT_NE(text.find("blue"), std::string::npos) << text;
    EXPECT_NE(text.find("guard"), std::string::npos) << text;
    frames(layer, 2);
    right_click(in_row(0, 165));
    auto const rows = popup_items();

    ImVec2 const occupancy = rows.at(item("Occupancy"));
    click(layer, occupancy.x, occupancy.y);
    EXPECT_EQ(vehicle.occupancy, "guard");
    // the list opens below the box: "headdriver", "reardriver", "passenger", "nobody"
    float const pitch = ImGui::GetTextLineHeight() + ImGui::GetStyle().ItemSpacing.y;
    float const list_top = occupancy.y + ImGui::GetFrameHeight() * 0.5f + ImGui::GetStyle().WindowPadding.y;
    click(layer, occupancy.x, list_top + pitch * 2.5f);
    EXPECT_EQ(vehicle.occupancy, "passenger");

    ImVec2 const skin = rows.at(item("Skin"));
    click(layer, skin.x, skin.y);
    // the vehicle type's skins in their order: red, green, blue
    click(layer, skin.x, skin.y + ImGui::GetFrameHeight() * 0.5f + ImGui::GetStyle().WindowPadding.y + pitch * 0.5f);
    ASSERT_NE(vehicle.skin, nullptr);
    EXPECT_EQ(vehicle.skin->skin, "red");
}

TEST_F(edit_popup_frames, VehicleWithoutTypeHasNoTypeLineAndNoSkinBox)
{
    open(route_files);
    scenery_desc& route = choose_route();
    dynamic_desc& vehicle = route.trainsets[1].vehicles[0];
    // its type is known, its skin is not
    ASSERT_EQ(vehicle.skin, nullptr);
    dynamic_edit_popup probe(*panel, vehicle);
    std::string const text = drawn_text([&] { probe.render_content(); });
    EXPECT_EQ(text.find("Type:"), std::string::npos) << text;
    EXPECT_NE(text.find("Occupancy"), std::string::npos) << text;
    frames(layer, 2);
    right_click(in_row(1, 30));
    auto const rows = popup_items();
    EXPECT_EQ(rows.count(item("Skin")), 0u);
    EXPECT_EQ(rows.count(item("Name")), 1u);
    EXPECT_EQ(rows.count(item("Occupancy")), 1u);
    // the other controls work
    click(layer, rows.at(item("heating")).x, rows.at(item("heating")).y);
    EXPECT_EQ(vehicle.coupling, 1u | 64u);
}

} // namespace
