#!/usr/bin/env python3
"""A network session between processes on 127.0.0.1: one server and two clients run 10,000 steps with the same
checksum at every step and no desync; a third client that starts after 3,000 steps catches up through the
backbuffer and matches from the first step. Meanwhile hostile peers connect: a wrong magic, a length over the
largest frame, half a header and then silence, a peer that never reads, and a client killed in the middle of a
message. Before all that, a client with no server to reach keeps trying without ending.

Every wait is bounded in time; the processes run in scratch folders of their own."""

import os
import signal
import socket
import struct
import sys
import tempfile
import time
from pathlib import Path

from session_checks import check, end_all, failures, peer_process, wait_for

FRAMES = 10000
LATE_START = 3000
WRITE_BOUND = 64 * 1024

peer_program = sys.argv[1]


def peer(root, name, *args):
    folder = Path(root) / name
    folder.mkdir()
    return peer_process(peer_program, folder, *args)


def frame(kind, body):
    return b"KQ29" + struct.pack("<I", 2 + len(body)) + struct.pack("<H", kind) + body


HELLO = frame(0, struct.pack("<iI", 2, 0))


def connect(port, receive_buffer=None):
    peer = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    if receive_buffer:
        peer.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, receive_buffer)
    peer.connect(("127.0.0.1", port))
    return peer


def closed_by_server(peer, seconds):
    """Reads what comes until the server's end of the stream."""
    peer.settimeout(0.1)
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        try:
            if not peer.recv(1 << 16):
                return True
        except socket.timeout:
            pass
        except ConnectionResetError:
            return True
    return False


def still_open(peer):
    peer.setblocking(False)
    try:
        return peer.recv(1) == b""
    except BlockingIOError:
        return True
    except ConnectionResetError:
        return False
    finally:
        peer.setblocking(True)


def killed_in_a_message(port):
    """A child that says hello, sends the first half of a command request and is killed."""
    child = os.fork()
    if child == 0:
        peer = connect(port)
        peer.sendall(HELLO)
        request = frame(3, struct.pack("<I", 1) + bytes(40))
        peer.sendall(request[: len(request) // 2])
        os.kill(os.getpid(), signal.SIGKILL)
    os.waitpid(child, 0)


def without_a_server(root):
    holder = socket.socket()
    holder.bind(("127.0.0.1", 0))
    port = holder.getsockname()[1]
    holder.close()
    lonely = peer(root, "lonely", "client", str(port), "10", "2")
    wait_for(lambda: lonely.count("net: failed to connect: ") >= 2, 30, "a client without a server tries again")
    check(lonely.process.poll() is None, "a client without a server goes on running")
    check(lonely.count("net: peer dropped") >= 2, "each failed connection is dropped")
    lonely.process.kill()
    lonely.process.wait()


def session(root):
    server = peer(root, "server", "server", str(FRAMES), str(WRITE_BOUND))
    if not wait_for(lambda: server.file("port"), 30, "the server listens"):
        return
    port = int(server.file("port"))
    # each client drives a vehicle of its own, the server's user the first
    first = peer(root, "first", "client", str(port), str(FRAMES), "2")
    second = peer(root, "second", "client", str(port), str(FRAMES), "3")
    progress = lambda: int(server.file("progress") or 0)

    stalled = connect(port, receive_buffer=4096)
    stalled.sendall(HELLO)
    wait_for(lambda: progress() >= 500, 60, "the server makes its first steps")
    wrong_magic = connect(port)
    wrong_magic.sendall(b"KQ28" + HELLO[4:])
    too_long = connect(port)
    too_long.sendall(b"KQ29" + struct.pack("<I", 100001))
    half_header = connect(port)
    half_header.sendall(b"KQ29\x10")
    killed_in_a_message(port)

    check(closed_by_server(wrong_magic, 10), "a wrong magic is dropped")
    check(closed_by_server(too_long, 10), "a length over the largest frame is dropped before its body")

    wait_for(lambda: progress() >= LATE_START, 120, "the server reaches %d steps" % LATE_START)
    third = peer(root, "third", "client", str(port), str(FRAMES), "4")

    for client in (first, second, third):
        check(client.finish(200) == 0, client.folder.name + " client replays every step")
    check(still_open(half_header), "half a header and silence keep the peer waiting")
    check(closed_by_server(stalled, 20), "a peer that never reads is dropped")
    (server.folder / "stop").touch()
    check(server.finish(30) == 0, "the server ends when asked")

    expected = server.file("checksums.txt")
    check(expected is not None and len(expected.splitlines()) == FRAMES, "the server made every step")
    for client in (first, second, third):
        check(client.file("checksums.txt") == expected, client.folder.name + " client has the server's checksums")
        check(client.count("net: desync!") == 0, client.folder.name + " client stays in step")
        check(client.count("net: peer dropped") == 0, client.folder.name + " client keeps its connection")
    check(server.count("net: Bad frame: wrong magic") == 1, "the server names the wrong magic")
    check(server.count("net: Bad frame: length 100001") == 1, "the server names the length")
    check(server.count("net: Bad peer: ") == 1, "the server names the peer that does not read")
    # the wrong magic, the length, the killed client and the peer that never reads; then the three clients as
    # they end
    check(server.count("net: peer dropped") == 7, "the server drops the hostile peers and the ended clients")
    for sock in (stalled, wrong_magic, too_long, half_header):
        sock.close()


with tempfile.TemporaryDirectory(prefix="kq29-session-") as root:
    try:
        without_a_server(root)
        session(root)
    finally:
        end_all()
    if failures:
        for name in ("server", "first", "second", "third"):
            path = Path(root) / name / "stdout.txt"
            if path.exists():
                print("--- " + name + ": last lines")
                print("\n".join(path.read_text(errors="replace").splitlines()[-15:]))
sys.exit(1 if failures else 0)
