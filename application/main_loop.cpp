#include "application/main_loop.h"

#include "application/application.h"
#include "application/application_mode.h"
#include "application/external_messaging.h"
#include "application/input_moments.h"
#include "application/simulation_view.h"
#include "application/ui_layer.h"
#include "core/globals.h"
#include "core/log.h"
#include "core/random.h"
#include "core/timer.h"
#include "core/utilities.h"
#include "gfx/renderer.h"

#include <GLFW/glfw3.h>

#include <algorithm>
#include <cmath>
#include <thread>
#include <utility>
#include <vector>

namespace
{

void sleep_thread(std::chrono::milliseconds duration)
{
    std::this_thread::sleep_for(duration);
}

frame_sleeper current_sleeper = sleep_thread;

} // namespace

void command_map_append(command_batch& destination, command_batch const& source)
{
    for (auto const& [recipient, records] : source)
    {
        auto& queue = destination[recipient];
        queue.insert(queue.end(), records.begin(), records.end());
    }
}

namespace main_loop_hooks
{
namespace
{
std::function<void()>& texture_unit_reset()
{
    static std::function<void()> reset;
    return reset;
}
} // namespace

void set_texture_unit_reset(std::function<void()> reset)
{
    texture_unit_reset() = std::move(reset);
}
void reset_texture_units()
{
    if (auto const& reset = texture_unit_reset())
    {
        reset();
    }
}

namespace
{
std::function<bool()>& frame_end_hook()
{
    static std::function<bool()> hook;
    return hook;
}
} // namespace

void set_frame_end(std::function<bool()> frame_end)
{
    frame_end_hook() = std::move(frame_end);
}
bool frame_end()
{
    auto const& hook = frame_end_hook();
    return !hook || hook();
}
} // namespace main_loop_hooks

double step_checksum()
{
    if (timer_sim_delta() == 0.0)
    {
        return 0.0;
    }
    double total = 0.0;
    simulation_tables().for_each_vehicle(
        [&](simulated_vehicle& vehicle)
        {
            auto const position = vehicle.position();
            total = total + ((position.y + position.x) + position.z);
        });
    return random_between(1.0, 100.0) + total;
}

void set_frame_sleeper(frame_sleeper sleeper)
{
    current_sleeper = sleeper ? sleeper : sleep_thread;
}

float frame_limit_remainder(float period, float frame_ms)
{
    if (!std::isfinite(period) || period <= 0.f)
    {
        return 0.f;
    }
    float const remainder = period * 1000.f - frame_ms;
    return remainder > 0.f ? remainder : 0.f;
}

void sleep_until(std::int64_t target)
{
    constexpr std::int64_t nanoseconds_per_millisecond = 1'000'000;
    constexpr std::int64_t day = 24 * 60 * 60 * 1000;
    for (auto now = timer_clock_now(); now < target; now = timer_clock_now())
    {
        auto const milliseconds = (target - now + nanoseconds_per_millisecond - 1) / nanoseconds_per_millisecond;
        current_sleeper(std::chrono::milliseconds(std::min(milliseconds, day)));
    }
}

int main_loop::run()
{
    if (host_.close_requested())
    {
        return 0;
    }
    while (frame())
    {
    }
    return 0;
}

