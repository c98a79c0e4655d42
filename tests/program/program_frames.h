// The program's modes in a real window, as a plain `kq29` started in content/ runs them: a scratch copy of the
// shipped content is the working folder; the OpenGL 3.3 renderer ("modern") runs on a visible 1280 x 720 window
// with the user interface started on it; the launcher is the first mode, and the program's main loop runs the frames
// over the application's mode stack. The world itself is not drawn ("gfx.skiprendering"), the user interface is, in
// every frame. At the end the modes go as the program's shutdown lets them go.
//
// The pointer is the display's one: clicks take it to the middle of an item the last frame drew, found by its label
// among the items Dear ImGui's widgets added (tests/support/imgui_items.h), which also tells the test of every ID
// conflict met on the way.
#pragma once

#include "tests/ui/ui_frame.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "application/application.h"
#include "application/command_queue.h"
#include "application/main_loop.h"
#include "cab/train_table.h"
#include "core/globals.h"
#include "core/log.h"
#include "core/scenario_clock.h"
#include "renderer/opengl/opengl33_renderer.h"
#include "simulation/scenarioloader_mode.h"
#include "simulation/simulation_state.h"
#include "simulation/state_serializer.h"
#include "tests/support/imgui_items.h"
#include "tests/support/saved_value.h"
#include "ui/driver_mode.h"
#include "ui/driving_cameras.h"
#include "ui/map_objects.h"
#include "ui/window_popup.h"
#include "vehicle/vehicle_table.h"

namespace program_test
{

// The application's side of the main loop, as the program's own: its mode stack, the user interface's frame, the
// loading progress; no screen scripts, no screenshot, no network, a window that is never asked to close.
class loop_host : public main_loop_host
{
public:
    bool close_requested() override { return false; }
    void poll_events() override { glfwPollEvents(); }
    application_mode* current_mode() override { return Application.current_mode(); }
    void poll_head_tracking() override {}
    void begin_ui_frame() override
    {
        if (auto const* mode = Application.current_mode(); mode != nullptr && mode->ui())
        {
            ui_layer::begin_ui_frame();
        }
    }
    void set_progress(float Progress, float Subprogress) override { Application.set_progress(Progress, Subprogress); }
    void upload_script_screens() override {}
    void reset_texture_units() override { main_loop_hooks::reset_texture_units(); }
    bool take_screenshot_request() override { return false; }
    network::link_manager* network() override { return nullptr; }
};

class program_frames : public ui_frames
{
protected:
    // The program's shutdown, before the window and the renderer go: the modes, the renderer's resources, the
    // region, the user interface; then the world the load made.
    void TearDown() override
    {
        while (Application.mode_stack_depth() > 0)
        {
            Application.pop_mode();
        }
        Application.exit();
        started = false;
        simulation::Trains.clear();
        simulation::PlayerTrain = nullptr;
        player_vehicle = nullptr;
        ui::publish_cameras(TViewCamera{}, TViewCamera{});
        map::objects.clear();
        map::objects_changed = true;
        simulation::release_scenario();
        take_pending_commands();
        imgui_items::take_conflicts();
        ui_frames::TearDown();
    }

    // The content tree copied into the working folder (without what a run there leaves), the files given put in
    // beside it and the preparation run on the copy, the renderer and the user interface started, and the launcher
    // pushed as the program pushes it.
    void start_program(std::unordered_map<std::string, std::string> const& Files = {},
                       std::function<void()> const& Prepare = {})
    {
        namespace fs = std::filesystem;
        fs::path const content = fs::path(KQ29_SOURCE_DIR) / "content";
        for (auto const& entry : fs::directory_iterator(content))
        {
            auto const name = entry.path().filename().string();
            if (name != "log.txt" && name != "errors.txt" && name != "imgui.ini" && name != "logs" &&
                name != "kq29-messages")
            {
                fs::copy(entry.path(), name, fs::copy_options::recursive);
            }
        }
        for (auto const& entry : fs::directory_iterator("scenery"))
        {
            if (entry.path().extension() == ".sbt")
            {
                fs::remove(entry.path());
            }
        }
        for (auto const& [path, text] : Files)
        {
            if (fs::path(path).has_parent_path())
            {
                fs::create_directories(fs::path(path).parent_path());
            }
            write_text(path, text);
        }
        if (Prepare)
        {
            Prepare();
        }
        Global.framebuffer_size = {width, height};
        start_on(std::make_unique<opengl33_renderer>());
        if (HasFatalFailure())
        {
            return;
        }
        // as the program's start-up: the tables of "data/", the simulation's seed and start time, the launcher
        Application.init_data();
        ASSERT_TRUE(Application.init_network());
        ASSERT_TRUE(Application.push_mode(mode_id::launcher));
        run_frames(3);
    }

    // One frame of the program's main loop.
    void run_frame() { ASSERT_TRUE(m_loop.frame()) << "the main loop ended"; }
    void run_frames(int Count)
    {
        for (int frame = 0; frame < Count; ++frame)
        {
            run_frame();
        }
    }
    // Frames until the condition holds, at most Limit of them; whether it came to hold.
    bool run_until(std::function<bool()> const& Done, int Limit)
    {
        for (int frame = 0; frame < Limit; ++frame)
        {
            if (Done())
            {
                return true;
            }
            run_frame();
        }
        return Done();
    }

