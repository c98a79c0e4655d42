#!/usr/bin/env python3
"""Walks the chunk tree of a binary model file with nothing but struct, as a check that stands apart from the
program's own reader: prints each chunk's tag and length, the number of sub-model records and how many of them
the links reach from record 0. Exits non-zero when a length does not fit or a link leaves the records."""
import struct
import sys


def chunks(data, start, end):
    """(tag, content start, content end) of each chunk between start and end."""
    at = start
    while at < end:
        if end - at < 8:
            raise ValueError("chunk header cut short at %d" % at)
        tag = data[at:at + 4].decode("ascii")
        (length,) = struct.unpack_from("<I", data, at + 4)
        if length < 8 or at + length > end:
            raise ValueError("chunk %s at %d has the length %d" % (tag, at, length))
        yield tag, at + 8, at + length
        at += length


def main(path):
    with open(path, "rb") as f:
        data = f.read()
    main_chunks = list(chunks(data, 0, len(data)))
    if len(main_chunks) != 1 or main_chunks[0][0] != "E3D0":
        raise ValueError("not one E3D0 chunk")
    _, begin, end = main_chunks[0]
    for tag, first, last in chunks(data, begin, end):
        print("%s %d" % (tag, last - first + 8))
        if tag.startswith("SUB"):
            size = (int(tag[3]) + 4) * 64
            count = (last - first) // size
            print("%s records: %d" % (tag, count))
            links = [struct.unpack_from("<ii", data, first + n * size) for n in range(count)]
            reached, pending = set(), [0]
            while pending:
                n = pending.pop()
                if n in reached:
                    raise ValueError("record %d reached twice" % n)
                reached.add(n)
                for link in links[n]:
                    if link >= 1:
                        if link >= count:
                            raise ValueError("record %d links past the records" % n)
                        pending.append(link)
            print("reachable: %d" % len(reached))


if __name__ == "__main__":
    try:
        main(sys.argv[1])
    except (ValueError, OSError, struct.error) as fault:
        print("e3d_walk: %s" % fault, file=sys.stderr)
        sys.exit(1)
