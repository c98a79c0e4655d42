#!/usr/bin/env python3
"""Makes the small effect pictures of this folder: the glare, sun, moon and smoke sprites, the headlight
pattern and the picture of the material "invalid". Run it from anywhere; it writes beside itself."""

import math
import pathlib
import struct
import zlib

HERE = pathlib.Path(__file__).resolve().parent


def write_png(name, width, height, pixel):
    """pixel(x, y) -> (r, g, b, a), bytes 0..255; rows from the top"""
    rows = b"".join(
        b"\x00" + bytes(channel for x in range(width) for channel in pixel(x, y)) for y in range(height))
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    data = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b"")
    (HERE / name).write_bytes(data)


def radial(size, falloff):
    """white with an alpha that falls from the middle outwards"""
    def pixel(x, y):
        dx = (x + 0.5) / size * 2.0 - 1.0
        dy = (y + 0.5) / size * 2.0 - 1.0
        r = math.sqrt(dx * dx + dy * dy)
        return (255, 255, 255, int(255 * max(0.0, min(1.0, falloff(r)))))
    return pixel


def main():
    write_png("lightglare.png", 64, 64, radial(64, lambda r: (1.0 - r) ** 2))
    write_png("sun.png", 64, 64, radial(64, lambda r: 1.0 if r < 0.5 else (1.0 - r) * 2.0))
    def moon(x, y):
        dx = (x + 0.5) / 32 - 1.0
        dy = (y + 0.5) / 32 - 1.0
        inside = dx * dx + dy * dy < 0.8
        shade = 200 + int(40 * math.sin(x * 0.7) * math.cos(y * 0.5))
        return (shade, shade, shade, 255 if inside else 0)
    write_png("moon.png", 64, 64, moon)
    write_png("smoke.png", 32, 32, radial(32, lambda r: 1.0 - r))
    def headlights(x, y):
        dx = (x + 0.5) / 64 - 1.0
        dy = (y + 0.5) / 32 - 1.0
        light = max(0.0, 1.0 - (dx * dx * 0.6 + dy * dy * 2.5))
        value = int(255 * light)
        return (value, value, value, 255)
    write_png("headlights.png", 128, 64, headlights)
    # the material "invalid": a magenta and black checker nobody takes for a texture of the scenery
    write_png("invalid.png", 8, 8, lambda x, y: (255, 0, 255, 255) if (x // 2 + y // 2) % 2 == 0 else (0, 0, 0, 255))


if __name__ == "__main__":
    main()
