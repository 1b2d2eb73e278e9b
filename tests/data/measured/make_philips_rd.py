#!/usr/bin/env python3
"""Writes the Philips RD fixtures beside this script (binary, little-endian, fixed offsets)."""

import pathlib
import struct

HERE = pathlib.Path(__file__).resolve().parent


def rd(step, first, last, packed, magic=b"V3RD"):
    header = bytearray(250)
    header[0:4] = magic
    header[94:118] = struct.pack("<3d", 1.540598, 1.544426, 0.5)
    header[214:238] = struct.pack("<3d", step, first, last)
    return bytes(header) + struct.pack(f"<{len(packed)}H", *packed)


# Five points from 65.9 deg by 0.01: counts 1, 4, 100, 10000, 0 (the packed numbers squared over 100).
(HERE / "scan.rd").write_bytes(rd(0.01, 65.9, 65.94, [10, 20, 100, 1000, 0]))
# The same header with only three of the five points.
(HERE / "short.rd").write_bytes(rd(0.01, 65.9, 65.94, [10, 20, 100]))
