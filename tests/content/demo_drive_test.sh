#!/usr/bin/env bash
# Drives the demo's locomotive kq29-101 from its cab in a scratch copy of content/: after the driver switches the
# cab on, the reverser goes forward, the train brake handle to running and the master controller up three notches,
# each by the command its key posts.
#   demo_drive_test.sh <demo_drive program> <source folder>
set -u
program=$(realpath "$1")
source_dir=$2
# shellcheck source=../support/script_checks.sh
source "$source_dir/tests/support/script_checks.sh"

cp -r "$source_dir/content" "$work/content"
rm -f "$work/content/log.txt" "$work/content/errors.txt" "$work/content/scenery/"*.sbt
cd "$work/content" || exit 1
"$program" kq29demo.scn kq29-101 10 3 >"$work/facts.txt" 2>"$work/stderr.txt" || fail "the drive failed: $(cat "$work/stderr.txt")"

facts=$(cat "$work/facts.txt")
grep -qxF "entered kq29-101" <<<"$facts" || fail "the vehicle was not entered:
$facts"
grep -q "^at 0 speed [0-9.]* controller 3 reverser 1 handle 0 cab 1 " <<<"$facts" ||
    fail "the controls did not follow the commands:
$facts"
for command in cabactivationenable reverserforward trainbrakerelease mastercontrollerincrease; do
    grep -qF "kq29-101 received command: [$command]" log.txt || fail "no \"$command\" in log.txt"
done

if [ $failures -ne 0 ]; then
    exit 1
fi
echo "all checks passed"
