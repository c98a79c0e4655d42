#include "python/render_queue.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <filesystem>
#include <future>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_set>
#include <vector>

#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include "application/command.h"
#include "application/command_queue.h"
#include "core/globals.h"
#include "core/log.h"
#include "core/utilities.h"
#include "gfx/texture.h"
#include "python/link/confinement.h"
#include "python/link/screen_link.h"
#include "python/worker_process.h"

// One queued render.
struct queued_render
{
    std::string renderer;
    std::shared_ptr<dictionary_source> input;
    std::shared_ptr<python_rt> target;
};

struct python_render_queue::worker_state
{
    using clock = std::chrono::steady_clock;

    explicit worker_state(python_render_queue::limits Limits) : bounds(std::move(Limits)), text(bounds.text)
    {
        errors_beside.take = [this](std::string_view Bytes) { text.standard_error(Bytes, clock::now()); };
    }

    python_render_queue::limits const bounds;

    // the names refused, which the main thread refuses too
    std::mutex refused_lock;
    std::unordered_set<std::string> refused;

    std::mutex tasks_lock;
    std::deque<queued_render> tasks;

    std::mutex uploads_lock;
    std::vector<std::shared_ptr<python_rt>> uploads;

    std::mutex wake_lock;
    std::condition_variable wake;
    bool idle{true};
    std::atomic<bool> stop{false};

    // the worker process and the simulator's end of their link; changed by the queue's thread under the lock
    std::mutex process_lock;
    pid_t process{-1};
    int link{-1};
    std::atomic<bool> broken{false}; // a worker did not start again: no more renders

    // the rest is the queue's thread's alone
    int errors{-1}; // the worker's standard error, read beside the link
    screen_link::beside errors_beside;
    worker_text text; // what reaches the logs of the worker's text
    // the worker's processor time when the watch last looked, or when the last render ended
    struct mark
    {
        clock::time_point at;
        std::chrono::nanoseconds processor;
    };
    std::optional<mark> idle_since;
    // what the worker used and the time that passed without a render since the watch's span began
    struct idle_span
    {
        clock::time_point start;
        std::chrono::nanoseconds processor{0};
        clock::duration time{0};
    };
    idle_span outside_renders;
    std::string last_renderer; // the last render's, to name in a line that ends the worker

    std::promise<bool> set_up;
    std::thread thread;

    void refuse(std::string const& Name)
    {
        std::lock_guard const lock(refused_lock);
        refused.insert(Name);
    }
    bool is_refused(std::string const& Name)
    {
        std::lock_guard const lock(refused_lock);
        return refused.count(Name) != 0;
    }
};

