#!/usr/bin/env python3
"""Writes fields.bin: the little-endian encoding of the values that the binary
stream test writes, made independently with struct.pack."""
import os
import struct

out = bytearray()
out += struct.pack('<B', 0xAB)                       # u8
out += struct.pack('<H', 0xBEEF)                     # u16
out += struct.pack('<H', (-2) & 0xFFFF)              # u16 of -2: low 16 bits
out += struct.pack('<I', 258)                        # u32
out += struct.pack('<i', -123456)                    # i32
out += struct.pack('<Q', 0x0123456789ABCDEF)         # u64
out += struct.pack('<q', -1)                         # i64
out += struct.pack('<f', 1.0)                        # f32
out += struct.pack('<f', -0.15625)                   # f32
out += struct.pack('<d', 3.141592653589793)          # f64
out += struct.pack('<d', -1e300)                     # f64
out += struct.pack('<H', 1)                          # bool16 true
out += struct.pack('<H', 0)                          # bool16 false
out += b'\x00'                                       # empty string
out += b'models/loco.e3d\x00'                        # string
out += b'\xa3\xf3d\x9f\x00'                          # windows-1250 string
out += struct.pack('<3d', 1.5, -2.25, 1e10)          # dvec3
out += struct.pack('<3I', 1, 2, 3)                   # uvec3
out += struct.pack('<4I', 0xFFFFFFFF, 0, 7, 258)     # uvec4
out += struct.pack('<16f', *[i * 0.5 for i in range(16)])  # mat4, column by column

with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), 'fields.bin'), 'wb') as f:
    f.write(out)
