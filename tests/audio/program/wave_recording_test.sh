#!/usr/bin/env bash
# Real sound through OpenAL Soft's wave-file writer: one second of a 440 Hz tone made with sox is played by the
# program's audio renderer, and the recording must hold it: its loudest frequency within 5 Hz of 440, its level
# above -30 dBFS, and as long as the tone.
#   wave_recording_test.sh <tone player>
set -euo pipefail
player=$1
# OpenAL Soft's header is read alike without sox's remark on it
export SOX_OPTS=-V1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

fail() {
  echo "wave recording: $*" >&2
  exit 1
}

mkdir sounds
sox -n -r 22050 -c 1 -b 16 sounds/tone.wav synth 1 sine 440 vol 0.5
cat > alsoft.conf <<CONF
[general]
drivers = wave
[wave]
file = $work/recorded.wav
CONF

# played as recorded: no pitch drawn at random
ALSOFT_CONF=$work/alsoft.conf ALSOFT_DRIVERS=wave "$player" "{ soundmain: tone pitchvariation: 0 }" 10 ||
  fail "the tone player failed ($?)"
[ -s recorded.wav ] || fail "nothing was recorded"
echo "recorded: $(soxi -V1 -c recorded.wav) channels, $(soxi -V1 -r recorded.wav) Hz, $(soxi -V1 -D recorded.wav) s"

# the sound alone: silence cut from both ends, the channels mixed
sox recorded.wav tone.wav remix - silence 1 0.01 0.1% reverse silence 1 0.01 0.1% reverse
duration=$(soxi -D tone.wav)
# the loudest bin of the spectrum, 2 Hz wide at 8 kHz
frequency=$(sox tone.wav -n rate 8000 stat -freq 2>&1 |
  awk 'NF == 2 && $1 ~ /^[0-9.]+$/ && $2 > best { best = $2; found = $1 } END { print found }')
level=$(sox tone.wav -n stats 2>&1 | awk '/^RMS lev dB/ { print $4 }')
echo "tone: ${duration} s, ${frequency} Hz, RMS ${level} dBFS"

awk -v f="$frequency" 'BEGIN { exit !(f >= 435 && f <= 445) }' || fail "dominant frequency $frequency Hz, not 440"
awk -v l="$level" 'BEGIN { exit !(l > -30) }' || fail "level $level dBFS, not above -30"
awk -v d="$duration" 'BEGIN { exit !(d >= 0.9 && d <= 1.1) }' || fail "tone of $duration s, not one second"
