#!/usr/bin/env python3
"""Writes the HUD's heart pictures (assets/ui/heart.png, assets/ui/heart_slot.png): a full red
heart with a dark outline and a highlight, and the dark empty slot behind it. Standard library
only."""
import os
import struct
import sys
import zlib

SIZE = 128
SAMPLES = 4  # per axis, for smooth edges


def inside(x, y, grow):
    # The classic heart curve (x^2 + y^2 - 1)^3 - x^2 y^3 <= 0, scaled to fill the picture.
    x, y = x / (1.0 + grow), y / (1.0 + grow)
    return (x * x + y * y - 1.0) ** 3 - x * x * y ** 3 <= 0.0


def render(fill, outline, highlight):
    rows = []
    for py in range(SIZE):
        row = bytearray([0])
        for px in range(SIZE):
            acc = [0.0, 0.0, 0.0, 0.0]
            for sy in range(SAMPLES):
                for sx in range(SAMPLES):
                    x = ((px + (sx + 0.5) / SAMPLES) / SIZE - 0.5) * 2.7
                    y = (0.5 - (py + (sy + 0.5) / SAMPLES) / SIZE) * 2.7 + 0.15
                    if inside(x, y, 0.0):
                        c = fill
                        if highlight and (x + 0.55) ** 2 + (y - 0.55) ** 2 < 0.05:
                            c = highlight
                    elif inside(x, y, 0.13):
                        c = outline
                    else:
                        continue
                    for i in range(4):
                        acc[i] += c[i]
            n = SAMPLES * SAMPLES
            alpha = acc[3] / n
            colour = [int(acc[i] / max(acc[3], 1e-6) * 255) for i in range(3)] if alpha else [0, 0, 0]
            row += bytes(colour + [int(alpha)])
        rows.append(bytes(row))
    return rows


def write_png(path, rows):
    def chunk(tag, data):
        body = tag + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0)
    data = zlib.compress(b"".join(rows), 9)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", data) + chunk(b"IEND", b""))


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "assets", "ui")
    os.makedirs(out, exist_ok=True)
    write_png(os.path.join(out, "heart.png"),
              render((232, 40, 52, 255), (60, 12, 16, 255), (255, 190, 190, 255)))
    write_png(os.path.join(out, "heart_slot.png"),
              render((40, 30, 36, 200), (20, 14, 18, 230), None))


if __name__ == "__main__":
    main()
