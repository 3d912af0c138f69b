#!/usr/bin/env python3
"""Draws the 32 x 32 application icon, zeilwacht.png: a navy page whose top line is marked,
as the window shows a log. Run once after changing the picture; the PNG is committed."""
import struct
import zlib

SIZE = 32
NAVY = (0, 0, 128, 255)
EDGE = (70, 100, 200, 255)
WHITE = (255, 255, 255, 255)
GREY = (150, 160, 205, 255)
AMBER = (255, 190, 40, 255)
CLEAR = (0, 0, 0, 0)


def inside_rounded_square(x, y, margin=1, radius=5):
    lo, hi = margin, SIZE - 1 - margin
    if not (lo <= x <= hi and lo <= y <= hi):
        return False
    cx = min(max(x, lo + radius), hi - radius)
    cy = min(max(y, lo + radius), hi - radius)
    return (x - cx) ** 2 + (y - cy) ** 2 <= radius ** 2


def pixel(x, y):
    if not inside_rounded_square(x, y):
        return CLEAR
    if not inside_rounded_square(x, y, margin=2, radius=4):
        return EDGE
    # The marked top line: an amber arrow pointing at a white line.
    if 5 <= y <= 12 and 5 <= x <= 8.5 - abs(y - 8.5):
        return AMBER
    if 8 <= y <= 9 and 10 <= x <= 25:
        return WHITE
    # Fainter lines below: the rest of the page.
    for top, length in ((14, 12), (18, 9), (22, 13)):
        if top <= y <= top and 10 <= x < 10 + length:
            return GREY
    return NAVY


def png(width, height, rows):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    raw = b"".join(b"\x00" + bytes(v for p in row for v in p) for row in rows)
    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9))
            + chunk(b"IEND", b""))


if __name__ == "__main__":
    import os
    rows = [[pixel(x, y) for x in range(SIZE)] for y in range(SIZE)]
    target = os.path.join(os.path.dirname(os.path.abspath(__file__)), "zeilwacht.png")
    with open(target, "wb") as out:
        out.write(png(SIZE, SIZE, rows))
