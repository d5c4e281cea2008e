#!/usr/bin/env python3
"""Turns a 24- or 32-bit xwd window dump (standard input) into a PNG file (first argument).

Further arguments name window dumps to lay over it, each followed by its x and y on the screen:
a root dump leaves windows of another depth (a translucent toast) undefined, so they are dumped
on their own and put back in their place."""
import struct
import sys
import zlib



def read(data):
    """The dump's width, height and rows of RGB pixels."""
    fields = struct.unpack(">25I", data[:100])
    header_size, width, height = fields[0], fields[4], fields[5]
    byte_order, bpp, bytes_per_line, ncolors = fields[7], fields[11], fields[12], fields[19]
    # A root dump may say 24 bits per pixel while storing each pixel in 4 bytes, as windows do.
    if bpp not in (24, 32) or bytes_per_line < width * 4:
        sys.exit("only dumps with 4 bytes per pixel are read")
    pixels = data[header_size + ncolors * 12:]
    rows = []
    for y in range(height):
        line = pixels[y * bytes_per_line:y * bytes_per_line + width * 4]
        out = bytearray()
        for x in range(width):
            p = line[x * 4:x * 4 + 4]
            b, g, r = (p[0], p[1], p[2]) if byte_order == 0 else (p[3], p[2], p[1])
            out += bytes((r, g, b))
        rows.append(out)
    return width, height, rows


width, height, rows = read(sys.stdin.buffer.read())
extra = sys.argv[2:]
for i in range(0, len(extra) - 2, 3):
    with open(extra[i], "rb") as f:
        w, h, over = read(f.read())
    left, top = int(extra[i + 1]), int(extra[i + 2])
    for y in range(h):
        if 0 <= top + y < height:
            for x in range(w):
                if 0 <= left + x < width:
                    rows[top + y][(left + x) * 3:(left + x) * 3 + 3] = over[y][x * 3:x * 3 + 3]
rows = [b"\0" + bytes(r) for r in rows]


def chunk(kind, body):
    return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))


png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
png += chunk(b"IDAT", zlib.compress(b"".join(rows))) + chunk(b"IEND", b"")
with open(sys.argv[1], "wb") as f:
    f.write(png)
