#!/usr/bin/env bash
# Drives the demo's locomotive kq29-101 from its cab in a scratch copy of content/, by the commands of the keys that
# the README's start-up sequence names: the cab on as it is entered, battery, front pantograph up, the main switch held
# closed, reverser forward, train brake released; once the brakes are off the master controller goes
# up notch by notch, the train runs past 40 km/h, the controller goes back to zero and the train brake stops it.
#   demo_drive_test.sh <demo_drive program> <source folder>
set -u
program=$(realpath "$1")
source_dir=$2
# shellcheck source=scratch_content.sh
source "$source_dir/tests/content/scratch_content.sh"
enter_scratch_content
up=() down=()
for _ in 1 2 3 4 5 6; do
    up+=(mastercontrollerincrease)
done
for _ in 1 2 3 4 5 6 7; do
    down+=(mastercontrollerdecrease)
done
"$program" kq29demo.scn kq29-101 \
    batterytoggle pantographtogglefront wait=20 linebreakertoggle@3 wait=30 \
    reverserincrease trainbrakerelease wait=60 \
    mastercontrollerincrease wait=5 "${up[@]}" wait=80 \
    "${down[@]}" trainbrakefullservice wait=60 \
    >"$work/facts.txt" 2>"$work/stderr.txt" || fail "the drive failed: $(cat "$work/stderr.txt")"

facts=$(cat "$work/facts.txt")
grep -qxF "entered kq29-101" <<<"$facts" || fail "the vehicle was not entered:
$facts"
# the cab switched on, the battery on, the pantograph at the wire's 3000 V before the main switch closed
grep -q "^at 20 .* cab 1 battery 1 pantograph 3000 mains 0 " <<<"$facts" ||
    fail "the pantograph did not reach the live wire:
$facts"
grep -q "^at 33 .* mains 1 compressor 1 " <<<"$facts" || fail "the main switch did not close:
$facts"
# the brakes are off before the driver takes power: the pipe charged, the cylinder empty
grep -q "^at 113 .* reverser 1 handle 0 .* cylinder 0\.[01][0-9] pipe 4\.9[0-9]$" <<<"$facts" ||
    fail "the brakes did not release:
$facts"
top=$(sed -n 's/^top //p' <<<"$facts")
awk -v top="$top" 'BEGIN { exit !(top > 40.0) }' || fail "the train ran no faster than $top km/h:
$facts"
last=$(grep "^at " <<<"$facts" | tail -n 1)
grep -q " speed 0\.00 controller 0 .* handle 5 " <<<"$last" || fail "the train brake did not stop the train:
$facts"
for command in batterytoggle pantographtogglefront linebreakertoggle reverserincrease \
    trainbrakerelease mastercontrollerincrease mastercontrollerdecrease trainbrakefullservice; do
    grep -qF "kq29-101 received command: [$command]" log.txt || fail "no \"$command\" in log.txt"
done
if grep -h "Bad " log.txt errors.txt 2>/dev/null; then
    fail "the drive logged a \"Bad \" line"
fi

if [ $failures -ne 0 ]; then
    exit 1
fi
echo "all checks passed"
