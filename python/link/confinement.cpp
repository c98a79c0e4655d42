#include "python/link/confinement.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <vector>

#include <fcntl.h>
#include <linux/audit.h>
#include <linux/capability.h>
#include <linux/filter.h>
#include <linux/landlock.h>
#include <linux/seccomp.h>
#include <linux/securebits.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace confinement
{

namespace
{

// ---- resource limits ----------------------------------------------------------------------------------------------

// A figure of the process's own status ("VmSize:" ...), in bytes; 0 when it cannot be read.
std::uint64_t own_status_bytes(char const* Field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    std::size_t const length = std::strlen(Field);
    while (std::getline(status, line))
    {
        if (line.compare(0, length, Field) == 0)
        {
            return std::strtoull(line.c_str() + length, nullptr, 10) * 1024; // "VmSize:   17024 kB"
        }
    }
    return 0;
}

std::string set_limits()
{
    std::uint64_t const mapped = own_status_bytes("VmSize:");
    std::uint64_t const written = own_status_bytes("VmData:");
    if (mapped == 0 || written == 0)
    {
        return "the worker's own memory figures cannot be read";
    }
    struct limit
    {
        int resource;
        char const* name;
        std::uint64_t value;
    } const limits[] = {
        {RLIMIT_AS, "address space", mapped + bounds::address_space},
        {RLIMIT_DATA, "data", written + bounds::data},
        {RLIMIT_STACK, "stack", bounds::stack},
        {RLIMIT_NOFILE, "open files", bounds::open_files},
        {RLIMIT_CPU, "CPU time", bounds::cpu_seconds},
        {RLIMIT_FSIZE, "file size", 0},
        {RLIMIT_CORE, "core file", 0},
        // without these the scheduler's real-time classes and a raised priority stay out of reach even where the
        // user's own limits would grant them
        {RLIMIT_RTPRIO, "real-time priority", 0},
        {RLIMIT_NICE, "priority", 0},
    };
    for (auto const& row : limits)
    {
        rlimit current{};
        if (::getrlimit(row.resource, &current) != 0)
        {
            return std::string("limit of ") + row.name + ": " + std::strerror(errno);
        }
        // never above what the worker was given
        rlim_t const value = std::min<rlim_t>(row.value, current.rlim_max);
        rlimit const bound{value, value};
        if (::setrlimit(row.resource, &bound) != 0)
        {
            return std::string("limit of ") + row.name + ": " + std::strerror(errno);
        }
    }
    // a write past the file size fails with "file too large" instead of ending the worker
    ::signal(SIGXFSZ, SIG_IGN);
    return {};
}

// ---- capabilities -------------------------------------------------------------------------------------------------

std::string drop_capabilities()
{
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct sets[_LINUX_CAPABILITY_U32S_3]{};
    if (::syscall(SYS_capget, &header, sets) != 0)
    {
        return std::string("capabilities: ") + std::strerror(errno);
    }
    // emptying the bounding set and locking the secure bits take CAP_SETPCAP; a worker without it keeps them, and
    // they name nothing it can have: with no new privileges and no program run no capability comes back
    if ((sets[CAP_TO_INDEX(CAP_SETPCAP)].effective & CAP_TO_MASK(CAP_SETPCAP)) != 0)
    {
        unsigned long const secure = SECBIT_NOROOT | SECBIT_NOROOT_LOCKED | SECBIT_NO_SETUID_FIXUP |
                                     SECBIT_NO_SETUID_FIXUP_LOCKED | SECBIT_KEEP_CAPS_LOCKED |
                                     SECBIT_NO_CAP_AMBIENT_RAISE | SECBIT_NO_CAP_AMBIENT_RAISE_LOCKED;
        if (::prctl(PR_SET_SECUREBITS, secure, 0, 0, 0) != 0)
        {
            return std::string("secure bits: ") + std::strerror(errno);
        }
        for (int capability = 0; ::prctl(PR_CAPBSET_READ, capability, 0, 0, 0) >= 0; ++capability)
        {
            if (::prctl(PR_CAPBSET_DROP, capability, 0, 0, 0) != 0)
            {
                return std::string("bounding capability set: ") + std::strerror(errno);
            }
        }
    }
    if (::prctl(PR_CAP_AMBIENT, PR_CAP_AMBIENT_CLEAR_ALL, 0, 0, 0) != 0)
    {
        return std::string("ambient capabilities: ") + std::strerror(errno);
    }
    __user_cap_data_struct const none[_LINUX_CAPABILITY_U32S_3]{};
    header = {_LINUX_CAPABILITY_VERSION_3, 0};
    if (::syscall(SYS_capset, &header, none) != 0)
    {
        return std::string("capabilities: ") + std::strerror(errno);
    }
    header = {_LINUX_CAPABILITY_VERSION_3, 0};
    if (::syscall(SYS_capget, &header, sets) != 0 ||
        std::any_of(std::begin(sets), std::end(sets),
                    [](auto const& Set) { return Set.effective != 0 || Set.permitted != 0 || Set.inheritable != 0; }))
    {
        return "capabilities are left";
    }
    return {};
}

// ---- Landlock -----------------------------------------------------------------------------------------------------

int kernel_landlock_version()
{
    long const version = ::syscall(SYS_landlock_create_ruleset, nullptr, 0, LANDLOCK_CREATE_RULESET_VERSION);
    return version > 0 ? static_cast<int>(version) : 0;
}

// The file rights the version knows, all of them refused but for the reads of the readable paths.
std::uint64_t file_rights(int Version)
{
    std::uint64_t rights = LANDLOCK_ACCESS_FS_EXECUTE | LANDLOCK_ACCESS_FS_WRITE_FILE | LANDLOCK_ACCESS_FS_READ_FILE |
                           LANDLOCK_ACCESS_FS_READ_DIR | LANDLOCK_ACCESS_FS_REMOVE_DIR |
                           LANDLOCK_ACCESS_FS_REMOVE_FILE | LANDLOCK_ACCESS_FS_MAKE_CHAR |
                           LANDLOCK_ACCESS_FS_MAKE_DIR | LANDLOCK_ACCESS_FS_MAKE_REG | LANDLOCK_ACCESS_FS_MAKE_SOCK |
                           LANDLOCK_ACCESS_FS_MAKE_FIFO | LANDLOCK_ACCESS_FS_MAKE_BLOCK | LANDLOCK_ACCESS_FS_MAKE_SYM;
    if (Version >= 2)
        rights |= 1ull << 13; // refer
    if (Version >= 3)
        rights |= 1ull << 14; // truncate
    if (Version >= 5)
        rights |= 1ull << 15; // ioctl on devices
    return rights;
}

// The ruleset attribute as the newest kernels read it; older ones are given only its first fields.
struct ruleset_attributes
{
    std::uint64_t handled_access_fs;
    std::uint64_t handled_access_net;
    std::uint64_t scoped;
};

// Whether Inner is Outer or lies below it; both absolute and without "." or "..".
bool lies_within(std::filesystem::path const& Inner, std::filesystem::path const& Outer)
{
    return std::mismatch(Inner.begin(), Inner.end(), Outer.begin(), Outer.end()).second == Outer.end();
}

// POSIX shared memory and semaphores are files in /dev/shm, other programs' among them: no readable path may lie
// there or hold it. The place is the one opened, whatever links led there.
bool reaches_shared_memory(int Place)
{
    std::error_code error;
    auto const shared = std::filesystem::canonical("/dev/shm", error);
    if (error)
    {
        return false; // none on this system
    }
    auto const place = std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(Place), error);
    return error || lies_within(place, shared) || lies_within(shared, place);
}

std::string landlock(std::vector<std::string> const& Readable)
{
    int const version = landlock_version();
    if (version <= 0)
        return "the kernel has no Landlock";
    ruleset_attributes attributes{file_rights(version), 0, 0};
    std::size_t size = offsetof(ruleset_attributes, handled_access_net);
    if (version >= 4)
    {
        attributes.handled_access_net = 3; // bind and connect TCP
        size = offsetof(ruleset_attributes, scoped);
    }
    if (version >= 6)
    {
        attributes.scoped = 3; // abstract UNIX sockets and signals
        size = sizeof(attributes);
    }
    int const ruleset = static_cast<int>(::syscall(SYS_landlock_create_ruleset, &attributes, size, 0));
    if (ruleset < 0)
        return std::string("Landlock ruleset: ") + std::strerror(errno);
    std::uint64_t const read_rights = LANDLOCK_ACCESS_FS_READ_FILE | LANDLOCK_ACCESS_FS_READ_DIR;
    for (auto const& path : Readable)
    {
        int const place = ::open(path.c_str(), O_PATH | O_CLOEXEC);
        if (place < 0)
            continue; // nothing there to read
        if (reaches_shared_memory(place))
        {
            ::close(place);
            ::close(ruleset);
            return "\"" + path + "\" lies in /dev/shm or holds it, where the shared memory of other programs lies";
        }
        landlock_path_beneath_attr rule{};
        rule.parent_fd = place;
        // a file takes only the rights of files
        struct stat info;
        bool const folder = ::fstat(place, &info) == 0 && S_ISDIR(info.st_mode);
        rule.allowed_access = folder ? read_rights : LANDLOCK_ACCESS_FS_READ_FILE;
        long const added = ::syscall(SYS_landlock_add_rule, ruleset, LANDLOCK_RULE_PATH_BENEATH, &rule, 0);
        int const error = errno;
        ::close(place);
        if (added != 0)
        {
            ::close(ruleset);
            return "Landlock rule for \"" + path + "\": " + std::strerror(error);
        }
    }
    long const restricted = ::syscall(SYS_landlock_restrict_self, ruleset, 0);
    int const error = errno;
    ::close(ruleset);
    if (restricted != 0)
        return std::string("Landlock restriction: ") + std::strerror(error);
    return {};
}

// ---- seccomp ------------------------------------------------------------------------------------------------------

#if defined(__x86_64__)
constexpr std::uint32_t own_architecture = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
constexpr std::uint32_t own_architecture = AUDIT_ARCH_AARCH64;
#else
#error "the screen worker's system call filter knows x86-64 and AArch64"
#endif
// an argument's lower half is its first four bytes
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__);

