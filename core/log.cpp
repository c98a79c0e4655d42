/*
 * Queues messages from any thread and lets one service thread write them out. A write call checks
 * the filter and copies the text into the main queue, or into both queues for an error, under
 * log_lock. The service takes one message at a time and does the file and terminal work with that
 * lock released. A second mutex, control, guards starting and stopping. Messages posted before
 * log_service_start wait in the queue for the first pass.
 */
#include "core/log.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <thread>

#include <unistd.h>

#include "core/globals.h"

std::mutex log_lock;

namespace
{

constexpr std::size_t history_size = 200;
constexpr auto service_period = std::chrono::milliseconds(5);

// Everything the posting threads and the service share. Never destroyed, so
// that a message posted while the process exits still finds its queue.
struct log_state
{
    // guarded by log_lock
    std::deque<std::string> main;
    std::deque<std::string> errors;
    std::deque<std::string> history;
    // start and stop of the service thread, guarded by control
    std::mutex control;
    std::condition_variable wake;
    bool running = false;
    bool stop = false;
    bool exit_hook = false;
    // touched only by the service thread while it runs
    std::ofstream main_file;
    std::ofstream error_file;
};

log_state& state()
{
    static log_state* instance = new log_state;
    return *instance;
}

// Holds the lock just while one message is moved out, so posting threads do not wait for file or
// terminal output. False means the queue was empty and ends the loop in service_pass.
bool take(std::deque<std::string>& queue, std::string& message)
{
    std::lock_guard<std::mutex> lock(log_lock);
    if (queue.empty())
    {
        return false;
    }
    message = std::move(queue.front());
    queue.pop_front();
    return true;
}

void push(std::deque<std::string>& queue, std::string text)
{
    std::lock_guard<std::mutex> lock(log_lock);
    queue.push_back(std::move(text));
}

// "log.txt", or "logs/log (<scenery>) <stamp>.txt" when every run keeps its own files.
std::string log_file_name(char const* stem)
{
    if (!Global.multiplelogs.load(std::memory_order_relaxed))
    {
        return std::string(stem) + ".txt";
    }
    std::string scenery;
    {
        // log_lock is not recursive, so whoever gets here through open_file must not hold it;
        // handle_main therefore opens its file before it locks for the history.
        std::lock_guard<std::mutex> lock(log_lock);
        scenery = log_scenery_name(Global.sceneryfile);
    }
    return "logs/" + std::string(stem) + " (" + scenery + ") " + log_timestamp() + ".txt";
}

void open_file(std::ofstream& file, char const* stem)
{
    file.clear();
    file.open(log_file_name(stem), std::ios::out | std::ios::trunc);
}

void echo_on_console(std::string const& message)
{
    static bool const terminal = ::isatty(STDOUT_FILENO) == 1;
    std::string line;
    line.reserve(message.size() + 16);
    if (terminal)
    {
        line += "\x1b[92m"; // bright green
        line += message;
        line += "\x1b[0m\n";
    }
    else
    {
        line += message;
        line += '\n';
    }
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fflush(stdout);
}

void handle_main(std::string& message)
{
    auto& file = state().main_file;
    // Bit value 1 selects the file and 2 the terminal, so 3 gives both, and 0 still fills the
    // history.
    int const debuglog = Global.debuglog.load(std::memory_order_relaxed);
    if (debuglog & 1)
    {
        // Opened at the first message that needs it, so a run with file logging off creates no
        // file; a failed open is tried again at the next message.
        if (!file.is_open())
        {
            open_file(file, "log");
        }
        if (file.is_open())
        {
            file << message << '\n';
            file.flush();
        }
    }
    {
        std::lock_guard<std::mutex> lock(log_lock);
        auto& history = state().history;
        history.push_back(message);
        if (history.size() > history_size)
        {
            history.pop_front();
        }
    }
    if (debuglog & 2)
    {
        echo_on_console(message);
    }
}

void handle_error(std::string& message)
{
    // With file logging off the message ends here, but its copy in the main queue still reaches
    // the history.
    if (!(Global.debuglog.load(std::memory_order_relaxed) & 1))
    {
        return;
    }
    auto& file = state().error_file;
    if (!file.is_open())
    {
        open_file(file, "errors");
        if (!file.is_open())
        {
            return;
        }
        file << "KQ29.EXE " << Global.version_text << '\n';
    }
    file << message << '\n';
    file.flush();
}

void service_pass()
{
    auto& log = state();
    std::string message;
    while (take(log.main, message))
    {
        handle_main(message);
    }
    while (take(log.errors, message))
    {
        handle_error(message);
    }
}

void drain_at_exit()
{
    log_service_drain();
}

} // namespace

