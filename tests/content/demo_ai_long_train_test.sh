#!/usr/bin/env bash
# A locomotive with ten coaches driven by the computer over the demo line to a timetable, with nobody in a cab: in a
# scratch copy of content/ the second train becomes kq29-210, placed north of Millbrook on track B (the station track
# is shorter than the train), with a timetable of its own: Millbrook at 8.01, away at 8.02, Southend at 8.04. The
# signal before Millbrook stands clear (its approach launcher answers to the player's train only). The run is judged
# on the whole train: never above the limit of a track under it, no harsh braking, a stop at Millbrook with the head
# at its stop point, the departure not before 8:02 and the train on its way to Southend after it.
#   demo_ai_long_train_test.sh <demo_ai_run program> <source folder>
set -u
program=$(realpath "$1")
source_dir=$2
# shellcheck source=scratch_content.sh
source "$source_dir/tests/content/scratch_content.sh"
enter_scratch_content
python3 - <<'PY' || fail "the scenario could not be rewritten"
import re
path = "scenery/kq29demo.scn"
text = open(path).read()
start = text.index("trainset kq29_202")
end = text.index("endtrainset", start)
train = ["trainset kq29_210 b_04 280 0.5\n",
         "node -1 0 kq29-210 dynamic kq29demo/e1 none e1 0 headdriver 3 0 enddynamic\n"]
for i in range(10):
    train.append(f"node -1 0 kq29-210c{i} dynamic kq29demo/c1 none c1 0 nobody {3 if i < 9 else 0} 0 enddynamic\n")
open(path, "w").write(text[:start] + "".join(train) + text[end:])
timetable = open("scenery/kq29_202.txt").read().replace("kq29_202", "kq29_210")
timetable = timetable.replace("[ 0.600 | 60 | Millbrook | 2 | | ]", "[ 0.600 | 60 | Millbrook | 2 8.01 | | ]")
open("scenery/kq29_210.txt", "w").write(timetable)
signals = "scenery/kq29demo/signals.scm"
cells = open(signals).read()
cleared = re.sub(r"(node -1 0 b1_cell memcell \S+ \S+ \S+ SetVelocity) 0 0", r"\1 60 60", cells)
assert cleared != cells
open(signals, "w").write(cleared)
PY

"$program" kq29demo.scn kq29-210 420 b_millbrook_cell >"$work/facts.txt" 2>"$work/stderr.txt" ||
    fail "the run failed: $(cat "$work/stderr.txt")"
facts=$(cat "$work/facts.txt")
figure() { sed -n "s/^$1 \\([-0-9.]*\\).*/\\1/p" <<<"$facts"; }
overspeed=$(figure overspeed)
deceleration=$(figure deceleration)
awk -v v="${overspeed:-99}" 'BEGIN { exit !(v <= 2.0) }' || fail "above a track's limit by ${overspeed:-?} km/h:
$facts"
awk -v a="${deceleration:-99}" 'BEGIN { exit !(a <= 1.5) }' || fail "braked at ${deceleration:-?} m/s²:
$facts"
stop=$(sed -n 's/^stop \([0-9:]*\) head .*/\1/p' <<<"$facts")
[[ "$stop" > "08:01:00" && "$stop" < "08:02:30" ]] || fail "no stop at Millbrook about its time (stop ${stop:-none}):
$facts"
# with its head at Millbrook's stop point, give or take 10 m
head=$(sed -n 's/^stop [0-9:]* head \([-0-9.]*\)$/\1/p' <<<"$facts")
awk -v m="${head:-999}" 'BEGIN { exit !(m >= -10.0 && m <= 10.0) }' || fail "stopped ${head:-?} m off Millbrook's stop:
$facts"
grep -q "^at 08:01:50 .* station 1 " <<<"$facts" || fail "past Millbrook before its departure:
$facts"
odometer=$(grep "^at 08:04:00 " <<<"$facts" | sed -n 's/.* odometer \([0-9.]*\)$/\1/p')
awk -v km="${odometer:-0}" 'BEGIN { exit !(km >= 0.8) }' || fail "only ${odometer:-0} km run by 8:04:
$facts"
! grep -q "^Bad " "$work/content/errors.txt" 2>/dev/null || fail "errors: $(grep "^Bad " "$work/content/errors.txt")"

if [ $failures -ne 0 ]; then
    exit 1
fi
echo "all checks passed"
tail -n 3 "$work/facts.txt"
