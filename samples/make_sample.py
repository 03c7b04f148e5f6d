#!/usr/bin/env python3
"""Renders samples/sample.png, the picture that ./run.sh bevels: an evening landscape of sky,
sun and hills, 480 x 320, drawn here from a few curves so that the project owns every pixel.

Uses only the standard library (zlib for the PNG's data). The output is the same on every run.
Usage: samples/make_sample.py [OUTPUT]   (default: sample.png beside this script)
"""
import math
import os
import struct
import sys
import zlib

WIDTH, HEIGHT = 480, 320


def mix(a, b, t):
    t = max(0.0, min(1.0, t))
    return tuple(x + (y - x) * t for x, y in zip(a, b))


def sky(y):
    # Deep blue at the top, through rose, to a warm band at the horizon.
    stops = [(0.0, (28, 42, 94)), (0.45, (156, 92, 148)), (0.75, (246, 150, 100)),
             (1.0, (255, 214, 140))]
    t = y / (HEIGHT * 0.72)
    for (t0, c0), (t1, c1) in zip(stops, stops[1:]):
        if t <= t1:
            return mix(c0, c1, (t - t0) / (t1 - t0))
    return stops[-1][1]


SUN = (330.0, 190.0, 38.0)  # centre x, centre y, radius

# Hills from the back to the front: base height, two waves, colour.
HILLS = [
    (205, (18, 0.013, 0.5), (9, 0.041, 1.7), (122, 84, 120)),
    (232, (22, 0.009, 2.1), (7, 0.033, 0.2), (70, 96, 92)),
    (262, (16, 0.016, 4.0), (10, 0.027, 2.9), (40, 78, 58)),
    (290, (12, 0.011, 1.1), (6, 0.052, 5.3), (24, 52, 38)),
]


def hill_top(hill, x):
    base, (a1, f1, p1), (a2, f2, p2), _ = hill
    return base - a1 * math.sin(f1 * x + p1) - a2 * math.sin(f2 * x + p2)


def pixel(x, y):
    colour = sky(y)
    # The sun's glow, then its disc with a soft edge.
    d = math.hypot(x - SUN[0], y - SUN[1])
    colour = mix(colour, (255, 236, 190), 0.55 * math.exp(-max(0.0, d - SUN[2]) / 46.0))
    colour = mix(colour, (255, 246, 214), SUN[2] + 0.5 - d)
    for index, hill in enumerate(HILLS):
        top = hill_top(hill, x)
        if y + 0.5 > top:
            # Lighter towards the hill's crest, and one pixel of antialiasing at the crest.
            shade = mix(hill[3], (255, 200, 150), 0.22 * math.exp(-(y - top) / (14 + 6 * index)))
            colour = mix(colour, shade, y + 0.5 - top)
    return colour


def dither(x, y):
    # A small ordered pattern keeps the gradients from banding.
    return ((x * 7 + y * 13) % 5 - 2) * 0.35


def render():
    rows = []
    for y in range(HEIGHT):
        row = bytearray([0])  # PNG filter type: none
        for x in range(WIDTH):
            r, g, b = pixel(x, y)
            e = dither(x, y)
            row += bytes(max(0, min(255, int(round(c + e)))) for c in (r, g, b))
        rows.append(bytes(row))
    return b"".join(rows)


def png(width, height, raw):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))
    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__),
                                                              "sample.png")
    with open(out, "wb") as f:
        f.write(png(WIDTH, HEIGHT, render()))
    print(out)


if __name__ == "__main__":
    main()
