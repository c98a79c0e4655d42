// kq29-screens: the screen worker, which the simulator starts to run the cab screens' scripts.
//
//     kq29-screens <data folder> <the simulator's process id>
//
// The simulator hands it the socket of their link as descriptor 3 (python/screen_link.h). It ends with the
// simulator: the kernel ends it when the simulator's thread that started it ends, and it ends at once when its parent
// is not the simulator any more (the simulator ended before the worker asked the kernel). It starts the interpreter,
// confines itself for good (python/confinement.h: the data folder and the interpreter's own modules may be read,
// nothing else is reached), loads the base script, says whether it is ready, and then answers one render request
// after the other until the simulator closes the link or ends it.

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "python/link/confinement.h"
#include "python/link/screen_link.h"
#include "python/worker/script_host.h"
#include "python/worker/script_lines.h"

namespace
{

constexpr int link_socket = 3;

// Files of the system every program reads: the dynamic loader's cache and libraries (modules that load others),
// the time zones (the local time a clock screen shows).
std::vector<std::string> const system_files{"/etc/ld.so.cache", "/lib", "/usr/lib", "/etc/localtime",
                                            "/usr/share/zoneinfo"};

// Nothing the simulator had open reaches the scripts but the link; the standard input and output lead nowhere.
void close_other_files()
{
    if (::syscall(SYS_close_range, link_socket + 1, ~0u, 0) != 0)
    {
        for (int descriptor = link_socket + 1; descriptor < 1024; ++descriptor)
        {
            ::close(descriptor);
        }
    }
    int const nothing = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    if (nothing >= 0)
    {
        ::dup2(nothing, 0);
        ::dup2(nothing, 1);
        ::close(nothing);
    }
}

// Asks the kernel to end this process when the thread that started it ends; false when the simulator that started
// it (the process id given) is gone already or the kernel would not.
bool end_with_simulator(char const* Simulator)
{
    char* end = nullptr;
    long const simulator = std::strtol(Simulator, &end, 10);
    if (end == Simulator || *end != '\0' || simulator <= 1)
    {
        return false;
    }
    return ::prctl(PR_SET_PDEATHSIG, SIGKILL) == 0 && ::getppid() == static_cast<pid_t>(simulator);
}

// Ends the worker without the exit handlers of the libraries, whose files it may no longer write.
[[noreturn]] void end(int Status)
{
    std::fflush(stderr);
    ::_exit(Status);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3 || ::fcntl(link_socket, F_GETFD) < 0)
    {
        std::fprintf(stderr,
                     "usage: %s <data folder> <the simulator's process id>, with the link to the simulator as "
                     "descriptor 3\n",
                     argv[0]);
        return 2;
    }
    if (!end_with_simulator(argv[2]))
    {
        end(5);
    }
    close_other_files();
    std::string const data = argv[1];
    screen_link::ready ready;
    script_lines::set([&ready](std::string const& Text, bool Error) { ready.lines.push_back({Error, Text}); });
    {
        script_host host;
        bool ok = ::chdir(data.c_str()) == 0 && host.start();
        if (ok)
        {
            auto readable = host.module_folders();
            readable.push_back(data);
            readable.insert(readable.end(), system_files.begin(), system_files.end());
            if (auto const failed = confinement::confine(readable); !failed.empty())
            {
                ready.lines.push_back({true, "Python Interpreter: the screen worker could not be confined (" +
                                                 failed + "); the screen scripts do not run"});
                ok = false;
            }
        }
        ok = ok && host.load_base();
        ready.ok = ok;
        if (!screen_link::write_frame(link_socket, screen_link::encode(ready)) || !ok)
        {
            end(ok ? 1 : 3);
        }
        screen_link::answer* current = nullptr;
        script_lines::set(
            [&current](std::string const& Text, bool Error)
            {
                if (current != nullptr)
                {
                    current->lines.push_back({Error, Text});
                }
            });
        for (;;)
        {
            auto const frame = screen_link::read_frame(link_socket, -1);
            if (frame.result != screen_link::read_result::frame)
            {
                end(0);
            }
            auto const request = screen_link::decode_render(frame.bytes);
            if (!request.message)
            {
                end(4);
            }
            screen_link::answer answer;
            current = &answer;
            auto rendered = host.render(*request.message);
            rendered.lines.insert(rendered.lines.begin(), answer.lines.begin(), answer.lines.end());
            current = nullptr;
            if (!screen_link::write_frame(link_socket, screen_link::encode(rendered)))
            {
                end(0);
            }
        }
    }
}
