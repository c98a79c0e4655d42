// The screen worker as the simulator starts and watches it, tried from scripts the real worker runs: what it is
// given (environment, descriptors), that it ends with its simulator, that it is ended when it works or spawns threads
// while no render is asked, that its text for the logs is bounded, and that a worker that does not start again stops
// the screens for good.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <string>

#include <fcntl.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include "python/link/screen_link.h"
#include "python/worker_process.h"
#include "tests/python/screen_run.h"
#include "tests/support/files.h"
#include "tests/support/saved_value.h"

namespace
{

using namespace std::chrono_literals;

// The texts of the lines "Python: Command [<text>] not found!", in their order: what a script names.
std::vector<std::string> named(std::vector<std::string> const& Lines)
{
    std::string const head = "Python: Command [";
    std::string const tail = "] not found!";
    std::vector<std::string> names;
    for (auto const& line : Lines)
    {
        if (line.rfind(head, 0) == 0 && line.size() >= head.size() + tail.size() &&
            line.compare(line.size() - tail.size(), tail.size(), tail) == 0)
        {
            names.push_back(line.substr(head.size(), line.size() - head.size() - tail.size()));
        }
    }
    return names;
}

std::vector<std::string> starting_with(std::vector<std::string> const& Texts, std::string const& Head)
{
    std::vector<std::string> found;
    std::copy_if(Texts.begin(), Texts.end(), std::back_inserter(found),
                 [&](std::string const& Text) { return Text.rfind(Head, 0) == 0; });
    return found;
}

// Waits, a generous time, until a line starting with the text was written since the lines' start.
bool wait_for_line(log_lines const& Lines, std::string const& Head, std::chrono::seconds Limit = 30s)
{
    auto const until = std::chrono::steady_clock::now() + Limit;
    while (std::chrono::steady_clock::now() < until)
    {
        if (Lines.count_starting_with(Head) > 0)
        {
            return true;
        }
        std::this_thread::sleep_for(20ms);
    }
    return false;
}

// An environment variable of the test process, for the scope; the value before (or none) comes back after.
class environment_variable
{
public:
    environment_variable(char const* Name, char const* Value) : m_name(Name)
    {
        if (char const* const before = std::getenv(Name))
        {
            m_before = before;
        }
        ::setenv(Name, Value, 1);
    }
    ~environment_variable()
    {
        if (m_before)
        {
            ::setenv(m_name.c_str(), m_before->c_str(), 1);
        }
        else
        {
            ::unsetenv(m_name.c_str());
        }
    }
    environment_variable(environment_variable const&) = delete;
    environment_variable& operator=(environment_variable const&) = delete;

private:
    std::string m_name;
    std::optional<std::string> m_before;
};

// The test process's standard error goes to the file for the scope, as a user's does who keeps it in a file.
class standard_error_in
{
public:
    explicit standard_error_in(std::filesystem::path const& File) : m_saved(::dup(STDERR_FILENO))
    {
        int const file = ::open(File.c_str(), O_WRONLY | O_APPEND);
        ::dup2(file, STDERR_FILENO);
        ::close(file);
    }
    ~standard_error_in()
    {
        ::dup2(m_saved, STDERR_FILENO);
        ::close(m_saved);
    }
    standard_error_in(standard_error_in const&) = delete;
    standard_error_in& operator=(standard_error_in const&) = delete;

private:
    int m_saved;
};

std::filesystem::path worker_beside_this_program()
{
    return std::filesystem::read_symlink("/proc/self/exe").parent_path() / "kq29-screens";
}

// The simulator's standard error, kept in a file, and an environment with a variable of its own: the worker is
// started with both in place.
class worker_surroundings : public screen_run
{
protected:
    temp_folder const folder;
    std::filesystem::path const standard_error_file{[this]
                                                    {
                                                        auto const file = folder.path() / "stderr.txt";
                                                        write_file(file, "the simulator's own lines\n");
                                                        return file;
                                                    }()};
    environment_variable const marker{"KQ29_TEST_MARKER", "the simulator's own"};
    environment_variable const display{"DISPLAY", ":99"};
    standard_error_in const standard_error{standard_error_file};
};

TEST_F(worker_surroundings, the_worker_holds_an_environment_and_descriptors_of_its_own_only)
{
    ask("screens/surroundings", "said=written to descriptor 2 by a screen script");
    settle();
    auto const lines = log.take();
    auto const names = named(lines);
    EXPECT_EQ(starting_with(names, "env:"), (std::vector<std::string>{"env:LC_ALL=C.UTF-8"}));
    EXPECT_EQ(starting_with(names, "descriptor:"),
              (std::vector<std::string>{"descriptor:0:null", "descriptor:1:null", "descriptor:2:pipe",
                                        "descriptor:3:socket"}));
    for (char const* attempt : {"overwrite", "grow", "truncate"})
    {
        EXPECT_THAT(names, ::testing::Contains(std::string("refused:") + attempt));
    }
    // what it wrote there reached the error log, and nothing of it the simulator's own standard error
    EXPECT_EQ(starting_with(lines, "kq29-screens: "),
              (std::vector<std::string>{"kq29-screens: written to descriptor 2 by a screen script"}));
    std::string const own = "the simulator's own lines\n";
    EXPECT_EQ(std::filesystem::file_size(standard_error_file), own.size());
    EXPECT_EQ(read_file(standard_error_file).substr(0, 200), own);
}

// The worker's process id, found as the one child of the process's threads.
std::optional<pid_t> only_child()
{
    std::set<pid_t> children;
    for (auto const& task : std::filesystem::directory_iterator("/proc/self/task"))
    {
        std::ifstream list(task.path() / "children");
        for (pid_t child; list >> child;)
        {
            children.insert(child);
        }
    }
    return children.size() == 1 ? std::optional<pid_t>(*children.begin()) : std::nullopt;
}

std::filesystem::path worker_id_file(pid_t Test)
{
    return std::filesystem::temp_directory_path() / ("kq29-screen-worker-of-" + std::to_string(Test));
}

// In the process of a death test, as a simulator: starts a worker whose render never ends, waits until it runs,
// leaves its process id for the test and ends without stopping anything.
[[noreturn]] void start_a_busy_worker_and_end()
{
    working_folder const data{KQ29_TEST_DATA_DIR};
    log_lines const lines;
    python_render_queue::limits limits;
    limits.render = std::chrono::minutes(5);
    auto* const queue = new python_render_queue(limits); // the process ends under it
    queue->init();
    auto const worker = only_child();
    if (!queue->initialised() || !worker ||
        !queue->insert({"screens/busy", std::make_shared<dictionary_source>(), std::make_shared<python_rt>()}) ||
        !wait_for_line(lines, "kq29-screens: busy"))
    {
        std::_Exit(2);
    }
    write_file(worker_id_file(::getppid()), std::to_string(*worker));
    std::_Exit(0);
}

// The process runs no more: it is gone, a zombie, or its number is another program's by now.
bool ended(pid_t Process)
{
    std::ifstream stat("/proc/" + std::to_string(Process) + "/stat");
    std::string text{std::istreambuf_iterator<char>(stat), std::istreambuf_iterator<char>()};
    auto const name_end = text.rfind(')');
    return !stat.is_open() || name_end == std::string::npos || text.find("(kq29-screens)") == std::string::npos ||
           text.compare(name_end, 3, ") Z") == 0;
}

TEST(screen_worker_process, a_worker_whose_simulator_is_gone_ends_even_in_a_render)
{
    saved_value<std::string> const style{::testing::GTEST_FLAG(death_test_style), "threadsafe"};
    auto const file = worker_id_file(::getpid());
    struct removed
    {
        std::filesystem::path file;
        ~removed() { std::filesystem::remove(file); }
    } const cleanup{file};
    EXPECT_EXIT(start_a_busy_worker_and_end(), ::testing::ExitedWithCode(0), "");
    pid_t const worker = std::atoi(read_file(file).c_str());
    ASSERT_GT(worker, 1);
    auto const until = std::chrono::steady_clock::now() + 30s;
    while (!ended(worker) && std::chrono::steady_clock::now() < until)
    {
        std::this_thread::sleep_for(20ms);
    }
    bool const gone = ended(worker);
    if (!gone)
    {
        ::kill(worker, SIGKILL); // none left spinning
    }
    EXPECT_TRUE(gone) << "the worker " << worker << " still runs";
}

TEST(screen_worker_process, a_worker_whose_parent_is_not_the_simulator_named_ends_before_its_set_up)
{
    int link[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, link), 0);
    // as if the simulator that started it had ended before the worker asked to end with it
    std::string program = worker_beside_this_program().string();
    std::string data = KQ29_TEST_DATA_DIR;
    std::string other = std::to_string(::getppid());
    std::vector<char*> arguments{program.data(), data.data(), other.data(), nullptr};
    char* environment[] = {nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, link[1], screen_worker::link_descriptor);
    pid_t worker = -1;
    int const spawned = ::posix_spawn(&worker, program.c_str(), &actions, nullptr, arguments.data(), environment);
    posix_spawn_file_actions_destroy(&actions);
    ::close(link[1]);
    ASSERT_EQ(spawned, 0);
    auto const frame = screen_link::read_frame(link[0], 30000);
    ::close(link[0]);
    int status = 0;
    ::waitpid(worker, &status, 0);
    EXPECT_EQ(frame.result, screen_link::read_result::closed)
        << "the worker sent a frame of " << frame.bytes.size() << " bytes";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 5) << status;
}

