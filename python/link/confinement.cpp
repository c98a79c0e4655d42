#include "python/link/confinement.h"

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include <sys/stat.h>
#include <iterator>

#include <fcntl.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/landlock.h>
#include <linux/seccomp.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace confinement
{

namespace
{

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

#if defined(__x86_64__)
constexpr std::uint32_t own_architecture = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
constexpr std::uint32_t own_architecture = AUDIT_ARCH_AARCH64;
#else
#error "the screen worker's system call filter knows x86-64 and AArch64"
#endif

// System calls refused outright.
constexpr long refused_calls[] = {
    SYS_execve, SYS_execveat, SYS_socket, SYS_socketpair, SYS_connect, SYS_bind, SYS_listen, SYS_accept4,
    SYS_ptrace, SYS_process_vm_readv, SYS_process_vm_writev, SYS_mount, SYS_umount2, SYS_pivot_root, SYS_chroot,
    SYS_unshare, SYS_setns, SYS_bpf, SYS_perf_event_open, SYS_keyctl, SYS_add_key, SYS_request_key,
    SYS_io_uring_setup, SYS_io_uring_enter, SYS_io_uring_register, SYS_userfaultfd, SYS_init_module,
    SYS_finit_module, SYS_delete_module, SYS_kexec_load, SYS_kexec_file_load, SYS_reboot, SYS_swapon, SYS_swapoff,
    SYS_sethostname, SYS_setdomainname, SYS_settimeofday, SYS_clock_settime, SYS_adjtimex, SYS_clock_adjtime,
    SYS_acct, SYS_quotactl, SYS_personality, SYS_name_to_handle_at, SYS_open_by_handle_at, SYS_mknodat,
    SYS_truncate, SYS_ftruncate, SYS_fchmod, SYS_fchmodat, SYS_fchown, SYS_fchownat, SYS_utimensat, SYS_setxattr,
    SYS_lsetxattr, SYS_fsetxattr, SYS_removexattr, SYS_lremovexattr, SYS_fremovexattr, SYS_tkill,
    SYS_pidfd_open, SYS_pidfd_send_signal, SYS_pidfd_getfd, SYS_process_madvise, SYS_fanotify_init, SYS_syslog,
    SYS_vhangup, SYS_move_pages, SYS_migrate_pages, SYS_seccomp,
#if defined(SYS_accept)
    SYS_accept,
#endif
#if defined(SYS_fork)
    SYS_fork, SYS_vfork, SYS_mknod, SYS_chmod, SYS_chown, SYS_lchown, SYS_utime, SYS_utimes, SYS_futimesat,
#endif
#if defined(SYS_fchmodat2)
    SYS_fchmodat2,
#endif
};

struct filter_program
{
    std::vector<sock_filter> code;

    void add(std::uint16_t Code, std::uint32_t Value, std::uint8_t If_true = 0, std::uint8_t If_false = 0)
    {
        code.push_back(sock_filter{Code, If_true, If_false, Value});
    }
    void load_number() { add(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)); }
    void load_argument_low(int Argument)
    {
        add(BPF_LD | BPF_W | BPF_ABS, static_cast<std::uint32_t>(offsetof(seccomp_data, args) + 8 * Argument));
    }
    void refuse() { add(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (EPERM & SECCOMP_RET_DATA)); }
    void allow() { add(BPF_RET | BPF_K, SECCOMP_RET_ALLOW); }
};

std::string seccomp()
{
    auto const own = static_cast<std::uint32_t>(::getpid());
    filter_program filter;
    // another architecture's numbers mean other calls: the process ends
    filter.add(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch));
    filter.add(BPF_JMP | BPF_JEQ | BPF_K, own_architecture, 1, 0);
    filter.add(BPF_RET | BPF_K, SECCOMP_RET_KILL_PROCESS);
    filter.load_number();
#if defined(__x86_64__)
    // the x32 numbers of the same architecture
    filter.add(BPF_JMP | BPF_JGE | BPF_K, 0x40000000, 0, 1);
    filter.add(BPF_RET | BPF_K, SECCOMP_RET_KILL_PROCESS);
#endif
    for (long const call : refused_calls)
    {
        filter.add(BPF_JMP | BPF_JEQ | BPF_K, static_cast<std::uint32_t>(call), 0, 1);
        filter.refuse();
    }
    // clone3 hides its flags behind a pointer: the C library then takes clone, whose flags the filter reads
    filter.add(BPF_JMP | BPF_JEQ | BPF_K, SYS_clone3, 0, 1);
    filter.add(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (ENOSYS & SECCOMP_RET_DATA));
    // a thread, never a process
    filter.add(BPF_JMP | BPF_JEQ | BPF_K, SYS_clone, 0, 4);
    filter.load_argument_low(0);
    filter.add(BPF_JMP | BPF_JSET | BPF_K, CLONE_THREAD, 0, 1);
    filter.allow();
    filter.refuse();
    // signals to this process only
    for (long const call : {long(SYS_kill), long(SYS_tgkill)})
    {
        filter.load_number();
        filter.add(BPF_JMP | BPF_JEQ | BPF_K, static_cast<std::uint32_t>(call), 0, 4);
        filter.load_argument_low(0);
        filter.add(BPF_JMP | BPF_JEQ | BPF_K, own, 0, 1);
        filter.allow();
        filter.refuse();
    }
    // no keystrokes pushed into a terminal
    filter.load_number();
    filter.add(BPF_JMP | BPF_JEQ | BPF_K, SYS_ioctl, 0, 5);
    filter.load_argument_low(1);
    filter.add(BPF_JMP | BPF_JEQ | BPF_K, TIOCSTI, 2, 0);
    filter.add(BPF_JMP | BPF_JEQ | BPF_K, TIOCLINUX, 1, 0);
    filter.allow();
    filter.refuse();
    filter.allow();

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
    if (auto failed = landlock(Readable); !failed.empty())
        return failed;
    return seccomp();
}

} // namespace confinement
