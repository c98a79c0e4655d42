"""What the session tests share: the checks they print, waits bounded in time, and the peer processes they start,
each in a folder of its own with everything it prints in "stdout.txt"."""

import subprocess
import time
from pathlib import Path

failures = []
# the time.monotonic() no wait goes past, when a test sets one
deadline = None


def left(most):
    """Seconds to wait at most: `most`, or less when the deadline comes first (but a second at least)."""
    if deadline is None:
        return most
    return max(1.0, min(most, deadline - time.monotonic()))


def check(condition, what):
    print(("ok: " if condition else "FAILED: ") + what, flush=True)
    if not condition:
        failures.append(what)


def wait_for(condition, seconds, what):
    until = time.monotonic() + left(seconds)
    while time.monotonic() < until:
        if condition():
            return True
        time.sleep(0.05)
    check(False, what + " within %d s" % seconds)
    return False


class peer_process:
    started = []

    def __init__(self, program, folder, *args):
        self.folder = Path(folder)
        self.log_path = self.folder / "stdout.txt"
        self.log = open(self.log_path, "wb")
        self.process = subprocess.Popen([program, *args], cwd=self.folder, stdout=self.log, stderr=subprocess.STDOUT)
        peer_process.started.append(self)

    def lines(self):
        return self.log_path.read_text(errors="replace").splitlines()

    def count(self, start):
        """The lines that begin with the text."""
        return sum(1 for line in self.lines() if line.startswith(start))

    def count_lines(self, text):
        """The lines that are the text."""
        return sum(1 for line in self.lines() if line == text)

    def file(self, name):
        path = self.folder / name
        return path.read_text() if path.exists() else None

    def finish(self, seconds):
        try:
            return self.process.wait(timeout=left(seconds))
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
            return None


def end_all():
    """Ends every peer still running, so that none outlives its test."""
    for peer in peer_process.started:
        if peer.process.poll() is None:
            peer.finish(0)
