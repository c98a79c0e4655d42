#pragma once

// The kernel's confinement of the screen worker, the process that runs the cab screens' scripts (downloaded code,
// as sceneries are). Once confined, for good and for the rest of the process:
//   - Landlock: files and folders below the readable paths may be read; nothing anywhere may be written, made,
//     removed, renamed or executed; no TCP port bound or connected (where the kernel knows network rules); no
//     abstract socket or signal outside the process (where it knows scopes);
//   - seccomp: no new program (exec), no new process (threads only), no socket made, bound, connected or accepted
//     (the worker keeps the one to the simulator), no signal to another process, no change to a file's mode, owner,
//     times, size or attributes by name or handle, no tracing, mounting, name spaces, keys, kernel modules, BPF,
//     io_uring or terminal input injection; each refused with "operation not permitted".
// The simulator asks the kernel's Landlock version before it starts a worker: without Landlock the screens stay off.

#include <string>
#include <vector>

namespace confinement
{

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
