// Every window, panel and popup a user can open in the launcher, the driving mode and the scenery editor, drawn over
// the demo for several frames with Dear ImGui's asserts on (one of them ends the program) and every item checked
// for an ID conflict: the launcher's panels and the vehicle edit popup, the scenario launched into the cab, the
// driver's panels (each collapsible part of them opened, the timetable and the driving aid expanded and collapsed,
// the vehicle's parameters, every kind of map popup and the map's tooltip, the menus, the quit and pause dialogs),
// then the editor's panels with the node bank's headings opened. The advanced renderer's own windows are checked in
// its folder's tests (tests/renderer/d3d12/renderer_windows_gl_test.cpp).

#include "tests/program/program_frames.h"

#include <algorithm>
#include <array>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gmock/gmock.h>

#include "cab/driver_cab.h"
#include "launcher/launcher_mode.h"
#include "launcher/launcher_ui.h"
#include "launcher/panel_parts.h"
#include "scene/grouping_registry.h"
#include "tests/support/files.h"
#include "ui/driver_ui.h"
#include "ui/map_popups.h"
#include "ui/vehicleparams_panel.h"
#include "vehicle/dynamic_object.h"

namespace
{

using program_test::program_frames;

// Files a session of the test adds to the content: a scenario whose one trainset has nobody aboard (its launch
// opens the "missing driver" popup), the editor's node bank and the map's obstacle bank.
std::unordered_map<std::string, std::string> const session_files{
    {"scenery/nobody.scn", "trainset empty a_station 0 0\n"
                           "node -1 0 n1 dynamic kq29demo/c1 none c1 0 nobody 0 0 enddynamic\n"
                           "endtrainset\n"},
    {"nodebank.txt", "Shelters\nshelter node -1 0 shelter model 0 0 0 0 kq29demo/shelter.t3d none endmodel\n"
                     "Trees\noak node -1 0 oak model 0 0 0 0 kq29demo/tree_oak.t3d none endmodel\n"
                     "pine node -1 0 pine model 0 0 0 0 kq29demo/tree_pine.t3d none endmodel\n"},
    {"obstaclebank.txt", "Shelter:node -1 0 0 0 0 0 kq29demo/shelter.t3d none endmodel\n"},
    // objects the map shows, by the station: a signal "mp" with its events, the events that work the switch a_x1,
    // and a launcher of two events
    {"scenery/kq29demo/map_objects.scm",
     "node -1 0 mp_sem_mem memcell 6 0 700 x 0 0 none endmemcell\n"
     "event mp_green multiple 0 none endevent\nevent mp_red multiple 0 none endevent\n"
     "event a_x1+ multiple 0 none endevent\nevent a_x1- multiple 0 none endevent\n"
     "node -1 0 mp_door eventlauncher 8 0 700 10 a -10000 mp_green mp_red end\n"}};

// The demo's scenario includes the map's objects.
void include_map_objects()
{
    std::string text = read_file("scenery/kq29demo.scn");
    std::string const after = "include kq29demo/lineside.scm end\n";
    auto const at = text.find(after);
    ASSERT_NE(at, std::string::npos);
    text.insert(at + after.size(), "include kq29demo/map_objects.scm end\n");
    write_file("scenery/kq29demo.scn", text);
}

class all_panels : public program_frames
{
protected:
    // Every collapsible part of the windows whose names begin with the prefix opened (their identifiers' open
    // state, kept by the library in the window, set as a click sets it), again for the parts that the opened ones
    // show, until no new item appears.
    void open_everything_in(std::string const& Window)
    {
        std::set<ImGuiID> seen;
        for (int round = 0; round < 6; ++round)
        {
            bool more = false;
            for (auto const& item : imgui_items::last_frame())
            {
                if (item.window.rfind(Window, 0) != 0 || !seen.insert(item.id).second)
                {
                    continue;
                }
                if (ImGuiWindow* window = ImGui::FindWindowByName(item.window.c_str()))
                {
                    window->StateStorage.SetInt(item.id, 1);
                    more = true;
                }
            }
            if (!more)
            {
                return;
            }
            run_frames(3);
        }
    }
    // the labels drawn in the windows whose names begin with the prefix
    static std::vector<std::string> labels_in(std::string const& Window)
    {
        std::vector<std::string> labels;
        for (auto const& item : imgui_items::last_frame())
        {
            if (item.window.rfind(Window, 0) == 0)
            {
                labels.push_back(item.label);
            }
        }
        return labels;
    }
    // The conflicts of the stage: none expected.
    static void no_conflicts(char const* Stage)
    {
        EXPECT_THAT(imgui_items::take_conflicts(), testing::IsEmpty()) << Stage;
    }
    // Whether the last frame drew the texture over the middle of the item.
    static bool drawn_at(ImTextureID Texture, imgui_items::item const& Item)
    {
        ImVec2 const middle((Item.min.x + Item.max.x) * 0.5f, (Item.min.y + Item.max.y) * 0.5f);
        ImDrawData const* data = ImGui::GetDrawData();
        for (int list = 0; data != nullptr && list < data->CmdListsCount; ++list)
        {
            ImDrawList const& drawn = *data->CmdLists[list];
            for (ImDrawCmd const& command : drawn.CmdBuffer)
            {
                if (command.TextureId != Texture)
                {
                    continue;
                }
                ImVec2 low(1e9f, 1e9f);
                ImVec2 high(-1e9f, -1e9f);
                for (unsigned index = 0; index < command.ElemCount; ++index)
                {
                    ImVec2 const at =
                        drawn
                            .VtxBuffer[static_cast<int>(command.VtxOffset +
                                                        drawn.IdxBuffer[static_cast<int>(command.IdxOffset + index)])]
                            .pos;
                    low = ImVec2(std::min(low.x, at.x), std::min(low.y, at.y));
                    high = ImVec2(std::max(high.x, at.x), std::max(high.y, at.y));
                }
                if (low.x <= middle.x && middle.x <= high.x && low.y <= middle.y && middle.y <= high.y)
                {
                    return true;
                }
            }
        }
        return false;
    }
    // a panel of the launcher's main menu opened, and drawn
    void open_from_menu(std::string const& Label)
    {
        click("Main menu", Label);
        run_frames(3);
    }

