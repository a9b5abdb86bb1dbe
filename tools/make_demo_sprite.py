#!/usr/bin/env python3
"""Writes the demo game's sprite, assets/demo/sprite.png: a 64 x 64 amber disc with a dark rim
on a transparent ground. The centre 24 x 24 is one flat colour, so a test can read it back
exactly."""
import os
import struct
import sys
import zlib

SIZE = 64
FILL = (240, 160, 32, 255)
RIM = (96, 48, 8, 255)


def pixel(x, y):
    dx, dy = x + 0.5 - SIZE / 2, y + 0.5 - SIZE / 2
    d = (dx * dx + dy * dy) ** 0.5
    if d > 30:
        return (0, 0, 0, 0)
    if d > 26:
        return RIM
    return FILL


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def png():
    rows = b"".join(b"\0" + b"".join(bytes(pixel(x, y)) for x in range(SIZE)) for y in range(SIZE))
    header = struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rows, 9))
            + chunk(b"IEND", b""))


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    path = sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, "assets", "demo", "sprite.png")
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as out:
        out.write(png())


if __name__ == "__main__":
    main()
