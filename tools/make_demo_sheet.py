#!/usr/bin/env python3
"""Writes the demo game's animated sheet: assets/demo/spinner.png, four 48 x 48 frames side by
side of a dot going round a ring, and assets/demo/spinner.xml, the description that cuts the
sheet into frames (hot spot in each frame's centre) and gives the timeline "spin": the four
frames at 120 ms each, then a jump back to the first."""
import os
import struct
import sys
import zlib

from make_demo_sprite import chunk

FRAME = 48
FRAMES = 4
RING = (64, 160, 224, 255)
DOT = (250, 240, 120, 255)
CLEAR = (0, 0, 0, 0)
# Where the dot sits in each frame: top, right, bottom, left of the ring.
DOT_CENTRES = [(24, 8), (40, 24), (24, 40), (8, 24)]


def pixel(frame, x, y):
    cx, cy = DOT_CENTRES[frame]
    px, py = x + 0.5, y + 0.5
    if (px - cx) ** 2 + (py - cy) ** 2 <= 6 ** 2:
        return DOT
    d = ((px - FRAME / 2) ** 2 + (py - FRAME / 2) ** 2) ** 0.5
    if 14 <= d <= 18:
        return RING
    return CLEAR


def png():
    width = FRAME * FRAMES
    rows = b"".join(
        b"\0" + b"".join(bytes(pixel(x // FRAME, x % FRAME, y)) for x in range(width))
        for y in range(FRAME))
    header = struct.pack(">IIBBBBB", width, FRAME, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rows, 9))
            + chunk(b"IEND", b""))


def description():
    frames = "\n".join(
        f'    <frame name="spin{i + 1}" x="{i * FRAME}" y="0" w="{FRAME}" h="{FRAME}"'
        f' regx="{FRAME // 2}" regy="{FRAME // 2}"/>' for i in range(FRAMES))
    keys = [f'    <keyframe frame="1" name="loop"/>']
    keys += [f'    <keyframe frame="{i + 1}"/>' for i in range(1, FRAMES)]
    keys.append('    <keyframe jumpto="loop"/>')
    return (f'<?xml version="1.0" encoding="UTF-8"?>\n'
            f'<sequence name="spinner" source="tools/make_demo_sheet.py">\n'
            f'  <img name="spinner.png" w="{FRAME * FRAMES}" h="{FRAME}"/>\n'
            f'  <framelist>\n{frames}\n  </framelist>\n'
            f'  <timeline name="spin" frametime="120">\n' + "\n".join(keys) + '\n  </timeline>\n'
            f'</sequence>\n')


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, "assets", "demo")
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "spinner.png"), "wb") as out:
        out.write(png())
    with open(os.path.join(folder, "spinner.xml"), "w", encoding="utf-8") as out:
        out.write(description())


if __name__ == "__main__":
    main()
