#!/usr/bin/env python3
"""Writes the demo scenario of KQ29 into the content folder (or the folder given with --out).

The demo is a few kilometres of double track: a straight with the station Millbrook (two side platforms and two
crossovers between the tracks), a canted curve and a straight to the far end. An overhead line fed by one power
source runs over both tracks; four signals worked by events and memory cells guard the station; masts, shelters,
signs, trees, buffer stops and a little terrain stand beside the line. Two trains stand in the station: the player's
(an electric locomotive and three coaches, on track A) and one driven by the computer (the same kind of locomotive
and two coaches, on track B), each with its timetable.

Everything is made here: models are written as text models, textures as uncompressed TGA images computed in code,
sounds with sox (fixed options, no dither, repeatable noise). The output is the same on every run, so the test
tests/content/demo_content_test.sh can run this script into a scratch folder and compare every file with the copy
committed under content/. The script writes only below its output folder.

    tools/make-demo-content.py [--out FOLDER]
"""

import argparse
import math
import os
import struct
import subprocess
import sys

# --------------------------------------------------------------------------------------------------------------------
# output

OUT = None  # the output folder
WRITTEN = []  # every file written, relative to OUT


def out_path(relative):
    path = os.path.normpath(os.path.join(OUT, relative))
    if os.path.commonpath([path, OUT]) != OUT:
        raise ValueError("path outside the output folder: " + relative)
    return path


def write_bytes(relative, data):
    path = out_path(relative)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)
    WRITTEN.append(relative)


def write_text(relative, text):
    write_bytes(relative, text.encode("ascii"))


def num(value, places=3):
    """A number as the text files hold it: fixed decimals, no trailing zeros, never "-0"."""
    text = f"{value:.{places}f}"
    if "." in text:
        text = text.rstrip("0").rstrip(".")
    return "0" if text in ("-0", "") else text


def nums(values, places=3):
    return " ".join(num(v, places) for v in values)


# --------------------------------------------------------------------------------------------------------------------
# repeatable pseudo-random numbers (a linear congruential generator of our own, so no library version changes them)


class Random:
    def __init__(self, seed):
        self.state = seed & 0xFFFFFFFF

    def next(self):
        self.state = (self.state * 1664525 + 1013904223) & 0xFFFFFFFF
        return self.state / 4294967296.0

    def between(self, low, high):
        return low + (high - low) * self.next()


# --------------------------------------------------------------------------------------------------------------------
# textures: 24-bit uncompressed TGA, rows from the bottom


def bottom_up_rows(width, height, pixel, pad=0):
    """The pixels as blue, green, red bytes, rows from the bottom, each followed by pad zero bytes; pixel(x, y) ->
    (r, g, b), y counted from the top."""
    rows = []
    for y in range(height - 1, -1, -1):
        row = bytearray()
        for x in range(width):
            r, g, b = pixel(x, y)
            row += bytes((clamp_byte(b), clamp_byte(g), clamp_byte(r)))
        rows.append(bytes(row) + b"\0" * pad)
    return b"".join(rows)


def tga(width, height, pixel):
    header = struct.pack("<BBBHHBHHHHBB", 0, 0, 2, 0, 0, 0, 0, 0, width, height, 24, 0)
    return header + bottom_up_rows(width, height, pixel)


def bmp(width, height, pixel):
    """The launcher's pictures: 24-bit uncompressed BMP, each row padded to four bytes."""
    pixels = bottom_up_rows(width, height, pixel, (4 - width * 3 % 4) % 4)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    header = struct.pack("<2sIHHI", b"BM", 14 + len(info) + len(pixels), 0, 0, 14 + len(info))
    return header + info + pixels


def clamp_byte(value):
    return max(0, min(255, int(round(value))))


