#!/usr/bin/env python3
"""Writes the delivered sounds of the program folder's system directory: two ring bells
(a known and an unknown caller), the lift-the-handset prompt and the alarm. They are plain
synthesized tones, 16-bit mono wav, small enough to keep in the repository.
    tools/sounds/make_sounds.py data/program/system
"""
import math
import struct
import sys
import wave
from pathlib import Path

RATE = 22050


def tone(freqs, seconds, decay, volume=0.45):
    """A struck tone: the partials sounded together, fading out exponentially."""
    n = int(RATE * seconds)
    out = []
    for i in range(n):
        t = i / RATE
        env = math.exp(-decay * t) * min(1.0, i / (RATE * 0.004))
        s = sum(a * math.sin(2 * math.pi * f * t) for f, a in freqs)
        out.append(volume * env * s)
    return out


def silence(seconds):
    return [0.0] * int(RATE * seconds)


def write(path, samples):
    peak = max(1e-9, max(abs(s) for s in samples))
    scale = 32000 / peak if peak > 1.0 else 32000
    with wave.open(str(path), "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(b"".join(struct.pack("<h", int(s * scale)) for s in samples))


BELL = [(880, 1.0), (1760, 0.35), (2640, 0.15)]
LOW_BELL = [(660, 1.0), (1320, 0.3), (1980, 0.12)]

SOUNDS = {
    # A known caller: two quick bell strokes.
    "cti_bell_00.wav": tone(BELL, 0.35, 9) + tone(BELL, 0.6, 6),
    # A number not in the book: a lower bell, three strokes, so the two are told apart.
    "cti_bell_03.wav": tone(LOW_BELL, 0.3, 10) + tone(LOW_BELL, 0.3, 10) + tone(LOW_BELL, 0.6, 6),
    # Lift the handset: ding-dong.
    "cti_dingdong_00.wav": tone([(784, 1.0), (1568, 0.25)], 0.45, 5) + tone([(622, 1.0), (1244, 0.25)], 0.8, 4),
    # The alarm: four short beeps, twice.
    "alram01.wav": (tone([(1046, 1.0)], 0.09, 2) + silence(0.06)) * 4 + silence(0.35)
    + (tone([(1046, 1.0)], 0.09, 2) + silence(0.06)) * 4,
}


def main():
    folder = Path(sys.argv[1] if len(sys.argv) > 1 else ".")
    folder.mkdir(parents=True, exist_ok=True)
    for name, samples in SOUNDS.items():
        write(folder / name, samples)


if __name__ == "__main__":
    main()