namespace
{

using worker_state = python_render_queue::worker_state;

constexpr int gl_rgba = 0x1908;
constexpr int gl_srgb8_alpha8 = 0x8C43;
// the driven vehicle: the vehicle recipient with the cab's index 1
constexpr command_recipient driven_vehicle = make_recipient(command_recipient_kind::vehicle, 1);
// Between renders the worker waits for the next request and uses no processor time at all. In each span of the
// watch, the times without a render together, the clock's granularity and what the worker does after an answer left
// (freeing a large picture) get this much and a tenth of that time.
constexpr std::chrono::milliseconds idle_allowance{100};
constexpr int idle_share = 10;
// The threads a worker may run: the interpreter's own and the few a script may start for itself.
constexpr int largest_thread_count = 32;

command_id find_command(std::string const& Name)
{
    for (std::size_t i = 0; i < command_table.size(); ++i)
    {
        if (command_table[i].name == Name)
        {
            return static_cast<command_id>(i);
        }
    }
    return -1;
}

void post_commands(worker_state& State, std::vector<std::string> const& Names)
{
    for (auto const& name : Names)
    {
        command_id const command = find_command(name);
        if (command < 0)
        {
            State.text.line("Python: Command [" + name + "] not found!", true, worker_state::clock::now());
            continue;
        }
        queued_command record;
        record.command = command;
        record.action = command_press;
        command_mailbox_instance().push(record, driven_vehicle);
    }
}

void write_lines(worker_state& State, std::vector<screen_link::log_line> const& Lines)
{
    for (auto const& line : Lines)
    {
        State.text.line(line.text, line.error, worker_state::clock::now());
    }
}

std::string worker_program(std::string const& Configured)
{
    if (!Configured.empty())
    {
        return Configured;
    }
    std::error_code error;
    auto const program = std::filesystem::read_symlink("/proc/self/exe", error);
    return (error ? std::filesystem::path("kq29-screens") : program.parent_path() / "kq29-screens").string();
}

// Ends the worker: it holds nothing worth keeping. What it wrote to its standard error until then reaches the log.
// Queue's thread, under the process lock.
void end_worker(worker_state& State)
{
    if (State.link >= 0)
    {
        ::close(State.link);
        State.link = -1;
    }
    if (State.process > 0)
    {
        ::kill(State.process, SIGKILL);
        int status = 0;
        while (::waitpid(State.process, &status, 0) < 0 && errno == EINTR)
        {
        }
        State.process = -1;
    }
    if (State.errors >= 0)
    {
        screen_link::read_beside(State.errors_beside);
        State.text.standard_error({}, worker_state::clock::now());
        ::close(State.errors);
        State.errors = -1;
        State.errors_beside.descriptor = -1;
    }
    State.text.say_counts(worker_state::clock::now());
    State.idle_since.reset();
    State.outside_renders = worker_state::idle_span{worker_state::clock::now()};
}

// Looks at the worker's processor time and threads. Idle: no render was asked since the last look, so the processor
// time the worker used meanwhile counts against the span's allowance; otherwise a render just ended, and the next look
// counts from here. Queue's thread.
void watch_worker(worker_state& State, bool Idle)
{
    if (State.process <= 0)
    {
        return;
    }
    auto const now = worker_state::clock::now();
    auto const seen = screen_worker::usage_of(State.bounds.processes, State.process);
    if (!seen)
    {
        // gone: the next render finds out
        State.idle_since.reset();
        return;
    }
    std::string const after =
        State.last_renderer.empty() ? std::string() : " after a render of \"" + State.last_renderer + "\"";
    auto const ended = [&](std::string const& Line)
    {
        write_error_log(Line);
        std::lock_guard const lock(State.process_lock);
        end_worker(State);
    };
    auto& idle = State.outside_renders;
    if (Idle && State.idle_since)
    {
        idle.processor += seen->processor - State.idle_since->processor;
        idle.time += now - State.idle_since->at;
        if (idle.processor > idle_allowance + idle.time / idle_share)
        {
            using std::chrono::duration_cast;
            using std::chrono::milliseconds;
            ended("Python Interpreter: the screen worker used " +
                  std::to_string(duration_cast<milliseconds>(idle.processor).count()) + " ms of processor time in " +
                  std::to_string(duration_cast<milliseconds>(idle.time).count()) + " ms without a render" + after +
                  "; it is ended and started again");
            return;
        }
    }
    if (seen->threads > largest_thread_count)
    {
        ended("Python Interpreter: the screen worker runs " + std::to_string(seen->threads) + " threads" + after +
              ", more than " + std::to_string(largest_thread_count) + "; it is ended and started again");
        return;
    }
    if (now - idle.start >= State.bounds.watch)
    {
        idle = worker_state::idle_span{now};
    }
    State.idle_since = worker_state::mark{now, seen->processor};
}

// Starts a worker and waits until it says it is ready; false (the worker ended) when it does not in time.
bool start_worker(worker_state& State)
{
    std::string const program = worker_program(State.bounds.worker);
    std::error_code ignored;
    std::string const data = std::filesystem::current_path(ignored).string();
    auto const started = screen_worker::start(program, data);
    if (!started.started)
    {
        write_error_log("Python Interpreter: " + started.failed);
        return false;
    }
    {
        std::lock_guard const lock(State.process_lock);
        State.process = started.started->id;
        State.link = started.started->link;
    }
    State.errors = started.started->errors;
    State.errors_beside.descriptor = State.errors;
    State.text.next_render(worker_state::clock::now());
    auto const frame =
        screen_link::read_frame(State.link, static_cast<int>(State.bounds.setup.count()), &State.errors_beside);
    auto const ready = frame.result == screen_link::read_result::frame ? screen_link::decode_ready(frame.bytes)
                                                                        : screen_link::decoded<screen_link::ready>{};
    if (ready.message)
    {
        write_lines(State, ready.message->lines);
    }
    if (!ready.message || !ready.message->ok)
    {
        if (frame.result == screen_link::read_result::late)
        {
            write_error_log("Python Interpreter: the set-up did not end in time");
        }
        else if (!ready.message && frame.result == screen_link::read_result::frame)
        {
            write_error_log("Bad screen worker: " + ready.reason + "; the worker is ended");
        }
        else if (frame.result != screen_link::read_result::frame)
        {
            write_error_log("Python Interpreter: the screen worker ended before its set-up was done");
        }
        std::lock_guard const lock(State.process_lock);
        end_worker(State);
        return false;
    }
    watch_worker(State, false);
    return State.link >= 0;
}

std::optional<queued_render> next_task(worker_state& State)
{
    std::lock_guard const lock(State.tasks_lock);
    if (State.tasks.empty())
    {
        return std::nullopt;
    }
    queued_render task = std::move(State.tasks.front());
    State.tasks.pop_front();
    return task;
}

void fill_target(python_rt& Target, screen_link::answer& Answer)
{
    std::lock_guard const lock(Target.lock);
    Target.pixels = std::move(Answer.pixels);
    Target.width = static_cast<int>(Answer.width);
    Target.height = static_cast<int>(Answer.height);
    Target.format = gl_rgba;
    Target.internal_format = gl_srgb8_alpha8;
    Target.filled = std::chrono::steady_clock::now();
}

void run_one(worker_state& State, queued_render Task)
{
    if (State.broken.load())
    {
        return;
    }
    // what the worker did since the watch last looked
    watch_worker(State, true);
    if (State.link < 0 && !start_worker(State))
    {
        write_error_log("Python Interpreter: the screen worker did not start again; the screen scripts stop");
        State.broken.store(true);
        return;
    }
    State.text.next_render(worker_state::clock::now());
    State.last_renderer = Task.renderer;
    screen_link::render request{Task.renderer, *Task.input};
    Task.input.reset();
    auto const ended = [&](std::string const& Line)
    {
        // at the queue's stop the link is shut under a render: nothing went wrong
        if (!State.stop.load())
        {
            write_error_log(Line);
        }
        std::lock_guard const lock(State.process_lock);
        end_worker(State);
    };
    if (!screen_link::write_frame(State.link, screen_link::encode(request)))
    {
        ended("Python Interpreter: the screen worker is gone before a render of \"" + Task.renderer +
              "\"; it is started again");
        return;
    }
    auto const frame =
        screen_link::read_frame(State.link, static_cast<int>(State.bounds.render.count()), &State.errors_beside);
    if (frame.result == screen_link::read_result::late)
    {
        ended("Python Interpreter: the screen script \"" + Task.renderer + "\" ran longer than its time limit of " +
              std::to_string(State.bounds.render.count()) + " ms; its worker is ended and started again");
        return;
    }
    if (frame.result != screen_link::read_result::frame)
    {
        ended("Python Interpreter: the screen worker ended during a render of \"" + Task.renderer +
              "\"; it is started again");
        return;
    }
    auto decoded = screen_link::decode_answer(frame.bytes);
    if (!decoded.message)
    {
        ended("Bad screen worker: " + decoded.reason + "; the worker is ended");
        return;
    }
    watch_worker(State, false);
    auto& answer = *decoded.message;
    write_lines(State, answer.lines);
    if (!answer.made)
    {
        State.refuse(Task.renderer);
    }
    post_commands(State, answer.commands);
    if (!answer.pixels.empty())
    {
        fill_target(*Task.target, answer);
        std::lock_guard const lock(State.uploads_lock);
        State.uploads.push_back(std::move(Task.target));
    }
}

void work(worker_state& State)
{
    bool const ready = start_worker(State);
    State.set_up.set_value(ready);
    while (ready && !State.stop.load())
    {
        {
            std::lock_guard const lock(State.wake_lock);
            State.idle = true;
        }
        while (!State.stop.load())
        {
            auto task = next_task(State);
            if (!task)
            {
                break;
            }
            run_one(State, std::move(*task));
        }
        {
            std::unique_lock lock(State.wake_lock);
            State.wake.wait_for(lock, State.bounds.watch, [&] { return !State.idle || State.stop.load(); });
        }
        if (State.errors >= 0)
        {
            screen_link::read_beside(State.errors_beside);
        }
        watch_worker(State, true);
        State.text.say_counts(worker_state::clock::now());
    }
    std::lock_guard const lock(State.process_lock);
    end_worker(State);
    State.text.say_all();
}

} // namespace

