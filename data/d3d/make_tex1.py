#!/usr/bin/env python3
"""Writes tex1.bmp and its alpha plane tex1a.bmp, the test texture of the
Direct3D back end's capability self-tests, into the folders given (default:
the folder of this script).

64 x 64 texels, 8-bit palettized, in texture coordinates (u right, v down):
  top half:    u < 0.5 key colour (magenta, alpha 0), u >= 0.5 white
  bottom half: u < 0.25 blue, 0.25 <= u < 0.45 key colour, u >= 0.45 black
Everything that is not the key colour is opaque.
"""
import os
import struct
import sys

SIZE = 64
BLACK, WHITE, BLUE, KEY = 0, 1, 2, 3
PALETTE = [(0, 0, 0), (255, 255, 255), (0, 0, 255), (255, 0, 255)]


def texel(x, y):
    u = (x + 0.5) / SIZE
    if y < SIZE // 2:
        return KEY if u < 0.5 else WHITE
    if u < 0.25:
        return BLUE
    if u < 0.45:
        return KEY
    return BLACK


def bmp(rows, palette):
    """8-bit bottom-up BMP of top-down rows (widths a multiple of 4)."""
    height, width = len(rows), len(rows[0])
    colours = len(palette)
    offset = 14 + 40 + 4 * colours
    size = offset + width * height
    out = bytearray(b"BM")
    out += struct.pack("<IHHI", size, 0, 0, offset)
    out += struct.pack("<IiiHHIIiiII", 40, width, height, 1, 8, 0, width * height, 2835, 2835, colours, 0)
    for r, g, b in palette:
        out += bytes((b, g, r, 0))
    for row in reversed(rows):
        out += bytes(row)
    return bytes(out)


def main():
    folders = sys.argv[1:] or [os.path.dirname(os.path.abspath(__file__))]
    colour = [[texel(x, y) for x in range(SIZE)] for y in range(SIZE)]
    alpha = [[0 if t == KEY else 255 for t in row] for row in colour]
    grey = [(i, i, i) for i in range(256)]
    for folder in folders:
        with open(os.path.join(folder, "tex1.bmp"), "wb") as f:
            f.write(bmp(colour, PALETTE))
        with open(os.path.join(folder, "tex1a.bmp"), "wb") as f:
            f.write(bmp(alpha, grey))


if __name__ == "__main__":
    main()
