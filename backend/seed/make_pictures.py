#!/usr/bin/env python3
"""Writes the demo pictures of the stand-in object store (objects/*.png beside this script).

Plain PNG files made with the standard library only: the demo store's bill logo and a few
SKU pictures. Listed, with their buckets, folders and names, in stored_objects.json.

Usage: python3 make_pictures.py
"""

import struct
import zlib
from pathlib import Path

OUT = Path(__file__).resolve().parent / "objects"


def png(width, height, pixel):
    """pixel(x, y) -> (r, g, b)"""
    rows = b"".join(b"\x00" + b"".join(bytes(pixel(x, y)) for x in range(width)) for y in range(height))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b"")


def logo(x, y):
    # A green cross on white, the usual pharmacy sign.
    arm = 22 <= x < 42 or 22 <= y < 42
    inside = 8 <= x < 56 and 8 <= y < 56
    return (0x1B, 0x8A, 0x4B) if arm and inside else (0xFF, 0xFF, 0xFF)


def strip(colour):
    def pixel(x, y):
        # A blister strip: coloured tablets in two rows on silver.
        cx, cy = x % 16, y % 24
        tablet = (cx - 8) ** 2 + (cy - 12) ** 2 < 36 and 4 <= y < 44
        return colour if tablet else (0xC8, 0xCC, 0xD0)
    return pixel


def main():
    OUT.mkdir(exist_ok=True)
    (OUT / "bill_logo.png").write_bytes(png(64, 64, logo))
    (OUT / "sku_000001_front.png").write_bytes(png(64, 48, strip((0xF2, 0xF2, 0xF2))))
    (OUT / "sku_000001_back.png").write_bytes(png(64, 48, strip((0xE0, 0x6C, 0x3C))))
    (OUT / "sku_000002_front.png").write_bytes(png(64, 48, strip((0x3C, 0x7C, 0xE0))))


if __name__ == "__main__":
    main()