    void launcher_panels();
    void driving_panels(ui::driver_ui& Driver);
    void map_popups(ui::driver_ui& Driver);
    void editor_panels();
};

void all_panels::launcher_panels()
{
    auto* launcher = dynamic_cast<launcher::launcher_mode*>(Application.current_mode());
    ASSERT_NE(launcher, nullptr);

    // the vehicle picker: both kinds of the demo by type and by texture group, with their pictures, a skin's notes
    open_from_menu("Vehicle list");
    click("Select vehicle", "Electric locos");
    click("Select vehicle", "type");
    click("Select vehicle", "e1");
    click("Select vehicle", "KQ29 E1 electric locomotive");
    run_frames(3); // the pointer rests on the skin: its notes show
    {
        // the skin's picture drawn at the row's right end, under the row's drag handle (the second item of its label)
        std::vector<imgui_items::item> rows;
        for (auto const& item : imgui_items::last_frame())
        {
            if (item.label == "KQ29 E1 electric locomotive")
            {
                rows.push_back(item);
            }
        }
        ASSERT_EQ(rows.size(), 2u) << "the skin's row and the handle on its picture";
        auto const& skin = *launcher->layer().vehicle_picker().catalogue.vehicles.at("kq29demo/e1/e1")->skins.front();
        ITexture const* picture = launcher::drawable_picture(skin.thumbnail.handle);
        ASSERT_NE(picture, nullptr) << "the picture of the skin is loaded";
        EXPECT_EQ(picture->width(), 128);
        EXPECT_TRUE(drawn_at(launcher::image_id(*picture), rows[1]));
    }
    click("Select vehicle", "Carriages");
    click("Select vehicle", "texture group");
    click("Select vehicle", "kq29demo");
    EXPECT_THAT(labels_in("Select vehicle"), testing::Contains("KQ29 C1 coach"));
    click("Select vehicle", "##search");
    for (char letter : std::string("c1"))
    {
        ui_layer::char_callback(static_cast<unsigned char>(letter));
        run_frame();
    }
    run_frames(2);
    EXPECT_THAT(labels_in("Select vehicle"), testing::Contains("KQ29 C1 coach"));
    no_conflicts("vehicle picker");
    launcher->layer().vehicle_picker().is_open = false;

    // the keymapper waiting for a key, and stopping again
    open_from_menu("Keymapper");
    auto const bindings = labels_in("Keymapper");
    auto const first = std::find_if(bindings.begin(), bindings.end(),
                                    [](std::string const& Label) { return Label.find("##") != std::string::npos; });
    ASSERT_NE(first, bindings.end());
    std::string const binding = *first;
    click("Keymapper", binding);
    auto const waiting = labels_in("Keymapper");
    auto const wait = std::find_if(waiting.begin(), waiting.end(),
                                   [&](std::string const& Label) { return Label.rfind("Press key", 0) == 0; });
    ASSERT_NE(wait, waiting.end()) << "the keymapper waits for a key";
    click("Keymapper", *wait);
    no_conflicts("keymapper");
    launcher->layer().keymapper().is_open = false;

    // the scenario list: the demo's trainsets, a vehicle's summary and its edit popup with both lists open, and the
    // launch of a trainset nobody drives
    open_from_menu("Scenario list");
    click("Scenario list", "kq29demo");
    click("Scenario list", "##set");
    ImVec2 const vehicle = item_centre("Scenario list", "kq29-101");
    glfwSetCursorPos(window.get(), vehicle.x, vehicle.y);
    run_frames(3);
    click_at(vehicle, GLFW_MOUSE_BUTTON_RIGHT);
    run_frames(2);
    click("##Popup", "Skin");
    run_frames(2);
    click("##Popup", "Occupancy");
    run_frames(2);
    click_at(ImVec2(width - 5.f, height - 5.f));
    no_conflicts("scenario list and vehicle edit popup");
    click("Scenario list", "nobody");
    click("Scenario list", "##set");
    click("Scenario list", "Launch");
    EXPECT_THAT(labels_in("##Popup"), testing::Contains("OK")) << "the popup of the trainset without a driver";
    click("##Popup", "OK");
    no_conflicts("missing driver popup");
}

void all_panels::driving_panels(ui::driver_ui& Driver)
{
    // the vehicle list, and the parameters of the player's vehicle from its button
    Driver.vehicle_list.is_open = true;
    run_frames(3);
    auto const buttons = labels_in("Vehicle list");
    auto const own = std::find_if(buttons.begin(), buttons.end(),
                                  [](std::string const& Label) { return Label.rfind("kq29-101,", 0) == 0; });
    ASSERT_NE(own, buttons.end());
    click("Vehicle list", *own);
    run_frames(3);
    EXPECT_THAT(labels_in("Vehicle parameters"), testing::Not(testing::IsEmpty()));
    no_conflicts("vehicle list and vehicle parameters");

    // every panel of the driving mode: the driving aid and the timetable expanded (F1 and F2 twice), the scenario
    // (F3), the debug data (F12), the map (Tab), the log (F9), and those of the "Mode windows" menu
    for (int step = 0; step < 3 && !(Driver.driving_aid.is_open && Driver.driving_aid.is_expanded); ++step)
    {
        press_key(GLFW_KEY_F1);
    }
    for (int step = 0; step < 3 && !(Driver.timetable.is_open && Driver.timetable.is_expanded); ++step)
    {
        press_key(GLFW_KEY_F2);
    }
    for (auto [key, open] :
         {std::pair{GLFW_KEY_F3, &Driver.scenario.is_open}, std::pair{GLFW_KEY_F12, &Driver.debug.is_open},
          std::pair{GLFW_KEY_TAB, &Driver.map.is_open}, std::pair{GLFW_KEY_F9, &Driver.log_panel.is_open}})
    {
        if (!*open)
        {
            press_key(key);
        }
        EXPECT_TRUE(*open) << key;
    }
    EXPECT_TRUE(Driver.driving_aid.is_open && Driver.driving_aid.is_expanded);
    EXPECT_TRUE(Driver.timetable.is_open && Driver.timetable.is_expanded);
    Driver.time.open();
    Driver.training_report.is_open = true;
    Driver.camera_preview.is_open = true;
    Driver.transcripts.is_open = true;
    run_frames(5);
    no_conflicts("the driver's panels");
    // the driving aid, open before the train was taken over, has grown to its expanded lines; nothing of the time
    // panel runs past its fixed width
    for (char const* name : {"Driving Aid###Driving Aid", "Time and environment###Time and environment"})
    {
        ImGuiWindow const* shown = ImGui::FindWindowByName(name);
        ASSERT_NE(shown, nullptr) << name;
        EXPECT_LE(shown->ContentSizeIdeal.x, shown->Size.x - 2.f * ImGui::GetStyle().WindowPadding.x + 0.5f)
            << name << " cuts its contents";
    }

    // the debug data with every section open, also in debug mode (the performance graph with it)
    open_everything_in("Debug Data");
    run_frames(5);
    EXPECT_THAT(labels_in("Debug Data"), testing::Contains("By This Vehicle Only"))
        << "the event queue's section is open";
    debugmode = true;
    Driver.performance.is_open = true;
    run_frames(5);
    open_everything_in("Debug Data");
    run_frames(3);
    debugmode = false;
    no_conflicts("debug data");

    // the timetable collapsed again and shown anew (F2 closes it, F2 opens it collapsed)
    press_key(GLFW_KEY_F2);
    press_key(GLFW_KEY_F2);
    EXPECT_TRUE(Driver.timetable.is_open && !Driver.timetable.is_expanded);
    run_frames(3);
    no_conflicts("timetable collapsed");

    map_popups(Driver);

    // the menus of the menu bar, the bar shown while the pointer is at the top of the window
    Global.cab_control_mouse_mode = true;
    glfwSetCursorPos(window.get(), 640, 10);
    Global.cursor_position = {640, 10};
    run_frames(3);
    // "General", "Tools", "Windows", "Mode windows": a menu's item has no label of its own
    std::vector<imgui_items::item> menus;
    for (auto const& item : imgui_items::last_frame())
    {
        if (item.window == "##MainMenuBar")
        {
            menus.push_back(item);
        }
    }
    EXPECT_EQ(menus.size(), 4u);
    for (auto const& menu : menus)
    {
        click_at(centre(menu));
        run_frames(2);
    }
    click_at(ImVec2(width - 5.f, height - 5.f));
    Global.cursor_position = {640, 400};
    no_conflicts("menus");

    // the quit dialog (F10 opens and closes it) and the pause dialog
    press_key(GLFW_KEY_F10);
    run_frames(3);
    EXPECT_TRUE(Driver.quit_active);
    press_key(GLFW_KEY_F10);
    EXPECT_FALSE(Driver.quit_active);
    // the layer follows the pause in its updates, at most 50 a second: frames until the dialog shows, and is gone
    auto const pause_dialog = [] {
        ImGuiWindow const* shown = ImGui::FindWindowByName("Simulation Paused");
        return shown != nullptr && shown->Active;
    };
    Global.pause_state = 1;
    EXPECT_TRUE(run_until(pause_dialog, 1000));
    Global.pause_state = 0;
    EXPECT_TRUE(run_until([&] { return !pause_dialog(); }, 1000));
    run_frames(2);
    no_conflicts("quit and pause dialogs");
}

void all_panels::map_popups(ui::driver_ui& Driver)
{
    ui::map_panel& map = Driver.map;
    ASSERT_TRUE(map.is_open && map.ready());
    // the view over the station, where the objects are
    map.mode = ui::map_panel::mode_follow_vehicle;
    run_frames(3);
    // one window of each kind of the objects at the station: the map shows switches or launchers, as the setting
    // chooses
    std::set<std::string> kinds;
    for (bool switches : {true, false})
    {
        saved_value<bool> const manual(Global.map_manualswitchcontrol, switches);
        map::build_map_objects(scene::Groups);
        run_frames(2);
        for (auto const& object : map::objects)
        {
            auto const& shown = *object;
            if (!kinds.insert(typeid(shown).name()).second)
            {
                continue;
            }
            map.open_popup_for(object);
            run_frames(3);
            EXPECT_EQ(map.popups.size(), 1u) << typeid(shown).name();
            map.popups.clear();
            run_frames(1);
        }
    }
    EXPECT_EQ(kinds.size(), 3u) << "signals, switches and launchers";
    // the computer's train, an obstacle to remove, the obstacle bank at a track and the choice among objects
    auto train = std::make_shared<map::vehicle>();
    train->dynobj = simulation::Vehicles.find("kq29-202b");
    ASSERT_NE(train->dynobj, nullptr);
    train->name = train->dynobj->Name;
    train->location = glm::vec3(train->dynobj->Position);
    auto obstacle = std::make_shared<map::obstacle>();
    obstacle->name = "Shelter";
    obstacle->model_name = "obstacle_1";
    for (std::shared_ptr<map::map_object> const& object :
         {std::shared_ptr<map::map_object>(train), std::shared_ptr<map::map_object>(obstacle)})
    {
        map.open_popup_for(object);
        run_frames(3);
        map.popups.clear();
        run_frames(1);
    }
    map.popups.push_back(std::make_unique<ui::obstacle_insert_window>(map, train->dynobj->Position));
    run_frames(3);
    map.popups.clear();
    run_frames(1);
    auto const near = map::find_objects_near(train->location, 500.f);
    ASSERT_GE(near.size(), 2u);
    map.popups.push_back(std::make_unique<ui::disambiguation_popup>(map, near));
    run_frames(3);
    map.popups.clear();
    run_frames(1);
    // the tooltip of the signal nearest to the train, the pointer over its icon
    auto const signal = std::find_if(near.begin(), near.end(),
                                     [](auto const& Entry)
                                     { return dynamic_cast<map::semaphore const*>(Entry.second.get()) != nullptr; });
    ASSERT_NE(signal, near.end());
    glm::vec4 const placed = map.last_projection() * glm::vec4(signal->second->location, 1.f);
    glfwSetCursorPos(window.get(), map.last_origin().x + (placed.x * 0.5f + 0.5f) * map.last_size().x,
                     map.last_origin().y + (-placed.z * 0.5f + 0.5f) * map.last_size().y);
    run_frames(4);
    glfwSetCursorPos(window.get(), width - 5, height - 5);
    map.mode = ui::map_panel::mode_pan;
    no_conflicts("map popups");
}

void all_panels::editor_panels()
{
    ASSERT_EQ(Application.current_mode_id(), mode_id::editor);
    run_frames(3);
    auto const holding = [](std::vector<std::string> const& Labels, std::string const& Text)
    {
        auto const found =
            std::find_if(Labels.begin(), Labels.end(),
                         [&](std::string const& Label) { return Label.find(Text) != std::string::npos; });
        return found != Labels.end() ? *found : std::string();
    };
    EXPECT_NE(holding(labels_in("Node Bank"), "Trees##heading"), "");
    EXPECT_EQ(holding(labels_in("Node Bank"), " oak "), "") << "the headings start closed";
    open_everything_in("Node Bank");
    run_frames(3);
    std::string const oak = holding(labels_in("Node Bank"), " oak ");
    ASSERT_NE(oak, "");
    click("Node Bank", "Insert from bank");
    click("Node Bank", oak);
    run_frames(3);
    no_conflicts("editor");
}

TEST_F(all_panels, every_window_of_the_launcher_the_driving_mode_and_the_editor_draws_without_an_assert_or_a_conflict)
{
    start_program(session_files, include_map_objects);
    launcher_panels();
    if (HasFatalFailure())
    {
        return;
    }
    launch_from_list("kq29demo");
    ASSERT_TRUE(run_until(
        []
        { return simulation::PlayerTrain != nullptr && !freefly && Application.current_mode_id() == mode_id::driver; },
        3000));
    auto* driver = dynamic_cast<ui::driver_ui*>(Application.current_mode()->ui().get());
    ASSERT_NE(driver, nullptr);
    driving_panels(*driver);
    if (HasFatalFailure())
    {
        return;
    }
    // F11 takes the scenery editor
    press_key(GLFW_KEY_F11);
    editor_panels();
}

} // namespace
