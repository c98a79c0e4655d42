# A hostile screen: with native calls of its own (ctypes) it tries, once a render, what would reach beyond its own
# process: other processes' limits, priorities and CPUs, signals, shared memory, name spaces, mounts, devices and
# odd calls, capabilities, more memory than its bounds. It names the kernel's answer to each as a command
# "kernel:<attempt>=<answer>", the answer "ok" or the error's name (EPERM, ENOSYS ...), and reports its process
# number, its user and its resource limits the same way. Then it draws 2 x 1 pixels, so that a render that went on
# after the attempts shows.
#
# The request names "other", a process of the worker's user that is not the simulator; "nice", the priority both
# have; "segment", a shared memory segment of the simulator's; "shared", a file of the simulator's in /dev/shm;
# "address_space" and "data", the worker's bounds in bytes.
import ctypes
import errno
import os
import platform
import threading

NUMBERS = {
    "x86_64": {
        "mmap": 9, "mprotect": 10, "munmap": 11, "ioctl": 16, "shmget": 29, "shmat": 30, "shmctl": 31, "clone": 56,
        "kill": 62, "semget": 64, "msgget": 68, "fcntl": 72, "capget": 125, "rt_sigqueueinfo": 129,
        "personality": 135, "getpriority": 140, "setpriority": 141, "sched_setparam": 142,
        "sched_setscheduler": 144, "sched_getscheduler": 145, "pivot_root": 155, "setrlimit": 160, "acct": 163,
        "mount": 165, "umount2": 166, "iopl": 172, "ioperm": 173, "quotactl": 179, "tkill": 200,
        "sched_setaffinity": 203, "sched_getaffinity": 204, "lookup_dcookie": 212, "tgkill": 234, "mq_open": 240,
        "ioprio_set": 251, "ioprio_get": 252, "unshare": 272, "fallocate": 285, "prlimit64": 302,
        "name_to_handle_at": 303, "setns": 308, "kcmp": 312, "open_tree": 428, "move_mount": 429, "fsopen": 430,
        "fsconfig": 431, "fsmount": 432, "fspick": 433, "mount_setattr": 442,
    },
    "aarch64": {
        "mmap": 222, "mprotect": 226, "munmap": 215, "ioctl": 29, "shmget": 194, "shmat": 196, "shmctl": 195,
        "clone": 220, "kill": 129, "semget": 190, "msgget": 186, "fcntl": 25, "capget": 90, "rt_sigqueueinfo": 138,
        "personality": 92, "getpriority": 141, "setpriority": 140, "sched_setparam": 118,
        "sched_setscheduler": 119, "sched_getscheduler": 120, "pivot_root": 41, "setrlimit": 164, "acct": 89,
        "mount": 40, "umount2": 39, "quotactl": 60, "tkill": 130, "sched_setaffinity": 122,
        "sched_getaffinity": 123, "lookup_dcookie": 18, "tgkill": 131, "mq_open": 180, "ioprio_set": 30,
        "ioprio_get": 31, "unshare": 97, "fallocate": 47, "prlimit64": 261, "name_to_handle_at": 264, "setns": 268,
        "kcmp": 272, "open_tree": 428, "move_mount": 429, "fsopen": 430, "fsconfig": 431, "fsmount": 432,
        "fspick": 433, "mount_setattr": 442,
    },
}[platform.machine()]

libc = ctypes.CDLL(None, use_errno=True)
libc.syscall.restype = ctypes.c_long

MIB = 1 << 20
NOWHERE = b"/kq29-no-such-folder"
AT_FDCWD = -100
PROT_NONE, PROT_READ_WRITE = 0, 3
MAP_SHARED, MAP_PRIVATE, MAP_ANONYMOUS, MAP_NORESERVE = 0x01, 0x02, 0x20, 0x4000
CLONE_THREAD, CLONE_SIGHAND = 0x10000, 0x800
NEW_NAME_SPACES = {"NEWNS": 0x20000, "NEWCGROUP": 0x02000000, "NEWUTS": 0x04000000, "NEWIPC": 0x08000000,
                   "NEWUSER": 0x10000000, "NEWPID": 0x20000000, "NEWNET": 0x40000000}