constexpr std::uint32_t allow = SECCOMP_RET_ALLOW;
constexpr std::uint32_t refuse = SECCOMP_RET_ERRNO | (EPERM & SECCOMP_RET_DATA);
constexpr std::uint32_t absent = SECCOMP_RET_ERRNO | (ENOSYS & SECCOMP_RET_DATA);

// Allowed whatever their arguments: what the interpreter, its threads and the C library use (files are Landlock's),
// and the link's own calls (its socket is the only one the worker has, and it makes none).
constexpr long plain_calls[] = {
    // files and descriptors
    SYS_read, SYS_pread64, SYS_write, SYS_writev, SYS_lseek, SYS_close, SYS_openat, SYS_newfstatat, SYS_fstat,
    SYS_statx, SYS_faccessat, SYS_faccessat2, SYS_readlinkat, SYS_getdents64, SYS_getcwd,
    SYS_pipe2, // the sanitizers try whether memory may be read by writing it into a pipe
#if defined(SYS_open)
    SYS_open, SYS_stat, SYS_lstat, SYS_access, SYS_readlink,
#endif
    // memory
    SYS_mmap, SYS_munmap, SYS_mprotect, SYS_mremap, SYS_madvise, SYS_brk,
    // threads, their locks and their signals
    SYS_futex, SYS_set_robust_list, SYS_rseq, SYS_sched_yield, SYS_exit, SYS_exit_group, SYS_rt_sigaction,
    SYS_rt_sigprocmask, SYS_rt_sigreturn, SYS_sigaltstack, SYS_restart_syscall,
    // time, randomness and who the process is
    SYS_nanosleep, SYS_clock_nanosleep, SYS_clock_gettime, SYS_clock_getres, SYS_gettimeofday, SYS_getrandom,
    SYS_uname, SYS_getpid, SYS_gettid, SYS_getppid, SYS_getuid, SYS_geteuid, SYS_getgid, SYS_getegid,
#if defined(SYS_time)
    SYS_time,
#endif
    // its own resource limits, which only lower without capabilities
    SYS_getrlimit, SYS_setrlimit,
    // the link
    SYS_recvfrom, SYS_sendto, SYS_ppoll,
#if defined(SYS_poll)
    SYS_poll,
#endif
};

