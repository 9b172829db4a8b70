#!/usr/bin/env python3
"""Writes the home-screen icons (a gem on the mine's dark ground) as PNGs: make_icons.py OUT_DIR."""
import struct
import sys
import zlib


def png(size):
    rows = []
    c = (size - 1) / 2.0
    for y in range(size):
        row = bytearray([0])
        for x in range(size):
            # A diamond gem, lit from the top-left, on a rounded dark square.
            dx, dy = (x - c) / size, (y - c) / size
            d = abs(dx) + abs(dy) * 0.8
            if d < 0.34:
                shade = 1.0 - 0.9 * (dx + dy + 0.34)
                r, g, b = int(60 * shade), int(200 * shade + 40), int(255 * min(1, shade + 0.2))
            else:
                r, g, b = 27, 20, 16
            row += bytes((max(0, min(255, r)), max(0, min(255, g)), max(0, min(255, b)), 255))
        rows.append(bytes(row))
    raw = zlib.compress(b"".join(rows), 9)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", raw) + chunk(b"IEND", b""))


if __name__ == "__main__":
    for size in (192, 512):
        with open(f"{sys.argv[1]}/icon-{size}.png", "wb") as f:
            f.write(png(size))
