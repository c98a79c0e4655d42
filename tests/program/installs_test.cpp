// The program's installs: every hook member, factory, kind and renderer that a stand-in answers for until a folder
// installs it, with the folder that installs it. After the program's start-up installs each is found installed; with
// only the core and the application shell installed, the shell's own are installed and every other is a stand-in.
// Each case runs in a process of its own, since installs last for the process.
//
// A folder that comes to install something in the program adds its rows to `installed_rows` (and takes them from
// `awaiting_rows`, which lists what the program's folders do not install: the program still runs their stand-ins).

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

#include "application/application_mode.h"
#include "application/install.h"
#include "application/model_conversion.h"
#include "application/mouse_input.h"
#include "application/network_link.h"
#include "network/manager.h"
#include "application/program_install.h"
#include "application/script_screens.h"
#include "application/simulation_view.h"
#include "application/standin_modes.h"
#include "application/subsystem_hooks.h"
#include "application/ui_layer.h"
#include "simulation/map_objects.h"
#include "simulation/simulation_state.h"
#include "ui/map_drawing.h"
#include "audio/sound_hooks.h"
#include "cab/driver_hooks.h"
#include "core/installs.h"
#include "core/node_groups.h"
#include "core/settings_hooks.h"
#include "core/startup_hooks.h"
#include "events/basic_event.h"
#include "events/event_hooks.h"
#include "events/install.h"
#include "events/lua_host.h"
#include "gfx/renderer.h"
#include "model/model_hooks.h"
#include "model/particles.h"
#include "physics/install.h"
#include "physics/physics_hooks.h"
#include "scene/kind_hooks.h"
#include "tests/support/log_lines.h"
#include "track/track.h"
#include "vehicle/cab_hooks.h"
#include "vehicle/driver_hooks.h"

