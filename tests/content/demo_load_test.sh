#!/usr/bin/env bash
# Loads the demo scenario with the scenario reader in a scratch copy of content/ (so that no log or region cache
# lands in the source tree) and checks what the load placed: no "Bad " line in errors.txt, both trains on their
# tracks with every vehicle coupled to the next, the player's locomotive the one "humanctrlvehicle" names, and the
# driver of the other train in charge of it.
#   demo_load_test.sh <demo_load program> <source folder>
set -u
program=$(realpath "$1")
source_dir=$2
# shellcheck source=scratch_content.sh
source "$source_dir/tests/content/scratch_content.sh"
enter_scratch_content
"$program" kq29demo.scn kq29-101 >"$work/facts.txt" 2>"$work/stderr.txt" || fail "the load failed: $(cat "$work/stderr.txt")"

# errors.txt is made by the first error line only
if [ -f errors.txt ] && grep -q "Bad " errors.txt; then
    fail "errors.txt holds Bad lines: $(grep "Bad " errors.txt | head -20)"
fi
facts=$(cat "$work/facts.txt")
for line in \
    "vehicle kq29-101 a_station kq29-101a 3" "vehicle kq29-101a a_station kq29-101b 3" \
    "vehicle kq29-101b a_station kq29-101c 3" "vehicle kq29-101c a_station - 0" \
    "vehicle kq29-202 b_station kq29-202a 3" "vehicle kq29-202a b_station kq29-202b 3" \
    "vehicle kq29-202b b_station - 0" \
    "human kq29-101"; do
    grep -qxF "$line" <<<"$facts" || fail "no line \"$line\" in what the load placed:
$facts"
done
grep -q "^driver kq29-202 in-charge " <<<"$facts" || fail "the driver of kq29-202 is not in charge of its train:
$facts"
[ -f scenery/kq29demo.sbt ] || fail "no region cache written beside the scenario"

if [ $failures -ne 0 ]; then
    exit 1
fi
echo "all checks passed"
