#!/usr/bin/env python3
# Writes manytex.wad (or the path given): an add-on of 1,500 wall textures, each one 128x128 patch
# of one 128-row post per column, with its PNAMES and TEXTURE1; for timing texture set-up.
import struct
import sys

COUNT = 1500
column = bytes([0, 128, 5]) + bytes((i * 3) & 0x7F for i in range(128)) + bytes([5, 0xFF])
header = struct.pack("<hhhh", 128, 128, 0, 0)
offsets = b"".join(struct.pack("<i", 8 + 4 * 128 + c * len(column)) for c in range(128))
patch = header + offsets + column * 128

pnames = struct.pack("<i", COUNT) + b"".join(("P%05d" % i).encode().ljust(8, b"\0") for i in range(COUNT))
records = [("T%05d" % i).encode().ljust(8, b"\0") + struct.pack("<ihhihhhhhh", 0, 128, 128, 0, 1, 0, 0, i, 1, 0)
           for i in range(COUNT)]
at, starts = 4 + 4 * COUNT, []
for r in records:
    starts.append(at)
    at += len(r)
texture1 = struct.pack("<i", COUNT) + b"".join(struct.pack("<i", s) for s in starts) + b"".join(records)

lumps = [("PNAMES", pnames), ("TEXTURE1", texture1)] + [("P%05d" % i, patch) for i in range(COUNT)]
data, directory, pos = b"", b"", 12
for name, body in lumps:
    directory += struct.pack("<ii", pos, len(body)) + name.encode().ljust(8, b"\0")
    data += body
    pos += len(body)
with open(sys.argv[1] if len(sys.argv) > 1 else "manytex.wad", "wb") as f:
    f.write(b"PWAD" + struct.pack("<ii", len(lumps), 12 + len(data)) + data + directory)