class worker_watch : public screen_run
{
protected:
    // Until a line starting with the text is written (a generous time): with Renders, renders of the screen keep
    // coming, each asked 10 ms after the last one ended, as a cab's screens are refreshed.
    bool wait_for_line_while_rendering(log_lines const& Lines, std::string const& Head, bool Renders)
    {
        auto const until = std::chrono::steady_clock::now() + 30s;
        while (std::chrono::steady_clock::now() < until)
        {
            if (Lines.count_starting_with(Head) > 0)
            {
                return true;
            }
            if (!Renders)
            {
                std::this_thread::sleep_for(20ms);
                continue;
            }
            auto const target = ask("screens/sized", "width=1&height=1");
            for (auto const asked = std::chrono::steady_clock::now();
                 std::chrono::steady_clock::now() - asked < 5s && pixels_of(*target).empty();)
            {
                std::this_thread::sleep_for(1ms);
            }
            std::this_thread::sleep_for(10ms);
        }
        return false;
    }
};

TEST_F(worker_watch, a_worker_that_works_or_runs_many_threads_outside_its_renders_is_ended_and_the_screens_go_on)
{
    struct
    {
        char const* renderer;
        char const* request;
        bool renders;      // renders of another screen keep coming meanwhile
        char const* named; // the command the script names once it did its part
        char const* line;
        char const* other_line;
    } const cases[] = {
        {"screens/spinning", "", true, "spinning", "Python Interpreter: the screen worker used ",
         "Python Interpreter: the screen worker runs "},
        {"screens/threads", "count=300", false, "threads:300", "Python Interpreter: the screen worker runs ",
         "Python Interpreter: the screen worker used "},
    };
    for (auto const& row : cases)
    {
        SCOPED_TRACE(row.renderer);
        log_lines const seen;
        ask(row.renderer, row.request);
        ASSERT_TRUE(wait_for_line_while_rendering(seen, row.line, row.renders));
        settle(); // a new worker renders
        auto const lines = seen.take();
        auto const names = named(lines);
        EXPECT_THAT(names, ::testing::Contains(row.named));
        auto const ending = starting_with(lines, row.line);
        ASSERT_EQ(ending.size(), 1u) << ::testing::PrintToString(lines);
        EXPECT_NE(ending[0].find("; it is ended and started again"), std::string::npos) << ending[0];
        EXPECT_EQ(starting_with(lines, row.other_line).size(), 0u);
    }
}