python_render_queue::python_render_queue() : python_render_queue(limits{}) {}

python_render_queue::python_render_queue(limits Limits) : m_limits(std::move(Limits)) {}

python_render_queue::~python_render_queue()
{
    exit();
}

void python_render_queue::init()
{
    if (m_state || !Global.python_enabled)
    {
        return;
    }
    if (confinement::landlock_version() <= 0)
    {
        write_error_log("Python Interpreter: the kernel has no Landlock to confine the screen scripts with; Python "
                        "screens are off");
        return;
    }
    if (!screen_worker::usage_of(m_limits.processes, ::getpid()))
    {
        write_error_log(
            "Python Interpreter: the kernel does not show the processor time and threads of a process (in \"" +
            m_limits.processes + "\") to watch the screen worker with; Python screens are off");
        return;
    }
    m_state = std::make_unique<worker_state>(m_limits);
    auto& state = *m_state;
    auto ready = state.set_up.get_future();
    state.thread = std::thread([&state] { work(state); });
    // the thread's wait for the worker is bounded by the same time
    m_initialised = ready.get();
    if (!m_initialised)
    {
        exit();
    }
}

bool python_render_queue::insert(python_render_request const& Request)
{
    if (!m_initialised || !Global.python_enabled)
    {
        return false;
    }
    if (Request.renderer.empty() || !Request.input || !Request.target)
    {
        return false;
    }
    auto& state = *m_state;
    if (state.broken.load() || state.is_refused(Request.renderer))
    {
        return false;
    }
    if (!inside_data_tree(Request.renderer))
    {
        write_error_log("Python Renderer: \"" + Request.renderer + "\" lies outside the data folders");
        state.refuse(Request.renderer);
        return false;
    }
    {
        std::lock_guard const lock(state.tasks_lock);
        auto const same =
            std::find_if(state.tasks.begin(), state.tasks.end(),
                         [&](queued_render const& Queued) { return Queued.target == Request.target; });
        queued_render task{Request.renderer, Request.input, Request.target};
        if (same != state.tasks.end())
        {
            *same = std::move(task);
        }
        else
        {
            state.tasks.push_back(std::move(task));
        }
    }
    {
        std::lock_guard const lock(state.wake_lock);
        state.idle = false;
    }
    state.wake.notify_all();
    return true;
}

