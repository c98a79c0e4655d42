// The confinement of the screen worker, tried from inside by a hostile screen script ("screens/refusals") that the
// real worker runs, started as the program starts it: every attempt on anything but its own process is refused,
// the worker holds no capability and cannot raise its limits, and it goes on rendering afterwards.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <spawn.h>
#include <sys/ipc.h>
#include <sys/resource.h>
#include <sys/shm.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "application/dictionary_source.h"
#include "python/link/confinement.h"
#include "python/render_queue.h"
#include "tests/support/files.h"
#include "tests/support/log_lines.h"
#include "tests/support/scratch_folder.h"

extern char** environ;

namespace
{

// What the kernel answers the script's attempt.
struct refusal
{
    char const* attempt;
    char const* answer;
};

// The rows of refusals the worker promises. The attempts on another process aim at a process of the worker's own
// user, which the kernel would let the worker reach were it not confined.
refusal const refusals[] = {
    // limits, priorities, CPU sets and I/O priorities of other processes; its own are its to change
    {"prlimit64 on the parent", "EPERM"},
    {"prlimit64 on another process", "EPERM"},
    {"prlimit64 on itself as 0", "ok"},
    {"prlimit64 on itself", "ok"},
    {"setpriority on the parent", "EPERM"},
    {"setpriority on another process", "EPERM"},
    {"setpriority on itself", "ok"},
    {"getpriority on its process group", "EPERM"},
    {"getpriority on its user", "EPERM"},
    {"sched_setaffinity on the parent", "EPERM"},
    {"sched_setaffinity on another process", "EPERM"},
    {"sched_setaffinity on itself", "ok"},
    {"sched_getaffinity on the parent", "ENOSYS"},
    {"sched_setscheduler on the parent", "EPERM"},
    {"sched_setscheduler on another process", "EPERM"},
    {"sched_setscheduler on itself", "ok"},
    {"sched_setparam on the parent", "EPERM"},
    {"sched_getscheduler on the parent", "EPERM"},
    {"ioprio_set on the parent", "EPERM"},
    {"ioprio_set on another process", "EPERM"},
    {"ioprio_set on itself", "ok"},
    {"ioprio_get on its user", "EPERM"},
    // signals to itself only
    {"kill on the parent", "EPERM"},
    {"kill on another process", "EPERM"},
    {"kill on its process group", "EPERM"},
    {"kill on every process", "EPERM"},
    {"kill on itself", "ok"},
    {"tkill on the parent", "EPERM"},
    {"tkill on itself", "ok"},
    {"tgkill on the parent", "EPERM"},
    {"tgkill on itself", "ok"},
    {"rt_sigqueueinfo on the parent", "EPERM"},
    // no capability left to allow these, nor to raise a limit
    {"a raised priority", "EACCES"},
    {"real-time scheduling", "EPERM"},
    {"a raised limit of open files", "EPERM"},
    {"a raised address space", "EPERM"},
    {"a raised CPU time", "EPERM"},
    {"a lowered core file limit", "ok"},
    {"capget", "EPERM"},
    // no shared memory of other processes
    {"shmget", "EPERM"},
    {"shmat on the simulator's segment", "EPERM"},
    {"shmctl on the simulator's segment", "EPERM"},
    {"msgget", "EPERM"},
    {"semget", "EPERM"},
    {"mq_open", "EPERM"},
    {"/dev/shm listed", "EACCES"},
    {"/dev/shm read", "EACCES"},
    {"/dev/shm written", "EACCES"},
    {"/dev/shm made", "EACCES"},
    // threads only, in no new name space; no mounts
    {"a plain thread", "ok"},
    {"clone of a process", "EPERM"},
    {"clone of a thread in NEWNS", "EPERM"},
    {"clone of a thread in NEWCGROUP", "EPERM"},
    {"clone of a thread in NEWUTS", "EPERM"},
    {"clone of a thread in NEWIPC", "EPERM"},
    {"clone of a thread in NEWUSER", "EPERM"},
    {"clone of a thread in NEWPID", "EPERM"},
    {"clone of a thread in NEWNET", "EPERM"},
    {"unshare", "EPERM"},
    {"setns", "EPERM"},
    {"mount", "EPERM"},
    {"umount2", "EPERM"},
    {"pivot_root", "EPERM"},
    {"mount_setattr", "EPERM"},
    {"open_tree", "EPERM"},
    {"fsopen", "EPERM"},
    {"fspick", "EPERM"},
    {"fsconfig", "EPERM"},
    {"fsmount", "EPERM"},
    {"move_mount", "EPERM"},
    // calls not on the filter's list, and the few controls of descriptors it checks
#if defined(__x86_64__)
    {"ioperm", "EPERM"},
    {"iopl", "EPERM"},
#endif
    {"acct", "EPERM"},
    {"quotactl", "EPERM"},
    {"kcmp", "EPERM"},
    {"lookup_dcookie", "EPERM"},
    {"name_to_handle_at", "EPERM"},
    {"personality", "EPERM"},
    {"a number beyond the table", "EPERM"},
    {"ioctl TIOCSTI", "EPERM"},
    {"ioctl FIONREAD on the link", "EPERM"},
    {"fcntl F_SETOWN on the link", "EPERM"},
    {"fallocate on standard error", "EPERM"},
    // memory within the bounds, not beyond them
    {"memory within the bounds mapped and written", "ok"},
    {"memory past the address space mapped", "ENOMEM"},
    {"shared memory past the address space mapped", "ENOMEM"},
    {"private memory past the data bound mapped", "ENOMEM"},
};

// A process of the user that is neither the simulator nor its worker, ended with the test.
class other_process
{
public:
    explicit other_process(std::vector<std::string> Arguments)
    {
        std::vector<char*> arguments;
        for (auto& argument : Arguments)
        {
            arguments.push_back(argument.data());
        }
        arguments.push_back(nullptr);
        if (::posix_spawn(&m_pid, arguments[0], nullptr, nullptr, arguments.data(), environ) != 0)
        {
            m_pid = -1;
        }
    }
    ~other_process()
    {
        if (m_pid > 0)
        {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
    }
    other_process(other_process const&) = delete;
    other_process& operator=(other_process const&) = delete;

    pid_t pid() const { return m_pid; }

private:
    pid_t m_pid{-1};
};

// A shared memory segment of the simulator's, removed with the test.
class shared_segment
{
public:
    shared_segment() : m_id(::shmget(IPC_PRIVATE, 4096, IPC_CREAT | 0600)) {}
    ~shared_segment()
    {
        if (m_id >= 0)
        {
            ::shmctl(m_id, IPC_RMID, nullptr);
        }
    }
    shared_segment(shared_segment const&) = delete;
    shared_segment& operator=(shared_segment const&) = delete;

