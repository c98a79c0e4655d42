# Names what the worker gave the script as commands: each environment variable ("env:<name>=<value>"), each open
# descriptor with its kind ("descriptor:<number>:null|pipe|socket|file|other"), and what became of its tries on
# descriptor 2 ("refused:<what>" or "allowed:<what>"). Writes the request's "said" text to descriptor 2 first.
import os
import stat


def kind(status):
    if stat.S_ISCHR(status.st_mode) and os.major(status.st_rdev) == 1 and os.minor(status.st_rdev) == 3:
        return "null"
    if stat.S_ISFIFO(status.st_mode):
        return "pipe"
    if stat.S_ISSOCK(status.st_mode):
        return "socket"
    if stat.S_ISREG(status.st_mode):
        return "file"
    return "other"


class surroundings(abstractscreenrenderer):
    def render(self, state):
        out = ["env:%s=%s" % item for item in sorted(os.environ.items())]
        os.write(2, (state.get("said", "") + "\n").encode())
        for number in range(4096):
            try:
                out.append("descriptor:%d:%s" % (number, kind(os.fstat(number))))
            except OSError:
                pass
        tries = [("overwrite", lambda: os.pwrite(2, b"overwritten", 0)),
                 ("grow", lambda: os.posix_fallocate(2, 0, 64 << 20)),
                 ("truncate", lambda: os.ftruncate(2, 0))]
        for name, attempt in tries:
            try:
                attempt()
                out.append("allowed:" + name)
            except OSError:
                out.append("refused:" + name)
        self.commands = out
        return None
