#!/usr/bin/env python3
"""The outside links seen from their far ends, as a companion program and a motion platform would see them.

A companion on the real sockets sends requests 0, 1, 6 and 12 to outside_links_peer, decodes the answers with
struct and finds the "... rcvd" and "... sent" lines in the peer's log; the report the peer made before the
companion listened went nowhere. Loopback UDP and TCP receivers decode the telemetry records with
struct.unpack('<10f8x'). Every wait is bounded, so a loaded machine slows the test down without failing it.

usage: outside_links_test.py <outside_links_peer>
"""
import math
import os
import select
import socket
import stat
import struct
import subprocess
import sys
import tempfile

PATIENCE = 30.0  # seconds for any one wait
MAGIC = b"KQ29"
failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
        print("FAILED:", what)


def request(code, payload=b""):
    return struct.pack("<4si", MAGIC, code) + payload


def text(value):
    data = value.encode()
    return struct.pack("<B", len(data)) + data + b"\0"


def text_record(record):
    """(code, text) of a text record, after checking its length byte, its NUL and its size."""
    magic, code, length = struct.unpack_from("<4siB", record)
    check(magic == MAGIC, "magic of %r" % record[:8])
    check(len(record) == length + 10 and record[-1] == 0, "text record layout of %r" % record)
    return code, record[9 : 9 + length].decode()


def field_text(raw):
    return raw.split(b"\0", 1)[0].decode()


def wait_for_line(stream, expected):
    ready, _, _ = select.select([stream], [], [], PATIENCE)
    return bool(ready) and stream.readline().strip() == expected


def companion(peer, work):
    run = os.path.join(work, "messages")
    runtime = os.path.join(run, "runtime")
    os.makedirs(runtime)
    env = dict(os.environ, XDG_RUNTIME_DIR=runtime)
    process = subprocess.Popen([peer, "messages"], cwd=run, env=env, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                               text=True)
    try:
        check(wait_for_line(process.stdout, "ready"), "the peer opened its link")
        folder = os.path.join(runtime, "kq29-messages")
        check(stat.S_IMODE(os.stat(folder).st_mode) == 0o700, "the link's folder is the user's alone")

        listener = socket.socket(socket.AF_UNIX, socket.SOCK_SEQPACKET)
        listener.bind(os.path.join(folder, "TKQ29SRK"))
        listener.listen(1)
        listener.settimeout(PATIENCE)
        requests = socket.socket(socket.AF_UNIX, socket.SOCK_SEQPACKET)
        requests.settimeout(PATIENCE)
        requests.connect(os.path.join(folder, "kq29window"))

        requests.send(request(0))
        reports, _ = listener.accept()
        reports.settimeout(PATIENCE)

        def answer():
            return reports.recv(65536)

        check(text_record(answer()) == (0, "peer version"), "request 0 answers the version")
        requests.send(request(1))
        check(text_record(answer()) == (1, "scenery/peer.scn"), "request 1 answers the scenery")

        requests.send(request(6, text("")))
        names = [text_record(answer()) for _ in range(4)]
        check(names == [(6, "ep07-123"), (6, "sm42-1"), (6, "wagon"), (6, "none")], "request 6 lists %r" % names)

        requests.send(request(6, text("*")))
        state = answer()
        check(len(state) == 138 + len("ep07-123"), "the vehicle state is 138 + n bytes")
        fields = struct.unpack_from("<4siIf3fffIffff4ff5iI4f3fifB", state)
        code, constant, speed = fields[1], fields[2], fields[7]
        pantographs = fields[25:29]
        name_length = fields[-1]
        check(code == 7 and constant == 32, "code 7 with its constant 32")
        check(math.isclose(speed, 16.5), "the speed at offset 28: %r" % speed)
        check(pantographs == (1.25, -2.0, -2.0, -2.0), "one pantograph and three missing: %r" % (pantographs,))
        check(field_text(state[137:]) == "ep07-123" and name_length == 8, "the vehicle's name at offset 137")

        requests.send(request(12))
        occupancy = answer()
        check(len(occupancy) == 1992, "the occupancy list is 1992 bytes")
        entries = [struct.unpack_from("<16s3fi16s16s", occupancy, 8 + 64 * i) for i in range(31)]
        first = entries[0]
        check(field_text(first[0]) == "ep07-123" and first[1:4] == (100.0, 2.0, -300.0) and first[4] == 3
              and field_text(first[6]) == "12345", "the driven train's entry: %r" % (first,))
        check(field_text(entries[1][0]) == "sm42-1", "the second train's entry")
        filler = [(field_text(e[0]), e[1:5], field_text(e[5]), field_text(e[6])) for e in entries[2:]]
        check(all(f == ("none", (1.0, 2.0, 3.0, 0), "none", "none") for f in filler), "29 filler entries")

        requests.close()
        reports.close()
        listener.close()
        process.stdin.close()
        check(process.wait(timeout=PATIENCE) == 0, "the peer ends cleanly")
    finally:
        if process.poll() is None:
            process.kill()
            process.wait()

    with open(os.path.join(run, "log.txt"), encoding="latin-1") as log:
        lines = log.read().splitlines()
    for ending in ["0 version rcvd", "0 peer version sent", "1 scenery rcvd", "1 scenery/peer.scn sent", "6  rcvd",
                   "6 ep07-123 sent", "6 none sent", "6 * rcvd", "7 ep07-123 sent", "12 obsadzone rcvd",
                   "12 obsadzone sent"]:
        check(any(line.endswith(" " + ending) for line in lines), "the log line ending %r" % ending)
    check(not any("before_companion" in line for line in lines), "nothing was sent before the companion listened")


