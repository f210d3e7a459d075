#!/usr/bin/env python3
# Usage: bigiwad.py SAMPLE.WAD [OUTPUT]
# Writes a base data file of about 28 MB and 4,200 lumps (OUTPUT, by default bigiwad.wad) from
# the sample game's own SAMPLE.WAD: its lumps, then levels MAP04..MAP32 copied from its MAP02 and
# MAP01, 400 more wall patches with 300 textures of two patches each in TEXTURE1, 1,000 more sprite
# pictures, 100 flats and 500 sounds; for timing start-up on a file of a commercial game's size
# and lump count.
import struct
import sys

src = open(sys.argv[1], "rb").read()
count, diroff = struct.unpack("<ii", src[4:12])
lumps = []
for i in range(count):
    pos, size = struct.unpack("<ii", src[diroff + 16 * i:diroff + 16 * i + 8])
    lumps.append([src[diroff + 16 * i + 8:diroff + 16 * i + 16].rstrip(b"\0").decode(), src[pos:pos + size]])
names = [n for n, _ in lumps]


def level(name):
    at = names.index(name)
    end = at + 1
    while end < len(names) and names[end] in ("THINGS", "LINEDEFS", "SIDEDEFS", "VERTEXES", "SEGS", "SSECTORS",
                                              "NODES", "SECTORS", "REJECT", "BLOCKMAP", "BEHAVIOR"):
        end += 1
    return lumps[at + 1:end]


def picture(width, height, seed):
    column = bytes([0, height, 0]) + bytes((seed + 7 * i) & 0xFF for i in range(height)) + bytes([0, 0xFF])
    offsets = b"".join(struct.pack("<i", 8 + 4 * width + c * len(column)) for c in range(width))
    return struct.pack("<hhhh", width, height, width // 2, height) + offsets + column * width


extra_levels = []
for m in range(4, 33):
    extra_levels.append(["MAP%02d" % m, b""])
    extra_levels += [list(x) for x in level("MAP02" if m % 3 else "MAP01")]
at = names.index("MAP03")
while at + 1 < len(names) and names[at + 1] in ("THINGS", "LINEDEFS", "SIDEDEFS", "VERTEXES", "SEGS", "SSECTORS",
                                                "NODES", "SECTORS", "REJECT", "BLOCKMAP", "BEHAVIOR"):
    at += 1
lumps[at + 1:at + 1] = extra_levels
names = [n for n, _ in lumps]

# Wall patches and textures, appended to PNAMES and TEXTURE1.
pi, ti = names.index("PNAMES"), names.index("TEXTURE1")
pn = lumps[pi][1]
pcount = struct.unpack("<i", pn[:4])[0]
newpatches = ["XP%04d" % i for i in range(400)]
lumps[pi][1] = struct.pack("<i", pcount + 400) + pn[4:4 + 8 * pcount] + b"".join(
    n.encode().ljust(8, b"\0") for n in newpatches)
tx = lumps[ti][1]
tcount = struct.unpack("<i", tx[:4])[0]
starts = list(struct.unpack("<%di" % tcount, tx[4:4 + 4 * tcount]))
records = [tx[starts[i]:(starts[i + 1] if i + 1 < tcount else len(tx))] for i in range(tcount)]
for i in range(300):
    records.append(("XT%04d" % i).encode().ljust(8, b"\0") + struct.pack("<ihhih", 0, 128, 128, 0, 2) +
                   struct.pack("<hhhhh", 0, 0, pcount + i, 1, 0) +
                   struct.pack("<hhhhh", 64, 0, pcount + (i + 100) % 400, 1, 0))
offs, pos = [], 4 + 4 * len(records)
for r in records:
    offs.append(pos)
    pos += len(r)
lumps[ti][1] = struct.pack("<i", len(records)) + b"".join(struct.pack("<i", o) for o in offs) + b"".join(records)
lumps += [["P_START", b""]] + [[n, picture(64, 128, i)] for i, n in enumerate(newpatches)] + [["P_END", b""]]

# Sprite pictures of names no actor uses, flats and sounds.
si = names.index("S_END")
sprites = [["X%03d%c0" % (i // 8, "ABCDEFGH"[i % 8]), picture(40, 56, i)] for i in range(1000)]
lumps[si:si] = sprites
names = [n for n, _ in lumps]
fi = names.index("F_END")
lumps[fi:fi] = [["XFLAT%03d" % i, bytes((i + j) & 0xFF for j in range(4096))] for i in range(100)]
sound = struct.pack("<hhi", 3, 11025, 10000) + bytes(128 + (j * 5 & 63) for j in range(10000))
lumps += [["DSX%04d" % i, sound] for i in range(500)]

data, directory, pos = b"", b"", 12
for name, body in lumps:
    directory += struct.pack("<ii", pos, len(body)) + name.encode().ljust(8, b"\0")
    data += body
    pos += len(body)
with open(sys.argv[2] if len(sys.argv) > 2 else "bigiwad.wad", "wb") as f:
    f.write(b"IWAD" + struct.pack("<ii", len(lumps), 12 + len(data)) + data + directory)
