// The map's windows in whole frames under the OpenGL 3.3 renderer: opened by a right click on the map, clicked and
// hovered with the pointer, and the commands they post. Buttons are found through the library's navigation: the
// item given the focus reports its rectangle in the next frame.

#include "tests/ui/map_frames.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <regex>
#include <string>

#include "application/command.h"
#include "application/command_queue.h"
#include "renderer/opengl/opengl33_renderer.h"
#include "scene/region.h"
#include "tests/simulation/scenery_fixture.h"
#include "tests/support/saved_value.h"
#include "events/event_launcher.h"
#include "events/event_scheduler.h"
#include "model/anim_model.h"
#include "simulation/simulation_state.h"
#include "track/track.h"
#include "ui/map_objects.h"
#include "ui/map_panel.h"
#include "ui/map_popups.h"
#include "vehicle/dynamic_object.h"
#include "vehicle/vehicle_table.h"

namespace
{

namespace fs = std::filesystem;

std::vector<queued_command> take_posted()
{
    return take_posted_commands();
}

// Tracks along z: a plain one at x = 0, a switch at x = 100; the signal s at x = 200 with its events, two signals
// 3 m apart at x = 300 and launchers off (the setting is on: switches).
std::string const scenery =
    "node -1 0 plain track normal 200 1.435 0.15 -1 20 0 flat unvis 0 0 -100 0  0 0 0  0 0 0  0 0 100 0  0 "
    "endtrack\n"
    "node -1 0 points track switch 100 1.435 0.15 25 20 0 flat unvis 100 0 -50 0  0 0 0  0 0 0  100 0 50 0 0  "
    "100 0 -50 0  0 0 10  0 0 -10  130 0 50 0 300 endtrack\n"
    "event points+ multiple 0 none endevent\nevent points- multiple 0 none endevent\n"
    "node -1 0 s_sem_mem memcell 200 0 0 x 0 0 none endmemcell\n"
    "event s_green multiple 0 none endevent\nevent sx multiple 0 none endevent\n"
    "node -1 0 p_sem_mem memcell 300 0 0 x 0 0 none endmemcell\n"
    "node -1 0 q_sem_mem memcell 303 0 0 x 0 0 none endmemcell\n";

class map_windows : public map_gl_frames
{
protected:
    map_windows() { take_posted(); }
    ~map_windows() override { take_posted(); }

    void SetUp() override
    {
        Global.multisampling = 0;
        start_modern();
    }

    void load_scenery(std::string const& Text)
    {
        read_scenery(Text);
        map_panel = std::make_unique<ui::map_panel>("Map", true);
        ASSERT_TRUE(map_panel->ready());
        map_panel->zoom = 1.f / 400.f;
        layer = std::make_unique<map_layer>(*map_panel);
        frames(*layer, 2);
    }

    // the popup the library shows on top, or null
    static ImGuiWindow* top_popup()
    {
        auto& stack = ImGui::GetCurrentContext()->OpenPopupStack;
        return stack.empty() ? nullptr : stack.back().Window;
    }
    // The screen rectangle of the item of the id in the window: focused by navigation, it tells its place next frame.
    ImRect item_rect(ImGuiWindow* Window, ImGuiID Id)
    {
        ImGui::SetFocusID(Id, Window);
        frame(*layer);
        ImRect rect = Window->NavRectRel[0];
        rect.Translate(Window->Pos);
        return rect;
    }
    void click_item(ImGuiWindow* Window, ImGuiID Id)
    {
        auto const rect = item_rect(Window, Id);
        click(*layer, rect.GetCenter().x, rect.GetCenter().y);
    }
    void hover_item(ImGuiWindow* Window, ImGuiID Id)
    {
        auto const rect = item_rect(Window, Id);
        glfwSetCursorPos(window.get(), rect.GetCenter().x, rect.GetCenter().y);
        frames(*layer, 2);
    }
    // the id of a button labelled Label, pushed under an index of the window's
    static ImGuiID indexed_id(ImGuiWindow* Window, int Index, char const* Label)
    {
        return ImHashStr(Label, 0, ImHashData(&Index, sizeof(Index), Window->ID));
    }

