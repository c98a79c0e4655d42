/*
 * Builds a pipe, spawns a program with one end of it as its standard input or output, and keeps
 * the other end for `read` or `write`. At most one of m_read and m_write is open once the
 * constructor is done, so a transfer in the other direction meets -1 and returns 0. A failed start
 * closes both ends and leaves m_process at -1, which the destructor takes as nothing to wait for.
 */
#include "ui/piped_proc.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <thread>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "core/log.h"

extern char** environ;

namespace
{

void close_end(int& End)
{
    if (End >= 0)
    {
        ::close(End);
        // The -1 lets the destructor pass an end the constructor has closed; a second close could
        // hit a descriptor number that has since been given to something else.
        End = -1;
    }
}

} // namespace

// A word is stored when a blank ends it, and the last one after the loop, so "a  b" gives "a" and
// "b". Quotes are ordinary characters here and do not hold an argument with blanks together.
std::vector<std::string> piped_proc::split_command(std::string const& Command)
{
    std::vector<std::string> words;
    std::string word;
    for (char const character : Command)
    {
        if (character == ' ' || character == '\t')
        {
            if (!word.empty())
            {
                words.push_back(std::move(word));
                word.clear();
            }
            continue;
        }
        word += character;
    }
    if (!word.empty())
    {
        words.push_back(std::move(word));
    }
    return words;
}

piped_proc::piped_proc(std::string const& Command, bool To_child, bool Report)
{
    // a program that has gone must not end this one through its pipe
    std::signal(SIGPIPE, SIG_IGN);
    int ends[2] = {-1, -1};
    if (::pipe(ends) != 0)
    {
        write_error_log("piped_proc: CreatePipe failed!");
        return;
    }
    m_read = ends[0];
    m_write = ends[1];
    int const own = To_child ? m_write : m_read;
    // Without close-on-exec the child would keep a copy of the parent's end. A program reading its
    // input would then hold the writing end itself and never see the input end.
    if (::fcntl(own, F_SETFD, FD_CLOEXEC) != 0)
    {
        write_error_log("piped_proc: SetHandleInformation failed!");
        close_end(m_read);
        close_end(m_write);
        return;
    }
    auto const words = split_command(Command);
    std::vector<char*> arguments;
    for (auto const& word : words)
    {
        // The pointers lead into `words`, which must stay unchanged until posix_spawnp has
        // returned.
        arguments.push_back(const_cast<char*>(word.c_str()));
    }
    arguments.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    int const child_end = To_child ? m_read : m_write;
    posix_spawn_file_actions_adddup2(&actions, child_end, To_child ? STDIN_FILENO : STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, child_end);
    pid_t process = -1;
    // An empty command has no program to name, so it is sent down the path of a failed spawn.
    int const started = words.empty()
                            ? ENOENT
                            : posix_spawnp(&process, arguments[0], &actions, nullptr, arguments.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // the child's end belongs to the child alone
    if (To_child)
    {
        close_end(m_read);
    }
    else
    {
        // While the parent held a writing end too, `read` would block instead of seeing the end of
        // the program's output.
        close_end(m_write);
    }
    if (started != 0)
    {
        if (Report)
        {
            write_error_log("piped_proc: CreateProcess failed!");
        }
        close_end(m_read);
        close_end(m_write);
        return;
    }
    m_process = process;
}

piped_proc::~piped_proc()
{
    close_end(m_write);
    close_end(m_read);
    // To waitpid and kill, 0 and -1 mean groups of processes, so neither may be reached without a
    // real child.
    if (m_process <= 0)
    {
        return;
    }
    // a program that does not end with its pipe is asked to, then made to
    auto const reaped = [this](std::chrono::milliseconds Wait)
    {
        auto const until = std::chrono::steady_clock::now() + Wait;
        do
        {
            int status = 0;
            pid_t const done = ::waitpid(m_process, &status, WNOHANG);
            // ECHILD says there is no such child left to wait for, which counts as ended.
            if (done == m_process || (done < 0 && errno == ECHILD))
            {
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        } while (std::chrono::steady_clock::now() < until);
        return false;
    };
    if (!reaped(std::chrono::milliseconds(100)))
    {
        ::kill(m_process, SIGTERM);
        if (!reaped(std::chrono::milliseconds(300)))
        {
            ::kill(m_process, SIGKILL);
            int status = 0;
            ::waitpid(m_process, &status, 0);
        }
    }
}

namespace
{

// One read or write of the pipe end, again while a signal interrupts it; the bytes moved, 0 for none.
template <typename Transfer>
std::int32_t transfer(int End, std::size_t Count, Transfer Move)
{
    if (End < 0 || Count == 0)
    {
        return 0;
    }
    for (;;)
    {
        ssize_t const moved = Move(End, Count);
        if (moved < 0 && errno == EINTR)
        {
            continue;
        }
        // The end of the pipe and an error both become 0. Fewer than Count bytes may have moved,
        // so a caller that needs them all has to loop.
        return moved > 0 ? static_cast<std::int32_t>(moved) : 0;
    }
}

} // namespace

std::int32_t piped_proc::read(unsigned char* Buffer, std::size_t Count)
{
    return transfer(m_read, Count, [&](int End, std::size_t Bytes) { return ::read(End, Buffer, Bytes); });
}

std::int32_t piped_proc::write(unsigned char const* Buffer, std::size_t Count)
{
    return transfer(m_write, Count, [&](int End, std::size_t Bytes) { return ::write(End, Buffer, Bytes); });
}