    // The middle of the item of that label, in a window whose name begins with the prefix, once two frames in a row
    // drew it at the same place (a window that has just opened settles over its first frames); the test fails when
    // there is none.
    ImVec2 item_centre(std::string const& Window, std::string const& Label)
    {
        auto found = imgui_items::find(Window, Label);
        for (int frame = 0; frame < 6; ++frame)
        {
            run_frame();
            auto const again = imgui_items::find(Window, Label);
            if (found && again && found->min.x == again->min.x && found->min.y == again->min.y &&
                found->max.x == again->max.x && found->max.y == again->max.y)
            {
                return centre(*found);
            }
            found = again;
        }
        std::string drawn;
        for (auto const& item : imgui_items::last_frame())
        {
            drawn += "\n  " + item.window + ": \"" + item.label + "\"";
        }
        ADD_FAILURE() << "no item \"" << Label << "\" in a window \"" << Window
                      << "...\" in the last frames; drawn:" << drawn;
        return ImVec2(width - 5.f, height - 5.f);
    }
    // A click of the button with the pointer at the point: it goes there, the button goes down and comes up, a frame
    // after each, and one more that shows what the click changed.
    void click_at(ImVec2 Point, int Button = GLFW_MOUSE_BUTTON_LEFT)
    {
        glfwSetCursorPos(window.get(), Point.x, Point.y);
        run_frame();
        Application.on_mouse_button(Button, GLFW_PRESS, 0);
        run_frame();
        Application.on_mouse_button(Button, GLFW_RELEASE, 0);
        run_frames(2);
    }
    // A click on the item, its window brought to the front first as a click on the window's frame brings it.
    void click(std::string const& Window, std::string const& Label, int Button = GLFW_MOUSE_BUTTON_LEFT)
    {
        ImVec2 const point = item_centre(Window, Label);
        if (auto const item = imgui_items::find(Window, Label))
        {
            to_front(item->window);
        }
        click_at(point, Button);
    }
    static void to_front(std::string const& Window)
    {
        ImGuiWindow* shown = ImGui::FindWindowByName(Window.c_str());
        if (shown != nullptr && (shown->RootWindow->Flags & (ImGuiWindowFlags_Popup | ImGuiWindowFlags_Tooltip)) == 0)
        {
            ImGui::FocusWindow(shown->RootWindow);
        }
    }
    static ImVec2 centre(imgui_items::item const& Item)
    {
        return ImVec2((Item.min.x + Item.max.x) * 0.5f, (Item.min.y + Item.max.y) * 0.5f);
    }
    // A key pressed and let go, as the window reports it to the program.
    void press_key(int Key)
    {
        Application.on_key(Key, glfwGetKeyScancode(Key), GLFW_PRESS, 0);
        run_frame();
        Application.on_key(Key, glfwGetKeyScancode(Key), GLFW_RELEASE, 0);
        run_frame();
    }

    // Launches the first trainset of the scenario from the launcher's scenario list, opening the list and the
    // scenario's group first when they are closed.
    void launch_from_list(std::string const& Scenario)
    {
        std::string const row = Scenario + "##scenario";
        if (!imgui_items::find("Scenario list", Scenario))
        {
            click("Main menu", "Scenario list");
        }
        if (!imgui_items::find("Scenario list", row))
        {
            // the group's header: a click opens it and chooses its first scenario
            click("Scenario list", Scenario);
        }
        click("Scenario list", row);
        click("Scenario list", "##set");
        click("Scenario list", "Launch");
    }

    // Every record posted since the last call.
    static void take_pending_commands() { command_mailbox_instance().take_pending(); }

    static void write_text(std::filesystem::path const& Path, std::string const& Text)
    {
        std::ofstream(Path, std::ios::binary) << Text;
    }

    // what the program's frames and modes change of the settings and the process, given back
    saved_value<bool> m_skip{Global.gfx_skiprendering, true};
    saved_value<bool> m_sound{Global.soundenabled, false};
    saved_value<bool> m_python{Global.python_enabled, false};
    saved_value<bool> m_gamepad{Global.input_gamepad, false};
    saved_value<bool> m_capture{Global.captureonstart, false};
    saved_value<std::array<int, 2>> m_framebuffer{Global.framebuffer_size};
    saved_value<std::string> m_scenery{Global.sceneryfile, std::string()};
    saved_value<std::string> m_vehicle{Global.humanctrlvehicle};
    saved_value<std::unordered_map<std::int32_t, std::string>> m_overrides{Global.trainset_overrides};
    saved_value<bool> m_launched{simulation::launched_from_launcher, false};
    saved_value<std::string> m_scenery_path{Global.scenery_path};
    saved_value<bool> m_ready{simulation::is_ready};
    saved_value<bool> m_fly{freefly};
    saved_value<bool> m_debug_camera{debug_camera_active};
    saved_value<std::uint32_t> m_pause{Global.pause_state, 0u};
    saved_value<double> m_timespeed{Global.timespeed};
    saved_value<camera_record> m_camera{Global.camera};
    saved_value<camera_record> m_debug_camera_record{Global.debug_camera};
    saved_value<std::array<glm::dvec3, 10>> m_slot_positions{Global.freefly_positions};
    saved_value<std::array<glm::dvec3, 10>> m_slot_angles{Global.freefly_angles};
    saved_value<scenario_clock> m_clock{scenario_clock_instance()};
    saved_value<bool> m_start_ready{Global.start_time_ready};
    saved_value<std::uint32_t> m_seed{Global.randomseed};
    saved_value<std::int64_t> m_start{Global.start_time};
    saved_value<std::mt19937> m_random{Global.simulation_random};
    saved_value<std::uint32_t> m_popups{ui::window_popup::count(), 0u};
    loop_host m_host;
    main_loop m_loop{m_host};
};

} // namespace program_test
