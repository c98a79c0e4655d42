#!/usr/bin/env python3
"""Walks a region cache file (".sbt") with nothing but struct, as a check that stands apart from the program's own
reader: prints each section with its slot, entry size and area, each non-empty cell, and each shape and lines record
with its name, material, flags, vertex count and first vertex in world coordinates. Exits non-zero when the head is
wrong, an entry size does not match its bytes, a count runs past the data or bytes are left over."""
import struct
import sys


class Reader:
    def __init__(self, data):
        self.data = data
        self.at = 0

    def take(self, form):
        size = struct.calcsize(form)
        if self.at + size > len(self.data):
            raise ValueError("cut short at %d" % self.at)
        values = struct.unpack_from(form, self.data, self.at)
        self.at += size
        return values

    def u32(self):
        return self.take("<I")[0]

    def boolean(self):
        (value,) = self.take("<H")
        if value not in (0, 1):
            raise ValueError("flag %d at %d" % (value, self.at - 2))
        return value == 1

    def string(self):
        end = self.data.find(b"\0", self.at)
        if end < 0:
            raise ValueError("string cut short at %d" % self.at)
        text = self.data[self.at:end].decode("latin-1")
        self.at = end + 1
        return text

    def area(self):
        x, y, z, radius = self.take("<dddf")
        return "(%.2f, %.2f, %.2f) %.2f" % (x, y, z, radius)


def vertices(reader, count, userdata, origin):
    first = None
    for n in range(count):
        x, y, z, nx, ny, nz, u, v = reader.take("<8f")
        if n == 0:
            first = "(%.2f, %.2f, %.2f)" % (x + origin[0], y + origin[1], z + origin[2])
        if userdata:
            reader.take("<4f")
    return first


def head(reader):
    """The fields both kinds of record begin with: name, area, ranges, visibility."""
    name = reader.string()
    area = reader.area()
    reader.take("<dd")
    return name, area, reader.boolean()


def tail(reader, primitive, userdata):
    """The fields both kinds end with: colours, origin, vertices; the diffuse red, the count and the first vertex."""
    diffuse = reader.take("<4f")
    reader.take("<8f")
    origin = reader.take("<ddd")
    count = reader.u32()
    if count % primitive:
        raise ValueError("record of %d vertices" % count)
    return diffuse[0], count, vertices(reader, count, userdata, origin)


def shape(reader, indent):
    name, area, visible = head(reader)
    translucent = reader.boolean()
    userdata = reader.boolean()
    material = reader.string()
    red, count, first = tail(reader, 3, userdata)
    print("%sshape \"%s\" area %s visible %d translucent %d userdata %d material \"%s\" diffuse %.2f vertices %d first %s"
          % (indent, name, area, visible, translucent, userdata, material, red, count, first))


def lines(reader, indent):
    name, area, visible = head(reader)
    (width,) = reader.take("<f")
    red, count, first = tail(reader, 2, False)
    print("%slines \"%s\" area %s visible %d width %.2f diffuse %.2f vertices %d first %s"
          % (indent, name, area, visible, width, red, count, first))


def main(path):
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"KQ29SBT2":
        raise ValueError("head %r" % data[:8])
    reader = Reader(data)
    reader.at = 8
    count = reader.u32()
    print("sections %d" % count)
    for _ in range(count):
        start = reader.at
        slot = reader.u32()
        size = reader.u32()
        area = reader.area()
        shapes = reader.u32()
        print("section %d size %d area %s shapes %d" % (slot, size, area, shapes))
        for _ in range(shapes):
            shape(reader, "  ")
        for cell in range(16):
            cell_area = reader.area()
            # each count stands right before its own list; a cell is named before its first record
            named = False
            for kind, walk in (("opaque ", shape), ("translucent ", shape), ("", lines)):
                records = reader.u32()
                if records and not named:
                    print("  cell %d area %s" % (cell, cell_area))
                    named = True
                for _ in range(records):
                    walk(reader, "    " + kind)
        if reader.at - start != size:
            raise ValueError("section %d holds %d bytes, its entry says %d" % (slot, reader.at - start, size))
    if reader.at != len(data):
        raise ValueError("%d bytes after the last section" % (len(data) - reader.at))
    print("bytes %d" % len(data))


if __name__ == "__main__":
    try:
        main(sys.argv[1])
    except (ValueError, OSError) as failure:
        print("sbt_walk: %s" % failure)
        sys.exit(1)
