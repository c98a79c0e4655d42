/*
 * Runs the driving mode frame by frame: update() advances the simulation by simulated time and the
 * devices, interface and cameras by real time, while the input callbacks change state between
 * frames. Entering a vehicle takes several frames: enter() or the F5 key posts a command and
 * stores the vehicle's name, and take_over_pending_train() finishes the job once a train of that
 * name exists. Vehicles can leave the table at run time, so the raw pointers kept here are checked
 * against it before they are followed. The constructor must come before init(), and init() before
 * the devices are polled.
 */
#include "ui/driver_mode.h"

#include "application/application.h"
#include "application/command_queue.h"
#include "application/pokeys.h"
#include "application/ui_layer.h"
#include "audio/audio_renderer.h"
#include "audio/sound_transcripts.h"
#include "cab/driver_hooks.h"
#include "cab/train_table.h"
#include "core/globals.h"
#include "core/log.h"
#include "core/scenario_clock.h"
#include "core/timer.h"
#include "core/translation.h"
#include "events/event_scheduler.h"
#include "gfx/renderer.h"
#include "model/particles.h"
#include "scene/region.h"
#include "scene/scene_node.h"
#include "simulation/simulation_state.h"
#include "simulation/system_memcells.h"
#include "simulation/world_environment.h"
#include "ui/driver_ui.h"
#include "ui/driving_cameras.h"
#include "vehicle/dynamic_object.h"
#include "vehicle/light_array.h"
#include "vehicle/vehicle_table.h"

#include <GLFW/glfw3.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <unordered_map>

// Reassigned in update() only on frames that have simulated time; on other frames the last value
// stays unless forget_removed_vehicles() nulls it.
TDynamicObject* player_vehicle = nullptr;

