#!/usr/bin/env python3
"""Writes the level-number pictures (assets/ui/level_N.png): "LEVEL N" in a chunky pixel font,
warm yellow with a dark outline, on a transparent background. Standard library only."""
import os
import struct
import sys
import zlib

GLYPHS = {
    "L": ["10000", "10000", "10000", "10000", "10000", "10000", "11111"],
    "E": ["11111", "10000", "10000", "11110", "10000", "10000", "11111"],
    "V": ["10001", "10001", "10001", "10001", "10001", "01010", "00100"],
    " ": ["000", "000", "000", "000", "000", "000", "000"],
    "0": ["01110", "10001", "10011", "10101", "11001", "10001", "01110"],
    "1": ["00100", "01100", "00100", "00100", "00100", "00100", "01110"],
    "2": ["01110", "10001", "00001", "00010", "00100", "01000", "11111"],
    "3": ["11110", "00001", "00001", "01110", "00001", "00001", "11110"],
    "4": ["00010", "00110", "01010", "10010", "11111", "00010", "00010"],
    "5": ["11111", "10000", "11110", "00001", "00001", "10001", "01110"],
    "6": ["00110", "01000", "10000", "11110", "10001", "10001", "01110"],
    "7": ["11111", "00001", "00010", "00100", "01000", "01000", "01000"],
    "8": ["01110", "10001", "10001", "01110", "10001", "10001", "01110"],
    "9": ["01110", "10001", "10001", "01111", "00001", "00010", "01100"],
}
SCALE = 10
FILL = (255, 226, 120, 255)
OUTLINE = (40, 24, 12, 255)


def render(text):
    cols = []
    for ch in text:
        glyph = GLYPHS[ch]
        for x in range(len(glyph[0])):
            cols.append([glyph[y][x] == "1" for y in range(7)])
        cols.append([False] * 7)
    w, h = (len(cols) + 2) * SCALE, 9 * SCALE
    pixels = [[(0, 0, 0, 0)] * w for _ in range(h)]
    on = lambda cx, cy: 0 <= cx < len(cols) and 0 <= cy < 7 and cols[cx][cy]
    for py in range(h):
        for px in range(w):
            cx, cy = px // SCALE - 1, py // SCALE - 1
            if on(cx, cy):
                pixels[py][px] = FILL
            elif any(on(cx + dx, cy + dy) for dx in (-1, 0, 1) for dy in (-1, 0, 1)):
                # A one-cell outline keeps the number readable over any floor colour.
                sx, sy = px % SCALE, py % SCALE
                near = lambda dx, dy: on(cx + dx, cy + dy)
                if (near(-1, 0) and sx < 4) or (near(1, 0) and sx >= SCALE - 4) or \
                   (near(0, -1) and sy < 4) or (near(0, 1) and sy >= SCALE - 4) or \
                   (near(-1, -1) and sx < 4 and sy < 4) or (near(1, -1) and sx >= SCALE - 4 and sy < 4) or \
                   (near(-1, 1) and sx < 4 and sy >= SCALE - 4) or (near(1, 1) and sx >= SCALE - 4 and sy >= SCALE - 4):
                    pixels[py][px] = OUTLINE
    return w, h, pixels


def write_png(path, w, h, pixels):
    raw = b"".join(b"\x00" + bytes(c for p in row for c in p) for row in pixels)
    chunk = lambda tag, data: struct.pack(">I", len(data)) + tag + data + struct.pack(">I", zlib.crc32(tag + data) & 0xFFFFFFFF)
    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0)) + \
        chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


if __name__ == "__main__":
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "assets", "ui")
    count = int(sys.argv[2]) if len(sys.argv) > 2 else 12
    os.makedirs(out, exist_ok=True)
    for n in range(1, count + 1):
        write_png(os.path.join(out, f"level_{n}.png"), *render(f"LEVEL {n}"))
