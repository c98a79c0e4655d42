#!/usr/bin/env bash
# Writes the test sounds of this folder: stereo.wav with Python's wave module (sample values the tests know by
# heart, the most negative one among them), stereo.flac from it and tone.ogg with sox, and a mono WAV for the
# definitions. Run from anywhere; the files land beside this script.
set -euo pipefail
cd "$(dirname "$0")"

python3 - <<'PY'
import struct
import wave

# (left, right) frames; the tests expect each frame's mean scaled by 32767/32768, rounded, never -32768
frames = [(-32768, -32768), (32767, 32767), (1000, -1000), (100, 300), (-32768, 0), (0, 0)]
with wave.open('stereo.wav', 'wb') as out:
    out.setnchannels(2)
    out.setsampwidth(2)
    out.setframerate(8000)
    out.writeframes(b''.join(struct.pack('<hh', left, right) for left, right in frames))

# 400 frames of a quiet ramp, mono, 11025 Hz: the sound the definitions play
with wave.open('click.wav', 'wb') as out:
    out.setnchannels(1)
    out.setsampwidth(2)
    out.setframerate(11025)
    out.writeframes(b''.join(struct.pack('<h', i * 10) for i in range(400)))
PY

sox stereo.wav stereo.flac
# a quarter of a second of 440 Hz at half scale on both channels
sox -n -r 22050 -c 2 tone.ogg synth 0.25 sine 440 vol 0.5