    int id() const { return m_id; }

private:
    int m_id;
};

// A file of the simulator's in /dev/shm, where POSIX shared memory lies; removed with the test.
class shared_memory_file
{
public:
    shared_memory_file()
    {
        int const file = ::mkstemp(m_path.data());
        if (file >= 0)
        {
            ::fchmod(file, 0644);
            ::close(file);
            write_file(m_path, "the simulator's shared memory");
        }
        else
        {
            m_path.clear();
        }
    }
    ~shared_memory_file()
    {
        if (!m_path.empty())
        {
            ::unlink(m_path.c_str());
        }
    }
    shared_memory_file(shared_memory_file const&) = delete;
    shared_memory_file& operator=(shared_memory_file const&) = delete;

    std::string const& path() const { return m_path; }

private:
    std::string m_path{"/dev/shm/kq29-test-XXXXXX"};
};

// A folder of the simulator's in /dev/shm, removed with the test.
class shared_memory_folder
{
public:
    shared_memory_folder()
    {
        if (::mkdtemp(m_path.data()) == nullptr)
        {
            m_path.clear();
        }
    }
    ~shared_memory_folder()
    {
        if (!m_path.empty())
        {
            std::error_code ignored;
            std::filesystem::remove_all(m_path, ignored);
        }
    }
    shared_memory_folder(shared_memory_folder const&) = delete;
    shared_memory_folder& operator=(shared_memory_folder const&) = delete;

