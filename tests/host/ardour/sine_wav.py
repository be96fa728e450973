#!/usr/bin/env python3
"""The test sine (data/scripts/vlk_test_sine.lua at its defaults) as float WAV
files, for renders of Ardour sessions that play it.

sine_wav.py write OUT.wav SECONDS  writes the sine as a session plays it from
                                   the transport's start (48 kHz, stereo)
sine_wav.py difference A.wav B.wav prints how far below A's RMS (dB) the
                                   difference of A and B lies, from second 1 on,
                                   with B shifted to fit A best: Ardour's render
                                   starts where its latency compensation puts
                                   it, and a steady sine's period of 128 samples
                                   makes any further shift the same
"""
import math
import struct
import sys

RATE, FREQUENCY, GAIN_DB, PERIOD = 48000, 375, -1, 128


def write(path, seconds):
    amp = 10 ** (GAIN_DB / 20)
    frames = int(RATE * seconds)
    samples = b"".join(struct.pack("<ff", v, v) for v in
                       (amp * math.sin(((n * FREQUENCY / RATE) % 1.0) * 2 * math.pi) for n in range(frames)))
    with open(path, "wb") as f:
        f.write(b"RIFF" + struct.pack("<I", 36 + len(samples)) + b"WAVEfmt ")
        f.write(struct.pack("<IHHIIHH", 16, 3, 2, RATE, RATE * 8, 8, 32))
        f.write(b"data" + struct.pack("<I", len(samples)) + samples)


def first_channel(path):
    """A float WAV file's first channel."""
    with open(path, "rb") as f:
        data = f.read()
    at, channels, body = 12, None, None
    while at + 8 <= len(data):
        kind, size = data[at:at + 4], struct.unpack("<I", data[at + 4:at + 8])[0]
        if kind == b"fmt ":
            tag, channels = struct.unpack("<HH", data[at + 8:at + 12])
            bits = struct.unpack("<H", data[at + 22:at + 24])[0]
            if bits != 32 or tag not in (3, 0xFFFE):
                sys.exit(f"{path} is not a 32-bit float WAV file")
        elif kind == b"data":
            body = data[at + 8:at + 8 + size]
        at += 8 + size + (size & 1)
    if channels is None or body is None:
        sys.exit(f"{path} is not a WAV file")
    return struct.unpack(f"<{len(body) // 4}f", body[:len(body) // 4 * 4])[::channels]


def difference(path_a, path_b):
    a, b = first_channel(path_a), first_channel(path_b)
    start, length = RATE, RATE // 5
    if min(len(a), len(b)) < start + length + PERIOD:
        sys.exit("the files are too short")
    level = sum(x * x for x in a[start:start + length])
    rest = min(sum((x - y) ** 2 for x, y in zip(a[start:start + length], b[start + shift:start + shift + length]))
               for shift in range(PERIOD))
    if level == 0:
        sys.exit(f"{path_a} is silent")
    print(f"{10 * math.log10(max(rest, 1e-30) / level):.1f}")


if __name__ == "__main__":
    if len(sys.argv) == 4 and sys.argv[1] == "write":
        write(sys.argv[2], float(sys.argv[3]))
    elif len(sys.argv) == 4 and sys.argv[1] == "difference":
        difference(sys.argv[2], sys.argv[3])
    else:
        sys.exit(__doc__)