    // A right click on the map at the world point: the cursor taken there, the button pressed and let go.
    void right_click_at(glm::vec3 const& Point)
    {
        glm::vec4 const placed = map_panel->last_projection() * glm::vec4(Point, 1.f);
        glm::vec2 const size = map_panel->last_size();
        glm::vec2 const origin = map_panel->last_origin();
        float const x = origin.x + (placed.x * 0.5f + 0.5f) * size.x;
        float const y = origin.y + (-placed.z * 0.5f + 0.5f) * size.y;
        glfwSetCursorPos(window.get(), x, y);
        frame(*layer);
        ui_layer::mouse_button_callback(GLFW_MOUSE_BUTTON_RIGHT, GLFW_PRESS, 0);
        frame(*layer);
        ui_layer::mouse_button_callback(GLFW_MOUSE_BUTTON_RIGHT, GLFW_RELEASE, 0);
        frames(*layer, 2);
    }

    // A right click at the point that opens the window of the kind: the library's window of it, else null.
    template <typename Kind>
    ImGuiWindow* window_at(glm::vec3 const& Point)
    {
        right_click_at(Point);
        if (map_panel->popups.empty() || dynamic_cast<Kind*>(map_panel->popups.back().get()) == nullptr)
        {
            ADD_FAILURE() << "no window of the kind opened";
            return nullptr;
        }
        take_posted();
        return top_popup();
    }
    // The one record a click posted.
    static queued_command only_posted()
    {
        auto const posted = take_posted();
        EXPECT_EQ(posted.size(), 1u);
        return posted.empty() ? queued_command{} : posted.front();
    }

