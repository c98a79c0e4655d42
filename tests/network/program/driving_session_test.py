#!/usr/bin/env python3
"""Two users driving two of the demo's trains through one server, as processes on 127.0.0.1: the server's user
drives kq29-101 from a cold start, a client takes kq29-202 over from the computer and drives it, and a second client
joins after 2,000 steps only to watch. Over 10,000 steps both drivers press their keys; every client replays every
step with the server's checksum (the main loop logs no desync), and at the end every vehicle stands where the
server has it, both trains having run under their drivers' power.

Each process runs in a scratch copy of content/ of its own; every wait is bounded in time.
  driving_session_test.py <driving_peer program> <content folder>"""

import math
import shutil
import sys
import tempfile
import time
from pathlib import Path

import session_checks
from session_checks import check, end_all, failures, peer_process, wait_for

STEPS = 10000
LATE_START = 2000
NOTCHES = 4  # the master controller's steps up in the drivers' key scripts

peer_program = sys.argv[1]
content = Path(sys.argv[2])
# within the suite's time for the test, whatever this machine's load
session_checks.deadline = time.monotonic() + 250


def peer(root, name, *args):
    """A peer in a copy of content/ without the logs, region caches and message sockets a run in the source tree
    may have left."""
    folder = Path(root) / name
    shutil.copytree(content, folder,
                    ignore=shutil.ignore_patterns("log.txt", "errors.txt", "*.sbt", "logs", "kq29-messages"))
    return peer_process(peer_program, folder, *args)


def places(text):
    """name -> (x, y, z) of a positions file"""
    result = {}
    for line in (text or "").splitlines():
        name, x, y, z = line.split()
        result[name] = (float(x), float(y), float(z))
    return result


def session(root):
    server = peer(root, "server", "server", "kq29-101", str(STEPS))
    if not wait_for(lambda: server.file("port"), 60, "the server listens"):
        return
    port = server.file("port")
    driver = peer(root, "driver", "client", port, "kq29-202", str(STEPS))
    if not wait_for(lambda: driver.file("entered") is not None, 120, "the driving client enters its train"):
        return
    (server.folder / "go").touch()
    progress = lambda: int(server.file("progress") or 0)
    if not wait_for(lambda: progress() >= LATE_START, 120, "the server reaches %d steps" % LATE_START):
        return
    observer = peer(root, "observer", "client", port, "ghostview", str(STEPS))

    for client in (driver, observer):
        check(client.finish(200) == 0, client.folder.name + " replays every step")
    (server.folder / "stop").touch()
    check(server.finish(30) == 0, "the server ends when asked")

    expected = server.file("checksums.txt")
    check(expected is not None and len(expected.splitlines()) == STEPS, "the server made every step")
    positions = places(server.file("positions.txt"))
    for client in (driver, observer):
        name = client.folder.name
        # the checksums the client was sent, and its own computed at each step against them
        check(client.file("checksums.txt") == expected, name + " was sent every step once, in order")
        check(client.count("net: desync!") == 0, name + " stays in step with the server")
        check(places(client.file("positions.txt")) == positions, name + " has every vehicle where the server has it")
        check(client.count("net: peer dropped") == 0, name + " keeps its connection")

    # the take-over and the keys of both drivers ran in the server's steps, and so on every peer
    for each in (server, driver, observer):
        for train in ("kq29-101", "kq29-202"):
            check(each.count_lines(train + " received command: [aidriverdisable]") == 1,
                  "%s: %s was taken over from the computer" % (each.folder.name, train))
            check(each.count_lines(train + " received command: [mastercontrollerincrease]") == NOTCHES,
                  "%s: the keys of %s's driver reached its cab" % (each.folder.name, train))
        # the driver who took kq29-202 over lowers whatever pantograph the computer raised before raising its own
        check(each.count_lines("kq29-202 received command: [pantographlowerall]") == 1,
              "%s: kq29-202's driver lowered its pantographs first" % each.folder.name)
    check(server.count("net: a client's command for another user was left out") == 0,
          "the driving client commands its own train only")
    for each in (server, driver, observer):
        check(each.count("Bad ") == 0, each.folder.name + " logs no \"Bad \" line")
    start = places(server.file("start.txt"))
    for train in ("kq29-101", "kq29-202"):
        run = math.dist(start.get(train, (0, 0, 0)), positions.get(train, (0, 0, 0)))
        check(run > 100.0, "%s ran %.0f m under its driver" % (train, run))


with tempfile.TemporaryDirectory(prefix="kq29-driving-") as root:
    try:
        session(root)
    finally:
        end_all()
    if failures:
        for name in ("server", "driver", "observer"):
            path = Path(root) / name / "stdout.txt"
            if path.exists():
                lines = path.read_text(errors="replace").splitlines()
                print("--- " + name + ": %d desync lines; last lines" % sum(1 for l in lines if "desync" in l))
                print("\n".join(lines[-15:]))
sys.exit(1 if failures else 0)
