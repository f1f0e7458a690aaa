#!/usr/bin/env python3
"""Draws the small flag pictures of the country picker into assets/flags/<mnemo>.png.

Standard library only (zlib + struct). Run once after adding a country: python3 scripts/make_flags.py
"""
import os
import struct
import zlib

W, H = 60, 40


def png(path, pixels):
    raw = b"".join(b"\x00" + bytes(c for px in row for c in px) for row in pixels)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", W, H, 8, 2, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(raw, 9)))
        f.write(chunk(b"IEND", b""))


def stripes(colors, weights=None):
    weights = weights or [1] * len(colors)
    total = sum(weights)
    bounds, acc = [], 0
    for w in weights:
        acc += w
        bounds.append(acc * H / total)
    rows = []
    for y in range(H):
        i = next(k for k, b in enumerate(bounds) if y + 0.5 <= b)
        rows.append([colors[i]] * W)
    return rows


def disc(rows, cx, cy, r, color):
    for y in range(H):
        for x in range(W):
            if (x + 0.5 - cx) ** 2 + (y + 0.5 - cy) ** 2 <= r * r:
                rows[y][x] = color


WHITE, RED, BLUE = (255, 255, 255), (213, 43, 30), (0, 57, 166)


def russia():
    return stripes([WHITE, BLUE, RED])


def kazakhstan():
    rows = stripes([(0, 175, 202)])
    disc(rows, W / 2, H / 2 - 2, 8, (254, 197, 0))
    for y in range(H):  # the ornament at the hoist
        if y % 6 < 3:
            rows[y][3] = rows[y][4] = (254, 197, 0)
    return rows


def belarus():
    rows = stripes([(200, 49, 62), (0, 122, 61)], [2, 1])
    for y in range(H):
        for x in range(8):
            rows[y][x] = WHITE
            if abs(x - 3.5) + abs((y % 8) - 3.5) <= 2.5:
                rows[y][x] = (200, 49, 62)
    return rows


def ukraine():
    return stripes([(0, 87, 183), (255, 215, 0)])


def armenia():
    return stripes([(217, 0, 18), (0, 51, 160), (242, 168, 0)])


def uzbekistan():
    rows = stripes([(0, 153, 181), RED, WHITE, RED, (30, 181, 58)], [12, 1, 12, 1, 12])
    disc(rows, 10, 7, 5, WHITE)
    disc(rows, 12, 7, 4.5, (0, 153, 181))
    return rows


FLAGS = {"ru": russia, "kz": kazakhstan, "by": belarus, "ua": ukraine, "am": armenia, "uz": uzbekistan}

if __name__ == "__main__":
    out = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "assets", "flags")
    os.makedirs(out, exist_ok=True)
    for mnemo, draw in FLAGS.items():
        png(os.path.join(out, mnemo + ".png"), draw())
    print("flags:", ", ".join(sorted(FLAGS)))
