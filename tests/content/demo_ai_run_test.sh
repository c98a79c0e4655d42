#!/usr/bin/env bash
# Runs the demo with nobody in a cab in a scratch copy of content/: the computer-driven train kq29-202 stands at
# Millbrook until its departure at 8:02 and its signal clears, then leaves for Southend and stops there.
#   demo_ai_run_test.sh <demo_ai_run program> <source folder>
set -u
program=$(realpath "$1")
source_dir=$2
# shellcheck source=scratch_content.sh
source "$source_dir/tests/content/scratch_content.sh"
enter_scratch_content
"$program" kq29demo.scn kq29-202 300 b_southend_cell >"$work/facts.txt" 2>"$work/stderr.txt" || fail "the run failed: $(cat "$work/stderr.txt")"

facts=$(cat "$work/facts.txt")
# ready (engine prepared, Obey_train = 128) and standing just before the departure
grep -q "^at 08:01:50 speed 0.00 order 128 " <<<"$facts" || fail "the train was not standing ready before its departure:
$facts"
# under way within a minute of it, above 10 km/h
grep -Eq "^at 08:0[23]:[0-9]{2} speed ([1-9][0-9]+)\." <<<"$facts" || fail "the train did not leave after its departure:
$facts"
# and half a kilometre down the line, past Southend's stop, by the end of the run
odometer=$(grep "^at " <<<"$facts" | tail -n 1 | sed -n 's/.* odometer \([0-9.]*\)$/\1/p')
awk -v km="${odometer:-0}" 'BEGIN { exit !(km >= 0.5) }' || fail "the train ran only ${odometer:-0} km:
$facts"
# stopped at Southend with its head at the stop point, give or take 10 m
head=$(sed -n 's/^stop [0-9:]* head \([-0-9.]*\)$/\1/p' <<<"$facts")
awk -v m="${head:-999}" 'BEGIN { exit !(m >= -10.0 && m <= 10.0) }' || fail "stopped ${head:-?} m off Southend's stop:
$facts"
! grep -q "^Bad " "$work/content/errors.txt" 2>/dev/null || fail "errors: $(grep "^Bad " "$work/content/errors.txt")"

if [ $failures -ne 0 ]; then
    exit 1
fi
echo "all checks passed"