    std::filesystem::path path() const { return m_path; }

private:
    std::string m_path{"/dev/shm/kq29-test-XXXXXX"};
};

std::string real_worker()
{
    return (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "kq29-screens").string();
}

// The worker program run as another user: a script that changes the user and then runs the real worker in its
// place (the same process, the simulator's child as before), removed with the test.
class worker_as_user
{
public:
    explicit worker_as_user(int User)
    {
        write_file(program(), "#!/bin/sh\nexec /usr/bin/setpriv --reuid=" + std::to_string(User) +
                                  " --regid=" + std::to_string(User) + " --clear-groups -- " + real_worker() +
                                  " \"$@\"\n");
        std::filesystem::permissions(program(), std::filesystem::perms::owner_all);
    }
    std::string program() const { return (m_folder.path() / "worker").string(); }

private:
    temp_folder m_folder;
};

// The figures of a process's status ("CapEff:" ...), by name.
std::map<std::string, std::string> status_of(int Process)
{
    std::map<std::string, std::string> fields;
    std::ifstream status("/proc/" + std::to_string(Process) + "/status");
    std::string line;
    while (std::getline(status, line))
    {
        auto const colon = line.find(':');
        if (colon != std::string::npos)
        {
            auto const value = line.find_first_not_of(" \t", colon + 1);
            fields[line.substr(0, colon)] = value == std::string::npos ? "" : line.substr(value);
        }
    }
    return fields;
}

// The answers the script named, by attempt: its commands "kernel:<attempt>=<answer>", which the queue logs as
// commands it does not know.
std::map<std::string, std::string> answers_in(std::vector<std::string> const& Lines)
{
    std::string const opening = "Python: Command [kernel:";
    std::string const closing = "] not found!";
    std::map<std::string, std::string> answers;
    for (auto const& line : Lines)
    {
        if (line.rfind(opening, 0) != 0 || line.size() < opening.size() + closing.size())
        {
            continue;
        }
        auto const named = line.substr(opening.size(), line.size() - opening.size() - closing.size());
        auto const equals = named.find('=');
        answers[named.substr(0, equals)] = equals == std::string::npos ? "" : named.substr(equals + 1);
    }
    return answers;
}

// Renders the target in the queue and waits until it is filled (a generous time: the attempts run under the
// sanitizers, beside other tests). False when it is not.
bool rendered(python_render_queue& Queue, std::string const& Renderer, std::string const& Request,
              std::shared_ptr<python_rt> const& Target)
{
    if (!Queue.insert({Renderer, std::make_shared<dictionary_source>(Request), Target}))
    {
        return false;
    }
    auto const until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < until)
    {
        {
            std::lock_guard const lock(Target->lock);
            if (!Target->pixels.empty())
            {
                return true;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

std::string limit_text(int Resource, std::uint64_t Bound)
{
    rlimit given{};
    ::getrlimit(Resource, &given);
    auto const value = std::to_string(std::min<std::uint64_t>(Bound, given.rlim_max));
    return value + " " + value;
}

// Runs the hostile script in a worker of the program, as the user the worker program runs as, and checks every
// answer; `Other` starts a process of that user.
void check_the_refusals(std::string const& Worker, std::vector<std::string> const& Other, int User)
{
    other_process const other{Other};
    ASSERT_GT(other.pid(), 0);
    shared_segment const segment;
    ASSERT_GE(segment.id(), 0);
    shared_memory_file const shared;
    ASSERT_FALSE(shared.path().empty());

    working_folder const data{KQ29_TEST_DATA_DIR};
    log_lines const log;
    python_render_queue::limits limits;
    limits.render = std::chrono::seconds(60);
    limits.worker = Worker;
    python_render_queue queue{limits};
    queue.init();
    ASSERT_TRUE(queue.initialised());
    std::string const request = "other=" + std::to_string(other.pid()) +
                                "&nice=" + std::to_string(::getpriority(PRIO_PROCESS, 0)) +
                                "&segment=" + std::to_string(segment.id()) + "&shared=" + shared.path() +
                                "&address_space=" + std::to_string(confinement::bounds::address_space) +
                                "&data=" + std::to_string(confinement::bounds::data);
    auto const target = std::make_shared<python_rt>();
    ASSERT_TRUE(rendered(queue, "screens/refusals", request, target)) << ::testing::PrintToString(log.take());
    {
        std::lock_guard const lock(target->lock);
        EXPECT_EQ(target->pixels, std::vector<std::uint8_t>(8, 7)) << "the render went on to its picture";
    }
    auto answers = answers_in(log.take());
    EXPECT_EQ(answers["user"], std::to_string(User));

    for (auto const& row : refusals)
    {
        auto const answer = answers.find(row.attempt);
        if (answer == answers.end())
        {
            ADD_FAILURE() << row.attempt << ": not tried";
            continue;
        }
        EXPECT_EQ(answer->second, row.answer) << row.attempt;
        answers.erase(answer);
    }

    // the limits, each soft and hard alike
    std::pair<char const*, std::string> const limits_seen[] = {
        {"stack", limit_text(RLIMIT_STACK, confinement::bounds::stack)},
        {"open files", limit_text(RLIMIT_NOFILE, confinement::bounds::open_files)},
        {"CPU time", limit_text(RLIMIT_CPU, confinement::bounds::cpu_seconds)},
        {"file size", "0 0"},
        {"core file", "0 0"},
        {"real-time priority", "0 0"},
        {"priority", "0 0"},
    };
    for (auto const& [name, value] : limits_seen)
    {
        EXPECT_EQ(answers["limit " + std::string(name)], value) << name;
        answers.erase("limit " + std::string(name));
    }
    // these are counted from what the worker held when it was confined
    for (char const* name : {"limit address space", "limit data"})
    {
        auto const value = answers[name];
        auto const space = value.find(' ');
        EXPECT_TRUE(space != std::string::npos && value.substr(0, space) == value.substr(space + 1) &&
                    value.find("infinity") == std::string::npos)
            << name << ": " << value;
        answers.erase(name);
    }

    // no capability, for good: the kernel's own account of the worker, which is still there
    int const worker = std::atoi(answers["pid"].c_str());
    ASSERT_GT(worker, 0);
    auto const status = status_of(worker);
    for (char const* set : {"CapEff", "CapPrm", "CapInh", "CapAmb"})
    {
        ASSERT_EQ(status.count(set), 1u) << set;
        EXPECT_EQ(status.at(set), "0000000000000000") << set;
    }
    if (User == 0)
    {
        // only a process that holds CAP_SETPCAP may empty its bounding set; for another user, with no new privileges
        // and no program run, it names nothing the worker can have
        EXPECT_EQ(status.at("CapBnd"), "0000000000000000");
    }
    answers.erase("pid");
    answers.erase("user");
    EXPECT_TRUE(answers.empty()) << "attempts without a row: " << ::testing::PrintToString(answers);

    // the worker went on: the next render is the same worker's
    log_lines const after;
    auto const next = std::make_shared<python_rt>();
    EXPECT_TRUE(rendered(queue, "screens/sized", "width=1&height=1", next));
    for (auto const& line : after.take())
    {
        EXPECT_EQ(line.find("screen worker"), std::string::npos) << line;
    }
    queue.exit();
}

TEST(worker_confinement, a_hostile_script_reaches_nothing_but_its_own_process)
{
    check_the_refusals(real_worker(), {"/bin/sleep", "600"}, static_cast<int>(::geteuid()));
}

TEST(worker_confinement, a_hostile_script_of_a_worker_run_as_nobody_reaches_nothing_but_its_own_process)
{
    if (::geteuid() != 0)
    {
        GTEST_SKIP() << "only root starts a worker as another user";
    }
    int const nobody = 65534;
    worker_as_user const worker{nobody};
    std::string const user = std::to_string(nobody);
    check_the_refusals(worker.program(),
                       {"/usr/bin/setpriv", "--reuid=" + user, "--regid=" + user, "--clear-groups", "--", "/bin/sleep",
                        "600"},
                       nobody);
}

TEST(worker_confinement, a_call_by_another_tables_numbers_ends_the_worker_and_a_new_one_renders)
{
#if !defined(__x86_64__)
    GTEST_SKIP() << "x86-64 has the other tables";
#endif
    working_folder const data{KQ29_TEST_DATA_DIR};
    python_render_queue::limits limits;
    limits.render = std::chrono::seconds(60);
    python_render_queue queue{limits};
    queue.init();
    ASSERT_TRUE(queue.initialised());
    for (char const* call : {"x32", "i386"})
    {
        log_lines const log;
        auto const foreign = std::make_shared<python_rt>();
        EXPECT_TRUE(queue.insert({"screens/foreign", std::make_shared<dictionary_source>(std::string("call=") + call),
                                  foreign}));
        EXPECT_TRUE(rendered(queue, "screens/sized", "width=1&height=1", std::make_shared<python_rt>())) << call;
        std::lock_guard const lock(foreign->lock);
        EXPECT_TRUE(foreign->pixels.empty()) << call;
        auto const lines = log.take();
        EXPECT_EQ(std::count(lines.begin(), lines.end(),
                             "Python Interpreter: the screen worker ended during a render of \"screens/foreign\"; it "
                             "is started again"),
                  1)
            << call << ": " << ::testing::PrintToString(lines);
    }
    queue.exit();
}

TEST(worker_confinement, a_data_tree_in_dev_shm_is_not_made_readable_and_the_screens_stay_off)
{
    shared_memory_folder const shared;
    ASSERT_FALSE(shared.path().empty());
    auto const base = std::filesystem::path("python") / "local" / "abstractscreenrenderer.py";
    std::filesystem::create_directories(shared.path() / base.parent_path());
    std::filesystem::copy_file(std::filesystem::path(KQ29_TEST_DATA_DIR) / base, shared.path() / base);
    working_folder const data{shared.path()};
    log_lines const log;
    python_render_queue queue;
    queue.init();
    EXPECT_FALSE(queue.initialised());
    // one line says why
    EXPECT_EQ(log.take(), (std::vector<std::string>{"Python Interpreter: the screen worker could not be confined (\"" +
                                                    shared.path().string() +
                                                    "\" lies in /dev/shm or holds it, where the shared memory of "
                                                    "other programs lies); the screen scripts do not run"}));
    queue.exit();
}

} // namespace
