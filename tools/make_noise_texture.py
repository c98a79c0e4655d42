#!/usr/bin/env python3
"""Writes the advanced renderer's noise picture: 64 x 64 texels of uniform random RGBA bytes from a fixed seed,
as a PNG file (content/vesko/textures/noise/LDR_RGB1_0.png)."""
import random
import struct
import sys
import zlib


def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)


def main(path, size=64):
    generator = random.Random(20270101)
    rows = b"".join(b"\x00" + bytes(generator.randrange(256) for _ in range(size * 4)) for _ in range(size))
    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b"")
    with open(path, "wb") as out:
        out.write(png)


if __name__ == "__main__":
    main(sys.argv[1])