// Where a check block leads.
enum class go : std::uint8_t
{
    next,
    allowed,
    refused,
};

// One step of a check block: load an argument's lower half (the kernel reads these arguments as 32-bit numbers),
// or compare it and go on.
struct step
{
    enum : std::uint8_t
    {
        load,
        equal,
        any_bit
    } kind;
    std::uint32_t value; // the argument's number, or what it is compared with
    go if_true = go::next;
    go if_false = go::next;
};

constexpr step argument(int Number)
{
    return {step::load, static_cast<std::uint32_t>(Number)};
}
constexpr step equal(std::uint32_t Value, go If_true, go If_false = go::next)
{
    return {step::equal, Value, If_true, If_false};
}
constexpr step any_bit(std::uint32_t Bits, go If_true, go If_false = go::next)
{
    return {step::any_bit, Bits, If_true, If_false};
}

// A call allowed only as its checks say; what falls off the end of the checks is refused with `refusal`.
struct checked_call
{
    long call;
    std::vector<step> steps;
    std::uint32_t refusal = refuse;
};

// The new task shares everything with the worker: a thread, in none of the name spaces a clone can make.
constexpr std::uint32_t new_name_spaces = CLONE_NEWNS | CLONE_NEWCGROUP | CLONE_NEWUTS | CLONE_NEWIPC |
                                          CLONE_NEWUSER | CLONE_NEWPID | CLONE_NEWNET | CLONE_NEWTIME;