def noise_texture(width, height, base, spread, seed, grain=1):
    rnd = Random(seed)
    cells = [[rnd.between(-1.0, 1.0) for _ in range(width // grain + 1)] for _ in range(height // grain + 1)]

    def pixel(x, y):
        n = cells[y // grain][x // grain]
        return tuple(c + n * spread for c in base)

    return tga(width, height, pixel)


# A small block font for the signs: 5 x 7 cells per letter.
FONT = {
    "M": ["10001", "11011", "10101", "10101", "10001", "10001", "10001"],
    "I": ["11111", "00100", "00100", "00100", "00100", "00100", "11111"],
    "L": ["10000", "10000", "10000", "10000", "10000", "10000", "11111"],
    "B": ["11110", "10001", "10001", "11110", "10001", "10001", "11110"],
    "R": ["11110", "10001", "10001", "11110", "10100", "10010", "10001"],
    "O": ["01110", "10001", "10001", "10001", "10001", "10001", "01110"],
    "K": ["10001", "10010", "10100", "11000", "10100", "10010", "10001"],
    "Q": ["01110", "10001", "10001", "10001", "10101", "10010", "01101"],
    "2": ["01110", "10001", "00001", "00010", "00100", "01000", "11111"],
    "9": ["01110", "10001", "10001", "01111", "00001", "00010", "01100"],
    "6": ["00110", "01000", "10000", "11110", "10001", "10001", "01110"],
    "0": ["01110", "10011", "10101", "10101", "10101", "11001", "01110"],
}


def lettering(text, scale):
    """The set cells of the text in the block font: a set of (x, y) and the size."""
    cells = set()
    for i, ch in enumerate(text):
        glyph = FONT[ch]
        for row, bits in enumerate(glyph):
            for col, bit in enumerate(bits):
                if bit == "1":
                    for dx in range(scale):
                        for dy in range(scale):
                            cells.add(((i * 6 + col) * scale + dx, row * scale + dy))
    return cells, ((len(text) * 6 - 1) * scale, 7 * scale)


def sign_texture(text):
    width, height = 256, 64
    cells, (tw, th) = lettering(text, 4)
    ox, oy = (width - tw) // 2, (height - th) // 2

    def pixel(x, y):
        if x < 3 or y < 3 or x >= width - 3 or y >= height - 3:
            return (240, 240, 240)
        if (x - ox, y - oy) in cells:
            return (245, 245, 245)
        return (20, 50, 140)

    return tga(width, height, pixel)


def body_texture(colour, stripe, windows, seed, number=None):
    """A vehicle side: body colour, a light stripe, a row of windows; the same on both sides (u runs along)."""
    width, height = 256, 128
    rnd = Random(seed)
    grain = [rnd.between(-6, 6) for _ in range(width)]
    cells, (tw, th) = lettering(number, 2) if number else (set(), (0, 0))

    def pixel(x, y):
        r, g, b = colour
        if 28 <= y < 64:
            for left, right in windows:
                if left <= x < right:
                    return (35, 45, 60) if y > 34 else (70, 80, 95)
        if 76 <= y < 84:
            r, g, b = stripe
        if number and 12 <= x - 100 < 12 + tw and 0 <= y - 96 < th and (x - 112, y - 96) in cells:
            return (240, 240, 230)
        if y >= 120:
            return (30, 30, 30)
        n = grain[x]
        return (r + n, g + n, b + n)

    return tga(width, height, pixel)


def write_textures():
    write_bytes("textures/kq29demo/rail.tga", noise_texture(64, 64, (120, 110, 100), 12, 11))
    write_bytes("textures/kq29demo/ballast.tga", noise_texture(128, 128, (118, 108, 96), 28, 12, 2))
    write_bytes("textures/kq29demo/grass.tga", noise_texture(128, 128, (70, 118, 52), 16, 13, 4))
    write_bytes("textures/kq29demo/platform.tga", noise_texture(64, 64, (168, 166, 160), 10, 14, 2))
    write_bytes("textures/kq29demo/sign_millbrook.tga", sign_texture("MILLBROOK"))
    write_bytes("dynamic/kq29demo/e1/e1_body.tga",
                body_texture((170, 32, 28), (235, 220, 180), [(8, 40), (216, 248)], 21, "KQ29"))
    coach_windows = [(14 + 30 * i, 36 + 30 * i) for i in range(8)]
    write_bytes("dynamic/kq29demo/c1/c1_body.tga",
                body_texture((40, 92, 58), (220, 220, 200), coach_windows, 22))
    # the materials that models name without a texture of their own: "colored" for a sub-model whose map is "none"
    # (its colours are its own, a white texture keeps them) and "stars" for the points of the star sphere
    white = tga(4, 4, lambda x, y: (255, 255, 255))
    write_bytes("textures/colored.tga", white)
    write_bytes("textures/stars.tga", white)


# --------------------------------------------------------------------------------------------------------------------
# the launcher's vehicle catalogue: a "textures.txt" in each vehicle folder lists the folder's skins (here the one
# look of each vehicle, under the skin name "none" that the scenario gives: the model's own textures), the category
# ("!" line: e electric locomotive, an upper-case letter a carriage) and the pictures under textures/mini/


LOCO_LOOK = ((170, 32, 28), (235, 220, 180))  # body and stripe, as the body textures
COACH_LOOK = ((40, 92, 58), (220, 220, 200))


def side_view(width, height, look, windows, pantograph):
    """A vehicle from the side: grey sky, the body with its stripe and windows (spans along the body, 0..1), a
    pantograph on the roof, bogies and rail."""
    body, stripe = look
    top, bottom = height * 3 // 10, height * 8 // 10
    arm = height // 5  # the pantograph: a bow on a V of two arms, above the roof at a third of the length
    centre = width // 3

    def pixel(x, y):
        u = x / width
        if pantograph and top - arm <= y < top and (y == top - arm and abs(x - centre) <= arm or
                                                    abs(abs(x - centre) - (top - y)) < 1):
            return (40, 40, 40)
        if 1 <= x < width - 1 and top <= y < bottom:
            if top + height // 10 <= y < top + height * 3 // 10 and any(a <= u < b for a, b in windows):
                return (35, 45, 60)
            if bottom - height // 6 <= y < bottom - height // 10:
                return stripe
            return body
        if bottom <= y < height - 2 and any(abs(x - c * width) < height // 6 for c in (0.15, 0.3, 0.7, 0.85)):
            return (25, 25, 25)
        if y >= height - 2:
            return (110, 100, 90)
        return (200, 205, 210)

    return bmp(width, height, pixel)


def emblem(text, width, height, background):
    cells, (tw, th) = lettering(text, 2)
    ox, oy = (width - tw) // 2, (height - th) // 2
    return bmp(width, height, lambda x, y: (245, 245, 245) if (x - ox, y - oy) in cells else background)


def write_catalogue():
    write_bytes("textures/mini/e1.bmp", side_view(128, 32, LOCO_LOOK, [(0.02, 0.1), (0.9, 0.98)], True))
    coach_windows = [(0.06 + 0.117 * i, 0.14 + 0.117 * i) for i in range(8)]
    write_bytes("textures/mini/c1.bmp", side_view(128, 32, COACH_LOOK, coach_windows, False))
    # the category icons and the picture of the texture group
    write_bytes("textures/mini/electric.bmp", side_view(32, 32, LOCO_LOOK, [(0.1, 0.4)], True))
    write_bytes("textures/mini/carriage.bmp", side_view(32, 32, COACH_LOOK, [(0.1, 0.4), (0.6, 0.9)], False))
    write_bytes("textures/mini/kq29demo.bmp", emblem("KQ29", 64, 32, (20, 50, 140)))
    # the notes after "//", the first field passed over: the name the picker shows, carrier, depot, maintenance date
    # and by whom ("?" unknown), skin and photo author
    write_text("dynamic/kq29demo/e1/textures.txt",
               "!type=e,electric\n"
               "none=e1,kq29demo,e1 // demo,KQ29 E1 electric locomotive,KQ29,Millbrook,?,?,KQ29,KQ29\n")
    write_text("dynamic/kq29demo/c1/textures.txt",
               "!type=A,carriage\n"
               "none=c1,kq29demo,c1 // demo,KQ29 C1 coach,KQ29,Millbrook,?,?,KQ29,KQ29\n")


# --------------------------------------------------------------------------------------------------------------------
# sounds, made with sox: 16-bit mono at 22050 Hz, no dither (-D), repeatable noise (-R); each
# sound is turned down before it is filtered, so that no filter clips


def sox(relative, *effects):
    path = out_path(relative)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    command = ["sox", "-R", "-D", "-n", "-r", "22050", "-b", "16", "-c", "1", "-e", "signed-integer", path]
    command += list(effects)
    subprocess.run(command, check=True)
    WRITTEN.append(relative)


def write_sounds():
    # line side: a brook by the station
    sox("sounds/kq29demo/brook.wav", "synth", "3", "pinknoise", "vol", "0.3", "lowpass", "1800", "fade", "q", "0.2",
        "3", "0.2")
    # the built-in defaults every rail vehicle asks for when its appearance file names none
    click = ("synth", "0.08", "brownnoise", "vol", "0.6", "fade", "q", "0.005", "0.08", "0.05")
    for name in ("couplerattach_default", "couplerdetach_default", "bufferclamp_default"):
        sox(f"sounds/{name}.wav", *click)
    sox("sounds/couplerstretch_default.wav", "synth", "0.3", "brownnoise", "vol", "0.5", "lowpass", "400", "fade",
        "q", "0.02", "0.3", "0.1")
    sox("sounds/[1007]estluz.wav", "synth", "1.2", "whitenoise", "vol", "0.25", "highpass", "1500", "fade", "q",
        "0.05", "1.2", "0.6")
    sox("sounds/lomotpodkucia.wav", "synth", "0.12", "brownnoise", "vol", "0.5", "fade", "q", "0.01", "0.12", "0.08")
    sox("sounds/curve.wav", "synth", "2", "sine", "3200", "sine", "3310", "vol", "0.12", "tremolo", "7", "60")
    sox("sounds/wejscie_na_bezoporow.wav", *click)
    # and a cab whose file names no rain sound
    sox("sounds/rainsound_default.wav", "synth", "3", "pinknoise", "vol", "0.2", "highpass", "800", "tremolo", "5",
        "30")
    sox("sounds/wescie_na_drugi_uklad.wav", *click)
    # the world's rain, when no sound override names another
    sox("sounds/rain-sound-loop.wav", "synth", "4", "pinknoise", "vol", "0.25", "highpass", "600", "lowpass", "6000",
        "tremolo", "3", "20")
    # the locomotive
    e1 = "dynamic/kq29demo/e1/"
    sox(e1 + "motor.wav", "synth", "2", "sawtooth", "90", "sine", "180", "vol", "0.4", "lowpass", "900")
    sox(e1 + "horn.wav", "synth", "1.5", "square", "330", "square", "415", "vol", "0.25", "lowpass", "2500", "fade",
        "q", "0.03", "1.5", "0.1")
    sox(e1 + "compressor.wav", "synth", "2", "brownnoise", "vol", "0.5", "tremolo", "12", "80", "lowpass", "700")
    sox(e1 + "brake.wav", "synth", "2", "pinknoise", "vol", "0.2", "highpass", "2500")
    sox(e1 + "relay.wav", *click)
    sox(e1 + "switch.wav", "synth", "0.04", "whitenoise", "vol", "0.4", "fade", "q", "0.002", "0.04", "0.02")
    # its cab
    sox(e1 + "buzzer.wav", "synth", "1", "square", "880", "vol", "0.15", "lowpass", "3000")
    sox(e1 + "air.wav", "synth", "2", "whitenoise", "vol", "0.3", "highpass", "1200")
    sox(e1 + "running.wav", "synth", "2", "brownnoise", "vol", "0.5", "lowpass", "250")
    # the coaches
    c1 = "dynamic/kq29demo/c1/"
    sox(c1 + "brake.wav", "synth", "2", "pinknoise", "vol", "0.2", "highpass", "2200")
    sox(c1 + "rumble.wav", "synth", "2", "brownnoise", "vol", "0.5", "lowpass", "300")


# --------------------------------------------------------------------------------------------------------------------
# text models (".t3d"): coordinates of the file are x across, y along, z up (the program turns them into its own
# axes); triangles are written clockwise as seen from the side they face, as the renderer takes front faces, each
# corner with its own normal. Texture coordinates put v = 0 at the bottom of the picture, where the image readers
# put the first row of a texture.

CLOCKWISE = True


class Mesh:
    def __init__(self):
        self.triangles = []  # ((p, n, uv) * 3)

    def triangle(self, a, b, c, normal, uv=((0, 0), (1, 0), (1, 1))):
        corners = [(a, uv[0]), (b, uv[1]), (c, uv[2])]
        if CLOCKWISE:
            corners = [corners[0], corners[2], corners[1]]
        self.triangles.append(tuple((p, normal, t) for p, t in corners))

    def quad(self, a, b, c, d, normal, uv=((0, 0), (1, 0), (1, 1), (0, 1))):
        """A quad whose corners run counter-clockwise seen from the side the normal points to."""
        self.triangle(a, b, c, normal, (uv[0], uv[1], uv[2]))
        self.triangle(a, c, d, normal, (uv[0], uv[2], uv[3]))

    def box(self, x0, x1, y0, y1, z0, z1, uv_scale=(1.0, 1.0), faces="xXyYzZ"):
        us, vs = uv_scale
        if "x" in faces:
            self.quad((x0, y1, z0), (x0, y0, z0), (x0, y0, z1), (x0, y1, z1), (-1, 0, 0),
                      ((0, 0), (us, 0), (us, vs), (0, vs)))
        if "X" in faces:
            self.quad((x1, y0, z0), (x1, y1, z0), (x1, y1, z1), (x1, y0, z1), (1, 0, 0),
                      ((0, 0), (us, 0), (us, vs), (0, vs)))
        if "y" in faces:
            self.quad((x0, y0, z0), (x1, y0, z0), (x1, y0, z1), (x0, y0, z1), (0, -1, 0))
        if "Y" in faces:
            self.quad((x1, y1, z0), (x0, y1, z0), (x0, y1, z1), (x1, y1, z1), (0, 1, 0))
        if "z" in faces:
            self.quad((x0, y1, z0), (x1, y1, z0), (x1, y0, z0), (x0, y0, z0), (0, 0, -1))
        if "Z" in faces:
            self.quad((x0, y0, z1), (x1, y0, z1), (x1, y1, z1), (x0, y1, z1), (0, 0, 1),
                      ((0, 0), (us, 0), (us, vs), (0, vs)))

    def cylinder(self, cx, cy, radius, z0, z1, sides=8):
        """An upright prism around (cx, cy)."""
        for i in range(sides):
            a0 = 2 * math.pi * i / sides
            a1 = 2 * math.pi * (i + 1) / sides
            am = (a0 + a1) / 2
            p0 = (cx + radius * math.cos(a0), cy + radius * math.sin(a0))
            p1 = (cx + radius * math.cos(a1), cy + radius * math.sin(a1))
            n = (math.cos(am), math.sin(am), 0)
            self.quad((p0[0], p0[1], z0), (p1[0], p1[1], z0), (p1[0], p1[1], z1), (p0[0], p0[1], z1), n)

    def cone(self, cx, cy, radius, z0, z1, sides=8):
        """A cone from a ring at z0 to a point at z1."""
        top = (cx, cy, z1)
        for i in range(sides):
            a0 = 2 * math.pi * i / sides
            a1 = 2 * math.pi * (i + 1) / sides
            am = (a0 + a1) / 2
            p0 = (cx + radius * math.cos(a0), cy + radius * math.sin(a0), z0)
            p1 = (cx + radius * math.cos(a1), cy + radius * math.sin(a1), z0)
            slope = radius / (z1 - z0)
            length = math.sqrt(1 + slope * slope)
            n = (math.cos(am) / length, math.sin(am) / length, slope / length)
            self.triangle(p0, p1, top, n, ((0, 1), (1, 1), (0.5, 0)))
        bottom = (cx, cy, z0)
        for i in range(sides):
            a0 = 2 * math.pi * i / sides
            a1 = 2 * math.pi * (i + 1) / sides
            p0 = (cx + radius * math.cos(a0), cy + radius * math.sin(a0), z0)
            p1 = (cx + radius * math.cos(a1), cy + radius * math.sin(a1), z0)
            self.triangle(p1, p0, bottom, (0, 0, -1))


IDENTITY = (1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1)


def translation(x, y, z):
    return (1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1)


class Model:
    def __init__(self, comment):
        self.parts = []
        self.comment = comment

    def mesh(self, name, mesh, parent="none", texture="none", colour=(255, 255, 255), selfillum="false",
             transform=IDENTITY, maxdistance=1000, anim="false"):
        self.parts.append(("mesh", name, parent, mesh, texture, colour, selfillum, transform, maxdistance, anim))

    def node(self, name, parent="none", transform=IDENTITY):
        """A transform without geometry."""
        self.parts.append(("transform", name, parent, None, None, None, None, transform, 0, "false"))

    def text(self):
        lines = ["// " + self.comment, ""]
        for kind, name, parent, mesh, texture, colour, selfillum, transform, maxdistance, anim in self.parts:
            lines.append(f"parent: {parent} type: {kind} name: {name} anim: {anim}")
            if kind == "mesh":
                r, g, b = colour
                lines.append(f"ambient: {r} {g} {b} diffuse: {r} {g} {b} specular: 0 0 0")
                lines.append(f"selfillum: {selfillum} wire: false wirewidth: 1 opacity: 100 map: {texture}")
            else:
                lines.append("diffuse: 255 255 255")
                lines.append("selfillum: false")
            lines.append(f"maxdistance: {maxdistance} mindistance: 0 transform:")
            lines.append(nums(transform, 4))
            if kind == "mesh":
                lines.append(f"numverts: {3 * len(mesh.triangles)}")
                for tri in mesh.triangles:
                    corners = ["  ".join([nums(p), nums(n), nums(t)]) for p, n, t in tri]
                    lines.append("-1  " + "   ".join(corners))
            lines.append("")
        return "\n".join(lines)


def write_model(relative, model):
    write_text(relative, model.text())


# --------------------------------------------------------------------------------------------------------------------
# scenery models


def mast_model():
    m = Model("An overhead-line mast with its bracket reaching over the track on the side of +x.")
    pole = Mesh()
    pole.box(-0.15, 0.15, -0.15, 0.15, -0.5, 8.0)
    m.mesh("pole", pole, colour=(120, 125, 120))
    arm = Mesh()
    arm.box(0.0, 3.3, -0.05, 0.05, 7.0, 7.12)
    arm.box(0.0, 3.3, -0.05, 0.05, 5.85, 5.93)
    arm.box(3.2, 3.28, -0.05, 0.05, 5.85, 7.12)
    m.mesh("bracket", arm, colour=(150, 150, 150))
    return m


def signal_model():
    m = Model("A colour-light signal: a mast, a head facing -y and two lights, red (light 0) above green (1).")
    mast = Mesh()
    mast.cylinder(0, 0, 0.08, 0.0, 4.2)
    m.mesh("mast", mast, colour=(200, 200, 200))
    head = Mesh()
    head.box(-0.25, 0.25, -0.1, 0.1, 3.3, 4.4)
    m.mesh("head", head, colour=(25, 25, 25))
    for slot, (z, lit) in enumerate(((4.05, (255, 40, 30)), (3.65, (40, 255, 90)))):
        lamp = Mesh()
        lamp.box(-0.11, 0.11, -0.16, -0.1, z - 0.11, z + 0.11, faces="y")
        dark = tuple(c // 5 for c in lit)
        m.mesh(f"light_on0{slot}", lamp, colour=lit, selfillum="true")
        m.mesh(f"light_off0{slot}", lamp, colour=dark)
    return m


def shelter_model():
    m = Model("A platform shelter, 8 m long, open towards -x.")
    posts = Mesh()
    for y in (-3.9, 0.0, 3.9):
        posts.box(0.8, 0.95, y - 0.075, y + 0.075, 0.0, 2.6)
    posts.box(-0.9, -0.75, -3.9 - 0.075, -3.9 + 0.075, 0.0, 2.4)
    posts.box(-0.9, -0.75, 3.9 - 0.075, 3.9 + 0.075, 0.0, 2.4)
    m.mesh("posts", posts, colour=(60, 70, 80))
    wall = Mesh()
    wall.box(0.85, 0.9, -4.0, 4.0, 0.3, 2.5)
    m.mesh("wall", wall, colour=(150, 180, 200))
    roof = Mesh()
    roof.box(-1.2, 1.2, -4.2, 4.2, 2.6, 2.75)
    m.mesh("roof", roof, colour=(90, 40, 35))
    bench = Mesh()
    bench.box(0.3, 0.75, -2.5, 2.5, 0.45, 0.5)
    bench.box(0.45, 0.6, -2.4, -2.2, 0.0, 0.45)
    bench.box(0.45, 0.6, 2.2, 2.4, 0.0, 0.45)
    m.mesh("bench", bench, colour=(130, 90, 50))
    return m


def station_sign_model():
    m = Model("The station name board on two posts, readable from both sides along x.")
    posts = Mesh()
    posts.box(-0.04, 0.04, -1.4, -1.32, 0.0, 2.4)
    posts.box(-0.04, 0.04, 1.32, 1.4, 0.0, 2.4)
    m.mesh("posts", posts, colour=(60, 60, 60))
    board = Mesh()
    board.quad((0.05, -1.5, 1.8), (0.05, 1.5, 1.8), (0.05, 1.5, 2.55), (0.05, -1.5, 2.55), (1, 0, 0))
    board.quad((-0.05, 1.5, 1.8), (-0.05, -1.5, 1.8), (-0.05, -1.5, 2.55), (-0.05, 1.5, 2.55), (-1, 0, 0))
    m.mesh("board", board, texture="kq29demo/sign_millbrook")
    return m


def speed_sign_model():
    m = Model("A speed board: a white square on a post, facing -y.")
    post = Mesh()
    post.box(-0.04, 0.04, -0.04, 0.04, 0.0, 2.2)
    m.mesh("post", post, colour=(60, 60, 60))
    board = Mesh()
    board.box(-0.3, 0.3, -0.08, -0.05, 1.7, 2.3)
    m.mesh("board", board, colour=(240, 240, 240))
    mark = Mesh()
    mark.box(-0.2, 0.2, -0.085, -0.08, 1.95, 2.05, faces="y")
    m.mesh("mark", mark, colour=(20, 20, 20))
    return m


def tree_model(height, crown, colour):
    m = Model(f"A tree {num(height, 1)} m high.")
    trunk = Mesh()
    trunk.cylinder(0, 0, 0.18, 0.0, height * 0.35, 6)
    m.mesh("trunk", trunk, colour=(95, 70, 45))
    top = Mesh()
    top.cone(0, 0, crown, height * 0.25, height, 8)
    m.mesh("crown", top, colour=colour)
    return m


def platform_model(length):
    m = Model(f"A side platform {num(length, 0)} m long and 3 m wide, its edge at x = 0, its top 0.73 m high.")
    slab = Mesh()
    slab.box(0.0, 3.0, -length / 2, length / 2, -0.3, 0.73, uv_scale=(length / 4, 1))
    m.mesh("slab", slab, texture="kq29demo/platform")
    edge = Mesh()
    edge.box(0.0, 0.5, -length / 2, length / 2, 0.731, 0.735, faces="Z")
    m.mesh("edge", edge, colour=(230, 210, 40))
    return m


def buffer_model():
    m = Model("A buffer stop: a frame across the track with two buffers facing -y.")
    frame = Mesh()
    frame.box(-1.2, 1.2, 0.0, 0.4, 0.0, 1.4)
    m.mesh("frame", frame, colour=(130, 40, 30))
    buffers = Mesh()
    for x in (-0.875, 0.875):
        buffers.box(x - 0.2, x + 0.2, -0.4, 0.0, 0.85, 1.25)
    m.mesh("buffers", buffers, colour=(40, 40, 40))
    return m


def star_sphere_model(count, radius, seed):
    """The stars of the night sky: points spread evenly over a sphere, each with a colour of its own between
    white, pale blue and pale yellow, drawn while the daylight stays below the self-illumination threshold."""
    rnd = Random(seed)
    lines = ["// the stars of the night sky", "",
             "parent: none type: stars name: stars anim: false",
             "diffuse: 255 255 255",
             "selfillum: 0.4",
             "maxdistance: -1 mindistance: 0 transform:",
             nums(IDENTITY, 4),
             f"numverts: {count}"]
    row = []
    for _ in range(count):
        z = rnd.between(-1.0, 1.0)
        angle = rnd.between(0.0, 2.0 * math.pi)
        ring = math.sqrt(max(0.0, 1.0 - z * z))
        brightness = rnd.between(0.55, 1.0)
        tint = rnd.between(-1.0, 1.0)
        r = clamp_byte(255 * brightness * (1.0 + 0.12 * max(tint, 0.0)))
        g = clamp_byte(255 * brightness)
        b = clamp_byte(255 * brightness * (1.0 + 0.12 * max(-tint, 0.0)))
        colour = r | (g << 8) | (b << 16)
        row.append(f"{nums((radius * ring * math.cos(angle), radius * ring * math.sin(angle), radius * z))} {colour} 0")
        if len(row) == 3:
            lines.append("-1  " + "   ".join(row))
            row = []
    if row:
        lines.append("-1  " + "   ".join(row))
    lines.append("")
    return "\n".join(lines)


def write_scenery_models():
    write_text("models/skydome_stars.t3d", star_sphere_model(600, 1000.0, 31))
    write_model("models/kq29demo/mast.t3d", mast_model())
    write_model("models/kq29demo/signal.t3d", signal_model())
    write_model("models/kq29demo/shelter.t3d", shelter_model())
    write_model("models/kq29demo/station_sign.t3d", station_sign_model())
    write_model("models/kq29demo/speed_sign.t3d", speed_sign_model())
    write_model("models/kq29demo/tree_tall.t3d", tree_model(11.0, 2.6, (40, 90, 40)))
    write_model("models/kq29demo/tree_small.t3d", tree_model(6.0, 1.8, (70, 110, 45)))
    write_model("models/kq29demo/platform.t3d", platform_model(200.0))
    write_model("models/kq29demo/buffer.t3d", buffer_model())


# --------------------------------------------------------------------------------------------------------------------
# vehicles


def bogie(m, name, y, wheel_prefix, first_wheel, axles, spacing, diameter, parent="body_frame"):
    frame = Mesh()
    frame.box(-1.1, 1.1, -spacing / 2 - 0.6, spacing / 2 + 0.6, diameter / 2 - 0.1, diameter / 2 + 0.35)
    m.mesh(name, frame, parent=parent, colour=(40, 40, 40), transform=translation(0, y, 0), anim="false")
    for i in range(axles):
        wy = -spacing / 2 + spacing * i / max(axles - 1, 1)
        wheel = Mesh()
        for side in (-0.78, 0.68):
            wheel_disc(wheel, side, side + 0.1, diameter / 2)
        m.mesh(f"{wheel_prefix}{first_wheel + i}", wheel, parent=name, colour=(70, 60, 55),
               transform=translation(0, wy, diameter / 2))


def wheel_disc(mesh, x0, x1, radius, sides=12):
    """A wheel turning about the x axis, centred on the origin of its sub-model."""
    for i in range(sides):
        a0 = 2 * math.pi * i / sides
        a1 = 2 * math.pi * (i + 1) / sides
        am = (a0 + a1) / 2
        p0 = (radius * math.cos(a0), radius * math.sin(a0))
        p1 = (radius * math.cos(a1), radius * math.sin(a1))
        mesh.quad((x0, p1[0], p1[1]), (x0, p0[0], p0[1]), (x1, p0[0], p0[1]), (x1, p1[0], p1[1]),
                  (0, math.cos(am), math.sin(am)))
        mesh.triangle((x1, 0, 0), (x1, p0[0], p0[1]), (x1, p1[0], p1[1]), (1, 0, 0))
        mesh.triangle((x0, 0, 0), (x0, p1[0], p1[1]), (x0, p0[0], p0[1]), (-1, 0, 0))


def vehicle_body(m, length, width, floor, roof, texture, parent="body_frame"):
    half = length / 2
    body = Mesh()
    w = width / 2
    # the sides carry the texture along their length, read from left to right on either side; the ends and the
    # roof are plain
    body.quad((w, -half, floor), (w, half, floor), (w, half, roof), (w, -half, roof), (1, 0, 0))
    body.quad((-w, half, floor), (-w, -half, floor), (-w, -half, roof), (-w, half, roof), (-1, 0, 0))
    m.mesh("body", body, parent=parent, texture=texture)
    ends = Mesh()
    ends.box(-w, w, -half, half, floor, roof, faces="yY")
    ends.box(-w + 0.1, w - 0.1, -half + 0.1, half - 0.1, roof, roof + 0.25, faces="xXyYZ")
    ends.box(-w, w, -half, half, floor - 0.05, floor, faces="z")
    return ends


PANTOGRAPH_BASE = 4.15  # along and above the rails, the same number (see loco_model)
PANTOGRAPH_ARM = (1.18, 0.21)  # each arm's run along and rise at rest: 1.2 m long, 10 degrees up
PANTOGRAPH_HEAD = 0.2  # half the head's depth along, which the vehicle takes for its height


def bar(mesh, a, b, half):
    """A square bar from a to b (b - a roughly along y)."""
    (ax, ay, az), (bx, by, bz) = a, b
    mesh.quad((ax - half, ay, az - half), (bx - half, by, bz - half), (bx + half, by, bz - half),
              (ax + half, ay, az - half), (0, 0, -1))
    mesh.quad((ax - half, ay, az + half), (ax + half, ay, az + half), (bx + half, by, bz + half),
              (bx - half, by, bz + half), (0, 0, 1))
    mesh.quad((ax - half, ay, az - half), (ax - half, ay, az + half), (bx - half, by, bz + half),
              (bx - half, by, bz - half), (-1, 0, 0))
    mesh.quad((ax + half, ay, az - half), (bx + half, by, bz - half), (bx + half, by, bz + half),
              (ax + half, ay, az + half), (1, 0, 0))


def lamps(m, name, x, y, z, lit, parent="body_frame"):
    """A lamp at the end y of a vehicle: its lit and its dark sub-model, which the vehicle switches by name."""
    lamp = Mesh()
    lamp.box(x - 0.12, x + 0.12, y - 0.01, y + 0.01, z - 0.12, z + 0.12, faces="yY")
    m.mesh(name + "_on", lamp, parent=parent, colour=lit, selfillum="true")
    m.mesh(name + "_off", lamp, parent=parent, colour=tuple(c // 3 for c in lit))


def loco_model():
    m = Model("KQ29 E1, a four-axle electric locomotive 16 m long; cab 1 faces +y.")
    m.node("body_frame")
    ends = vehicle_body(m, 16.0, 3.0, 1.25, 3.9, "e1_body")
    m.mesh("ends", ends, parent="body_frame", colour=(165, 30, 26))
    # the front windows of both cabs
    glass = Mesh()
    glass.box(-1.3, 1.3, -8.01, 8.01, 2.55, 3.45, faces="yY")
    m.mesh("windows", glass, parent="body_frame", colour=(40, 50, 65))
    frame = Mesh()
    frame.box(-1.45, 1.45, -8.1, 8.1, 0.95, 1.25)
    for y in (-8.1, 8.1):
        for x in (-0.875, 0.875):
            frame.box(x - 0.18, x + 0.18, min(y, y + 0.45 * (1 if y > 0 else -1)),
                      max(y, y + 0.45 * (1 if y > 0 else -1)), 0.85, 1.2)
    m.mesh("underframe", frame, parent="body_frame", colour=(35, 35, 35))
    # the head lamps at both ends (1 the +y end, 2 the -y end; 1 left, 2 right, 3 top), and the red tail lamps
    for end, sign in ((1, 1), (2, -1)):
        y = sign * 8.02
        for place, x, z in ((1, -sign * 1.0, 1.6), (2, sign * 1.0, 1.6), (3, 0.0, 3.7)):
            lamps(m, f"headlamp{end}{place}", x, y, z, (255, 250, 225))
        lamps(m, f"endsignal{end}2", sign * 1.0, y, 1.3, (255, 30, 20))
        lamps(m, f"endsignal{end}3", -sign * 1.0, y, 1.3, (255, 30, 20))
    bogie(m, "bogie1", 4.5, "wheel", 1, 2, 2.6, 1.25)
    bogie(m, "bogie2", -4.5, "wheel", 3, 2, 2.6, 1.25)
    # the pantograph at the cab 1 end: its base frame on the roof, the lower arm rising towards +y to the knee, the
    # upper arm back to above the base, the head across on top. The vehicle measures the pantograph from these
    # transforms before the model's axes are converted: the base's translation is read as (across, height, along),
    # so the base stands where its along and its height are the same number; the arms are read in the file's axes.
    base = PANTOGRAPH_BASE
    frame = Mesh()
    frame.box(-0.8, 0.8, base - 0.6, base - 0.5, base - 0.05, base)
    frame.box(-0.8, 0.8, base + 0.5, base + 0.6, base - 0.05, base)
    frame.box(-0.8, -0.7, base - 0.6, base + 0.6, base - 0.05, base)
    frame.box(0.7, 0.8, base - 0.6, base + 0.6, base - 0.05, base)
    m.mesh("pant_base1", frame, parent="body_frame", colour=(60, 60, 60))
    run, rise = PANTOGRAPH_ARM
    lower = Mesh()
    lower.box(-0.4, 0.4, -0.04, 0.04, -0.03, 0.03)
    for x in (-0.4, 0.4):
        bar(lower, (x, 0, 0), (0, run, rise), 0.025)
    m.mesh("pant_lower1", lower, parent="body_frame", colour=(70, 70, 75), transform=translation(0, base, base))
    upper = Mesh()
    bar(upper, (0, 0, 0), (-0.5, -run, rise), 0.02)
    bar(upper, (0, 0, 0), (0.5, -run, rise), 0.02)
    m.mesh("pant_upper1", upper, parent="pant_lower1", colour=(70, 70, 75), transform=translation(0, run, rise))
    head = Mesh()
    head.box(-0.95, 0.95, -PANTOGRAPH_HEAD, PANTOGRAPH_HEAD, 0.0, 0.06)
    m.mesh("pant_head1", head, parent="pant_upper1", colour=(150, 130, 90), transform=translation(0, -run, rise))
    return m


def loco_cab_model():
    m = Model("The cab of KQ29 E1 at its +y end: walls, desk, levers and instruments facing the driver.")
    shell = Mesh()
    # floor, roof, side walls below and above the side windows, the back wall; the front is the windscreen
    shell.box(-1.45, 1.45, 5.2, 7.95, 1.5, 1.55, faces="Z")
    shell.box(-1.45, 1.45, 5.2, 7.95, 3.75, 3.8, faces="z")
    for x0, x1, face in ((-1.45, -1.4, "X"), (1.4, 1.45, "x")):
        shell.box(x0, x1, 5.2, 7.95, 1.55, 2.5, faces=face)
        shell.box(x0, x1, 5.2, 7.95, 3.4, 3.75, faces=face)
    shell.box(-1.45, 1.45, 5.2, 5.25, 1.55, 3.75, faces="Y")
    shell.box(-1.45, 1.45, 7.9, 7.95, 1.55, 2.55, faces="y")
    for x in (-1.45, -0.05, 1.3):
        shell.box(x, x + 0.15, 7.9, 7.95, 2.55, 3.45, faces="y")
    m.mesh("cab", shell, colour=(150, 150, 140))
    desk = Mesh()
    desk.box(-1.35, 1.35, 6.9, 7.85, 1.55, 2.2)
    desk.box(-1.35, 0.2, 7.4, 7.85, 2.2, 2.5, faces="xXyZ")
    m.mesh("desk", desk, colour=(55, 60, 65))
    seat = Mesh()
    seat.box(-0.85, -0.15, 6.1, 6.6, 1.55, 2.05)
    seat.box(-0.85, -0.15, 5.95, 6.1, 2.05, 2.8)
    m.mesh("seat", seat, colour=(60, 40, 30))

    def lever(name, x, y, z, colour):
        mesh = Mesh()
        mesh.box(-0.02, 0.02, -0.02, 0.02, 0.0, 0.18)
        mesh.box(-0.05, 0.05, -0.05, 0.05, 0.18, 0.24)
        m.mesh(name, mesh, parent="desk", colour=colour, transform=translation(x, y, z))

    lever("mainctrl", -0.15, 7.1, 2.2, (200, 200, 200))
    lever("dirkey", 0.1, 7.1, 2.2, (220, 180, 40))
    lever("brakectrl", -1.0, 7.1, 2.2, (200, 40, 30))
    lever("localbrake", -1.2, 7.25, 2.2, (200, 40, 30))

    def button(name, x, z, colour):
        mesh = Mesh()
        mesh.box(-0.025, 0.025, -0.03, 0.0, -0.025, 0.025)
        m.mesh(name, mesh, parent="desk", colour=colour, transform=translation(x, 7.4, z))

    button("main_on", -0.35, 2.25, (40, 180, 60))
    button("main_off", -0.25, 2.25, (200, 40, 30))
    button("aware_reset", -0.45, 2.25, (240, 200, 40))
    button("horn", -0.55, 2.25, (200, 200, 200))
    button("battery", 0.0, 2.3, (90, 90, 90))
    button("cabactivation", 0.1, 2.3, (40, 120, 200))
    button("pantfront", -0.05, 2.4, (90, 90, 90))
    button("pantrear", 0.05, 2.4, (90, 90, 90))

    def gauge(name, x, z):
        dial_face = Mesh()
        for i in range(12):
            a0 = 2 * math.pi * i / 12
            a1 = 2 * math.pi * (i + 1) / 12
            dial_face.triangle((0, -0.011, 0), (0.075 * math.cos(a0), -0.011, 0.075 * math.sin(a0)),
                               (0.075 * math.cos(a1), -0.011, 0.075 * math.sin(a1)), (0, -1, 0))
        m.mesh(name + "_dial", dial_face, parent="desk", colour=(235, 235, 225), transform=translation(x, 7.39, z))
        needle = Mesh()
        needle.box(-0.004, 0.004, -0.003, 0.0, 0.0, 0.065, faces="y")
        m.mesh(name, needle, parent="desk", colour=(200, 30, 20), transform=translation(x, 7.375, z))

    gauge("speedometer", -0.8, 2.36)
    gauge("pipe_needle", -1.05, 2.36)
    gauge("cyl_needle", -1.22, 2.36)
    gauge("hv_needle", -0.55, 2.4)
    gauge("amp_needle", -0.35, 2.4)

    def lamp(name, x, z, lit):
        mesh = Mesh()
        mesh.box(-0.015, 0.015, -0.005, 0.0, -0.015, 0.015, faces="y")
        m.mesh(name + "_on", mesh, parent="desk", colour=lit, selfillum="true", transform=translation(x, 7.395, z))
        m.mesh(name + "_off", mesh, parent="desk", colour=tuple(c // 4 for c in lit),
               transform=translation(x, 7.396, z))

    lamp("lamp_main", -0.2, 2.46, (40, 255, 60))
    lamp("lamp_aware", -0.12, 2.46, (255, 220, 40))
    lamp("lamp_slip", -0.04, 2.46, (255, 60, 40))
    lamp("lamp_battery", 0.04, 2.46, (90, 160, 255))
    return m


def coach_model():
    m = Model("KQ29 C1, a passenger coach 24.5 m long.")
    m.node("body_frame")
    ends = vehicle_body(m, 24.5, 2.9, 1.1, 3.85, "c1_body")
    m.mesh("ends", ends, parent="body_frame", colour=(40, 90, 56))
    frame = Mesh()
    frame.box(-1.4, 1.4, -12.35, 12.35, 0.85, 1.1)
    m.mesh("underframe", frame, parent="body_frame", colour=(35, 35, 35))
    bogie(m, "bogie1", 8.5, "wheel", 1, 2, 2.5, 0.92)
    bogie(m, "bogie2", -8.5, "wheel", 3, 2, 2.5, 0.92)
    # the red tail lamps of both ends
    for end, sign in ((1, 1), (2, -1)):
        y = sign * 12.27
        lamps(m, f"endsignal{end}2", sign * 1.0, y, 1.3, (255, 30, 20))
        lamps(m, f"endsignal{end}3", -sign * 1.0, y, 1.3, (255, 30, 20))
    return m


LOCO_FIZ = """\
// KQ29 E1: a four-axle electric locomotive of the demo, 3000 V, series motors, air brakes.
Param. Category=train M=80000 Vmax=120 PWR=2000 Type=E1
Dimensions: L=16 H=4.2 W=3 Cx=0.3 Floor=1.25
Wheels: D=1.25 Axle=Bo'Bo' Ad=9 Bd=2.6 BearingType=Roll
Brake: BrakeValve=ESt3 NBpA=4 MBF=100 Size=14 MaxBP=3.8 BCN=4 BCR=0.178 BCD=0.1 BCM=3 BM=P10-Bg HiPP=5.0 MinCP=7 MaxCP=8 CompressorSpeed=0.04 CompressorPower=Main AirLeakRate=1 Vv=0.8
BuffCoupl. CType=Screw kC=15000 DmaxC=0.1 FmaxC=850 kB=5000 DmaxB=0.1 FmaxB=1500 beta=0.3 AllowedFlag=127
Cntrl. BrakeSystem=Pneumatic BCPN=6 BrakeHandle=FV4a LocBrakeHandle=FD1 MCPN=7 SCPN=2 IniCDelay=0.5 SCDelay=0.3 AutoRelay=Yes CompressorStart=Automatic PantCompressorStart=Automatic PantAutoValve=Yes GroundRelayStart=Automatic
-2 -1 -1 0 Pneumatic
0 0 0 0 Pneumatic
1 0.3 0 0 Pneumatic

Security: AwareSystem=Active AwareDelay=60 SoundSignalDelay=3 EmergencyBrakeWarningSignal=2
Power: EnginePower=CurrentCollector CollectorsNo=1 MaxVoltage=4000 MinV=2200 CSW=1.9 MinH=0.3 MaxH=2.4 OverVoltProt=Yes
Engine: EngineType=ElectricSeriesMotor Trans=18:79 Volt=3000 WindingRes=0.2 nmax=1800
Circuit: CircuitRes=0.1 IminLo=250 IminHi=300 ImaxLo=450 ImaxHi=550
RList: Size=7 RVent=Automatic RVentnmax=1200 RVentCutOff=1 RVentMinI=100 RVentSpeed=0.5
0 0 0 0 0
1 10 1 4 1
2 6 1 4 1
3 3.5 1 4 1
4 2 1 4 1
5 1 1 4 1
6 0.4 1 4 1
7 0 1 4 0
END-RL
MotorParamTable:
0 12 300 80 300 0
1 12 200 65 200 1
2 12 150 55 150 1
END-MPT
Switches: Pantograph=Impulse
Light: LMaxVoltage=110
LightsList: Size=2 Default=1
21 1
21 2
endL
"""

COACH_FIZ = """\
// KQ29 C1: a passenger coach of the demo with air brakes.
Param. Category=train M=40000 Vmax=140 PWR=0 Type=C1
Load: LoadAccepted=passengers MaxLoad=66 LoadQ=passengers
Dimensions: L=24.5 H=4.3 W=2.9 Cx=0.3 Floor=1.1
Wheels: D=0.92 Axle=2'2' Ad=17 Bd=2.5 BearingType=Roll
Brake: BrakeValve=ESt3 NBpA=8 MBF=80 Size=14 MaxBP=3.8 BCN=2 BCR=0.178 BCD=0.1 BCM=3 BM=P10-Bg
BuffCoupl. CType=Screw kC=15000 DmaxC=0.1 FmaxC=850 kB=5000 DmaxB=0.1 FmaxB=1500 beta=0.3 AllowedFlag=127
Cntrl. BrakeSystem=Pneumatic BCPN=0
"""

LOCO_MMD = """\
// KQ29 E1: its models, sounds and the definition of cab 1 (the +y end).
models: e1.t3d
animations: 4 0 0 0 0 1 0 0 0 0
animwheelprefix: wheel
animpantrd1prefix: pant_lower
animpantrg1prefix: pant_upper
animpantslprefix: pant_head
pantfactors: 4.15 -4.15 0.2 0.2
endmodels

sounds:
tractionmotor: motor 60 60000 0 1 0
compressor: compressor compressor compressor 30
horn1: horn horn horn 600
brake: brake 100 1 0
pantographup: relay
pantographdown: relay
battery: switch
endsounds

locations:
tractionmotors: 5.8 3.2 -3.2 -5.8 end
bogies: 4.5 -4.5 end
endlocations

internaldata:
// the sounds of the cab, named with their folder: the cab reads them after the rest of the vehicle
ctrl: dynamic/kq29demo/e1/switch
ctrlscnd: dynamic/kq29demo/e1/switch
reverserkey: dynamic/kq29demo/e1/switch
switch: dynamic/kq29demo/e1/switch
pneumaticswitch: dynamic/kq29demo/e1/relay
buzzer: dynamic/kq29demo/e1/buzzer
airsound: dynamic/kq29demo/e1/air 1 0
runningnoise: dynamic/kq29demo/e1/running 1 0 1 0

cab1definition:
// the head box: the lower and the upper corner (across, up, along)
-1.3 2.0 5.4 1.3 3.4 7.6
driver1angle: 0 0
driver1pos: 0.5 2.75 6.6
cab1model: e1_cab.t3d
mainctrl: mainctrl rot -0.03 0 0
dirkey: dirkey rot 0.1 0 0
brakectrl: brakectrl rot 0.03 0 0
localbrake: localbrake rot 0.06 0 0
main_on_bt: main_on mov 0.01 0 0
main_off_bt: main_off mov 0.01 0 0
security_reset_bt: aware_reset mov 0.01 0 0
horn_bt: horn mov 0.01 0 0
battery_sw: battery mov 0.01 0 0
cabactivation_sw: cabactivation mov 0.01 0 0
pantfront_sw: pantfront mov 0.01 0 0
pantrear_sw: pantrear mov 0.01 0 0
tachometer: speedometer rot -0.0025 0 0.2
pipepress: pipe_needle rot -1.2 0 0.2
brakepress: cyl_needle rot -1.2 0 0.2
hvoltage: hv_needle rot -0.00008 0 0.2
hvcurrent1: amp_needle rot -0.0004 0 0.2
i-mainbreaker: lamp_main
i-security_aware: lamp_aware
i-slippery: lamp_slip
i-battery: lamp_battery
"""

COACH_MMD = """\
// KQ29 C1: its model and sounds.
models: c1.t3d
animations: 4 0 0 0 0 0 0 0 0 0
animwheelprefix: wheel
endmodels

sounds:
brake: brake 80 1 0
outernoise: rumble 1 0 1 0
endsounds

locations:
bogies: 8.5 -8.5 end
endlocations
"""


def write_vehicles():
    e1 = "dynamic/kq29demo/e1/"
    write_text(e1 + "e1.fiz", LOCO_FIZ)
    write_text(e1 + "e1.mmd", LOCO_MMD)
    write_model(e1 + "e1.t3d", loco_model())
    write_model(e1 + "e1_cab.t3d", loco_cab_model())
    c1 = "dynamic/kq29demo/c1/"
    write_text(c1 + "c1.fiz", COACH_FIZ)
    write_text(c1 + "c1.mmd", COACH_MMD)
    write_model(c1 + "c1.t3d", coach_model())


# --------------------------------------------------------------------------------------------------------------------
# the line: track A runs towards +z (then bends to -x), track B beside it the other way; scenery coordinates are x
# across, y up, z along the line's start


TRACK_SPACING = 4.5
XA = -TRACK_SPACING / 2
XB = TRACK_SPACING / 2
RAIL_HEAD = "1.435 0.15 25 20 0 flat vis kq29demo/rail 4 kq29demo/ballast 0.2 0.5 1.1"
SWITCH_HEAD = "1.435 0.15 25 20 0 flat vis kq29demo/rail 4 kq29demo/ballast 0.2 0.5 1.1"

# turnouts: a 1:9 switch, radius 190 m
TURNOUT_RADIUS = 190.0
TURNOUT_ANGLE = math.atan(1.0 / 9.0)
TURNOUT_LENGTH = TURNOUT_RADIUS * math.sin(TURNOUT_ANGLE)  # along the straight
TURNOUT_OFFSET = TURNOUT_RADIUS * (1 - math.cos(TURNOUT_ANGLE))  # across
DIAGONAL_LENGTH = (TRACK_SPACING - 2 * TURNOUT_OFFSET) / math.tan(TURNOUT_ANGLE)
CROSSOVER_LENGTH = 2 * TURNOUT_LENGTH + DIAGONAL_LENGTH

CROSSOVERS = (430.0, 870.0)  # where each crossover starts on track A
STATION = (600.0, 800.0)  # the platforms along z
CURVE_START = 1500.0
CURVE_RADIUS = 1000.0  # of the line's centre
CURVE_ANGLE = math.radians(20.0)
CURVE_TRANSITION = math.radians(4.0)  # the cant rises and falls over this much of the curve at each end
CANT = 2.3  # degrees of roll in the curve
FAR_STRAIGHT = 800.0
LINE_SPEED = 100
STATION_SPEED = 60
TURNOUT_SPEED = 40


def v3(x, y, z):
    return (x, y, z)


def add(a, b):
    return (a[0] + b[0], a[1] + b[1], a[2] + b[2])


def scale(a, s):
    return (a[0] * s, a[1] * s, a[2] * s)


def sub(a, b):
    return (a[0] - b[0], a[1] - b[1], a[2] - b[2])


def length(a):
    return math.sqrt(a[0] ** 2 + a[1] ** 2 + a[2] ** 2)


class Piece:
    """A plain track piece (or one branch of a switch): its ends, its control vectors, rolls and radius."""

    def __init__(self, start, end, control_1=(0, 0, 0), control_2=(0, 0, 0), roll_1=0.0, roll_2=0.0, radius=0.0):
        self.start, self.end = start, end
        self.control_1, self.control_2 = control_1, control_2
        self.roll_1, self.roll_2 = roll_1, roll_2
        self.radius = radius

    def length(self):
        if self.radius == 0.0:
            return length(sub(self.end, self.start))
        chord = length(sub(self.end, self.start))
        return 2 * abs(self.radius) * math.asin(min(1.0, chord / (2 * abs(self.radius))))

    def text(self):
        return "  ".join([nums(self.start), num(self.roll_1, 2), nums(self.control_1), nums(self.control_2),
                          nums(self.end), num(self.roll_2, 2), num(self.radius, 1)])


def arc(centre, radius, angle_0, angle_1, roll_1=0.0, roll_2=0.0, signed_radius=None):
    """A piece along a circle about centre (in x, z) from angle_0 to angle_1 (radians, points at centre +
    radius * (cos a, sin a)); the control vectors are those of the cubic curve that follows the arc."""

    def point(a):
        return v3(centre[0] + radius * math.cos(a), 0.0, centre[1] + radius * math.sin(a))

    sweep = angle_1 - angle_0
    k = 4.0 / 3.0 * math.tan(abs(sweep) / 4.0) * radius
    direction = 1 if sweep > 0 else -1

    def tangent(a):
        return v3(-math.sin(a) * direction, 0.0, math.cos(a) * direction)

    start, end = point(angle_0), point(angle_1)
    return Piece(start, end, scale(tangent(angle_0), k), scale(tangent(angle_1), -k), roll_1, roll_2,
                 signed_radius if signed_radius is not None else radius)


def straight(start, end, roll=0.0):
    return Piece(start, end, roll_1=roll, roll_2=roll)


class Line:
    """The tracks, switches and the events on them, written as scenery text."""

    def __init__(self):
        self.records = []  # (name, text)
        self.tracks = {}  # name -> Piece (the main branch)
        self.events = {}  # name -> list of (list keyword, event name)

    def track(self, name, piece, velocity, comment=None):
        self.tracks[name] = piece
        self.records.append((name, "track", piece, None, velocity, comment))

    def switch(self, name, main, branch, velocity, comment=None):
        self.tracks[name] = main
        self.records.append((name, "switch", main, branch, velocity, comment))

    def event(self, track, keyword, event):
        self.events.setdefault(track, []).append((keyword, event))

    def text(self):
        lines = []
        for name, kind, main, branch, velocity, comment in self.records:
            if comment:
                lines.append("// " + comment)
            if kind == "track":
                lines.append(f"node -1 0 {name} track normal {num(main.length(), 2)} {RAIL_HEAD}")
                lines.append("  " + main.text())
            else:
                lines.append(f"node -1 0 {name} track switch {num(main.length(), 2)} {SWITCH_HEAD}")
                lines.append("  " + main.text())
                lines.append("  " + branch.text())
            props = [f"velocity {velocity}"]
            for keyword, event in self.events.get(name, []):
                props.append(f"{keyword} {event}")
            lines.append("  " + " ".join(props))
            lines.append("  endtrack")
        return "\n".join(lines) + "\n"


def turnout_branch(start, heading, side):
    """The diverging branch of a switch starting at start, heading +z (heading 1) or -z (-1), turning towards +x
    (side 1) or -x (-1): an arc of the turnout radius through the turnout angle."""
    # the centre lies across from the start on the turning side
    cx = start[0] + side * TURNOUT_RADIUS
    cz = start[2]
    # angle of the start seen from the centre, and the sweep
    a0 = math.pi if side > 0 else 0.0
    sweep = -TURNOUT_ANGLE * side * heading
    piece = arc((cx, cz), TURNOUT_RADIUS, a0, a0 + sweep)
    return piece


def build_line():
    line = Line()
    # track A towards +z: up to the first crossover, between the crossovers (with the station), to the curve
    x1, x2 = CROSSOVERS
    L = TURNOUT_LENGTH

    def za(z):
        return v3(XA, 0.0, z)

    def zb(z):
        return v3(XB, 0.0, z)

    line.track("*a_south", straight(za(-20.0), za(0.0)), 20, "track A runs towards +z; its buffer stop at the south end")
    line.track("a_01", straight(za(0.0), za(x1)), LINE_SPEED)
    main = straight(za(x1), za(x1 + L))
    branch = turnout_branch(za(x1), 1, 1)
    line.switch("a_x1", main, branch, TURNOUT_SPEED, "the first crossover, from track A to track B")
    line.track("a_02", straight(za(x1 + L), za(STATION[0] - 10.0)), STATION_SPEED)
    line.track("a_station", straight(za(STATION[0] - 10.0), za(STATION[1] + 20.0)), STATION_SPEED,
               "the platform track of Millbrook on A")
    line.track("a_03", straight(za(STATION[1] + 20.0), za(x2)), STATION_SPEED)
    main = straight(za(x2), za(x2 + L))
    branch2 = turnout_branch(za(x2), 1, 1)
    line.switch("a_x2", main, branch2, TURNOUT_SPEED, "the second crossover")
    line.track("a_04", straight(za(x2 + L), za(CURVE_START)), LINE_SPEED)
    # the diagonals of the crossovers
    for name, z0, br in (("x1_diagonal", x1, branch), ("x2_diagonal", x2, branch2)):
        start = br.end
        end = v3(XB - TURNOUT_OFFSET, 0.0, z0 + L + DIAGONAL_LENGTH)
        line.track(name, straight(start, end), TURNOUT_SPEED)
    # the curve and the far straight of A
    centre = (-CURVE_RADIUS, CURVE_START)
    ra = CURVE_RADIUS + XA
    t, full = CURVE_TRANSITION, CURVE_ANGLE
    line.track("a_c1", arc(centre, ra, 0.0, t, 0.0, CANT), LINE_SPEED, "the curve, canted in its middle")
    line.track("a_c2", arc(centre, ra, t, full - t, CANT, CANT), LINE_SPEED)
    line.track("a_c3", arc(centre, ra, full - t, full, CANT, 0.0), LINE_SPEED)
    end_a = line.tracks["a_c3"].end
    direction = v3(-math.sin(full), 0.0, math.cos(full))
    far_a = add(end_a, scale(direction, FAR_STRAIGHT))
    line.track("a_05", straight(end_a, far_a), LINE_SPEED)
    line.track("*a_north", straight(far_a, add(far_a, scale(direction, 20.0))), 20)
    # track B the other way, from the far end
    rb = CURVE_RADIUS + XB
    start_b = line.tracks["a_c3"].end
    b_curve_end = v3(centre[0] + rb * math.cos(full), 0.0, centre[1] + rb * math.sin(full))
    far_b = add(b_curve_end, scale(direction, FAR_STRAIGHT))
    line.track("*b_north", straight(add(far_b, scale(direction, 20.0)), far_b), 20,
               "track B runs the other way, from its buffer stop at the north end")
    line.track("b_05", straight(far_b, b_curve_end), LINE_SPEED)
    line.track("b_c3", arc(centre, rb, full, full - t, 0.0, -CANT), LINE_SPEED)
    line.track("b_c2", arc(centre, rb, full - t, t, -CANT, -CANT), LINE_SPEED)
    line.track("b_c1", arc(centre, rb, t, 0.0, -CANT, 0.0), LINE_SPEED)
    sb2 = x2 + CROSSOVER_LENGTH
    sb1 = x1 + CROSSOVER_LENGTH
    line.track("b_04", straight(zb(CURVE_START), zb(sb2)), LINE_SPEED)
    line.switch("b_x2", straight(zb(sb2), zb(sb2 - L)), turnout_branch(zb(sb2), -1, -1), TURNOUT_SPEED)
    line.track("b_03", straight(zb(sb2 - L), zb(STATION[1] + 30.0)), STATION_SPEED)
    line.track("b_station", straight(zb(STATION[1] + 30.0), zb(STATION[0] - 10.0)), STATION_SPEED,
               "the platform track of Millbrook on B")
    line.track("b_02", straight(zb(STATION[0] - 10.0), zb(sb1)), STATION_SPEED)
    line.switch("b_x1", straight(zb(sb1), zb(sb1 - L)), turnout_branch(zb(sb1), -1, -1), TURNOUT_SPEED)
    line.track("b_01", straight(zb(sb1 - L), zb(0.0)), LINE_SPEED)
    line.track("*b_south", straight(zb(0.0), zb(-20.0)), 20)
    return line


# --------------------------------------------------------------------------------------------------------------------
# signals, stops and the line-side logic


class Logic:
    def __init__(self):
        self.models = []  # scenery text of model nodes
        self.cells = []
        self.events = []
        self.launchers = []

    def model(self, name, file, x, z, angle, extra="", y=0.0):
        self.models.append(f"node 1500 0 {name} model {num(x)} {num(y)} {num(z)} {num(angle, 1)} {file} none"
                           f"{(' ' + extra) if extra else ''} endmodel")

    def cell(self, name, x, z, text, v1, v2, track):
        self.cells.append(f"node -1 0 {name} memcell {num(x)} 0 {num(z)} {text} {num(v1)} {num(v2)} {track} "
                          "endmemcell")

    def event(self, text):
        self.events.append("event " + text + " endevent")


def signal(line, logic, name, x, z, angle, cell_track, approach_track, reset_track, reset_list, clear_speed):
    """A signal: its model (red lit), the cell holding its speed command (stop at the start), the event that hands
    the command to the drivers passing the track before it, and the events that clear it and set it to stop again."""
    logic.model(name, "kq29demo/signal.t3d", x, z, angle, "lights 1 0")
    cell = name + "_cell"
    logic.cell(cell, x, z, "SetVelocity", 0, 0, cell_track)
    logic.event(f"{name}_read getvalues 0 {cell}")
    line.event(approach_track, "event2", f"{name}_read")
    logic.event(f"{name}_red lights 0 {name} 1 0")
    logic.event(f"{name}_green lights 0 {name} 0 1")
    logic.event(f"{name}_stop_cell updatevalues 0 {cell} SetVelocity 0 0")
    logic.event(f"{name}_clear_cell updatevalues 0 {cell} SetVelocity {clear_speed} {clear_speed}")
    logic.event(f"{name}_stop multiple 0 none {name}_red {name}_stop_cell")
    logic.event(f"{name}_clear multiple 0 none {name}_green {name}_clear_cell")
    # a train that has passed sets it to stop behind itself
    line.event(reset_track, reset_list, f"{name}_stop")


def stop_point(line, logic, name, station, x, z, track, platform):
    cell = name + "_cell"
    logic.cell(cell, x, z, f"PassengerStopPoint:{station}", 0, platform, track)
    logic.event(f"{name}_read getvalues 0 {cell}")
    line.event(track, "event2", f"{name}_read")


def build_logic(line):
    logic = Logic()
    x1, x2 = CROSSOVERS
    # entry and exit signals of the station on both tracks, on the right of the trains they face
    signal(line, logic, "a1", XA - 2.0, x1 - 10.0, 0.0, "a_01", "a_01", "a_02", "eventall2", STATION_SPEED)
    signal(line, logic, "a2", XA - 2.0, STATION[1] + 25.0, 0.0, "a_station", "a_station", "a_04", "eventall2",
           LINE_SPEED)
    sb2 = x2 + CROSSOVER_LENGTH
    signal(line, logic, "b1", XB + 2.0, sb2 + 10.0, 180.0, "b_04", "b_04", "b_03", "eventall2", STATION_SPEED)
    signal(line, logic, "b2", XB + 2.0, STATION[0] - 15.0, 180.0, "b_station", "b_station", "b_01", "eventall2",
           LINE_SPEED)
    # the stops at the platforms' far ends and at the line's ends
    stop_point(line, logic, "a_millbrook", "Millbrook", XA, STATION[1] - 5.0, "a_station", 201)
    stop_point(line, logic, "b_millbrook", "Millbrook", XB, STATION[0] + 5.0, "b_station", 201)
    end_a = line.tracks["a_05"].end
    direction = v3(-math.sin(CURVE_ANGLE), 0.0, math.cos(CURVE_ANGLE))
    far_stop = sub(end_a, scale(direction, 60.0))
    stop_point(line, logic, "a_northend", "Northend", far_stop[0], far_stop[2], "a_05", 101)
    stop_point(line, logic, "b_southend", "Southend", XB, 60.0, "b_01", 101)
    # launchers on the approaches: the player's train clears the signal ahead of it when it comes near; the train of
    # the other track has its exit signal cleared by the clock at its departure
    logic.launchers.append(f"node -1 0 a1_approach eventlauncher {num(XA)} 0 {num(x1 - 250.0)} 80 none -10000 "
                           "a1_clear traintriggered end")
    logic.launchers.append(f"node -1 0 a2_approach eventlauncher {num(XA)} 0 {num(STATION[1] - 60.0)} 120 none "
                           "-10000 a2_clear traintriggered end")
    logic.launchers.append(f"node -1 0 b1_approach eventlauncher {num(XB)} 0 {num(sb2 + 250.0)} 80 none -10000 "
                           "b1_clear traintriggered end")
    logic.launchers.append("node -1 0 b2_departure eventlauncher 0 0 0 -1 none 802 b2_clear end")
    return logic


# --------------------------------------------------------------------------------------------------------------------
# the overhead line: spans of at most 50 m over every piece of the main tracks, fed from one power source


WIRE_HEIGHT = 5.6  # of the contact wire above the rail top
CARRIER_HEIGHT = 7.0
RAIL_TOP = 0.18


def wire_points(piece):
    """Points along a piece at most 50 m apart, its ends included."""
    count = max(1, int(math.ceil(piece.length() / 50.0)))
    points = []
    for i in range(count + 1):
        t = i / count
        points.append(bezier(piece, t))
    return points


def bezier(piece, t):
    p0 = piece.start
    p3 = piece.end
    if piece.control_1 == (0, 0, 0) and piece.control_2 == (0, 0, 0):
        return add(p0, scale(sub(p3, p0), t))
    p1 = add(p0, piece.control_1)
    p2 = add(p3, piece.control_2)
    u = 1 - t
    return tuple(u ** 3 * a + 3 * u * u * t * b + 3 * u * t * t * c + t ** 3 * d for a, b, c, d in zip(p0, p1, p2, p3))


def build_wires(line, logic):
    lines = ["// the overhead line of both main tracks, fed at the station",
             "node -1 0 millbrook_feed tractionpowersource 0 6 700 3000 0 0.2 4000 1 5 60 end"]
    masts = []
    # the wire runs on over the buffer-stop pieces, so that a train driven up to a buffer stop keeps its power (and
    # a computer driver its engine, which it needs to brake)
    order_a = ["*a_south", "a_01", "a_02", "a_station", "a_03", "a_04", "a_c1", "a_c2", "a_c3", "a_05", "*a_north"]
    order_b = ["*b_north", "b_05", "b_c3", "b_c2", "b_c1", "b_04", "b_03", "b_station", "b_02", "b_01", "*b_south"]
    switch_gaps = {"a_01": "a_x1", "a_03": "a_x2", "b_04": "b_x2", "b_02": "b_x1"}
    for track_name, order, side in (("a", order_a, -1), ("b", order_b, 1)):
        points = []
        for name in order:
            piece = line.tracks[name]
            along = wire_points(piece)
            if points and length(sub(points[-1], along[0])) < 0.01:
                along = along[1:]
            points += along
            if name in switch_gaps:
                # the wire runs on over the switch that follows
                sw = line.tracks[switch_gaps[name]]
                points += [sw.end]
        span = 0
        for p, q in zip(points, points[1:]):
            span += 1
            low = RAIL_TOP + WIRE_HEIGHT
            high = RAIL_TOP + CARRIER_HEIGHT
            lines.append(f"node 1000 0 wire_{track_name}{span:03d} traction millbrook_feed 3000 1000 0.075 cu 1 0 "
                         f"{nums((p[0], low, p[2]))} {nums((q[0], low, q[2]))} {nums((p[0], high, p[2]))} "
                         f"{nums((q[0], high, q[2]))} 1.2 8 2 0 vis endtraction")
        for i, p in enumerate(points):
            q = points[min(i + 1, len(points) - 1)] if i + 1 < len(points) else p
            r = points[i - 1] if i > 0 else p
            heading = math.degrees(math.atan2(q[0] - r[0], q[2] - r[2]))
            if order is order_b:
                heading -= 180.0
            masts.append((track_name, i, p, side, heading))
    for track_name, i, p, side, heading in masts:
        # the mast stands outside its track, its bracket (the model's +x, placed towards the scenery's -x) reaching
        # over it: a mast on the -x side is turned round
        across = (math.cos(math.radians(heading)), -math.sin(math.radians(heading)))
        x = p[0] + side * 3.1 * across[0]
        z = p[2] + side * 3.1 * across[1]
        angle = heading + (180.0 if side < 0 else 0.0)
        logic.model(f"mast_{track_name}{i:03d}", "kq29demo/mast.t3d", x, z, (angle + 360.0) % 360.0)
    return "\n".join(lines) + "\n"


# --------------------------------------------------------------------------------------------------------------------
# line-side models, the station and the terrain


def build_lineside(logic):
    # Models are written with x across, y along and z up, and placed with their x mirrored: a model's +x side faces
    # the scenery's -x and its -y side faces -z. A model turned by 180 degrees faces the other way.
    x0, x1 = STATION
    middle = (x0 + x1) / 2
    logic.model("platform_a", "kq29demo/platform.t3d", XA - 1.7, middle, 0.0)
    logic.model("platform_b", "kq29demo/platform.t3d", XB + 1.7, middle, 180.0)
    for side, sign, angle in (("a", -1, 0.0), ("b", 1, 180.0)):
        logic.model(f"shelter_{side}", "kq29demo/shelter.t3d", sign * 5.6, middle, angle, y=0.73)
        for n, z in enumerate((x0 + 30.0, x1 - 30.0)):
            logic.model(f"sign_{side}{n}", "kq29demo/station_sign.t3d", sign * 4.9, z, 0.0, y=0.73)
    logic.model("buffer_a_south", "kq29demo/buffer.t3d", XA, -20.0, 180.0)
    logic.model("buffer_b_south", "kq29demo/buffer.t3d", XB, -20.0, 180.0)
    logic.model("speed_a1", "kq29demo/speed_sign.t3d", XA - 2.6, CURVE_START - 300.0, 0.0)
    # on B the board stands on the far straight, 300 m before the curve, on the right of the trains coming from
    # the north and facing them
    full = CURVE_ANGLE
    rb = CURVE_RADIUS + XB
    curve_end = (-CURVE_RADIUS + rb * math.cos(full), CURVE_START + rb * math.sin(full))
    u = (-math.sin(full), math.cos(full))
    x = curve_end[0] + 300.0 * u[0] + 2.6 * math.cos(full)
    z = curve_end[1] + 300.0 * u[1] + 2.6 * math.sin(full)
    logic.model("speed_b1", "kq29demo/speed_sign.t3d", x, z, 180.0 - math.degrees(full))
    rnd = Random(29)
    trees = []
    for i in range(60):
        z = rnd.between(-100.0, 1450.0)
        side = -1 if rnd.next() < 0.5 else 1
        x = side * rnd.between(14.0, 90.0)
        if STATION[0] - 40 < z < STATION[1] + 40 and abs(x) < 30:
            x = side * rnd.between(30.0, 90.0)
        kind = "tree_tall" if rnd.next() < 0.5 else "tree_small"
        trees.append((x, z, kind, rnd.between(0, 360)))
    for i, (x, z, kind, angle) in enumerate(trees):
        logic.model(f"tree_{i:02d}", f"kq29demo/{kind}.t3d", x, z, angle, y=ground_height(x, z))


def ground_height(x, z):
    """The terrain: level beside the line, rising into low hills further out."""
    # distance from the line's centre, which bends at the curve
    if z <= CURVE_START:
        across = x
    else:
        dx, dz = x + CURVE_RADIUS, z - CURVE_START
        across = math.hypot(dx, dz) - CURVE_RADIUS
    d = abs(across)
    rise = max(0.0, d - 40.0)
    return -0.25 + 0.02 * rise + 2.5 * math.sin(x / 90.0) * math.sin(z / 130.0) * min(1.0, rise / 60.0)


def build_terrain():
    step = 50.0
    xs = [-900.0 + step * i for i in range(int(1300 / step) + 1)]
    zs = [-200.0 + step * i for i in range(int(2800 / step) + 1)]

    def normal(x, z):
        e = 1.0
        hx = (ground_height(x + e, z) - ground_height(x - e, z)) / (2 * e)
        hz = (ground_height(x, z + e) - ground_height(x, z - e)) / (2 * e)
        n = (-hx, 1.0, -hz)
        l = length(n)
        return (n[0] / l, n[1] / l, n[2] / l)

    def vertex(x, z):
        return f"{nums((x, ground_height(x, z), z))} {nums(normal(x, z), 4)} {nums((x / 25.0, z / 25.0))} end"

    lines = ["// the ground around the line, in strips along x", ""]
    for j in range(len(zs) - 1):
        z0, z1 = zs[j], zs[j + 1]
        lines.append("node -1 0 none triangles kq29demo/grass")
        body = []
        for i in range(len(xs) - 1):
            x0, x1 = xs[i], xs[i + 1]
            # two triangles, clockwise seen from above
            body += [vertex(x0, z0), vertex(x1, z0), vertex(x1, z1), vertex(x0, z0), vertex(x1, z1), vertex(x0, z1)]
        body[-1] = body[-1][: -len(" end")] + " endtri"
        lines += body
    return "\n".join(lines) + "\n"


# --------------------------------------------------------------------------------------------------------------------
# timetables


def timetable(number, category, name, stations, engine):
    """A timetable file: rows of (km, speed, station, arrival or None, departure or None)."""
    first, last = stations[0][2], stations[-1][2]
    lines = [
        "_" * 60,
        f"[ Rodzaj | {number}",
        f"  Kategoria | {category}",
        f"  Nazwa | {name}",
        "[" + "_" * 40 + "|" + "_" * 17 + "]",
        f"[ | {first}",
        f"  Relacja | {last} ]",
        "[ Wymagany | 60% ]",
        f"[ Seria | {engine} 160 ]",
        "[" + "_" * 20 + "|" + "_" * 10 + "|" + "_" * 10 + "]",
    ]
    for index, (km, speed, station, arrival, departure) in enumerate(stations):
        arrival_cell = f" {arrival}" if arrival else ""
        departure_cell = departure if departure else "|"
        lines.append(f"[ {km:.3f} | {speed} | {station} | 2{arrival_cell} | | ]")
        lines.append(f"[ | | | 2 {departure_cell} | ]")
        closing = "_|_]" if index == len(stations) - 1 else "]"
        lines.append(f"[ _____ |_____| | {closing}")
    return "\n".join(lines) + "\n"


def write_timetables():
    # kilometres from the south end: the stops at the platforms' ends and 60 m before the far end
    far = (CURVE_START + CURVE_RADIUS * CURVE_ANGLE + FAR_STRAIGHT - 60.0) / 1000.0
    write_text("scenery/kq29_101.txt",
               timetable("kq29_101", "Os", "demo", [(STATION[1] / 1000.0, STATION_SPEED, "Millbrook", None, "8.00"),
                                                    (far, LINE_SPEED, "Northend", "8.06", None)], "E1"))
    write_text("scenery/kq29_202.txt",
               timetable("kq29_202", "Os", "demo", [(STATION[0] / 1000.0, STATION_SPEED, "Millbrook", None, "8.02"),
                                                    (0.06, LINE_SPEED, "Southend", "8.04", None)], "E1"))


# --------------------------------------------------------------------------------------------------------------------
# the scenario files


SCENARIO = """\
// KQ29 demo: a double-track line with the station Millbrook, made by tools/make-demo-content.py.
// The player drives kq29-101 on track A towards Northend; kq29-202 leaves on track B for Southend at 8:02.
// The launcher lists the scenario by the name and description of the "//$" lines.
//$n KQ29 demo: Millbrook
//$d About 2.7 km of double track with the station Millbrook, an overhead line and four signals.
//$d Two trains stand in the station; you drive kq29-101 towards Northend at 8:00.
time 8:00 endtime
atmo 0 0 0 2000 5000 0 0 0 0.2 endatmo
include kq29demo/kq29demo_ter.scm end
include kq29demo/tracks.scm end
include kq29demo/wires.scm end
include kq29demo/signals.scm end
include kq29demo/lineside.scm end

// the player's train: the locomotive at the head, three coaches behind it, each coupled to the next by its coupler
// and brake hose (3); the last one couples to nothing (0) and shows the tail lamps
trainset kq29_101 a_station 185 0
//$o kq29-101 with three coaches on track A, to Northend at 8:00: your train
node -1 0 kq29-101 dynamic kq29demo/e1 none e1 0 headdriver 3 0 enddynamic
node -1 0 kq29-101a dynamic kq29demo/c1 none c1 0 nobody 3 0 enddynamic
node -1 0 kq29-101b dynamic kq29demo/c1 none c1 0 nobody 3 0 enddynamic
node -1 0 kq29-101c dynamic kq29demo/c1 none c1 0 nobody 0 0 enddynamic
endtrainset

// the train on track B, driven by the computer to its timetable; a velocity below 1 km/h places it standing but
// ready to run (battery on, handles in running), so its driver prepares the engine and waits for the departure
trainset kq29_202 b_station 205 0.5
//$o kq29-202 with two coaches on track B, to Southend at 8:02
node -1 0 kq29-202 dynamic kq29demo/e1 none e1 0 headdriver 3 0 enddynamic
node -1 0 kq29-202a dynamic kq29demo/c1 none c1 0 nobody 3 0 enddynamic
node -1 0 kq29-202b dynamic kq29demo/c1 none c1 0 nobody 0 0 enddynamic
endtrainset

firstinit
"""


def write_scenery():
    line = build_line()
    logic = build_logic(line)
    wires = build_wires(line, logic)
    build_lineside(logic)
    write_text("scenery/kq29demo.scn", SCENARIO)
    write_text("scenery/kq29demo/tracks.scm", "// the tracks of the demo line\n" + line.text())
    write_text("scenery/kq29demo/wires.scm", wires)
    signals = ["// signals, stops and the line-side logic", "", "// memory cells"] + logic.cells
    signals += ["", "// events"] + logic.events + ["", "// launchers"] + logic.launchers
    write_text("scenery/kq29demo/signals.scm", "\n".join(signals) + "\n")
    sounds = ["", "// the brook by the station",
              f"node 120 0 brook sound {num(XA - 60.0)} 0 {num((STATION[0] + STATION[1]) / 2)} kq29demo/brook endsound"]
    write_text("scenery/kq29demo/lineside.scm", "// the models beside the line\n" + "\n".join(logic.models + sounds)
               + "\n")
    write_text("scenery/kq29demo/kq29demo_ter.scm", build_terrain())
    write_timetables()


def main():
    global OUT
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    here = os.path.dirname(os.path.abspath(__file__))
    parser.add_argument("--out", default=os.path.join(os.path.dirname(here), "content"),
                        help="the folder to write into (default: the content folder of the source tree)")
    args = parser.parse_args()
    OUT = os.path.abspath(args.out)
    os.makedirs(OUT, exist_ok=True)
    write_textures()
    write_catalogue()
    write_sounds()
    write_scenery_models()
    write_vehicles()
    write_scenery()
    return 0


if __name__ == "__main__":
    sys.exit(main())