TEST_F(worker_watch, a_worker_waiting_for_renders_is_left_alone_however_long_its_renders_work)
{
    log_lines const seen;
    for (int render = 0; render < 3; ++render)
    {
        ask("screens/sized", "width=512&height=512"); // a megabyte made byte by byte
        settle();
        std::this_thread::sleep_for(1500ms); // more than one look of the watch between renders
    }
    EXPECT_EQ(seen.count_starting_with("Python Interpreter: the screen worker used "), 0u);
    EXPECT_EQ(seen.count_starting_with("Python Interpreter: the screen worker runs "), 0u);
    EXPECT_EQ(seen.count_starting_with("Python: loading the script \"python/local/abstractscreenrenderer.py\""), 0u)
        << "a worker was started again";
}

python_render_queue::limits flood_limits()
{
    auto limits = quick_limits();
    limits.text.render_lines = 20;
    limits.text.render_bytes = 4096;
    limits.text.minute_lines = 50;
    limits.text.minute_bytes = 10240;
    return limits;
}

class worker_text_flood : public screen_run
{
protected:
    worker_text_flood() : screen_run(flood_limits()) {}
};

TEST_F(worker_text_flood, the_logs_take_a_renders_and_a_minutes_share_of_the_workers_text_and_count_the_rest)
{
    log_lines const seen;
    for (char const* flood : {"error", "stderr", "stderr", "stderr", "forged"})
    {
        ask("screens/flood", std::string("flood=") + flood);
    }
    ask("screens/sized", ""); // lost with the worker the forged answer ended
    settle();
    queue.exit();
    auto const lines = seen.take();
    std::string const count = "Python Interpreter: the screen worker's text passed its bound of ";
    std::string const ended = "Python Interpreter: the screen worker ";
    std::size_t worker_lines = 0, worker_bytes = 0, longest = 0;
    for (auto const& line : lines)
    {
        if (line.rfind(ended, 0) != 0 && line.rfind(count, 0) != 0)
        {
            ++worker_lines;
            worker_bytes += line.size();
            longest = std::max(longest, line.size());
        }
    }
    EXPECT_LE(longest, 4096u);
    EXPECT_LE(worker_lines, 50u);
    EXPECT_LE(worker_bytes, 10240u);
    EXPECT_FALSE(starting_with(lines, count + "20 lines or 4096 bytes a render: ").empty())
        << ::testing::PrintToString(starting_with(lines, count));
    EXPECT_EQ(starting_with(lines, count + "50 lines or 10240 bytes a minute: ").size(), 1u)
        << ::testing::PrintToString(starting_with(lines, count));
    // the standard error was read while the renders ran: none waited on it until its time limit
    EXPECT_TRUE(starting_with(lines, "Python Interpreter: the screen script \"screens/flood\" ran longer").empty());
    // each of the floods got to the logs in part
    EXPECT_GE(starting_with(lines, "kq29-screens: fff").size(), 20u);
    EXPECT_FALSE(starting_with(lines, "Traceback").empty());
}

