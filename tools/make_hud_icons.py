#!/usr/bin/env python3
"""Writes the HUD's icons into assets/ui: gem.png (the counter's faceted emerald), gear.png (the
settings button) and hand.png (the first-run hint's pointing hand). Each is drawn from a few
shapes, supersampled for smooth edges, with a dark outline so it reads over any floor. Standard
library only."""
import math
import os
import struct
import sys
import zlib

SIZE = 128
SAMPLES = 4  # per axis


def write_png(path, rows):
    def chunk(tag, data):
        body = tag + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0)
    data = zlib.compress(b"".join(rows), 9)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", data) + chunk(b"IEND", b""))


def render(colour_at):
    """colour_at(x, y) -> (r, g, b, a) or None, with x right and y up, both in -1..1."""
    rows = []
    for py in range(SIZE):
        row = bytearray([0])
        for px in range(SIZE):
            acc = [0.0, 0.0, 0.0, 0.0]
            for sy in range(SAMPLES):
                for sx in range(SAMPLES):
                    x = ((px + (sx + 0.5) / SAMPLES) / SIZE - 0.5) * 2.0
                    y = (0.5 - (py + (sy + 0.5) / SAMPLES) / SIZE) * 2.0
                    c = colour_at(x, y)
                    if c is None:
                        continue
                    for i in range(3):
                        acc[i] += c[i] * c[3]
                    acc[3] += c[3]
            n = SAMPLES * SAMPLES
            alpha = acc[3] / n
            colour = [int(acc[i] / max(acc[3], 1e-6)) for i in range(3)] if alpha else [0, 0, 0]
            row += bytes(colour + [int(alpha)])
        rows.append(bytes(row))
    return rows


def in_polygon(x, y, points):
    inside = False
    j = len(points) - 1
    for i in range(len(points)):
        xi, yi = points[i]
        xj, yj = points[j]
        if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
            inside = not inside
        j = i
    return inside


def grown(points, by):
    cx = sum(p[0] for p in points) / len(points)
    cy = sum(p[1] for p in points) / len(points)
    return [(cx + (px - cx) * (1 + by), cy + (py - cy) * (1 + by)) for px, py in points]


# The gem: a brilliant cut seen from the side, its facets in four shades of emerald.
GEM_OUTLINE = (12, 60, 38, 255)
GEM_TABLE, GEM_CROWN, GEM_PAVILION = 0.5, 0.18, -0.9
GEM_SHAPE = [(-0.42, GEM_TABLE), (0.42, GEM_TABLE), (0.92, GEM_CROWN), (0.0, GEM_PAVILION),
             (-0.92, GEM_CROWN)]
GEM_FACETS = [
    # crown: left, middle, right
    ([(-0.42, GEM_TABLE), (-0.14, GEM_TABLE), (-0.3, GEM_CROWN), (-0.92, GEM_CROWN)], (120, 240, 170)),
    ([(-0.14, GEM_TABLE), (0.14, GEM_TABLE), (0.3, GEM_CROWN), (-0.3, GEM_CROWN)], (190, 255, 215)),
    ([(0.14, GEM_TABLE), (0.42, GEM_TABLE), (0.92, GEM_CROWN), (0.3, GEM_CROWN)], (70, 205, 130)),
    # pavilion: left, middle, right
    ([(-0.92, GEM_CROWN), (-0.3, GEM_CROWN), (0.0, GEM_PAVILION)], (40, 175, 105)),
    ([(-0.3, GEM_CROWN), (0.3, GEM_CROWN), (0.0, GEM_PAVILION)], (60, 215, 130)),
    ([(0.3, GEM_CROWN), (0.92, GEM_CROWN), (0.0, GEM_PAVILION)], (20, 130, 78)),
]


def gem(x, y):
    y += 0.1  # centred on its bulk, not its box
    for points, colour in GEM_FACETS:
        if in_polygon(x, y, points):
            # A glint on the table's left corner.
            if (x + 0.22) ** 2 + (y - 0.36) ** 2 < 0.008:
                return (255, 255, 255, 255)
            return colour + (255,)
    if in_polygon(x, y, grown(GEM_SHAPE, 0.1)):
        return GEM_OUTLINE
    return None


# The gear: eight rounded teeth and a hole.
def gear(x, y):
    r = math.hypot(x, y)
    a = math.atan2(y, x)
    tooth = 0.5 + 0.5 * math.cos(8 * a)
    tooth = min(1.0, max(0.0, (tooth - 0.25) * 2.2))
    outer = 0.7 + 0.2 * tooth
    if r < 0.3:
        return None if r < 0.22 else (40, 34, 40, 255)
    if r <= outer - 0.08:
        return (245, 240, 232, 255)
    if r <= outer:
        return (40, 34, 40, 255)
    return None


def rounded_box(x, y, x0, x1, y0, y1, radius):
    qx = max(x0 + radius - x, 0, x - (x1 - radius))
    qy = max(y0 + radius - y, 0, y - (y1 - radius))
    return qx * qx + qy * qy <= radius * radius and x0 <= x <= x1 and y0 <= y <= y1


# The hand: the index finger up at the palm's left, three folded fingers as knuckles along the
# palm's top, the thumb along its left side.
def hand_shape(x, y, grow):
    finger = rounded_box(x, y, -0.4 - grow, -0.1 + grow, -0.2, 0.9 + grow, 0.15 + grow)
    palm = rounded_box(x, y, -0.4 - grow, 0.5 + grow, -0.9 - grow, 0.12 + grow, 0.26 + grow)
    knuckles = any((x - kx) ** 2 + (y - 0.14) ** 2 <= (0.13 + grow) ** 2 for kx in (0.0, 0.19, 0.37))
    thumb = ((x + 0.46) / (0.17 + grow)) ** 2 + ((y + 0.28) / (0.32 + grow)) ** 2 <= 1.0
    return finger or palm or knuckles or thumb


def hand(x, y):
    if hand_shape(x, y, 0.0):
        # The gaps between the folded fingers.
        if y > -0.1 and any(abs(x - g) < 0.018 for g in (-0.09, 0.1, 0.28)):
            return (70, 60, 60, 255)
        return (255, 246, 236, 255)
    if hand_shape(x, y, 0.08):
        return (40, 34, 40, 255)
    return None


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "assets", "ui")
    os.makedirs(out, exist_ok=True)
    write_png(os.path.join(out, "gem.png"), render(gem))
    write_png(os.path.join(out, "gear.png"), render(gear))
    write_png(os.path.join(out, "hand.png"), render(hand))


if __name__ == "__main__":
    main()
