#!/usr/bin/env python3
"""Writes the host's notification chime: two soft bell tones, rising, as
16-bit mono PCM. Run once after changing it; the .wav is committed.

    python3 scripts/make_notification_sound.py [output.wav]
"""
import math
import struct
import sys
import wave

RATE = 16000
LENGTH = 0.42  # seconds
# (start in seconds, frequency in Hz): A5, then E6 a fifth above.
NOTES = [(0.0, 880.0), (0.12, 1318.5)]
# Bell-like partials: the fundamental, a quieter octave, a faint twelfth.
PARTIALS = [(1.0, 1.0), (2.0, 0.35), (3.0, 0.12)]
PEAK = 0.45  # of full scale, so the chime is never harsh


def sample(t):
    value = 0.0
    for start, freq in NOTES:
        dt = t - start
        if dt < 0:
            continue
        attack = min(1.0, dt / 0.004)  # 4 ms rise: no click
        decay = math.exp(-dt * 9.0)
        for ratio, level in PARTIALS:
            value += attack * decay * level * math.sin(2 * math.pi * freq * ratio * dt)
    return value


def main():
    path = sys.argv[1] if len(sys.argv) > 1 else "src/host/sounds/notification.wav"
    count = int(RATE * LENGTH)
    raw = [sample(i / RATE) for i in range(count)]
    # Fade the last 30 ms to silence.
    fade = int(RATE * 0.03)
    for i in range(fade):
        raw[count - 1 - i] *= i / fade
    scale = PEAK * 32767 / max(abs(v) for v in raw)
    frames = b"".join(struct.pack("<h", int(round(v * scale))) for v in raw)
    with wave.open(path, "wb") as out:
        out.setnchannels(1)
        out.setsampwidth(2)
        out.setframerate(RATE)
        out.writeframes(frames)


if __name__ == "__main__":
    main()
