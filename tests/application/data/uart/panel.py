"""A cab panel at the far end of a pseudo-terminal, for the serial link's tests.

    panel.py PORT MODE RECORD [PAYLOAD]

PORT is the panel's end of the pseudo-terminal pair, RECORD a file that gets every byte the panel receives, PAYLOAD
the 16 payload bytes of its answers in hexadecimal (zeros when absent). MODE:

    reply   answers every output frame with one input frame
    resync  answers the first output frame with a frame whose preamble has only three 0xEF bytes, followed at once
            by a frame with the preamble and a payload of 0x55 bytes; answers the later ones as "reply" does
    stall   sends input frames without end and reads nothing
"""

import os
import sys
import termios
import tty

PREAMBLE = b"\xef" * 4
OUTPUT_SIZE = 52


def main():
    port, mode, record = sys.argv[1:4]
    payload = bytes.fromhex(sys.argv[4]) if len(sys.argv) > 4 else bytes(16)
    fd = os.open(port, os.O_RDWR | os.O_NOCTTY)
    # at once: a flush would drop what the link has sent already
    tty.setraw(fd, termios.TCSANOW)
    answer = PREAMBLE + payload

    if mode == "stall":
        while True:
            os.write(fd, answer)

    first = True
    pending = b""
    with open(record, "ab", buffering=0) as out:
        while True:
            received = os.read(fd, 4096)
            if not received:
                return
            out.write(received)
            pending += received
            while len(pending) >= OUTPUT_SIZE:
                if not pending.startswith(PREAMBLE):
                    pending = pending[1:]
                    continue
                pending = pending[OUTPUT_SIZE:]
                if mode == "resync" and first:
                    os.write(fd, b"\xef\xef\xef\x00" + payload + PREAMBLE + b"\x55" * 16)
                else:
                    os.write(fd, answer)
                first = False


if __name__ == "__main__":
    main()