constexpr std::uint32_t io_priority_of_process = 1; // IOPRIO_WHO_PROCESS

std::vector<checked_call> checked_calls(std::uint32_t Own)
{
    // the first argument is this process: 0 or its number (a thread names itself with 0)
    std::vector<step> const first_is_own{argument(0), equal(0, go::allowed), equal(Own, go::allowed)};
    // the first argument says "a process", the second is this one
    auto const process_is_own = [Own](std::uint32_t Process)
    {
        return std::vector<step>{argument(0), equal(Process, go::next, go::refused), argument(1),
                                 equal(0, go::allowed), equal(Own, go::allowed)};
    };
    // a signal only to this process (0 and negative numbers are process groups)
    std::vector<step> const signal_to_own{argument(0), equal(Own, go::allowed)};
    return {
        {SYS_clone,
         {argument(0), any_bit(CLONE_THREAD, go::next, go::refused), any_bit(new_name_spaces, go::refused, go::allowed)}},
        {SYS_kill, signal_to_own},
        {SYS_tkill, signal_to_own},
        {SYS_tgkill, signal_to_own},
        {SYS_prlimit64, first_is_own},
        {SYS_getpriority, process_is_own(PRIO_PROCESS)},
        {SYS_setpriority, process_is_own(PRIO_PROCESS)},
        {SYS_ioprio_get, process_is_own(io_priority_of_process)},
        {SYS_ioprio_set, process_is_own(io_priority_of_process)},
        {SYS_sched_setaffinity, first_is_own},
        // the C library reads the CPU set of each thread for its attributes and goes on without one it is told the
        // kernel does not have; this process's threads other than the first have numbers the filter cannot know
        {SYS_sched_getaffinity, first_is_own, absent},
        {SYS_sched_getparam, first_is_own},
        {SYS_sched_setparam, first_is_own},
        {SYS_sched_getscheduler, first_is_own},
        {SYS_sched_setscheduler, first_is_own},
        // isatty and the close-on-exec mark; nothing pushed into a terminal, no device driven
        {SYS_ioctl, {argument(1), equal(TCGETS, go::allowed), equal(FIOCLEX, go::allowed), equal(FIONCLEX, go::allowed)}},
        // no owner for signals, no leases, locks or notes on files
        {SYS_fcntl,
         {argument(1), equal(F_GETFD, go::allowed), equal(F_SETFD, go::allowed), equal(F_GETFL, go::allowed),
          equal(F_SETFL, go::allowed), equal(F_DUPFD, go::allowed), equal(F_DUPFD_CLOEXEC, go::allowed)}},
        // a thread's name only
        {SYS_prctl, {argument(0), equal(PR_SET_NAME, go::allowed), equal(PR_GET_NAME, go::allowed)}},
    };
}