namespace ui
{

namespace
{

constexpr double real_time_period = 0.02; // of the input devices, the transcripts and the user interface
// after a long stall (a suspended machine, a debugger) the real-time loop catches up this far and drops the rest
constexpr int real_time_rounds_limit = 50;

constexpr command_id entervehicle = command_named("entervehicle");
constexpr command_id aidriverdisable = command_named("aidriverdisable");
constexpr command_id queueevent = command_named("queueevent");

// The clock counts nanoseconds, so 2,500,000 ticks give 2500. The integer division drops what is
// below a microsecond; callers divide by 1000.0 once more to get milliseconds.
std::int64_t microseconds_since(std::int64_t start)
{
    return (timer_clock_now() - start) / 1000;
}

// The names the log line gives the keys that the window system does not name.
char const* own_key_name(int key)
{
    switch (key)
    {
    case GLFW_KEY_SPACE:
        return "Space";
    case GLFW_KEY_ESCAPE:
        return "Esc";
    case GLFW_KEY_ENTER:
        return "Enter";
    case GLFW_KEY_TAB:
        return "Tab";
    case GLFW_KEY_INSERT:
        return "Insert";
    case GLFW_KEY_DELETE:
        return "Delete";
    case GLFW_KEY_HOME:
        return "Home";
    case GLFW_KEY_END:
        return "End";
    case GLFW_KEY_PAUSE:
        return "Pause";
    default:
        break;
    }
    // Indexed by the distance from F1, which works because GLFW numbers F1 to F12 consecutively:
    // F5 gives index 4.
    static constexpr char const* function_keys[] = {"F1", "F2", "F3", "F4",  "F5",  "F6",
                                                    "F7", "F8", "F9", "F10", "F11", "F12"};
    if (key >= GLFW_KEY_F1 && key <= GLFW_KEY_F12)
    {
        return function_keys[key - GLFW_KEY_F1];
    }
    return nullptr;
}

// Returns an empty string for a key that neither GLFW nor own_key_name() can name, and
// handle_own_key() then logs nothing. The result is a std::string because GLFW's own pointer need
// not outlive the next call.
std::string key_name(int key)
{
    // the window system names the printable keys of the keyboard's layout once it runs, and none before
    if (char const* name = glfwGetKeyName(key, 0); name != nullptr)
    {
        return name;
    }
    char const* name = own_key_name(key);
    return name != nullptr ? name : std::string{};
}

// Prints six decimals whatever the size of the value, so 12.5 becomes "12.500000". snprintf cuts
// the text at the buffer's end instead of overrunning it.
std::string fixed6(double value)
{
    char text[64];
    std::snprintf(text, sizeof(text), "%f", value);
    return text;
}

void post_simple(command_id command, double param1, double param2, glm::vec3 location, std::string_view text = {})
{
    post_command(command, param1, param2, command_press, 0, location, text);
}

} // namespace

// The batches of the result always add up to the bounded dt. For example 0.115 s gives n = 12
// steps of about 0.00958 s: one batch of 12 without full physics, or batches of 5, 5 and 2 with
// it.
std::vector<sub_step> split_frame_time(double dt, bool full_physics)
{
    dt = std::clamp(dt, 0.0, 1.0);
    // An empty result tells update() to skip its whole simulated-time section, which is how a
    // frame without simulated time leaves trains, events and lights alone.
    if (!(dt > 0.0))
    {
        return {};
    }
    int n = 1;
    if (dt > 0.01)
    {
        n = static_cast<int>(std::ceil(dt / 0.01));
    }
    double const sub = dt / n;
    if (full_physics && n >= 5)
    {
        // Integer division gives the number of full batches; the remainder, when there is one,
        // follows as a shorter last batch with the same step length.
        std::vector<sub_step> steps(static_cast<std::size_t>(n / 5), sub_step{sub, 5});
        if (n % 5 != 0)
        {
            steps.push_back({sub, n % 5});
        }
        return steps;
    }
    return {{sub, n}};
}

// PoKeys is used in three stages: Init here, Open in init(), and Shutdown in the destructor.
driver_mode::driver_mode()
{
    m_userinterface = std::make_shared<driver_ui>();
    PoKeys::Init();
}

// The telemetry and the serial link are released by hand so that they are gone before PoKeys shuts
// down; left to the members' own destruction they would outlive it.
driver_mode::~driver_mode()
{
    m_pending_train_name.clear();
    m_telemetry.reset();
    m_uart.reset(); // its final frame puts the panel's outputs off
    PoKeys::Shutdown();
}

// Only the keyboard and the mouse decide the result, and the mouse is not tried when the keyboard
// fails. The optional devices are set up in either case and cannot make the mode fail.
bool driver_mode::init()
{
    bool result = m_keyboard.init();
    if (result)
    {
        result = m_mouse.init();
    }
    if (Global.input_gamepad)
    {
        m_gamepad.init();
    }
    if (Global.uart.enable)
    {
        // The old link is destroyed before the new one is built. With the assignment alone, a
        // second init() would construct the new link while the old one still existed.
        m_uart.reset();
        m_uart = std::make_unique<uart_link>();
        m_uart->load_bindings();
    }
    if (Global.motiontelemetry.enable)
    {
        m_telemetry.reset();
        m_telemetry = std::make_unique<motion_telemetry>();
    }
    PoKeys::Open();
    return result;
}

// Starts in free flight at camera slot 0 even when a player train is wanted, because the cab does
// not exist yet: the command is only queued here, and the view moves inside when
// take_over_pending_train() finds the train.
void driver_mode::enter()
{
    std::string const wanted = Global.humanctrlvehicle;
    TDynamicObject* const vehicle = wanted != "ghostview" ? simulation::Vehicles.find(wanted) : nullptr;

    m_main_camera.Init(Global.freefly_positions[0], Global.freefly_angles[0], nullptr);
    freefly = true;
    m_debug_camera = m_main_camera;
    publish_cameras(m_main_camera, m_debug_camera);

    if (vehicle != nullptr)
    {
        write_log("Trying to enter player train, \"" + wanted + "\"");
        post_simple(entervehicle, 0.0, 0.0, glm::vec3(vehicle->Position), wanted);
        // The vehicle's own name is stored, since this is the key later looked up in the train
        // table.
        m_pending_train_name = vehicle->Name;
    }
    else if (wanted != "ghostview")
    {
        write_error_log("Bad scenario: failed to locate player train, \"" + wanted + "\"");
        // Besides recording that there is no player train, this value lets update() declare the
        // simulation ready; otherwise it would wait for a cab that never comes.
        Global.humanctrlvehicle = "ghostview";
    }

    // Looks the events up once, as "keyctrl00" to "keyctrl09", so that a key press only needs its
    // digit as index. Entries may be null, and handle_own_key() tests for that.
    for (int i = 0; i < 10; ++i)
    {
        m_keyctrl_events[static_cast<std::size_t>(i)] =
            simulation::Events.find_event("keyctrl0" + std::to_string(i));
    }
    timer_skip_frame();
    set_picking_mode(!Global.captureonstart);
}

// Works in two passes: it collects the non-null pointers, then walks the vehicle table once and
// nulls those not met there. Kept pointers are only compared, never followed, because their
// vehicles may already be destroyed. A new member that keeps a vehicle pointer must be added to
// both the keep and the forget list.
void driver_mode::forget_removed_vehicles()
{
    std::vector<TDynamicObject*> kept;
    kept.reserve(8);
    auto keep = [&kept](TDynamicObject*& pointer)
    {
        if (pointer != nullptr)
        {
            kept.push_back(pointer);
        }
    };
    keep(m_last_looked_at);
    keep(m_main_camera.vehicle);
    keep(m_debug_camera.vehicle);
    keep(player_vehicle);
    for (auto& view : m_saved_external_views)
    {
        keep(view.vehicle);
    }
    // the panels read the published copies before this frame publishes anew
    auto republish = [this]
    {
        auto const& published = published_cameras();
        if (published.main.vehicle != m_main_camera.vehicle || published.debug.vehicle != m_debug_camera.vehicle)
        {
            publish_cameras(m_main_camera, m_debug_camera);
        }
    };
    // With nothing kept there is no need to walk the table, but the published cameras may still
    // name a vehicle that the mode's own cameras have dropped, so they are compared all the same.
    if (kept.empty())
    {
        republish();
        return;
    }
    std::vector<TDynamicObject*> present;
    for (auto const& slot : simulation::Vehicles)
    {
        if (slot && std::find(kept.begin(), kept.end(), slot.get()) != kept.end())
        {
            present.push_back(slot.get());
        }
    }
    auto forget = [&present](TDynamicObject*& pointer)
    {
        if (pointer != nullptr && std::find(present.begin(), present.end(), pointer) == present.end())
        {
            pointer = nullptr;
        }
    };
    forget(m_last_looked_at);
    forget(m_main_camera.vehicle);
    forget(m_debug_camera.vehicle);
    forget(player_vehicle);
    for (auto& view : m_saved_external_views)
    {
        forget(view.vehicle);
    }
    republish();
}

// Called on each frame with simulated time and does nothing until the train appears, so the name
// may stay pending for many frames. Clearing the name at the end makes the takeover happen once.
void driver_mode::take_over_pending_train()
{
    if (m_pending_train_name.empty())
    {
        return;
    }
    TDriverCab* const train = simulation::Trains.find(m_pending_train_name);
    if (train == nullptr)
    {
        return;
    }
    Global.humanctrlvehicle = m_pending_train_name;
    // Set before toggle_cab_view(), because the cab view cannot be entered without a player train.
    simulation::PlayerTrain = train;
    toggle_cab_view();
    post_simple(aidriverdisable, 0.0, 0.0, glm::vec3(0.f));
    m_pending_train_name.clear();
}

// The order matters: stale pointers go first, simulated time runs before the commands, and the
// camera is placed after both, so that it sees where the vehicles ended up. Always returns true.
bool driver_mode::update()
{
    // 1. time
    timer_update(Global.pause_state != 0);
    std::int64_t const update_start = timer_clock_now();
    // A frame longer than one second is simulated as one second and the rest is dropped, so a slow
    // frame cannot make the next one ever slower.
    double const dt = std::clamp(timer_sim_delta(), 0.0, 1.0);
    forget_removed_vehicles();

    // 2. clock, cells, sky
    simulation::publish_clock();
    simulation::refresh_system_memcells();
    simulation::Environment.update();

    // 3. the simulated time
    auto const steps = split_frame_time(dt, Global.fullphysics);
    if (!steps.empty())
    {
        scenario_clock_instance().advance(dt);
        m_sim_time_accumulator += dt;

        std::int64_t const physics_start = timer_clock_now();
        for (auto const& step : steps)
        {
            simulation::update(step.step, step.iterations);
        }
        // A decaying sum, not a plain mean: a steady 4 ms per frame settles at 4 / (1 - 0.95) =
        // 80.
        m_physics_time = static_cast<double>(microseconds_since(physics_start)) / 1000.0 + 0.95 * m_physics_time;
        // Checked again because the steps just run may have removed vehicles, and the cab shake
        // below follows the camera's pointer.
        forget_removed_vehicles();

        // Runs the shake in fixed steps whatever the frame rate, carrying the remainder over: 0.02
        // s held plus a frame of 0.05 s gives three rounds and leaves 0.01 s. m_shake_period is
        // only the threshold; the step and the amount taken off are written as 0.02, so all three
        // must change together. Time is used up even when the camera has no vehicle, so no backlog
        // builds up.
        while (m_sim_time_accumulator >= m_shake_period)
        {
            if (m_main_camera.vehicle != nullptr)
            {
                m_main_camera.vehicle->UpdateCabShake(0.02);
            }
            m_sim_time_accumulator -= 0.02;
        }

        take_over_pending_train();
        // Keeps the view in line with the train: a view left in a cab without a player train is
        // switched out, and one tied to another vehicle than the train's is placed anew.
        if (simulation::PlayerTrain == nullptr && !freefly)
        {
            toggle_cab_view();
        }
        else if (simulation::PlayerTrain != nullptr && !freefly &&
                 m_main_camera.vehicle != simulation::PlayerTrain->Vehicle)
        {
            enter_cab_view();
        }
        player_vehicle = simulation::PlayerTrain != nullptr ? simulation::PlayerTrain->Vehicle : nullptr;

        // Trains, events, launchers and lights run once per frame after all sub-steps, so the
        // trains get the whole dt and not a sub-step.
        simulation::Trains.update(dt);
        simulation::Events.update();
        if (simulation::Region)
        {
            simulation::Region->update_launchers();
        }
        simulation::Lights.update();
    }

    // 4. the simulation's commands
    double const rt = timer_real_delta();
    // Outside the simulated-time block on purpose of effect: commands are carried out on frames
    // without simulated time too, so they still work during a pause.
    simulation::process_commands();
    // the report of a pause runs on real time: a paused simulation has no simulated time to run it on
    m_pause_watch.update(rt);

    // 5. devices, transcripts and user interface at most 50 times a second
    m_real_time_accumulator += rt;
    int rounds = 0;
    while (m_real_time_accumulator >= real_time_period)
    {
        // Tested before each round, so at most 50 rounds, or 1 s of real time, run in a frame.
        // After a stall of 1.5 s the remaining 0.5 s is discarded here.
        if (rounds == real_time_rounds_limit)
        {
            m_real_time_accumulator = 0.0;
            break;
        }
        PoKeys::Poll(real_time_period);
        audio::Transcripts.update();
        if (ui())
        {
            ui()->update();
        }
        for (TViewCamera* camera : {&m_main_camera, &m_debug_camera})
        {
            // The damping is per round of 0.02 s and so does not depend on the frame rate. Without
            // new input a speed of 1.0 falls below 0.01 on the eleventh round (0.65 to the power
            // 11 is about 0.0088) and is then set to zero, which ends the endless tail.
            camera->velocity *= 0.65;
            for (int axis = 0; axis < 3; ++axis)
            {
                if (std::abs(camera->velocity[axis]) < 0.01)
                {
                    camera->velocity[axis] = 0.0;
                }
            }
        }
        // One rebuild is enough however many rounds catch up. A frame too short for a round keeps
        // the previous text.
        if (rounds == 0)
        {
            refresh_tooltip();
        }
        m_real_time_accumulator -= real_time_period;
        ++rounds;
    }

    // 6. camera, weather, sounds, renderer
    update_camera(rt);
    simulation::Environment.update_precipitation();
    // Measured at this point, so the average leaves out the sounds, the particles and the
    // renderer's update.
    m_update_time = static_cast<double>(microseconds_since(update_start)) / 1000.0 + 0.95 * m_update_time;
    if (simulation::Region)
    {
        simulation::Region->update_sounds();
    }
    // The audio gets no elapsed time during a pause, while the camera and the renderer go on with
    // real time.
    audio::renderer().update(Global.pause_state != 0 ? 0.0 : rt);
    simulation::Particles.update();
    if (current_renderer)
    {
        current_renderer->update(rt);
    }

    // 7. ready once the cab is in and its train taken from the AI driver, or there is none to wait for: until then
    // no AI driver acts, so the player's train stands as it was loaded however long the first frames take; in a
    // network session, where every peer waits for a cab of its own, ready after the first step that simulated time,
    // the same step on every peer
    bool const networked = !Global.network_server.empty() || Global.network_client.has_value();
    auto const taken_over = [](TDriverCab const& Train)
    {
        auto const* driver = Train.Vehicle != nullptr ? Train.Vehicle->OwnDriver.get() : nullptr;
        return Train.Loaded && (driver == nullptr || !cab_driver::ai_mode(*driver));
    };
    bool const in_cab = simulation::PlayerTrain != nullptr && taken_over(*simulation::PlayerTrain);
    bool const ready = networked ? !steps.empty() : in_cab || Global.humanctrlvehicle == "ghostview";
    // Latched: once ready, the simulation stays so even if the player later leaves the cab.
    simulation::is_ready = simulation::is_ready || ready;
    return true;
}

// The text is cleared first, so every path that finds nothing leaves no tooltip. The cab part
// needs free flight off and the scenery part needs it on, so at most one of them fills the text.
void driver_mode::refresh_tooltip()
{
    if (!ui())
    {
        return;
    }
    std::string& tooltip = ui()->tooltip;
    tooltip.clear();
    TDriverCab* const train = simulation::PlayerTrain;
    if (train != nullptr && !freefly && current_renderer)
    {
        TSubModel* const picked = current_renderer->last_picked_control();
        if (debugmode)
        {
            tooltip = picked != nullptr ? train->ControlNameForSubModel(picked) : std::string{};
        }
        else
        {
            std::string const name = train->ControlNameForSubModel(picked);
            if (!name.empty())
            {
                command_pair const commands = m_mouse.bindings(name);
                std::string hint = binding_hint_text(commands);
                if (hint.empty())
                {
                    hint = binding_hint_text(hint_fallback(commands.first));
                }
                if (hint.empty())
                {
                    hint = binding_hint_text(hint_fallback(commands.second));
                }
                std::string const label = translation_table_instance().cab_control_label(name);
                // The outer brackets added here complete the inner "] [" of a two-key hint: label
                // "Brake" with hint "a] [b" becomes "Brake [a] [b]".
                tooltip = hint.empty() ? label : label + " [" + hint + "]";
            }
        }
    }
    if (Global.cab_control_mouse_mode && freefly && debugmode && current_renderer)
    {
        scene::basic_node const* const node = current_renderer->last_picked_node();
        tooltip = node != nullptr ? node->name() : std::string{};
    }
}

// A negative id means no command and gives an empty part, so a pair of (-1, -1) yields an empty
// string.
std::string driver_mode::binding_hint_text(command_pair commands) const
{
    std::string const a = commands.first >= 0 ? m_keyboard.binding_hint(commands.first) : std::string{};
    std::string const b = commands.second >= 0 ? m_keyboard.binding_hint(commands.second) : std::string{};
    if (!a.empty() && !b.empty())
    {
        return a + "] [" + b;
    }
    return !a.empty() ? a : b;
}

driver_mode::command_pair driver_mode::hint_fallback(command_id command)
{
    // Built on the first call and shared afterwards. A command that sets a value maps to its
    // increase and decrease pair; a one-way switch command maps to its toggle with -1 as the
    // second.
    static std::unordered_map<command_id, command_pair> const hint_fallback_table{
        {command_named("mastercontrollerset"),
         {command_named("mastercontrollerincrease"), command_named("mastercontrollerdecrease")}},
        {command_named("secondcontrollerset"),
         {command_named("secondcontrollerincrease"), command_named("secondcontrollerdecrease")}},
        {command_named("trainbrakeset"), {command_named("trainbrakeincrease"), command_named("trainbrakedecrease")}},
        {command_named("independentbrakeset"),
         {command_named("independentbrakeincrease"), command_named("independentbrakedecrease")}},
        {command_named("linebreakeropen"), {command_named("linebreakertoggle"), -1}},
        {command_named("linebreakerclose"), {command_named("linebreakertoggle"), -1}},
        {command_named("pantographlowerfront"), {command_named("pantographtogglefront"), -1}},
        {command_named("pantographlowerrear"), {command_named("pantographtogglerear"), -1}},
        {command_named("compartmentlightsenable"), {command_named("compartmentlightstoggle"), -1}},
        {command_named("compartmentlightsdisable"), {command_named("compartmentlightstoggle"), -1}},
        {command_named("batteryenable"), {command_named("batterytoggle"), -1}},
        {command_named("batterydisable"), {command_named("batterytoggle"), -1}},
    };
    auto const row = hint_fallback_table.find(command);
    return row != hint_fallback_table.end() ? row->second : command_pair{-1, -1};
}

// Leaving picking mode saves the cursor's place before moving it to the origin, and entering it
// again puts the cursor back there. Until something has been saved that place is (0, 0).
void driver_mode::set_picking_mode(bool on)
{
    if (on)
    {
        Application.set_cursor_pos(m_saved_cursor.x, m_saved_cursor.y);
        Application.set_cursor_mode(GLFW_CURSOR_NORMAL);
    }
    else
    {
        m_saved_cursor = {Global.cursor_position[0], Global.cursor_position[1]};
        Application.set_cursor_mode(GLFW_CURSOR_DISABLED);
        Application.set_cursor_pos(0.0, 0.0);
    }
    Global.cab_control_mouse_mode = on;
}

// The modifier flags are stored before any handler may take the key, so they stay current even for
// keys used up by the interface or the bindings; handle_own_key() reads them from Global.
void driver_mode::on_key(int key, int /*scancode*/, int action, int mods)
{
    Global.shift_state = (mods & GLFW_MOD_SHIFT) != 0;
    Global.ctrl_state = (mods & GLFW_MOD_CONTROL) != 0;
    Global.alt_state = (mods & GLFW_MOD_ALT) != 0;

    if ((mods & (GLFW_MOD_SHIFT | GLFW_MOD_CONTROL | GLFW_MOD_ALT)) == 0 && ui() && ui()->on_key(key, action))
    {
        return;
    }
    if (m_keyboard.key(key, action))
    {
        return;
    }
    if (Global.mousecontrol && (key == GLFW_KEY_LEFT_ALT || key == GLFW_KEY_RIGHT_ALT) && action == GLFW_PRESS)
    {
        set_picking_mode(!Global.cab_control_mouse_mode);
    }
    else if (action == GLFW_RELEASE)
    {
        // Releases stop here, after the interface and the bindings have had their chance, so the
        // mode's own keys act on presses and repeats only.
        return;
    }
    handle_own_key(key);
}

void driver_mode::handle_own_key(int key)
{
    if (std::string const name = key_name(key); !name.empty())
    {
        write_log(std::string("Key pressed: ") + (Global.shift_state ? "[Shift]+" : "") +
                  (Global.ctrl_state ? "[Ctrl]+" : "") + "[" + name + "]");
    }

    if (key >= GLFW_KEY_0 && key <= GLFW_KEY_9)
    {
        auto const digit = static_cast<std::size_t>(key - GLFW_KEY_0);
        if (Global.shift_state)
        {
            // The scenery event is not run directly but posted by name as a command, and not at
            // all during a pause or when the scenario has no event for the digit.
            if (Global.pause_state == 0 && m_keyctrl_events[digit] != nullptr)
            {
                post_simple(queueevent, 0.0, 0.0, glm::vec3(0.f), m_keyctrl_events[digit]->name());
            }
        }
        else if (Global.ctrl_state && freefly && m_main_camera.vehicle == nullptr)
        {
            glm::dvec3& slot_position = Global.freefly_positions[digit];
            glm::dvec3& slot_angles = Global.freefly_angles[digit];
            // A position of exactly zero marks an unused slot: the first Ctrl+digit stores the
            // camera, and later ones recall it. Both references point into Global, so the
            // assignments change the slots themselves.
            if (slot_position == glm::dvec3(0.0))
            {
                slot_position = m_main_camera.position;
                slot_angles = {m_main_camera.pitch, m_main_camera.yaw, m_main_camera.roll};
                constexpr double degrees = 57.29577951308232;
                // Angles are kept in radians and logged in degrees: 0.5 is written as 28.647890.
                write_log("camera " + fixed6(slot_position.x) + " " + fixed6(slot_position.y) + " " +
                          fixed6(slot_position.z) + " " + fixed6(slot_angles.x * degrees) + " " +
                          fixed6(slot_angles.y * degrees) + " " + fixed6(slot_angles.z * degrees) + " " +
                          std::to_string(digit) + " endcamera");
            }
            else
            {
                Global.camera.position = slot_position;
                m_main_camera.Init(slot_position, slot_angles, nullptr);
            }
        }
        return;
    }

    switch (key)
    {
    case GLFW_KEY_F4:
        if (Global.shift_state)
        {
            cycle_external_view();
        }
        else
        {
            toggle_cab_view();
        }
        break;
    case GLFW_KEY_F5:
        if (freefly && m_main_camera.vehicle == nullptr && simulation::Region)
        {
            auto const hit = simulation::Region->find_vehicle(m_main_camera.position, 50.f, false, false);
            if (hit.vehicle != nullptr)
            {
                TDriverCab* const train = simulation::PlayerTrain;
                // Without a player train the requester is 0.
                double const requester = train != nullptr ? train->NetworkId() : 0;
                post_simple(entervehicle, Global.ctrl_state ? 2.0 : 0.0, requester, glm::vec3(hit.vehicle->Position),
                            hit.vehicle->Name);
                // Marks the vehicle for take_over_pending_train(), replacing any name still
                // pending.
                m_pending_train_name = hit.vehicle->Name;
            }
        }
        break;
    case GLFW_KEY_F6:
        if (debugmode)
        {
            // Both modifiers are tested first, since Ctrl+Shift would otherwise match the Ctrl
            // case and give 20 instead of 60.
            Global.timespeed = Global.ctrl_state && Global.shift_state ? 60.0
                               : Global.ctrl_state                     ? 20.0
                               : Global.shift_state                    ? 5.0
                                                                       : Global.default_timespeed;
        }
        break;
    case GLFW_KEY_F7:
        if (debugmode)
        {
            // The same order applies here: both modifiers, then Ctrl, then none. Shift alone does
            // nothing.
            if (Global.ctrl_state && Global.shift_state)
            {
                debug_camera_active = !debug_camera_active;
            }
            else if (Global.ctrl_state)
            {
                Global.daylight_override = !Global.daylight_override;
                simulation::Environment.toggle_daylight_override();
            }
            else if (!Global.shift_state)
            {
                Global.wireframe = !Global.wireframe;
            }
        }
        break;
    case GLFW_KEY_F11:
        if (!Global.ctrl_state && !Global.shift_state)
        {
            Application.push_mode(mode_id::editor);
        }
        break;
    default:
        break;
    }
}

void driver_mode::on_cursor_pos(double x, double y)
{
    if (ui() && ui()->on_cursor_pos(x, y))
    {
        return;
    }
    if (!Global.cab_control_mouse_mode)
    {
        // While captured, the cursor goes back to the origin after each movement, so the next
        // position reported is again an offset from (0, 0).
        Application.set_cursor_pos(0.0, 0.0);
    }
    m_mouse.move(x, y);
}

void driver_mode::on_mouse_button(int button, int action, int mods)
{
    if (ui() && ui()->on_mouse_button(button, action, mods))
    {
        return;
    }
    m_mouse.button(button, action);
}

// Unlike buttons and movement, the wheel goes straight to the mouse handler without asking the
// interface.
void driver_mode::on_scroll(double /*xoffset*/, double yoffset)
{
    m_mouse.scroll(yoffset);
}

// The telemetry and serial pointers are null unless init() found them enabled, so their presence
// is the test. The keyboard is polled unconditionally, the mouse and the gamepad by their
// settings.
void driver_mode::on_event_poll()
{
    if (m_telemetry)
    {
        m_telemetry->update();
    }
    m_keyboard.poll();
    if (Global.mousecontrol)
    {
        m_mouse.poll();
    }
    if (Global.input_gamepad)
    {
        m_gamepad.poll();
    }
    if (m_uart)
    {
        m_uart->poll();
    }
}

} // namespace ui
