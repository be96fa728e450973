#!/usr/bin/env python3
"""Reads a screen dump written by xwd (a 24-bit TrueColor screen).

xwd_image.py png DUMP OUT.png   writes the dump as a PNG
xwd_image.py find DUMP RRGGBB   prints "x y" of the middle of the pixels of
                                exactly that colour; exits 1 when there are none
"""
import struct
import sys
import zlib


def read_dump(path):
    with open(path, "rb") as f:
        data = f.read()
    header = struct.unpack(">25I", data[:100])
    header_size, width, height = header[0], header[4], header[5]
    byte_order, bits_per_pixel, bytes_per_line = header[7], header[11], header[12]
    colours = header[19]
    # The X server writes 24-bit pixels in 3 or 4 bytes, as the dump says.
    step = bits_per_pixel // 8
    start = header_size + colours * 12
    rows = []
    for y in range(height):
        line = data[start + y * bytes_per_line:start + y * bytes_per_line + width * step]
        row = bytearray()
        for x in range(0, width * step, step):
            if byte_order == 0:  # least significant byte first: B G R (X)
                row += bytes((line[x + 2], line[x + 1], line[x]))
            else:
                row += bytes((line[x + step - 3], line[x + step - 2], line[x + step - 1]))
        rows.append(bytes(row))
    return width, height, rows


def write_png(path, width, height, rows):
    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xffffffff)
    raw = b"".join(b"\x00" + row for row in rows)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(raw)))
        f.write(chunk(b"IEND", b""))


def find(width, rows, colour):
    wanted = bytes.fromhex(colour)
    xs, ys = [], []
    for y, row in enumerate(rows):
        at = row.find(wanted)
        while at != -1:
            if at % 3 == 0:
                xs.append(at // 3)
                ys.append(y)
            at = row.find(wanted, at + 1)
    if not xs:
        return None
    return (min(xs) + max(xs)) // 2, (min(ys) + max(ys)) // 2


def main():
    command, dump = sys.argv[1], sys.argv[2]
    width, height, rows = read_dump(dump)
    if command == "png":
        write_png(sys.argv[3], width, height, rows)
        return 0
    if command == "find":
        spot = find(width, rows, sys.argv[3])
        if spot is None:
            return 1
        print(spot[0], spot[1])
        return 0
    print("unknown command " + command, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main())