def telemetry(peer, work, proto, pose, frames):
    """The records the peer sends for that pose, each decoded with struct.unpack('<10f8x')."""
    run = os.path.join(work, "telemetry-%s-%s" % (proto, pose))
    os.makedirs(run)
    kind = socket.SOCK_STREAM if proto == "tcp" else socket.SOCK_DGRAM
    receiver = socket.socket(socket.AF_INET, kind)
    receiver.bind(("127.0.0.1", 0))
    receiver.settimeout(PATIENCE if pose != "paused" else 1.0)
    if proto == "tcp":
        receiver.listen(1)
    port = str(receiver.getsockname()[1])
    process = subprocess.Popen([peer, "telemetry", proto, port, str(frames), pose], cwd=run)
    data = []
    try:
        if proto == "tcp":
            stream, _ = receiver.accept()
            stream.settimeout(PATIENCE)
            received = b""
            while len(received) < 48 * frames:
                piece = stream.recv(4096)
                if not piece:
                    break
                received += piece
            stream.close()
            data = [received[i : i + 48] for i in range(0, len(received), 48)]
        else:
            try:
                for _ in range(frames):
                    data.append(receiver.recv(4096))
            except socket.timeout:
                pass
        check(process.wait(timeout=PATIENCE) == 0, "the %s %s peer ends cleanly" % (proto, pose))
    finally:
        if process.poll() is None:
            process.kill()
            process.wait()
        receiver.close()
    check(all(len(record) == 48 for record in data), "every %s record is 48 bytes" % proto)
    records = [struct.unpack("<10f8x", record) for record in data if len(record) == 48]
    check(all(record[9] == 1.0 for record in records), "bytes 36 to 39 hold 1.0")
    check(all(record[40:] == bytes(8) for record in data), "bytes 40 to 47 are zero")
    return records


def main():
    peer = os.path.abspath(sys.argv[1])
    with tempfile.TemporaryDirectory() as work:
        companion(peer, work)

        for proto in ("udp", "tcp"):
            level = telemetry(peer, work, proto, "level", 5)
            check(len(level) == 5, "interval 0: a %s record every frame, %d of 5" % (proto, len(level)))
            for time, speed, vertical, longitudinal, lateral, pitch, roll, yaw, yaw_rate, one in level:
                check(math.isclose(vertical, 1.0) and pitch == 0.0 and roll == 0.0,
                      "a level vehicle standing still: vertical %r, pitch %r, roll %r" % (vertical, pitch, roll))
            check([r[0] for r in level] == sorted(r[0] for r in level) and level[-1][0] > 0.0,
                  "the simulation time grows")

        front = telemetry(peer, work, "udp", "front", 4)
        rear = telemetry(peer, work, "udp", "rear", 4)
        check(len(front) == 4 and len(rear) == 4, "records from both cabs")
        for f, r in zip(front, rear):
            check(all(math.isclose(r[i], -f[i], abs_tol=1e-6) for i in (1, 3, 4, 5, 6, 7, 8)),
                  "the rear cab flips the signs: %r against %r" % (r, f))
            check(math.isclose(r[2], f[2]) and f[1] != 0.0 and f[5] != 0.0, "but not the vertical one")

        check(telemetry(peer, work, "udp", "paused", 3) == [], "nothing is sent while paused")

    if failures:
        print("%d checks failed" % len(failures))
        return 1
    print("all checks passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
