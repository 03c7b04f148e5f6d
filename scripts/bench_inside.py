#!/usr/bin/env python3
"""Whether a JPEG written from a JPEG decodes as the input inside its frame.

Usage: bench_inside.py INPUT.jpg OUTPUT.jpg [MARGIN (48)]. Decodes both with djpeg (libjpeg's
accurate transform, as the host decodes) and prints "same" when every pixel at least MARGIN pixels
from each edge is equal, else the number of rows inside where some pixel differs.
"""
import subprocess
import sys


def decode(path):
    data = subprocess.run(["djpeg", "-dct", "int", "-pnm", path], check=True,
                          capture_output=True).stdout
    parts = data.split(b"\n", 3)
    width, height = map(int, parts[1].split())
    channels = 3 if parts[0] == b"P6" else 1
    return width, height, channels, parts[3]


def main():
    margin = int(sys.argv[3]) if len(sys.argv) > 3 else 48
    w, h, c, a = decode(sys.argv[1])
    w2, h2, c2, b = decode(sys.argv[2])
    if (w, h, c) != (w2, h2, c2):
        print("size")
        return
    row = w * c
    lo, hi = margin * c, row - margin * c
    differing = sum(1 for y in range(margin, h - margin)
                    if a[y * row + lo:y * row + hi] != b[y * row + lo:y * row + hi])
    print("same" if differing == 0 else "%drows" % differing)


main()
