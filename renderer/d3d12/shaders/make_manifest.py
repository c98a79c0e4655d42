#!/usr/bin/env python3
"""Writes the shader manifest: every compiled shader inline as a YAML binary value with its entry point.

Arguments: the manifest to write, then one "section|name|entry|binary file" per shader, where the section is
"utility" or "materials/<kind>". The file is written beside itself and renamed into place.
"""
import base64
import os
import sys


def main(argv):
    target = argv[1]
    utility = {}
    materials = {}
    for row in argv[2:]:
        section, name, entry, path = row.split("|")
        with open(path, "rb") as source:
            code = source.read()
        record = (entry, base64.b64encode(code).decode("ascii"))
        if section == "utility":
            utility[name] = record
        else:
            kind = section.split("/", 1)[1]
            materials.setdefault(name, {})[kind] = record
    lines = []

    def emit(indent, name, record):
        entry, text = record
        lines.append(f"{indent}{name}:")
        lines.append(f"{indent}  entrypoint: {entry}")
        lines.append(f"{indent}  binary: !!binary |")
        for start in range(0, len(text), 76):
            lines.append(f"{indent}    {text[start:start + 76]}")

    lines.append("materials:" + ("" if materials else " {}"))
    for name in sorted(materials):
        lines.append(f"  {name}:")
        for kind in sorted(materials[name]):
            emit("    ", kind, materials[name][kind])
    lines.append("utility:" + ("" if utility else " {}"))
    for name in sorted(utility):
        emit("  ", name, utility[name])
    temporary = target + ".tmp"
    with open(temporary, "w", encoding="ascii") as out:
        out.write("\n".join(lines) + "\n")
    os.replace(temporary, target)


if __name__ == "__main__":
    main(sys.argv)