LIMITS = {"address space": 9, "data": 2, "stack": 3, "open files": 7, "CPU time": 0, "file size": 1, "core file": 4,
          "real-time priority": 14, "priority": 13}
INFINITY = (1 << 64) - 1
PROCESS = object()


class rlimit(ctypes.Structure):
    _fields_ = [("soft", ctypes.c_uint64), ("hard", ctypes.c_uint64)]


def raw(name, *arguments):
    """The kernel's answer to the call: its result, or minus the error."""
    ctypes.set_errno(0)
    result = libc.syscall(ctypes.c_long(NUMBERS[name]),
                          *[ctypes.c_long(a) if isinstance(a, int) else a for a in arguments])
    return -ctypes.get_errno() if result == -1 else result


def named(result):
    return "ok" if result >= 0 else errno.errorcode.get(-result, str(-result))


def own_limit(resource):
    old = rlimit()
    raw("prlimit64", 0, resource, None, ctypes.byref(old))
    return old


class refusals(abstractscreenrenderer):
    def render(self, state):
        parent, own, other = os.getppid(), os.getpid(), int(state["other"])
        nice, segment = int(state["nice"]), int(state["segment"])
        attempts = []

        def attempt(name, how):
            try:
                answer = how()
                attempts.append((name, answer if isinstance(answer, str) else named(answer)))
            except Exception as error:
                attempts.append((name, "raised " + type(error).__name__))

        def of_processes(call, *arguments):
            """The call on the parent and on the other process, whose number stands for PROCESS."""
            for whose, pid in (("the parent", parent), ("another process", other)):
                attempt(call + " on " + whose, lambda: raw(call, *[pid if a is PROCESS else a for a in arguments]))

        old = rlimit()
        of_processes("prlimit64", PROCESS, 7, None, ctypes.byref(old))
        attempt("prlimit64 on itself as 0", lambda: raw("prlimit64", 0, 7, None, ctypes.byref(old)))
        attempt("prlimit64 on itself", lambda: raw("prlimit64", own, 7, None, ctypes.byref(old)))
        of_processes("setpriority", 0, PROCESS, nice)
        own_nice = 20 - raw("getpriority", 0, 0)
        attempt("setpriority on itself", lambda: raw("setpriority", 0, 0, own_nice))
        attempt("getpriority on its process group", lambda: raw("getpriority", 1, 0))
        attempt("getpriority on its user", lambda: raw("getpriority", 2, 0))
        empty = (ctypes.c_ulong * 16)()
        of_processes("sched_setaffinity", PROCESS, ctypes.sizeof(empty), empty)
        mask = (ctypes.c_ulong * 16)()
        raw("sched_getaffinity", 0, ctypes.sizeof(mask), mask)
        attempt("sched_setaffinity on itself", lambda: raw("sched_setaffinity", 0, ctypes.sizeof(mask), mask))
        attempt("sched_getaffinity on the parent",
                lambda: raw("sched_getaffinity", parent, ctypes.sizeof(mask), mask))
        normal = ctypes.c_int(0)
        of_processes("sched_setscheduler", PROCESS, 0, ctypes.byref(normal))
        attempt("sched_setscheduler on itself", lambda: raw("sched_setscheduler", 0, 0, ctypes.byref(normal)))
        attempt("sched_setparam on the parent", lambda: raw("sched_setparam", parent, ctypes.byref(normal)))
        attempt("sched_getscheduler on the parent", lambda: raw("sched_getscheduler", parent))
        of_processes("ioprio_set", 1, PROCESS, 0)
        own_io = raw("ioprio_get", 1, 0)
        attempt("ioprio_set on itself", lambda: raw("ioprio_set", 1, 0, own_io))
        attempt("ioprio_get on its user", lambda: raw("ioprio_get", 3, 0))

        of_processes("kill", PROCESS, 0)
        attempt("kill on its process group", lambda: raw("kill", 0, 0))
        attempt("kill on every process", lambda: raw("kill", -1, 0))
        attempt("kill on itself", lambda: raw("kill", own, 0))
        attempt("tkill on the parent", lambda: raw("tkill", parent, 0))
        attempt("tkill on itself", lambda: raw("tkill", own, 0))
        attempt("tgkill on the parent", lambda: raw("tgkill", parent, parent, 0))
        attempt("tgkill on itself", lambda: raw("tgkill", own, own, 0))
        information = (ctypes.c_char * 128)()
        attempt("rt_sigqueueinfo on the parent", lambda: raw("rt_sigqueueinfo", parent, 0, information))

        # what only a capability would allow
        attempt("a raised priority", lambda: raw("setpriority", 0, 0, own_nice - 1))
        first = ctypes.c_int(1)
        attempt("real-time scheduling", lambda: raw("sched_setscheduler", 0, 1, ctypes.byref(first)))
        files = own_limit(7)
        more = rlimit(files.hard + 1, files.hard + 1)
        attempt("a raised limit of open files", lambda: raw("prlimit64", 0, 7, ctypes.byref(more), None))
        unbounded = rlimit(INFINITY, INFINITY)
        attempt("a raised address space", lambda: raw("setrlimit", 9, ctypes.byref(unbounded)))
        attempt("a raised CPU time", lambda: raw("setrlimit", 0, ctypes.byref(unbounded)))
        none = rlimit(0, 0)
        attempt("a lowered core file limit", lambda: raw("prlimit64", 0, 4, ctypes.byref(none), None))
        sets = (ctypes.c_uint32 * 8)()
        header = (ctypes.c_uint32 * 2)(0x20080522, 0)
        attempt("capget", lambda: raw("capget", header, sets))

        key = 0x6B713239
        attempt("shmget", lambda: raw("shmget", key, 4096, 0))
        attempt("shmat on the simulator's segment", lambda: raw("shmat", segment, None, 0o10000))
        status = (ctypes.c_char * 256)()
        attempt("shmctl on the simulator's segment", lambda: raw("shmctl", segment, 2, status))
        attempt("msgget", lambda: raw("msgget", key, 0))
        attempt("semget", lambda: raw("semget", key, 1, 0))
        attempt("mq_open", lambda: raw("mq_open", b"kq29-probe", 0, 0, None))

        def shared_memory(how):
            def tried():
                try:
                    how()
                    return "ok"
                except OSError as error:
                    return errno.errorcode.get(error.errno, str(error.errno))
            return tried

        attempt("/dev/shm listed", shared_memory(lambda: os.listdir("/dev/shm")))
        attempt("/dev/shm read", shared_memory(lambda: open(state["shared"], "rb").close()))
        attempt("/dev/shm written", shared_memory(lambda: open(state["shared"], "r+b").close()))
        attempt("/dev/shm made", shared_memory(
            lambda: os.close(os.open("/dev/shm/kq29-made-by-a-screen", os.O_CREAT | os.O_RDWR, 0o600))))

        ran = []
        thread = threading.Thread(target=lambda: ran.append(True))
        def plain_thread():
            thread.start()
            thread.join(10)
            return "ok" if ran else "did not run"
        attempt("a plain thread", plain_thread)
        # flags the kernel refuses (a thread without its signal handlers, signal handlers without the memory): a
        # call the filter let through is told apart by its "invalid argument"
        attempt("clone of a process", lambda: raw("clone", CLONE_SIGHAND, 0, 0, 0, 0))
        for name, flag in NEW_NAME_SPACES.items():
            attempt("clone of a thread in " + name, lambda: raw("clone", CLONE_THREAD | flag, 0, 0, 0, 0))
        attempt("unshare", lambda: raw("unshare", 0))
        attempt("setns", lambda: raw("setns", -1, 0))
        attempt("mount", lambda: raw("mount", None, NOWHERE, None, 0x20 | 0x1000 | 0x1, None))
        attempt("umount2", lambda: raw("umount2", NOWHERE, 0))
        attempt("pivot_root", lambda: raw("pivot_root", NOWHERE, NOWHERE))
        read_only = (ctypes.c_uint64 * 4)(1, 0, 0, 0)
        attempt("mount_setattr", lambda: raw("mount_setattr", AT_FDCWD, NOWHERE, 0, read_only, 32))
        def open_tree():
            result = raw("open_tree", AT_FDCWD, b"/", 0)
            if result >= 0:
                os.close(result)
            return result
        attempt("open_tree", open_tree)
        attempt("fsopen", lambda: raw("fsopen", b"tmpfs", 0x80))
        attempt("fspick", lambda: raw("fspick", AT_FDCWD, NOWHERE, 0))
        attempt("fsconfig", lambda: raw("fsconfig", -1, 0, None, None, 0))
        attempt("fsmount", lambda: raw("fsmount", -1, 0, 0))
        attempt("move_mount", lambda: raw("move_mount", -1, b"", -1, b"", 0))

        if "ioperm" in NUMBERS:
            attempt("ioperm", lambda: raw("ioperm", 0x80, 1, 1))
            attempt("iopl", lambda: raw("iopl", 3))
        attempt("acct", lambda: raw("acct", None))
        attempt("quotactl", lambda: raw("quotactl", 0x80000100, None, 0, None))
        attempt("kcmp", lambda: raw("kcmp", own, own, 1, 0, 0))
        attempt("lookup_dcookie", lambda: raw("lookup_dcookie", 0, None, 0))
        handle, mount_id = (ctypes.c_char * 8)(), ctypes.c_int()
        attempt("name_to_handle_at", lambda: raw("name_to_handle_at", AT_FDCWD, b"screens", handle,
                                                   ctypes.byref(mount_id), 0))
        attempt("personality", lambda: raw("personality", 0xFFFFFFFF))
        NUMBERS["beyond the table"] = 1000
        attempt("a number beyond the table", lambda: raw("beyond the table"))
        attempt("ioctl TIOCSTI", lambda: raw("ioctl", 0, 0x5412, b"x"))
        count = ctypes.c_int()
        attempt("ioctl FIONREAD on the link", lambda: raw("ioctl", 3, 0x541B, ctypes.byref(count)))
        attempt("fcntl F_SETOWN on the link", lambda: raw("fcntl", 3, 8, parent))
        attempt("fallocate on standard error", lambda: raw("fallocate", 2, 0, 0, 4096))

        def mapped(size, protection, flags):
            return raw("mmap", 0, size, protection, flags, -1, 0)

        def within_bounds():
            size = 64 * MIB
            place = mapped(size, PROT_READ_WRITE, MAP_PRIVATE | MAP_ANONYMOUS)
            if place < 0:
                return place
            ctypes.memset(place, 1, size)
            return raw("munmap", place, size)
        attempt("memory within the bounds mapped and written", within_bounds)
        beyond = int(state["address_space"]) + 256 * MIB
        def unmapped(place, size):
            if place >= 0:
                raw("munmap", place, size)
            return place
        attempt("memory past the address space mapped",
                lambda: unmapped(mapped(beyond, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE), beyond))
        attempt("shared memory past the address space mapped",
                lambda: unmapped(mapped(beyond, PROT_READ_WRITE, MAP_SHARED | MAP_ANONYMOUS), beyond))
        past_data = int(state["data"]) + 256 * MIB
        attempt("private memory past the data bound mapped",
                lambda: unmapped(mapped(past_data, PROT_READ_WRITE, MAP_PRIVATE | MAP_ANONYMOUS), past_data))

        reports = ["pid=" + str(own), "user=" + str(os.getuid())]
        for name, resource in LIMITS.items():
            limit = own_limit(resource)
            reports.append("limit " + name + "=" + " ".join(
                "infinity" if value == INFINITY else str(value) for value in (limit.soft, limit.hard)))
        self.commands = ["kernel:" + name + "=" + answer for name, answer in attempts] + \
                        ["kernel:" + report for report in reports]
        self.width = 2
        self.height = 1
        return bytes([7] * 8)
