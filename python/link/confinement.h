#pragma once

// The kernel's confinement of the screen worker, the process that runs the cab screens' scripts (downloaded code,
// as sceneries are, which may bring native code of its own through ctypes). Once confined, for good and for the rest
// of the process, in this order:
//   - no new privileges;
//   - resource limits, soft and hard alike, which without capabilities it cannot raise (`bounds` below): address
//     space, data, stack, open files, CPU time, no file written (size 0), no core file, no real-time or raised
//     scheduling priority; a write past the file size fails (SIGXFSZ is ignored) instead of ending the worker;
//   - no capability left: effective, permitted, inheritable, ambient and the bounding set are emptied, and where the
//     worker may set them the secure bits that keep root from having them again are set and locked;
//   - Landlock: files and folders below the readable paths may be read, never /dev/shm, where the shared memory of
//     other programs lies (a readable path in it or holding it fails the confinement); nothing anywhere may be
//     written, made, removed, renamed or executed; no TCP port bound or connected (where the kernel knows network
//     rules); no abstract socket or signal outside the process (where it knows scopes);
//   - seccomp: only the system calls the interpreter, its threads, the C library and the link to the simulator use
//     (confinement.cpp lists them), some only with their arguments checked: a new task only as a thread of this
//     process, in no new name space; signals, resource limits, priorities, CPU sets and I/O priorities only for this
//     process; a few terminal and descriptor controls. Anything else is refused with "operation not permitted" (a CPU
//     set of another task is "not implemented", which the C library's thread attributes take in their stride), and a
//     call of another architecture's numbers ends the process.
// The simulator asks the kernel's Landlock version before it starts a worker: without Landlock the screens stay off.
// A kernel that lacks any other part (seccomp filters, for one) fails `confine`, and the worker runs no script.

#include <cstdint>
#include <string>
#include <vector>

namespace confinement
{

// The resource limits of a confined worker.
namespace bounds
{
// Address space the worker may map beyond what it holds when it is confined (the interpreter with its libraries,
// about 17 MiB, and in the builds checked by the sanitizers their reserved shadow, which makes a fixed total
// meaningless). The tests' hostile screen, which maps 64 MiB, grows it by 140 MiB at its peak; a screen that imports
// ctypes, hashlib and decimal, runs three threads and fills a 64 MiB buffer by under 300 MiB; the demo's base screen
// by nothing. Each thread takes its 8 MiB stack and, outside the checked builds, an allocator arena of up to 64 MiB
// from it, so the bound also ends a screen's threads at about two dozen. Shared anonymous memory, which `data` does
// not count, is bound by this alone.
constexpr std::uint64_t address_space = 1ull << 30;
// Writable private memory (the heap, thread stacks, private mappings) beyond what the worker holds when confined;
// the three-thread screen above writes about 100 MiB of it.
constexpr std::uint64_t data = 512ull << 20;
// The main thread's stack, where the renders run: the usual default, which the interpreter's recursion limit keeps
// well within.
constexpr std::uint64_t stack = 8ull << 20;
// Descriptors: the link, the standard ones and the few files an import or a script reads at a time.
constexpr std::uint64_t open_files = 64;
// CPU time of the worker's whole life, a backstop behind the simulator's own watch: the kernel ends a worker that
// used more (the next render starts a new one).
constexpr std::uint64_t cpu_seconds = 3600;
} // namespace bounds

// The Landlock ABI version the kernel offers; 0 when it has none (not built in, or turned off). Tests may stand in
// for the kernel's answer with `landlock_answer`.
int landlock_version();
struct hooks
{
    int (*landlock_answer)() = nullptr;
    static hooks& installed();
};

// Confines the calling process (all of its threads must be this one: call it before any other starts). Empty on
// success, else what failed; a failure leaves the process as confined as it got, and it must not run scripts.
std::string confine(std::vector<std::string> const& Readable);

} // namespace confinement
