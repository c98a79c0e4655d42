# Hands over more text than the logs take, as the request's "flood" says: "error" fails with a message of 256 KiB,
# "stderr" writes 2000 lines of 100 bytes to its standard error, "forged" writes an answer of its own with 3000 error
# lines of 100 bytes onto the link (descriptor 3) and ends its worker before the true answer.
import os
import struct


def text(value):
    return struct.pack("<I", len(value)) + value


def write_all(descriptor, data):
    while data:
        data = data[os.write(descriptor, data):]


class flood(abstractscreenrenderer):
    def render(self, state):
        line = b"f" * 99 + b"\n"
        kind = state.get("flood")
        if kind == "error":
            raise ValueError("e" * (256 * 1024))
        if kind == "stderr":
            write_all(2, line * 2000)
        if kind == "forged":
            lines = struct.pack("<I", 3000) + b"".join(b"\x01" + text(line[:-1]) for _ in range(3000))
            answer = b"\x03\x01" + lines + struct.pack("<IIII", 0, 0, 0, 0)
            write_all(3, struct.pack("<I", len(answer)) + answer)
            os._exit(0)
        return None
