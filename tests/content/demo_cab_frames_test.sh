#!/usr/bin/env bash
# Draws the demo's cab of kq29-101 with the advanced renderer (validation on) in a scratch copy of content/, at 8:00
# (dawn) and at 12:00 on the first of January, and checks what the frames show of the cab's walls:
# - every wall pixel holds the walls' own colour in the G-buffer (nothing speckles it), and the shown walls are even:
#   inside their flat faces at most one pixel in twenty stands out from its neighbours by more than 3 grey steps
#   (a speckle makes most of them stand out; the sharp edges of the patches the sun throws through the windows,
#   a few in a hundred);
# - at dawn the walls are lit by the sky through the windows: their luminance is at least a twentieth of the sky's
#   (a grey wall lit by a sky of radiance L from one side reflects about albedo × L / 2, and the walls' albedo is
#   about 0.6; a cab left black gives almost nothing);
# - no validation message is logged.
#   demo_cab_frames_test.sh <demo_cab_frames program> <source folder>
set -u
program=$(realpath "$1")
source_dir=$2
# shellcheck source=scratch_content.sh
source "$source_dir/tests/content/scratch_content.sh"
enter_scratch_content
"$program" kq29demo.scn kq29-101 8:00 12:00 >"$work/facts.txt" 2>"$work/stderr.txt" ||
    fail "the frames were not drawn: $(cat "$work/stderr.txt")"

facts=$(cat "$work/facts.txt")
for time in 8:00 12:00; do
    line=$(grep "^frame $time " <<<"$facts")
    if [ -z "$line" ]; then
        fail "no frame at $time:
$facts"
        continue
    fi
    read -r _ _ _ walls _ exact _ _ _ uneven _ wall _ sky <<<"$line"
    [ "$walls" -ge 1000 ] || fail "at $time only $walls pixels show the cab's walls: $line"
    [ "$exact" -eq "$walls" ] || fail "at $time $((walls - exact)) of $walls wall pixels are not the walls' colour: $line"
    awk -v u="$uneven" 'BEGIN { exit !(u <= 0.05) }' || fail "at $time the walls are not even: $line"
    if [ "$time" = 8:00 ]; then
        awk -v w="$wall" -v s="$sky" 'BEGIN { exit !(s > 0 && w >= s / 20) }' ||
            fail "at dawn the walls are not lit by the sky: $line"
    fi
done
validation=$(grep -c "Validation" log.txt)
[ "$validation" -eq 0 ] || fail "$validation validation messages: $(grep "Validation" log.txt | sort | uniq -c | head -5)"
[ "$failures" -eq 0 ] || exit 1
echo "$facts"