bool log_type_passes(log_type type)
{
    auto const bits = to_bits(type);
    // With a filter of 2, file | lua is 18 and 18 & 2 gives 2, which differs from 18, so it
    // passes; file alone gives 2 and is dropped.
    return (Global.logs_filter.load(std::memory_order_relaxed) & bits) != bits;
}

void write_log(std::string const& text, log_type type)
{
    if (log_type_passes(type))
    {
        push(state().main, text);
    }
}

void write_log_cstr(char const* text, log_type type)
{
    if (text != nullptr && log_type_passes(type))
    {
        push(state().main, text);
    }
}

void write_log_generic(std::string const& text)
{
    write_log(text, log_type::generic);
}

void write_error_log(std::string const& text, log_type type)
{
    if (!log_type_passes(type))
    {
        return;
    }
    auto& log = state();
    // One lock hold covers both queues, so no other thread's error can slip in between and the two
    // logs list errors in the same order.
    std::lock_guard<std::mutex> lock(log_lock);
    log.errors.push_back(text);
    log.main.push_back(text);
}

void write_error_log_generic(std::string const& text)
{
    write_error_log(text, log_type::generic);
}

std::deque<std::string> const& log_history()
{
    return state().history;
}

std::vector<std::string> log_history_copy()
{
    std::lock_guard<std::mutex> lock(log_lock);
    auto const& history = state().history;
    return {history.begin(), history.end()};
}

void set_sceneryfile(std::string const& name)
{
    std::lock_guard<std::mutex> lock(log_lock);
    Global.sceneryfile = name;
}

void log_service_run()
{
    auto& log = state();
    for (;;)
    {
        bool stopping;
        {
            std::lock_guard<std::mutex> lock(log.control);
            stopping = log.stop;
        }
        // after a stop request one more pass writes whatever was queued before it
        service_pass();
        if (stopping)
        {
            break;
        }
        std::unique_lock<std::mutex> lock(log.control);
        // The predicate is tested before sleeping too, so a stop requested during the pass ends
        // the wait at once although its notify came too early.
        log.wake.wait_until(lock, std::chrono::steady_clock::now() + service_period, [&] { return log.stop; });
    }
    // Both files are closed before running turns false, so a caller that waited in
    // log_service_drain finds them complete.
    log.main_file.close();
    log.error_file.close();
    {
        std::lock_guard<std::mutex> lock(log.control);
        log.running = false;
        log.stop = false;
    }
    log.wake.notify_all();
}

void log_service_start()
{
    auto& global = Global; // built before the exit hook is registered, so it outlives it
    auto& log = state();
    // Held to the end of the function, so the new thread blocks at its first look at stop until
    // running has been set.
    std::lock_guard<std::mutex> lock(log.control);
    if (log.running)
    {
        return;
    }
    log.stop = false;
    auto& slot = global.threads["LogService"];
    slot = std::thread(log_service_run);
    log.running = true; // only once there is a thread that a drain can wait for
    if (!log.exit_hook)
    {
        log.exit_hook = true;
        std::atexit(drain_at_exit);
    }
}

void log_service_drain()
{
    auto& log = state();
    std::thread service;
    {
        std::unique_lock<std::mutex> lock(log.control);
        if (!log.running)
        {
            return;
        }
        auto entry = Global.threads.find("LogService");
        if (entry != Global.threads.end())
        {
            // The caller that finds the entry takes the thread over and is the one to join it; a
            // later caller keeps an empty thread, which is not joinable.
            service = std::move(entry->second);
            Global.threads.erase(entry);
        }
        log.stop = true;
        log.wake.notify_all();
        // every caller waits for the service's last pass, also one that came second and found no thread to join
        log.wake.wait(lock, [&] { return !log.running; });
    }
    if (service.joinable())
    {
        service.join();
    }
}

std::string log_scenery_name(std::string const& sceneryfile)
{
    // folders are dropped: the name must stay a plain file name inside "logs/"
    auto const slash = sceneryfile.find_last_of("/\\");
    std::string name = slash == std::string::npos ? sceneryfile : sceneryfile.substr(slash + 1);
    // Just the last extension goes: "maps/a.b.scn" gives "a.b", and a name without a dot is kept
    // whole.
    auto const dot = name.rfind('.');
    if (dot != std::string::npos)
    {
        name.erase(dot);
    }
    return name;
}

std::string log_timestamp()
{
    auto const now = std::chrono::system_clock::now();
    auto const seconds = std::chrono::system_clock::to_time_t(now);
    // Taken from the same instant as the seconds, so the parts belong together; 14:07 with 89 ms
    // ends the stamp in _1407089.
    auto const millis = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm local{};
    ::localtime_r(&seconds, &local);
    char stamp[64];
    std::snprintf(stamp, sizeof(stamp), "%d%02d%02d_%02d%02d%03d", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday, local.tm_hour, local.tm_min, static_cast<int>(millis));
    return stamp;
}
