#!/usr/bin/env python3
"""Turns a 24- or 32-bit xwd window dump (standard input) into a PNG file (first argument)."""
import struct
import sys
import zlib

data = sys.stdin.buffer.read()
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
    out = bytearray(b"\0")
    for x in range(width):
        p = line[x * 4:x * 4 + 4]
        b, g, r = (p[0], p[1], p[2]) if byte_order == 0 else (p[3], p[2], p[1])
        out += bytes((r, g, b))
    rows.append(bytes(out))


def chunk(kind, body):
    return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))


png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
png += chunk(b"IDAT", zlib.compress(b"".join(rows))) + chunk(b"IEND", b"")
with open(sys.argv[1], "wb") as f:
    f.write(png)