    std::unique_ptr<ui::map_panel> map_panel;
    std::unique_ptr<map_layer> layer;
    saved_value<std::uint32_t> count{ui::window_popup::count(), 0u};
};

TEST_F(map_windows, a_right_click_opens_the_choice_or_the_object_s_window_numbered_in_order)
{
    load_scenery(scenery);
    right_click_at({301.f, 0.f, 0.f});
    ASSERT_EQ(map_panel->popups.size(), 1u);
    auto const* choice = dynamic_cast<ui::disambiguation_popup*>(map_panel->popups.back().get());
    ASSERT_NE(choice, nullptr) << "two signals within 0.03 / zoom";
    EXPECT_EQ(choice->id, "popup:0");
    auto* shown = top_popup();
    ASSERT_NE(shown, nullptr);
    // the nearer signal first: p at 1 m, q at 2 m
    EXPECT_GT(item_rect(shown, indexed_id(shown, 1, "q")).GetWidth(), 0.f);
    click_item(shown, indexed_id(shown, 0, "p"));
    frames(*layer, 2);
    ASSERT_FALSE(map_panel->popups.empty());
    auto const* signal = dynamic_cast<ui::semaphore_window*>(map_panel->popups.back().get());
    ASSERT_NE(signal, nullptr);
    EXPECT_EQ(signal->id, "popup:1") << "the next number, whatever the kind";
}

TEST_F(map_windows, a_signal_window_queues_its_events)
{
    load_scenery(scenery);
    auto* shown = window_at<ui::semaphore_window>({200.f, 0.f, 0.f});
    ASSERT_NE(shown, nullptr);
    click_item(shown, shown->GetID("_Green"));
    auto const posted = only_posted();
    EXPECT_EQ(posted.command, command_named("queueevent"));
    EXPECT_EQ(posted.text, "s_green");
    EXPECT_EQ(top_popup(), shown) << "the window stays open";
}

TEST_F(map_windows, a_switch_window_highlights_the_route_hovered_and_queues_the_one_clicked)
{
    load_scenery(scenery);
    auto* shown = window_at<ui::track_switch_window>({100.f, 0.f, 0.f});
    ASSERT_NE(shown, nullptr);
    // a plain switch has track a only: c and d stand empty (skipped when drawn)
    hover_item(shown, shown->GetID("ad"));
    ASSERT_EQ(map_panel->highlighted_branches.size(), 2u);
    EXPECT_EQ(map_panel->highlighted_branches[0].track, simulation::path_table.find("points"));
    EXPECT_TRUE(map_panel->highlighted_branches[0].branch) << "\"ad\" sets branch 1";
    EXPECT_EQ(map_panel->highlighted_branches[1].track, nullptr);
    EXPECT_EQ(map_panel->lists().tracks.switch_branch.size(), 1u) << "drawn on the next map frame";
    hover_item(shown, shown->GetID("ac"));
    ASSERT_EQ(map_panel->highlighted_branches.size(), 2u);
    EXPECT_FALSE(map_panel->highlighted_branches[0].branch);

    click_item(shown, shown->GetID("ad"));
    auto const posted = only_posted();
    EXPECT_EQ(posted.command, command_named("queueevent"));
    EXPECT_EQ(posted.text, "points-");
}

TEST_F(map_windows, a_launcher_window_names_its_events_by_their_kind_and_closes_after_a_click)
{
    Global.map_manualswitchcontrol = false;
    load_scenery("node -1 0 door eventlauncher 200 0 0 10 a -10000 open close end\n"
                 "event open multiple 0 none endevent\nevent close multiple 0 none endevent\n"
                 "node -1 0 none eventlauncher 300 0 0 10 b -10000 w+ w- end\n"
                 "event w+ multiple 0 none endevent\nevent w- multiple 0 none endevent\n");
    struct launcher_case
    {
        float x;
        char const* first;
        char const* second;
        char const* queued;
    };
    for (auto const& item : {launcher_case{200.f, "Open |", "Close -", "close"},
                             launcher_case{300.f, "Straight |", "Divert /", "w-"}})
    {
        SCOPED_TRACE(item.first);
        auto* shown = window_at<ui::launcher_window>({item.x, 0.f, 0.f});
        ASSERT_NE(shown, nullptr);
        EXPECT_GT(item_rect(shown, shown->GetID(item.first)).GetWidth(), 0.f);
        click_item(shown, shown->GetID(item.second));
        EXPECT_EQ(only_posted().text, item.queued);
        frames(*layer, 2);
        EXPECT_EQ(top_popup(), nullptr) << "closed after the click";
        EXPECT_TRUE(map_panel->popups.empty());
    }
}

TEST_F(map_windows, a_train_window_sets_the_train_s_signal_by_its_kept_name)
{
    saved_value<bool> debug{debugmode, false};
    load_scenery(scenery);
    // a computer-driven train standing off the tracks
    auto vehicle = std::make_unique<TDynamicObject>();
    vehicle->Name = "train1";
    vehicle->Position = {-200.0, 0.0, 0.0};
    simulation::Vehicles.insert(std::move(vehicle));
    auto* shown = window_at<ui::vehicle_click_window>({-200.f, 0.f, 1.f});
    ASSERT_NE(shown, nullptr);
    // the vehicle goes; the window keeps the name it was picked under
    simulation::Vehicles.clear();
    click_item(shown, shown->GetID("Pc6"));
    auto const posted = only_posted();
    EXPECT_EQ(posted.command, command_named("sendaicommand"));
    EXPECT_EQ(posted.text, "train1%SetSignal");
    EXPECT_EQ(posted.param1, 30.0);
    EXPECT_EQ(posted.param2, 1.0);
}

TEST_F(map_windows, an_obstacle_is_placed_from_the_bank_and_removed_again)
{
    write_file("obstaclebank.txt", "Rock:rocks/rock.t3d:big\nNoColon\nCart:cart.t3d\n");
    load_scenery(scenery);
    // only the track within 60 m
    auto* shown = window_at<ui::obstacle_insert_window>({20.f, 0.f, 10.f});
    ASSERT_NE(shown, nullptr);
    auto const& insert = static_cast<ui::obstacle_insert_window&>(*map_panel->popups.back());
    ASSERT_EQ(insert.bank().size(), 2u) << "the line without a model is not offered";
    click_item(shown, indexed_id(shown, 0, "Rock"));
    auto const posted = only_posted();
    EXPECT_EQ(posted.command, command_named("insertmodel"));
    EXPECT_TRUE(std::regex_match(posted.text, std::regex(R"(obstacle_\d+\.\d{6}:rocks/rock\.t3d)"))) << posted.text;
    // the track point nearest to the click, as the track's points 1 m apart give it
    EXPECT_NEAR(posted.location.x, 0.f, 0.05f);
    EXPECT_NEAR(posted.location.z, 10.f, 0.5f);
    ASSERT_FALSE(map::objects.empty());
    auto obstacle = std::dynamic_pointer_cast<map::obstacle>(map::objects.back());
    ASSERT_NE(obstacle, nullptr);
    EXPECT_EQ(obstacle->name, "Rock");
    EXPECT_EQ(obstacle->model_name, posted.text.substr(0, posted.text.find(':')));
    // its icon joins the drawn points at once, without a rebuild
    auto const points = [] { return current_renderer->geometry_vertices(simulation::Region->map_points).size(); };
    EXPECT_FALSE(map::objects_changed);
    EXPECT_EQ(points(), map::objects.size());
    EXPECT_EQ(current_renderer->geometry_vertices(simulation::Region->map_points).back().texture, map::band_obstacle);
    frames(*layer, 2);

    shown = window_at<ui::obstacle_remove_window>({0.f, 0.f, 10.f});
    ASSERT_NE(shown, nullptr);
    click_item(shown, shown->GetID("Delete obstacle"));
    auto const removed = only_posted();
    EXPECT_EQ(removed.command, command_named("deletemodel"));
    EXPECT_EQ(removed.text, obstacle->model_name);
    EXPECT_EQ(std::find(map::objects.begin(), map::objects.end(), obstacle), map::objects.end());
    frame(*layer);
    EXPECT_EQ(points(), map::objects.size()) << "the points rebuilt without it at the next draw";
}

TEST_F(map_windows, the_simulation_places_the_obstacle_and_takes_it_away_at_its_next_steps)
{
    fs::create_directories("models");
    fs::copy_file(fs::path(KQ29_SOURCE_DIR) / "tests" / "simulation" / "data" / "models" / "house.t3d",
                  "models/obstacle_house.t3d");
    write_file("obstaclebank.txt", "House:node -1 0 0 0 0 0 obstacle_house.t3d none endmodel\r\n");
    load_scenery(scenery);
    // what the windows post, run by the simulation as at its next step
    auto const step = []
    {
        for (auto const& record : take_posted())
        {
            command_mailbox_instance().deliver(record, make_recipient(command_recipient_kind::simulation));
        }
        simulation::process_commands();
    };
    auto* shown = window_at<ui::obstacle_insert_window>({20.f, 0.f, 10.f});
    ASSERT_NE(shown, nullptr);
    click_item(shown, indexed_id(shown, 0, "House"));
    ASSERT_FALSE(map::objects.empty());
    auto const obstacle = std::dynamic_pointer_cast<map::obstacle>(map::objects.back());
    ASSERT_NE(obstacle, nullptr);
    step();
    auto const* instance = simulation::Instances.find(obstacle->model_name);
    ASSERT_NE(instance, nullptr) << "the carriage return of the bank's line is read as a blank";
    EXPECT_NE(simulation::Events.basic_launchers().find(obstacle->model_name + "_snd"), nullptr);

    frames(*layer, 2);
    shown = window_at<ui::obstacle_remove_window>({0.f, 0.f, 10.f});
    ASSERT_NE(shown, nullptr);
    click_item(shown, shown->GetID("Delete obstacle"));
    step();
    EXPECT_EQ(simulation::Instances.find(obstacle->model_name), nullptr);
}

TEST_F(map_windows, without_a_bank_a_click_near_track_opens_nothing_visible_and_far_from_it_nothing_at_all)
{
    load_scenery(scenery);
    right_click_at({20.f, 0.f, 10.f});
    frames(*layer, 2);
    EXPECT_EQ(top_popup(), nullptr);
    EXPECT_TRUE(map_panel->popups.empty()) << "closed at once and deleted";
    right_click_at({-150.f, 0.f, 10.f});
    EXPECT_TRUE(map_panel->popups.empty());
}

} // namespace
