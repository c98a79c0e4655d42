// The main log and the error log.
//
// Posting a message only copies it into a queue, from any thread; the service
// thread "LogService" takes the messages out every 5 ms and writes them to the
// log files, echoes the main log on the terminal and keeps the latest 200 main
// log lines for the log window.
#pragma once

#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

// Kinds of message, as bits; a message may carry several.
enum class log_type : std::uint32_t
{
    generic = 1,
    file = 2, // a file that is missing or cannot be read
    model = 4,
    texture = 8,
    lua = 16,
    material = 32,
    shader = 64,
    net = 128,
    traction = 512,
};

constexpr log_type operator|(log_type left, log_type right)
{
    return static_cast<log_type>(static_cast<std::uint32_t>(left) | static_cast<std::uint32_t>(right));
}

constexpr std::uint32_t to_bits(log_type type)
{
    return static_cast<std::uint32_t>(type);
}

// Guards both queues and the history. Also held by the UI while it reads the
// history, and by any code that changes Global.sceneryfile after the service
// has started (the service reads it to name a per-run log file).
extern std::mutex log_lock;

// A message of a type whose every bit is set in logs.filter is dropped, and so
// is a message of type 0.
bool log_type_passes(log_type type);

void write_log(std::string const& text, log_type type = log_type::generic);
void write_log_cstr(char const* text, log_type type = log_type::generic); // a null text is ignored
void write_log_generic(std::string const& text);
// Into the error log and then, as well, into the main log.
void write_error_log(std::string const& text, log_type type = log_type::generic);
void write_error_log_generic(std::string const& text);

// The latest main-log lines, oldest first. The caller holds log_lock while it
// reads them; log_history_copy takes the lock itself.
std::deque<std::string> const& log_history();
std::vector<std::string> log_history_copy();

// Assigns Global.sceneryfile under log_lock.
void set_sceneryfile(std::string const& name);

// The body of the service thread: passes every 5 ms until log_service_drain
// asks it to stop, then writes what is still queued and returns.
void log_service_run();
// Starts the service thread once and registers it in Global.threads as
// "LogService"; the drain is also registered to run at normal exit.
void log_service_start();
// Stops the service after it has written every message queued so far; safe to
// call more than once, and does nothing when the service never started. A
// program that ends without running exit handlers calls it first.
void log_service_drain();

// The parts of a per-run log file name: the scenery file name without folders
// and extension, and the local time as year month day _ hour minute millisecond.
std::string log_scenery_name(std::string const& sceneryfile);
std::string log_timestamp();
