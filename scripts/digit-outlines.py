#!/usr/bin/env python3
# Writes src/tools/images/DigitOutlines.hpp: the outlines of the digits 0 to 9 of a TrueType font
# (the interface font's bold face by default) as move/line/quadratic commands in font units, with
# the font's ascent, descent and units per em, for the retail barcode's number line.
# Usage: scripts/digit-outlines.py [font.ttf] > src/tools/images/DigitOutlines.hpp
#        clang-format -i src/tools/images/DigitOutlines.hpp
import struct
import sys

path = sys.argv[1] if len(sys.argv) > 1 else "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"
data = open(path, "rb").read()
count = struct.unpack(">H", data[4:6])[0]
tables = {}
for i in range(count):
    tag, _, offset, length = struct.unpack(">4sIII", data[12 + 16 * i:28 + 16 * i])
    tables[tag.decode()] = (offset, length)


def table(tag):
    offset, length = tables[tag]
    return data[offset:offset + length]


head, hhea, maxp = table("head"), table("hhea"), table("maxp")
units = struct.unpack(">H", head[18:20])[0]
long_loca = struct.unpack(">h", head[50:52])[0] == 1
ascent, descent = struct.unpack(">hh", hhea[4:8])
metrics = struct.unpack(">H", hhea[34:36])[0]
glyphs = struct.unpack(">H", maxp[4:6])[0]
hmtx, loca, glyf = table("hmtx"), table("loca"), table("glyf")


def advance(g):
    return struct.unpack(">H", hmtx[4 * min(g, metrics - 1):4 * min(g, metrics - 1) + 2])[0]


def glyph_range(g):
    if long_loca:
        return struct.unpack(">II", loca[4 * g:4 * g + 8])
    a, b = struct.unpack(">HH", loca[2 * g:2 * g + 4])
    return 2 * a, 2 * b


def glyph_id(char):
    cmap = table("cmap")
    n = struct.unpack(">H", cmap[2:4])[0]
    for i in range(n):
        platform, encoding, offset = struct.unpack(">HHI", cmap[4 + 8 * i:12 + 8 * i])
        if (platform, encoding) not in ((3, 1), (0, 3)):
            continue
        sub = cmap[offset:]
        if struct.unpack(">H", sub[0:2])[0] != 4:
            continue
        segs = struct.unpack(">H", sub[6:8])[0] // 2
        ends = struct.unpack(">%dH" % segs, sub[14:14 + 2 * segs])
        starts = struct.unpack(">%dH" % segs, sub[16 + 2 * segs:16 + 4 * segs])
        deltas = struct.unpack(">%dh" % segs, sub[16 + 4 * segs:16 + 6 * segs])
        range_at = 16 + 6 * segs
        offsets = struct.unpack(">%dH" % segs, sub[range_at:range_at + 2 * segs])
        c = ord(char)
        for s in range(segs):
            if starts[s] <= c <= ends[s]:
                if offsets[s] == 0:
                    return (c + deltas[s]) & 0xFFFF
                at = range_at + 2 * s + offsets[s] + 2 * (c - starts[s])
                g = struct.unpack(">H", sub[at:at + 2])[0]
                return (g + deltas[s]) & 0xFFFF if g else 0
    raise SystemExit("no cmap entry for " + char)


def contours(g):
    start, end = glyph_range(g)
    body = glyf[start:end]
    n = struct.unpack(">h", body[0:2])[0]
    if n < 0:
        raise SystemExit("composite digit glyphs are not handled")
    ends = struct.unpack(">%dH" % n, body[10:10 + 2 * n])
    total = ends[-1] + 1
    at = 10 + 2 * n
    at += 2 + struct.unpack(">H", body[at:at + 2])[0]
    flags = []
    while len(flags) < total:
        f = body[at]
        at += 1
        flags.append(f)
        if f & 8:
            flags.extend([f] * body[at])
            at += 1
    coords = []
    for short, same in ((2, 16), (4, 32)):
        value, out = 0, []
        for f in flags:
            if f & short:
                d = body[at]
                at += 1
                value += d if f & same else -d
            elif not f & same:
                value += struct.unpack(">h", body[at:at + 2])[0]
                at += 2
            out.append(value)
        coords.append(out)
    points = [(x, y, f & 1) for x, y, f in zip(coords[0], coords[1], flags)]
    result, first = [], 0
    for last in ends:
        result.append(points[first:last + 1])
        first = last + 1
    return result


def commands(contour):
    # Starts on an on-curve point (made between two off-curve ones when there is none).
    n = len(contour)
    start = next((i for i, p in enumerate(contour) if p[2]), None)
    if start is None:
        a, b = contour[0], contour[1]
        pts = [((a[0] + b[0]) / 2, (a[1] + b[1]) / 2, 1)] + contour[1:] + contour[:1]
    else:
        pts = contour[start:] + contour[:start]
    out = [("M", pts[0][0], pts[0][1], 0, 0)]
    pending = None
    for p in pts[1:] + pts[:1]:
        if p[2]:
            if pending:
                out.append(("Q", p[0], p[1], pending[0], pending[1]))
                pending = None
            else:
                out.append(("L", p[0], p[1], 0, 0))
        else:
            if pending:
                mx, my = (pending[0] + p[0]) / 2, (pending[1] + p[1]) / 2
                out.append(("Q", mx, my, pending[0], pending[1]))
            pending = p
    return out


print("// Made by scripts/digit-outlines.py from the bold face of DejaVu Sans; do not edit.")
print("//")
print("// Copyright (c) 2003 by Bitstream, Inc. All Rights Reserved. Bitstream Vera is a trademark of")
print("// Bitstream, Inc. DejaVu changes are in public domain.")
for line in open("/usr/share/doc/fonts-dejavu-core/copyright").read().split("License: bitstream-vera", 1)[1].split("\n\n")[0].splitlines():
    line = line.strip()
    if line:
        print(("// " + ("" if line == "." else line)).rstrip())
print("#pragma once")
print()
print("#include <cstdint>")
print()
print("namespace quorvant::digitoutlines {")
print()
print("// One step of an outline in font units, y up: 'M' starts a contour at (x, y), 'L' draws a line")
print("// to it, 'Q' a quadratic curve through the control point (cx, cy); contours close themselves.")
print("struct Step {")
print("    char op;")
print("    std::int16_t x, y, cx, cy;")
print("};")
print()
print("struct Glyph {")
print("    std::uint16_t advance;")
print("    std::uint16_t first;  // index of its first step")
print("    std::uint16_t count;")
print("};")
print()
print("constexpr int kUnitsPerEm = %d;" % units)
print("constexpr int kAscent = %d;" % ascent)
print("constexpr int kDescent = %d;" % -descent)
steps, table_rows = [], []
for d in "0123456789":
    g = glyph_id(d)
    first = len(steps)
    for c in contours(g):
        steps.extend(commands(c))
    table_rows.append((advance(g), first, len(steps) - first))
print()
print("constexpr Glyph kGlyphs[10] = {")
for a, f, c in table_rows:
    print("    {%d, %d, %d}," % (a, f, c))
print("};")
print()
print("constexpr Step kSteps[] = {")
for op, x, y, cx, cy in steps:
    print("    {'%s', %d, %d, %d, %d}," % (op, round(x), round(y), round(cx), round(cy)))
print("};")
print()
print("}  // namespace quorvant::digitoutlines")
