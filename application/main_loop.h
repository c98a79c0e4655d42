#pragma once

// The main loop: once a frame it polls the window, advances the current application mode, draws and presents the
// frame, services the network, measures the frame time and limits the frame rate. In the driving mode the mode's
// update is one simulation step, wrapped in the exchange of user commands with the network peers and in the
// synchronisation checksum by which a network client notices that it drifted from its server.
//
// The loop reaches the window, the modes, the user interface and the network through `main_loop_host`, so that it
// runs without a window; the application supplies the real host.

#include "application/command_queue.h"
#include "application/network_link.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>

#include <glm/vec3.hpp>

class application_mode;

// Appends every recipient's records of `source`, in order, to the same recipient's queue of `destination`.
void command_map_append(command_batch& destination, command_batch const& source);

// What the loop needs of the application around it.
class main_loop_host
{
public:
    virtual ~main_loop_host() = default;

    // The main window was asked to close.
    virtual bool close_requested() = 0;
    // Window events; the input callbacks run inside.
    virtual void poll_events() = 0;
    // The mode on top of the mode stack; null while the stack is empty.
    virtual application_mode* current_mode() = 0;
    // Polls the head-tracking joystick when head tracking is active.
    virtual void poll_head_tracking() = 0;
    // Begins a user-interface frame when the current mode has a user interface.
    virtual void begin_ui_frame() = 0;
    // Shows the catch-up progress in the current mode's user interface, when it has one.
    virtual void set_progress(float progress, float subprogress) = 0;
    // Uploads the pictures the script screens finished.
    virtual void upload_script_screens() = 0;
    // Forgets the cached texture bindings before the frame is drawn.
    virtual void reset_texture_units() = 0;
    // True once after a screenshot was requested; clears the request.
    virtual bool take_screenshot_request() = 0;
    // The network manager; null without a network role.
    virtual network::link_manager* network() = 0;
};

// Operations of subsystems built later, installed by them; until then they do nothing.
namespace main_loop_hooks
{
// Forgets the renderer's cached texture bindings.
void set_texture_unit_reset(std::function<void()> reset);
void reset_texture_units();
// Called at the end of every frame, after it was presented; false ends the loop as a closed window does. The frame
// benchmark measures and counts the real program's frames with it. Empty: the loop goes on.
void set_frame_end(std::function<bool()> frame_end);
bool frame_end();
} // namespace main_loop_hooks

// The synchronisation checksum of the step just run: 0 while the simulation time step is 0; otherwise the sum of all
// vehicle coordinates (of the vehicle table, simulation_view.h) plus one draw between 1 and 100 of the simulation's
// random generator.
double step_checksum();

// Sleeps of the frame limiter. The program sleeps the thread; tests install their own. nullptr restores the default.
using frame_sleeper = void (*)(std::chrono::milliseconds);
void set_frame_sleeper(frame_sleeper sleeper);

// Milliseconds still to wait after a frame of `frame_ms` with the frame period `period` (seconds, from "fpslimit");
// 0 when the frame took the period or longer, and when there is no limit (a period of 0, or not a finite positive
// number, which is what "fpslimit 0" leaves).
float frame_limit_remainder(float period, float frame_ms);
// Sleeps in whole milliseconds, each rounded up (at most a day at a time), until the timer clock passes `target`.
void sleep_until(std::int64_t target);

class main_loop
{
public:
    // A frame runs at most step bound - 1 simulation steps.
    static constexpr int default_step_bound = 1000;

    explicit main_loop(main_loop_host& host, int step_bound = default_step_bound) : host_(host), step_bound_(step_bound)
    {
    }

    // Runs frames until the window is asked to close, the mode stack empties, a mode's update asks to leave or the
    // renderer fails to draw. Always 0.
    int run();
    // One frame; false when the loop is to end.
    bool frame();

private:
    // The simulation steps of one frame in the driving mode; false when the mode's update asked to leave.
    bool step_loop(application_mode& mode, double frame_start_sim_time);

    main_loop_host& host_;
    int step_bound_;
    // the last frame was stepped at the moments of its input and left their sum as the step for the readers after it
    bool moment_steps_ = false;
};
