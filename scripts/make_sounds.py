#!/usr/bin/env python3
"""Synthesises the four interface sound effects into assets/sounds/.

16-bit mono PCM at 22050 Hz, a few kilobytes each. The output is deterministic, so running
this again reproduces the committed files byte for byte.

    python3 scripts/make_sounds.py [output-dir]
"""
import math
import os
import struct
import sys
import wave

RATE = 22050


class Noise:
    """Small linear congruential generator: the same noise on every machine and Python."""

    def __init__(self, seed):
        self.state = seed

    def next(self):
        self.state = (self.state * 1103515245 + 12345) & 0x7FFFFFFF
        return self.state / 0x3FFFFFFF - 1.0


def samples(seconds):
    return int(RATE * seconds)


def envelope(i, n, attack=0.002, release=0.004):
    """Short linear fade in and out so no effect starts or stops with a click of its own."""
    a = max(1, samples(attack))
    r = max(1, samples(release))
    return min(1.0, i / a, (n - 1 - i) / r)


def tap():
    n = samples(0.045)
    noise = Noise(7)
    out = []
    lp = 0.0
    for i in range(n):
        t = i / RATE
        lp += 0.35 * (noise.next() - lp)  # softened noise for the body of the click
        body = lp * math.exp(-t / 0.006)
        tone = math.sin(2 * math.pi * 1750 * t) * math.exp(-t / 0.010)
        out.append((0.6 * body + 0.5 * tone) * envelope(i, n, attack=0.0005))
    return out


def tick():
    n = samples(0.025)
    noise = Noise(11)
    out = []
    for i in range(n):
        t = i / RATE
        tone = math.sin(2 * math.pi * 3200 * t) * math.exp(-t / 0.004)
        snap = noise.next() * math.exp(-t / 0.0012)
        out.append((0.7 * tone + 0.3 * snap) * envelope(i, n, attack=0.0003))
    return out


def wheel():
    # A spinning ratchet: clicks that speed up, over a low rumble.
    n = samples(0.2)
    noise = Noise(23)
    out = [0.0] * n
    lp = 0.0
    for i in range(n):
        lp += 0.08 * (noise.next() - lp)
        out[i] = 1.2 * lp
    t = 0.0
    gap = 0.022
    while t < 0.19:
        start = samples(t)
        for k in range(samples(0.008)):
            j = start + k
            if j >= n:
                break
            tk = k / RATE
            out[j] += 0.55 * math.sin(2 * math.pi * 2400 * tk) * math.exp(-tk / 0.0018)
        t += gap
        gap = max(0.011, gap * 0.9)
    return [s * envelope(i, n, attack=0.01, release=0.04) for i, s in enumerate(out)]


def coins():
    n = samples(0.28)
    out = [0.0] * n
    # Two bright bell notes, the second a fifth above, with inharmonic partials like metal.
    for start, freq in ((0.0, 1318.5), (0.07, 1975.5)):
        s0 = samples(start)
        for k in range(n - s0):
            tk = k / RATE
            decay = math.exp(-tk / 0.07)
            v = (math.sin(2 * math.pi * freq * tk)
                 + 0.45 * math.sin(2 * math.pi * freq * 2.76 * tk) * math.exp(-tk / 0.03)
                 + 0.25 * math.sin(2 * math.pi * freq * 5.40 * tk) * math.exp(-tk / 0.015))
            out[s0 + k] += 0.45 * v * decay
    return [s * envelope(i, n, attack=0.001, release=0.02) for i, s in enumerate(out)]


def write(path, data, peak=0.6):
    top = max(abs(s) for s in data) or 1.0
    frames = b"".join(struct.pack("<h", int(round(s / top * peak * 32767))) for s in data)
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(frames)


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    out_dir = sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, "assets", "sounds")
    os.makedirs(out_dir, exist_ok=True)
    for name, make in (("tap", tap), ("tick", tick), ("wheel", wheel), ("coins", coins)):
        path = os.path.join(out_dir, name + ".wav")
        write(path, make())
        print(f"{path}: {os.path.getsize(path)} bytes")


if __name__ == "__main__":
    main()
