#!/usr/bin/env bash
# Runs the demo with nobody in a cab in a scratch copy of content/: the computer-driven train kq29-202 stands at
# Millbrook until its departure at 8:02 and its signal clears, then leaves for Southend.
#   demo_ai_run_test.sh <demo_ai_run program> <source folder>
set -u
program=$(realpath "$1")
source_dir=$2
# shellcheck source=../support/script_checks.sh
source "$source_dir/tests/support/script_checks.sh"

cp -r "$source_dir/content" "$work/content"
rm -f "$work/content/log.txt" "$work/content/errors.txt" "$work/content/scenery/"*.sbt
cd "$work/content" || exit 1
"$program" kq29demo.scn kq29-202 240 >"$work/facts.txt" 2>"$work/stderr.txt" || fail "the run failed: $(cat "$work/stderr.txt")"

facts=$(cat "$work/facts.txt")
grep -q "^at 08:01:50 speed 0.00 " <<<"$facts" || fail "the train left before its departure:
$facts"
grep -Eq "^at 08:0[34]:[0-9]{2} speed ([1-9][0-9]*|0\.[0-9]*[1-9][0-9]*)" <<<"$facts" ||
    fail "the train did not leave after its departure:
$facts"

if [ $failures -ne 0 ]; then
    exit 1
fi
echo "all checks passed"