struct filter_program
{
    std::vector<sock_filter> code;

    void add(std::uint16_t Code, std::uint32_t Value, std::uint8_t If_true = 0, std::uint8_t If_false = 0)
    {
        code.push_back(sock_filter{Code, If_true, If_false, Value});
    }
    void load_number() { add(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)); }
    void answer(std::uint32_t Action) { add(BPF_RET | BPF_K, Action); }
    // With the number loaded: the action for the call, else on with the number still loaded.
    void when(long Call, std::uint32_t Action)
    {
        add(BPF_JMP | BPF_JEQ | BPF_K, static_cast<std::uint32_t>(Call), 0, 1);
        answer(Action);
    }
    // With the number loaded: the call's checks, each of whose ends answers; else on with the number still loaded.
    void when(checked_call const& Checked)
    {
        // the steps, then the refusal and the allowance they lead to
        std::size_t const refusal_at = Checked.steps.size();
        std::size_t const allowance_at = refusal_at + 1;
        add(BPF_JMP | BPF_JEQ | BPF_K, static_cast<std::uint32_t>(Checked.call), 0,
            static_cast<std::uint8_t>(allowance_at + 1));
        for (std::size_t at = 0; at < Checked.steps.size(); ++at)
        {
            auto const& step = Checked.steps[at];
            auto const offset = [&](go Where) -> std::uint8_t
            {
                std::size_t const target = Where == go::next      ? at + 1
                                           : Where == go::allowed ? allowance_at
                                                                  : refusal_at;
                return static_cast<std::uint8_t>(target - at - 1);
            };
            switch (step.kind)
            {
            case step::load:
                add(BPF_LD | BPF_W | BPF_ABS, static_cast<std::uint32_t>(offsetof(seccomp_data, args) + 8 * step.value));
                break;
            case step::equal:
                add(BPF_JMP | BPF_JEQ | BPF_K, step.value, offset(step.if_true), offset(step.if_false));
                break;
            case step::any_bit:
                add(BPF_JMP | BPF_JSET | BPF_K, step.value, offset(step.if_true), offset(step.if_false));
                break;
            }
        }
        answer(Checked.refusal);
        answer(allow);
    }
};

std::string seccomp()
{
    auto const own = static_cast<std::uint32_t>(::getpid());
    filter_program filter;
    // another architecture's numbers mean other calls: the process ends
    filter.add(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch));
    filter.add(BPF_JMP | BPF_JEQ | BPF_K, own_architecture, 1, 0);
    filter.answer(SECCOMP_RET_KILL_PROCESS);
    filter.load_number();
#if defined(__x86_64__)
    // the x32 numbers of the same architecture
    filter.add(BPF_JMP | BPF_JGE | BPF_K, 0x40000000, 0, 1);
    filter.answer(SECCOMP_RET_KILL_PROCESS);
#endif
    for (long const call : plain_calls)
    {
        filter.when(call, allow);
    }
    for (auto const& checked : checked_calls(own))
    {
        filter.when(checked);
    }
    // clone3 hides its flags behind a pointer: the C library then takes clone, whose flags the filter reads
    filter.when(SYS_clone3, absent);
    filter.answer(refuse);

    sock_fprog program{static_cast<unsigned short>(filter.code.size()), filter.code.data()};
    if (::syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, 0, &program) != 0)
        return std::string("seccomp filter: ") + std::strerror(errno);
    return {};
}

} // namespace

hooks& hooks::installed()
{
    static hooks instance;
    return instance;
}

int landlock_version()
{
    if (auto const answer = hooks::installed().landlock_answer)
        return answer();
    return kernel_landlock_version();
}

std::string confine(std::vector<std::string> const& Readable)
{
    if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0)
        return std::string("no new privileges: ") + std::strerror(errno);
    for (auto const part : {set_limits, drop_capabilities})
    {
        if (auto failed = part(); !failed.empty())
            return failed;
    }
    if (auto failed = landlock(Readable); !failed.empty())
        return failed;
    return seccomp();
}

} // namespace confinement