void python_render_queue::update()
{
    if (!m_state)
    {
        return;
    }
    std::vector<std::shared_ptr<python_rt>> uploads;
    {
        std::lock_guard const lock(m_state->uploads_lock);
        uploads.swap(m_state->uploads);
    }
    if (!Global.python_uploadmain)
    {
        return;
    }
    for (auto const& target : uploads)
    {
        int width, height;
        std::vector<std::uint8_t> pixels;
        ITexture* owner;
        {
            std::lock_guard const lock(target->lock);
            owner = target->owner;
            width = target->width;
            height = target->height;
            pixels = target->pixels;
        }
        if (owner != nullptr)
        {
            owner->update_from_memory(width, height, pixels.data());
            // the name the screen windows draw from, which a new size changes
            std::lock_guard const lock(target->lock);
            target->texture_name = owner->native_handle();
        }
    }
}

void python_render_queue::exit()
{
    m_initialised = false;
    if (!m_state)
    {
        return;
    }
    auto& state = *m_state;
    {
        std::lock_guard const lock(state.wake_lock);
        state.stop.store(true);
        state.idle = false;
    }
    state.wake.notify_all();
    {
        // a render waited for ends at once: the worker's answer can no longer come
        std::lock_guard const lock(state.process_lock);
        if (state.link >= 0)
        {
            ::shutdown(state.link, SHUT_RDWR);
        }
    }
    state.thread.join();
    m_state.reset();
}