bool main_loop::frame()
{
    if (host_.current_mode() == nullptr)
    {
        return false;
    }
    auto& frame_watch = stopwatches::mainloop_total;
    frame_watch.start_time = timer_clock_now();
    if (std::exchange(moment_steps_, false))
    {
        // the last frame's steps left their sum for the readers after them
        timer_set_delta_override(-1.0);
    }

    host_.poll_events();
    host_.poll_head_tracking();
    // the event callbacks may have changed the mode stack
    auto* mode = host_.current_mode();
    if (mode == nullptr)
    {
        return false;
    }
    host_.begin_ui_frame();
    auto const frame_start_sim_time = timer_sim_total();

    if (mode->processes_commands())
    {
        if (!step_loop(*mode, frame_start_sim_time))
        {
            return false;
        }
    }
    else
    {
        // vehicle and simulation commands mean nothing outside the driving mode; camera commands went live already
        command_mailbox_instance().take_pending();
        if (!mode->update())
        {
            return false;
        }
    }

    host_.upload_script_screens();
    host_.reset_texture_units();
    if (!current_renderer || !current_renderer->render())
    {
        return false;
    }
    current_renderer->swap_buffers();

    mode = host_.current_mode();
    if (mode == nullptr)
    {
        return false;
    }
    mode->on_event_poll();
    if (host_.take_screenshot_request())
    {
        current_renderer->save_screenshot();
    }
    if (auto* network = host_.network())
    {
        network->poll();
    }

    frame_watch.last_duration = (timer_clock_now() - frame_watch.start_time) / 1000;
    float const frame_ms = static_cast<float>(frame_watch.last_duration) / 1000.f;
    frame_watch.accumulator = frame_watch.accumulator * 0.95f + frame_ms;

    if (auto const wait = frame_limit_remainder(Global.fpslimit, frame_ms); wait > 0.f)
    {
        sleep_until(timer_clock_now() + static_cast<std::int64_t>(static_cast<double>(wait) * 1'000'000.0));
    }
    return !host_.close_requested() && main_loop_hooks::frame_end();
}

namespace
{

// The commands of one step of a frame cut at the moments of its input.
struct moment_step
{
    std::int64_t begins; // on the timer clock
    command_batch commands;
};

// A frame's commands by the moments of their input (application/input_moments.h), a step for every moment: the
// commands without a moment, or with one before the frame's start, open the frame; moments less than a millisecond
// after a step's beginning join that step.
std::vector<moment_step> steps_by_moment(command_batch const& pending, std::int64_t frame_start)
{
    constexpr std::int64_t joined = 1'000'000;
    std::vector<std::pair<std::int64_t, std::pair<command_recipient, queued_command const*>>> timed;
    for (auto const& [recipient, records] : pending)
    {
        for (auto const& record : records)
        {
            timed.push_back({std::max(record.moment, frame_start), {recipient, &record}});
        }
    }
    // the order of each recipient's records stays as they were posted
    std::stable_sort(timed.begin(), timed.end(),
                     [](auto const& left, auto const& right) { return left.first < right.first; });
    std::vector<moment_step> steps{{frame_start, {}}};
    for (auto const& [moment, entry] : timed)
    {
        if (moment >= steps.back().begins + joined)
        {
            steps.push_back({moment, {}});
        }
        steps.back().commands[entry.first].push_back(*entry.second);
    }
    return steps;
}

// One frame's steps cut at the moments of its input: each step simulates the time from its moment to the next one's
// (the last up to now), together the frame's time as one step would have it, at most a second of simulated time.
bool run_moment_steps(application_mode& mode, std::vector<moment_step> const& steps, double frame_start_sim_time,
                      network::link_manager* server)
{
    auto& mailbox = command_mailbox_instance();
    double const speed = Global.timespeed;
    double const frame = static_cast<double>(timer_clock_now() - steps.front().begins) * 1e-9 * speed;
    double const scale = frame > 1.0 ? 1.0 / frame : 1.0;
    for (std::size_t index = 0; index < steps.size(); ++index)
    {
        auto const ends = index + 1 < steps.size() ? steps[index + 1].begins : timer_clock_now();
        timer_set_delta_override(static_cast<double>(ends - steps[index].begins) * 1e-9 * speed * scale);
        mailbox.push_batch(steps[index].commands);
        if (!mode.update())
        {
            return false;
        }
        mailbox.repeat_held();
        auto const checksum = step_checksum();
        if (server != nullptr)
        {
            server->push_delta(timer_real_delta(), timer_sim_delta(), checksum, steps[index].commands);
        }
    }
    // whoever reads the time step after the steps gets the whole simulated time of the frame
    timer_set_delta_override(timer_sim_total() - frame_start_sim_time);
    return true;
}

} // namespace

