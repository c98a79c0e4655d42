#pragma once

// An outside program started with one pipe: the parent reads what the program writes to its standard output, or
// writes into its standard input. The command line is split at blanks into the program and its arguments and run
// from that argument vector (never through a shell); the program inherits only its own end of the pipe. The program
// is ended when the object goes: its pipe end closed, then SIGTERM, then SIGKILL after a short grace, and reaped.
// A write to a program that has gone fails instead of ending this process (SIGPIPE is ignored).

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <sys/types.h>

class piped_proc
{
public:
    // the command line split at blanks (runs of blanks are one separator)
    static std::vector<std::string> split_command(std::string const& Command);

    // Report false leaves the failures unlogged (a program retried after it failed).
    piped_proc(std::string const& Command, bool To_child, bool Report = true);
    ~piped_proc();
    piped_proc(piped_proc const&) = delete;
    piped_proc& operator=(piped_proc const&) = delete;

    // Up to Count bytes from the program, blocking until some come; 0 at the end, on an error or without a pipe.
    std::int32_t read(unsigned char* Buffer, std::size_t Count);
    // Up to Count bytes into the program; 0 when it has gone, on an error or without a pipe.
    std::int32_t write(unsigned char const* Buffer, std::size_t Count);

    bool running() const { return m_process > 0; }
    pid_t process() const { return m_process; }

private:
    pid_t m_process{-1};
    int m_read{-1};
    int m_write{-1};
};
