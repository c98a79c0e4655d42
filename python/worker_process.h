#pragma once

// The screen worker as a process beside the simulator: its start and what the kernel says of it.
//
// The worker runs downloaded scripts, so nothing of the simulator's reaches it: it is started from an argument vector
// with an environment of its own (`worker_environment`) and with four descriptors only: "/dev/null" as its standard
// input and output, as its standard error a pipe whose other end the simulator reads (bounded, python/worker_text.h),
// and the link (python/link/screen_link.h) as descriptor 3. Its arguments are the data folder and the simulator's
// process id: the worker asks the kernel to end it when the thread that started it ends, and ends at once when its
// parent is already another (python/worker/main.cpp).

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <sys/types.h>

namespace screen_worker
{

// The worker's end of the link, as the worker program takes it.
inline constexpr int link_descriptor = 3;

// The whole environment of the worker. The interpreter reads nothing of it (it starts isolated, with its home set by
// the worker itself); the locale is fixed so that a library asking for the user's gets the same everywhere.
std::vector<std::string> const& worker_environment();

struct process
{
    pid_t id{-1};
    int link{-1};   // the simulator's end of the link
    int errors{-1}; // the read end of the worker's standard error, not blocking
};
struct start_result
{
    std::optional<process> started;
    std::string failed; // why nothing started
};
// Starts the program with the data folder as its working data; every descriptor made here and left to the caller is
// closed on exec.
start_result start(std::string const& Program, std::string const& Data);

struct usage
{
    std::chrono::nanoseconds processor{0}; // user and system time of all its threads so far
    int threads{0};
};
// What the kernel shows of the process in the folder of processes ("/proc"); nothing when that cannot be read.
std::optional<usage> usage_of(std::string const& Processes, pid_t Process);
// The same from the text of the process's "stat" file, with the clock ticks a second. The process names itself in
// that text (in brackets, anything up to 15 bytes): the fields are read after the last closing bracket.
std::optional<usage> usage_in(std::string_view Stat, long Ticks);

} // namespace screen_worker