TEST(screen_worker_restart, a_worker_that_does_not_start_again_stops_the_screens_with_one_line)
{
    temp_folder const scratch;
    for (char const* file : {"python/local/abstractscreenrenderer.py", "screens/endless.py"})
    {
        std::filesystem::create_directories((scratch.path() / file).parent_path());
        std::filesystem::copy_file(std::filesystem::path(KQ29_TEST_DATA_DIR) / file, scratch.path() / file);
    }
    working_folder const data{scratch.path()};
    log_lines const seen;
    python_render_queue queue{quick_limits()};
    queue.init();
    ASSERT_TRUE(queue.initialised());
    // the next worker finds no base script
    std::filesystem::remove(scratch.path() / "python/local/abstractscreenrenderer.py");
    auto const ask = [&] {
        return queue.insert({"screens/endless", std::make_shared<dictionary_source>(), std::make_shared<python_rt>()});
    };
    EXPECT_TRUE(ask()); // ends its worker at the time limit
    EXPECT_TRUE(ask()); // finds no worker to start
    ASSERT_TRUE(wait_for_line(seen, "Python Interpreter: the screen worker did not start again"));
    for (int render = 0; render < 3; ++render)
    {
        EXPECT_FALSE(ask());
    }
    queue.exit();
    EXPECT_EQ(seen.count_starting_with("Python Interpreter: the screen worker did not start again; the screen "
                                       "scripts stop"),
              1u);
    EXPECT_EQ(seen.count_starting_with("Python Interpreter: the script \"abstractscreenrenderer\" did not load"), 1u);
}

TEST(screen_worker_start, where_the_kernel_shows_no_processes_the_screens_stay_off_with_one_line)
{
    working_folder const data{KQ29_TEST_DATA_DIR};
    temp_folder const no_processes;
    log_lines const seen;
    auto limits = quick_limits();
    limits.processes = no_processes.path().string();
    python_render_queue queue{limits};
    queue.init();
    EXPECT_FALSE(queue.initialised());
    EXPECT_FALSE(queue.insert({"screens/sized", std::make_shared<dictionary_source>(), std::make_shared<python_rt>()}));
    EXPECT_EQ(seen.take(), (std::vector<std::string>{
                               "Python Interpreter: the kernel does not show the processor time and threads of a "
                               "process (in \"" +
                               limits.processes + "\") to watch the screen worker with; Python screens are off"}));
    queue.exit();
}

} // namespace