namespace
{

// One thing that can be installed, paired with a way to find out whether it is. A test asks each
// row after its installs and compares the answer with what it expects for that row.
struct row
{
    // Points at a string literal and owns nothing. report() hands its data() to a %s, so the text
    // must end in a null character, which a view into a longer string would not ensure.
    std::string_view folder; // that installs it
    std::string name;
    // Looks at the live state each time it is called, not when the row is built. Some of these
    // create a mode or a renderer to find out, and two swap an installed object out and back.
    std::function<bool()> installed;
};

#define KQ29_MEMBER(folder, table, member)                                                                             \
    row                                                                                                                \
    {                                                                                                                  \
        folder, #table "::" #member, [] { return table::installed().member != nullptr; }                               \
    }

bool renderer_registered(std::string const& Name)
{
    return gfx_renderer_factory::get_instance().create(Name) != nullptr;
}

bool event_kind_registered(std::string const& Keyword)
{
    return find_event_kind(Keyword) != nullptr;
}

// Builds the list anew on each call and asks nothing while doing so; the questions wait in the
// lambdas. One table can take members from several folders: event_hooks has rows for vehicle, ai
// and simulation, so the members are checked one by one rather than the table as a whole.
std::vector<row> installed_rows()
{
    std::vector<row> rows{
        // the application shell
        {"application", "settings_hooks::feedback_mode_set",
         [] { return settings_hooks::installed().feedback_mode_set != &settings_hooks::stand_in_feedback_mode_set; }},
        // the graphics library
        {"gfx", "settings_hooks::disable_vertex_array_objects",
         []
         {
             return settings_hooks::installed().disable_vertex_array_objects !=
                    &settings_hooks::stand_in_disable_vertex_array_objects;
         }},
        {"gfx", "renderer \"null\"", [] { return renderer_registered("null"); }},
        // the OpenGL renderers
        {"renderer_opengl", "renderer \"modern\"", [] { return renderer_registered("modern"); }},
        {"renderer_opengl", "renderer \"legacy\"", [] { return renderer_registered("legacy"); }},
        {"renderer_d3d12", "renderer \"advanced\"", [] { return renderer_registered("advanced"); }},
        {"renderer_d3d12", "renderer \"advanced_d3d12\"", [] { return renderer_registered("advanced_d3d12"); }},
        KQ29_MEMBER("renderer_d3d12", simulation::model_removal_hooks, removing),
        KQ29_MEMBER("renderer_d3d12", app_hooks, hardware_vulkan_device),
        {"renderer_opengl", "model_hooks::modelview_top",
         [] { return model_hooks::installed().modelview_top != &model_hooks::stand_in_modelview_top; }},
        {"renderer_opengl", "model_hooks::set_current_top",
         [] { return model_hooks::installed().set_current_top != &model_hooks::stand_in_set_current_top; }},
        {"renderer_opengl", "ui::map_drawing_hooks::supported",
         [] { return ui::map_drawing_hooks::installed().supported != &ui::map_drawing_hooks::stand_in_supported; }},
        KQ29_MEMBER("renderer_opengl", ui::map_drawing_hooks, draw_geometry),
        KQ29_MEMBER("renderer_opengl", ui::map_drawing_hooks, draw_geometry_range),
        KQ29_MEMBER("renderer_opengl", ui::map_drawing_hooks, update_model),
        // the models
        {"model", "model converter", [] { return make_model_converter() != nullptr; }},
        // the sound
        KQ29_MEMBER("audio", app_hooks, audio_start),
        // the scene graph
        KQ29_MEMBER("scene", app_hooks, region_release),
        {"scene", "node group registry", [] { return installed_node_group_registry() != nullptr; }},
        // the track network
        {"track", "simulation view", [] { return typeid(simulation_tables()) != typeid(empty_simulation_view); }},
        KQ29_MEMBER("track", scene::kind_hooks, build_track_geometry),
        KQ29_MEMBER("track", scene::kind_hooks, track_materials),
        KQ29_MEMBER("track", scene::kind_hooks, create_track_map_geometry),
        KQ29_MEMBER("track", scene::kind_hooks, collect_switch_geometry),
        KQ29_MEMBER("track", scene::kind_hooks, append_animated_track),
        KQ29_MEMBER("track", scene::kind_hooks, advance_animated_tracks),
        KQ29_MEMBER("track", scene::kind_hooks, update_vehicle_sounds),
        KQ29_MEMBER("track", scene::kind_hooks, track_end_at_point),
        KQ29_MEMBER("track", scene::kind_hooks, free_track_end),
        KQ29_MEMBER("track", scene::kind_hooks, join_track_ends),
        KQ29_MEMBER("track", scene::kind_hooks, track_occupants),
        KQ29_MEMBER("track", scene::kind_hooks, radio_stop_vehicles),
        KQ29_MEMBER("track", scene::kind_hooks, nearest_track_point),
        KQ29_MEMBER("track", scene::kind_hooks, build_traction_geometry),
        KQ29_MEMBER("track", scene::kind_hooks, traction_end_at_point),
        KQ29_MEMBER("track", scene::kind_hooks, wire),
        // the events
        KQ29_MEMBER("events", scene::kind_hooks, set_event_group),
        KQ29_MEMBER("events", scene::kind_hooks, export_event),
        KQ29_MEMBER("events", scene::kind_hooks, node_exportable),
        KQ29_MEMBER("events", scene::kind_hooks, launcher_name),
        KQ29_MEMBER("events", scene::kind_hooks, launcher_location),
        KQ29_MEMBER("events", scene::kind_hooks, launcher_squared_radius),
        KQ29_MEMBER("events", scene::kind_hooks, launcher_train_triggered),
        KQ29_MEMBER("events", scene::kind_hooks, launcher_conditions_met),
        KQ29_MEMBER("events", scene::kind_hooks, launcher_time_triggered),
        KQ29_MEMBER("events", scene::kind_hooks, launcher_key_triggered),
        KQ29_MEMBER("events", scene::kind_hooks, launcher_event_name),
        KQ29_MEMBER("events", track_hooks, memcell_values),
        KQ29_MEMBER("events", track_hooks, memcell_update),
        KQ29_MEMBER("events", track_hooks, find_memcell),
        KQ29_MEMBER("events", track_hooks, make_memcell),
        KQ29_MEMBER("events", track_hooks, find_event),
        KQ29_MEMBER("events", track_hooks, queue_event),
        KQ29_MEMBER("events", track_hooks, event_name),
        KQ29_MEMBER("events", track_hooks, event_delay),
        KQ29_MEMBER("events", track_hooks, model_pose),
        KQ29_MEMBER("events", track_hooks, find_instance),
        KQ29_MEMBER("events", track_hooks, set_end_event),
        KQ29_MEMBER("events", model_hooks, queue_event),
        KQ29_MEMBER("events", mouse_hooks, scenery_click),
        {"events", "script functions of the script host", [] { return Lua.script_functions().size() == 16; }},
        // the physics
        KQ29_MEMBER("physics", startup_hooks, read_load_weights),
        // the vehicles
        KQ29_MEMBER("vehicle", event_hooks, vehicle_name),
        KQ29_MEMBER("vehicle", event_hooks, own_driver),
        KQ29_MEMBER("vehicle", event_hooks, controlling_driver),
        KQ29_MEMBER("vehicle", event_hooks, driver_vehicle),
        KQ29_MEMBER("vehicle", event_hooks, find_vehicle),
        KQ29_MEMBER("vehicle", event_hooks, post_command),
        KQ29_MEMBER("vehicle", event_hooks, vehicle_data),
        KQ29_MEMBER("vehicle", physics_hooks, vehicle_physics),
        KQ29_MEMBER("vehicle", track_hooks, set_current_track),
        KQ29_MEMBER("vehicle", track_hooks, move),
        KQ29_MEMBER("vehicle", track_hooks, marked_driver),
        KQ29_MEMBER("vehicle", track_hooks, controlling_driver),
        KQ29_MEMBER("vehicle", track_hooks, update_sounds),
        KQ29_MEMBER("vehicle", audio::sound_vehicle_hooks, frame),
        KQ29_MEMBER("vehicle", audio::sound_vehicle_hooks, on_track),
        KQ29_MEMBER("vehicle", audio::sound_vehicle_hooks, occupied_cab),
        KQ29_MEMBER("vehicle", audio::sound_vehicle_hooks, soundproofing),
        KQ29_MEMBER("vehicle", scene::kind_hooks, vehicle_name),
        KQ29_MEMBER("vehicle", scene::kind_hooks, vehicle_ends),
        KQ29_MEMBER("vehicle", scene::kind_hooks, vehicle_orientation),
        KQ29_MEMBER("vehicle", scene::kind_hooks, vehicle_has_own_driver),
        KQ29_MEMBER("vehicle", scene::kind_hooks, pantograph),
        KQ29_MEMBER("vehicle", scene::kind_hooks, break_pantograph),
        KQ29_MEMBER("vehicle", scene::kind_hooks, player_vehicle),
        KQ29_MEMBER("vehicle", model_hooks, parse_skin_set),
        KQ29_MEMBER("vehicle", smoke_vehicle_hooks, state),
        // the cabs
        KQ29_MEMBER("cab", vehicle_cab_hooks, release_cab),
        KQ29_MEMBER("cab", vehicle_cab_hooks, release_cabs),
        KQ29_MEMBER("cab", vehicle_cab_hooks, advance_cab_distance),
        KQ29_MEMBER("cab", vehicle_cab_hooks, driven_vehicle),
        KQ29_MEMBER("cab", vehicle_cab_hooks, driven_cab),
        // the AI drivers
        KQ29_MEMBER("ai", event_hooks, primary_driver),
        KQ29_MEMBER("ai", event_hooks, seconds_to_departure),
        KQ29_MEMBER("ai", event_hooks, handle_external_command),
        KQ29_MEMBER("ai", event_hooks, driver_data),
        KQ29_MEMBER("ai", track_hooks, train_name),
        KQ29_MEMBER("ai", vehicle_driver_hooks, create),
        KQ29_MEMBER("ai", vehicle_driver_hooks, destroy),
        KQ29_MEMBER("ai", vehicle_driver_hooks, vehicle),
        KQ29_MEMBER("ai", vehicle_driver_hooks, travel_direction),
        KQ29_MEMBER("ai", vehicle_driver_hooks, advance_distance),
        KQ29_MEMBER("ai", vehicle_driver_hooks, update),
        KQ29_MEMBER("ai", vehicle_driver_hooks, activity),
        KQ29_MEMBER("ai", vehicle_driver_hooks, train_name),
        KQ29_MEMBER("ai", vehicle_driver_hooks, timetable),
        KQ29_MEMBER("ai", vehicle_driver_hooks, set_assignment),
        KQ29_MEMBER("ai", cab_driver_hooks, set_radio_channel),
        KQ29_MEMBER("ai", cab_driver_hooks, door_flags),
        KQ29_MEMBER("ai", cab_driver_hooks, converter_overload),
        KQ29_MEMBER("ai", cab_driver_hooks, set_ai_control),
        KQ29_MEMBER("ai", cab_driver_hooks, sync_direction),
        KQ29_MEMBER("ai", event_hooks, handle_command),
        KQ29_MEMBER("ai", track_hooks, has_unit_bit),
        KQ29_MEMBER("ai", track_hooks, update_unit_mask),
        KQ29_MEMBER("ai", vehicle_driver_hooks, speed_table_event_state),
        KQ29_MEMBER("ai", vehicle_driver_hooks, handle_command),
        KQ29_MEMBER("ai", vehicle_driver_hooks, check_consist),
        KQ29_MEMBER("ai", vehicle_driver_hooks, init_direction_from_motion),
        // the driving mode
        {"ui", "mode 2 (the driving mode)",
         [] { return dynamic_cast<standin::idle_mode*>(make_mode(mode_id::driver).get()) == nullptr; }},
        KQ29_MEMBER("ai", cab_driver_hooks, screen_values),
        KQ29_MEMBER("ai", cab_driver_hooks, export_timetable),
        // the scenario
        KQ29_MEMBER("simulation", event_hooks, find_sound),
        KQ29_MEMBER("simulation", event_hooks, radio_message),
        KQ29_MEMBER("simulation", app_hooks, simulation_update),
        {"simulation", "settings_hooks::set_season_and_weather",
         [] {
             return settings_hooks::installed().set_season_and_weather !=
                    &settings_hooks::stand_in_set_season_and_weather;
         }},
        {"simulation", "mode 1 (the scenario loader)", [] { return make_mode(mode_id::scenarioloader) != nullptr; }},
        {"ui", "the map objects' builder",
         [] {
             // The install function hands back the builder it replaces, so putting in null for a
             // moment is how the current one is read.
             auto const current = map::install_build_map_objects(nullptr);
             // Puts the same builder back at once; otherwise asking the question would leave the
             // process without one. If there was none, null goes back in and nothing changes.
             map::install_build_map_objects(current);
             return current != nullptr;
         }},
        // the user interface's library
        {"ui", "the user-interface layers' back-end",
         [] {
             // Takes the back-end out, and its ownership with it, leaving an empty pointer in its
             // place until it goes back below.
             auto current = ui_layer::install_backend(nullptr);
             // The type has to be read before the move on the next line empties current.
             bool const real = dynamic_cast<ui_backend_standin*>(current.get()) == nullptr;
             // Handed back by move because current holds the object; without this line the program
             // would be left with no back-end after the check.
             ui_layer::install_backend(std::move(current));
             return real;
         }},
        // the multiplayer network
        {"network", "network manager",
         [] { return dynamic_cast<network::standin_manager*>(network::make_manager().get()) == nullptr; }},
        {"network", "the TCP transport", [] { return network::backend_registry::find("tcp") != nullptr; }},
        // the screen scripts
        KQ29_MEMBER("python", dictionary_hooks, export_timetable),
        KQ29_MEMBER("python", script_screen_hooks, open_window),
        {"python", "script screens",
         [] { return dynamic_cast<script_screens_standin*>(make_script_screen_tasks().get()) == nullptr; }},
        // the launcher
        {"launcher", "mode 0 (the launcher)",
         [] { return dynamic_cast<standin::idle_mode*>(make_mode(mode_id::launcher).get()) == nullptr; }},
        // the scenery editor
        {"editor", "mode 3 (the editor)",
         [] { return dynamic_cast<standin::idle_mode*>(make_mode(mode_id::editor).get()) == nullptr; }},
    };
    for (char const* keyword :
         {"addvalues", "animation", "copyvalues", "friction", "getvalues", "lights", "logvalues", "message", "multiple",
          "putvalues", "sound", "switch", "texture", "trackvel", "updatevalues", "visible", "voltage", "whois"})
    {
        // The keyword is captured by value: it is a pointer to a string literal, which outlives
        // the loop and the returned list, while a reference to the loop variable would dangle by
        // the time the row is asked.
        rows.push_back({"events", std::string("event kind \"") + keyword + "\"",
                        [keyword] { return event_kind_registered(keyword); }});
    }
    return rows;
}

// What the program's folders do not install: the stand-ins answer for them in the program. The folder named is the
// one that installs the row where that folder exists but the program does not link it yet; empty where no folder
// installs the row so far.
std::vector<row> awaiting_rows()
{
    // The tables named here also have members in the list above, so a folder that fills part of a
    // table need not fill these. Once the start-up installs provide one of them, the start-up test
    // fails until its row moves.
    std::vector<row> rows{
        KQ29_MEMBER("", track_hooks, receive_radio_stop),
        KQ29_MEMBER("", cab_driver_hooks, helper_button),
        KQ29_MEMBER("", mouse_hooks, screen_touch),
    };
    return rows;
}

#undef KQ29_MEMBER

// Writes a line to the standard error for each row whose state is not the one expected; the process's exit code is
// the count of such rows, which the death test's matcher reads.
int report(std::vector<row> const& Rows, bool (*Expected)(row const&))
{
    // Becomes the process's exit status, added up over both lists. Together they hold fewer than
    // 256 rows, so the sum cannot wrap round to 0, which would read as success, on a system that
    // keeps only eight bits of the status.
    int wrong = 0;
    for (auto const& entry : Rows)
    {
        // Asked once and kept, since the answer is used twice and asking can create or swap
        // objects.
        bool const installed = entry.installed();
        if (installed != Expected(entry))
        {
            std::fprintf(stderr, "%s: %s (folder %s)\n", entry.name.c_str(), installed ? "installed" : "a stand-in",
                         entry.folder.empty() ? "none yet" : entry.folder.data());
            ++wrong;
        }
    }
    return wrong;
}

class program_installs : public ::testing::Test
{
protected:
    // The threadsafe style starts the test program again for the child and runs just this test in
    // it, so the child does not inherit installs made in the parent. GoogleTest restores its flags
    // after each test, hence the setting here and not once for the program.
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

// In a process of its own: after the installs, each row of the program is installed when Expected says so and a
// stand-in otherwise; no awaited row is installed.
void expect_rows_after(void (*Install)(), bool (*Expected)(row const&))
{
    // Install runs in the child only. _Exit ends it without static destructors or exit handlers,
    // so taking a partly installed program down cannot change the status. Code 0 thus means that
    // no row was wrong, and the empty pattern accepts whatever was written to the standard error.
    EXPECT_EXIT(
        {
            Install();
            std::_Exit(report(installed_rows(), Expected) + report(awaiting_rows(), [](row const&) { return false; }));
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(program_installs, after_start_up_every_row_is_installed_by_its_folder)
{
    expect_rows_after(&install_program_folders, [](row const&) { return true; });
}

TEST_F(program_installs, with_only_the_shell_installed_the_stand_ins_answer)
{
    expect_rows_after(&application::install, [](row const& Entry) { return Entry.folder == "application"; });
}

std::vector<std::string> forgotten_lines()
{
    // Compared as a whole vector, so the wording, the order and the number of lines all have to
    // match; a repeated line fails the test just as a missing one does.
    return {"Stand-ins answer for vehicle: vehicle::install() was not called",
            "Stand-ins answer for ai: ai::install() was not called",
            "Stand-ins answer for simulation: simulation::install() was not called"};
}

// A program that forgets the install() of the vehicles and of the folders above them that fill the same tables hears
// of each once, at the first use of one of their stand-ins.
TEST_F(program_installs, a_forgotten_install_is_named_once_at_the_first_use_of_its_stand_ins)
{
    // Physics and events are installed before the log is captured, so only lines from the reads
    // that follow are compared. Each read must find null, and with && a failed one skips those
    // after it. The vehicle folder fills all three members read, so its line shows the once-only
    // rule; ai and simulation come in through event_hooks, which they fill too.
    EXPECT_EXIT(
        {
            physics::install();
            events::install();
            log_lines const log;
            bool const answered = physics_hooks::installed().vehicle_physics == nullptr &&
                                  audio::sound_vehicle_hooks::installed().frame == nullptr &&
                                  event_hooks::installed().vehicle_name == nullptr;
            auto const lines = log.take();
            for (auto const& line : lines)
            {
                // Echoes the captured lines, so that a failure shows what was logged instead of
                // just status 1.
                std::fprintf(stderr, "logged: %s\n", line.c_str());
            }
            bool const once = lines == forgotten_lines();
            std::_Exit(answered && once ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