bool main_loop::step_loop(application_mode& mode, double frame_start_sim_time)
{
    auto& mailbox = command_mailbox_instance();
    auto* network = host_.network();
    bool const server = network && network->has_servers();
    auto* client = network ? network->client() : nullptr;
    int steps_left = step_bound_ - 1;
    while (steps_left > 0)
    {
        auto pending = mailbox.take_pending();
        command_batch execute;
        if (server)
        {
            command_map_append(pending, network->pop_commands());
        }
        double received_checksum = 0.0;
        if (client)
        {
            auto const record = client->get_next_delta(step_bound_ - steps_left);
            timer_set_delta_override(record.time_step);
            received_checksum = record.checksum;
            command_map_append(execute, record.commands);
            // the local commands run when the server sends them back in a frame record
            client->send_commands(pending);
            if (record.time_step == 0.0)
            {
                steps_left = -1; // nothing more is due: the frame's last step
            }
        }
        else
        {
            steps_left = -1;
            auto const steps = steps_by_moment(pending, timer_last_measurement());
            if (steps.size() > 1 && timer_delta_override() == -1.0)
            {
                moment_steps_ = true;
                if (!run_moment_steps(mode, steps, frame_start_sim_time, server ? network : nullptr))
                {
                    return false;
                }
                break;
            }
            command_map_append(execute, pending);
        }

        mailbox.push_batch(execute);
        if (!mode.update())
        {
            return false;
        }
        mailbox.repeat_held();

        auto const checksum = step_checksum();
        if (server)
        {
            network->push_delta(timer_real_delta(), timer_sim_delta(), checksum, execute);
        }
        if (client)
        {
            if (checksum != received_checksum)
            {
                write_log("net: desync! calculated: " + format_string("%f", checksum) +
                              ", received: " + format_string("%f", received_checksum),
                          log_type::net);
                Global.desync = static_cast<float>(received_checksum - checksum);
            }
            // whoever reads the time step after the steps gets the whole simulated time of the frame
            timer_set_delta_override(timer_sim_total() - frame_start_sim_time);
        }
        --steps_left;
    }

    float progress = 0.f;
    if (steps_left == 0 && client && client->frames_received() > 0)
    {
        auto const received = static_cast<double>(client->frames_received());
        auto const queued = static_cast<double>(client->frames_waiting());
        progress = static_cast<float>((received - queued) * 100.0 / received);
    }
    host_.set_progress(progress, 0.f);
    return true;
}

int application::run()
{
    // The application's side of the loop: its main window, mode stack, user interface, script screens and network.
    class application_host : public main_loop_host
    {
    public:
        explicit application_host(application& owner) : app(owner) {}

        bool close_requested() override
        {
            auto* window = app.window(0);
            return window == nullptr || glfwWindowShouldClose(window);
        }
        void poll_events() override
        {
            input_moments::note_waiting_key_events();
            glfwPollEvents();
            external_messaging::poll_link();
        }
        application_mode* current_mode() override { return app.current_mode(); }
        void poll_head_tracking() override
        {
            if (app.m_headtrackactive)
            {
                app.m_headtrack.poll();
            }
        }
        void begin_ui_frame() override
        {
            if (auto const* mode = app.current_mode(); mode != nullptr && mode->ui())
            {
                ui_layer::begin_ui_frame();
            }
        }
        void set_progress(float progress, float subprogress) override { app.set_progress(progress, subprogress); }
        void upload_script_screens() override { app.script_screens().update(); }
        void reset_texture_units() override { main_loop_hooks::reset_texture_units(); }
        bool take_screenshot_request() override { return std::exchange(app.m_screenshotrequested, false); }
        network::link_manager* network() override { return app.m_network.get(); }

    private:
        application& app;
    };

    application_host host(*this);
    int const result = main_loop(host, m_stepbound).run();
    // Only a mode that failed (a scenario that did not load) leaves the stack empty: with no launcher to return to,
    // the program ends with a failure.
    return result == 0 && m_modestack.empty() ? -1 : result;
}
