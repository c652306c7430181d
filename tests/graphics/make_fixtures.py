#!/usr/bin/python3
"""Writes the damaged PNG files in tests/graphics/fixtures/ (standard library only):
truncated.png, a valid picture cut off inside its image data;
bad_image_data.png, a picture whose compressed data is garbage under correct checksums;
not_a_png.png, text with a .png name."""

import os
import struct
import zlib

HERE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "fixtures")


def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))


def png(width, height, idat):
    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", idat) + chunk(b"IEND", b"")


def main():
    width, height = 16, 16
    rows = b"".join(b"\x00" +
                    bytes(v for x in range(width) for v in (x * 16, y * 16, 128, 255))
                    for y in range(height))
    whole = png(width, height, zlib.compress(rows, 9))
    files = {
        "truncated.png": whole[:len(whole) // 2],
        "bad_image_data.png": png(width, height, bytes((i * 37 + 11) % 256 for i in range(200))),
        "not_a_png.png": b"This file is named like a picture but holds text.\n",
    }
    os.makedirs(HERE, exist_ok=True)
    for name, data in files.items():
        with open(os.path.join(HERE, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
