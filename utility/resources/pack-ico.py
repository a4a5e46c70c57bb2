#!/usr/bin/env python3
"""Packs the window icon's PNGs into the Windows icon file, one PNG-compressed
32-bit image per size: qdx5100_io_utility.ico beside them."""
import os
import struct

SIZES = [16, 24, 32, 48, 256]
folder = os.path.join(os.path.dirname(os.path.abspath(__file__)), "icons")
images = []
for size in SIZES:
    with open(os.path.join(folder, f"qdx5100_io_utility_{size}.png"), "rb") as png:
        images.append((size, png.read()))

header = struct.pack("<HHH", 0, 1, len(images))
offset = len(header) + 16 * len(images)
entries = b""
for size, data in images:
    edge = 0 if size >= 256 else size  # 0 stands for 256
    entries += struct.pack("<BBBBHHII", edge, edge, 0, 0, 1, 32, len(data), offset)
    offset += len(data)
with open(os.path.join(folder, "qdx5100_io_utility.ico"), "wb") as ico:
    ico.write(header + entries + b"".join(data for _, data in images))
