#!/usr/bin/env bash
# The test launcher ($1) passes a program's ending on and says how a failed one ended: its signal or its exit
# status, an out-of-memory kill counted meanwhile (here in a counter file the program itself raises, as the kernel
# would), and an X server that takes no connection any more.
set -u
launcher=$1
source "$(dirname "$0")/script_checks.sh"

# runs the launcher on a bash program text; its stderr in $work/err, its exit status in $status
run() {
    "$launcher" bash -c "$1" 2>"$work/err"
    status=$?
}
expect_line() {
    grep -q -- "$1" "$work/err" || fail "no \"$1\" in: $(cat "$work/err")"
}

run 'echo fine; exit 0'
[ "$status" -eq 0 ] || fail "a passing program ends with 0, not $status"
[ -s "$work/err" ] && fail "a passing program gets no report: $(cat "$work/err")"

run 'exit 3'
[ "$status" -eq 3 ] || fail "the exit status 3 is passed on, not $status"
expect_line "test-launcher: bash exited with status 3 after [0-9.]* s, peak resident memory [0-9]* MB$"

run 'kill -SEGV $$'
[ "$status" -eq $((128 + 11)) ] || fail "the launcher dies of the program's signal 11, not $status"
expect_line "died of signal 11 (Segmentation fault)"

echo "oom_kill 4" >"$work/counter"
export KQ29_OOM_COUNTER_FILE=$work/counter
run 'kill -KILL $$'
[ "$status" -eq $((128 + 9)) ] || fail "the launcher dies of the program's signal 9, not $status"
expect_line "died of signal 9 (Killed).*; no out-of-memory kill was counted meanwhile: another process sent the signal$"
run "echo 'oom_kill 5' >'$work/counter'; kill -KILL \$\$"
expect_line "died of signal 9 (Killed).*; the kernel's out-of-memory killer ended 1 process meanwhile (oom_kill in $work/counter)$"
unset KQ29_OOM_COUNTER_FILE

# a display whose server is gone: no socket of that number
number=$((5000 + $$ % 1000))
while [ -e "/tmp/.X11-unix/X$number" ]; do number=$((number + 1)); done
DISPLAY=:$number.0 run 'exit 1'
expect_line "exited with status 1 .*; the X server of display :$number.0 takes no connection any more$"
DISPLAY=otherhost:0 run 'exit 1'
grep -q "X server" "$work/err" && fail "a display on another machine is not looked at: $(cat "$work/err")"

"$launcher" /nonexistent/program 2>"$work/err"
status=$?
[ "$status" -eq 127 ] || fail "a program that cannot start gives 127, not $status"
expect_line "test-launcher: /nonexistent/program cannot start"

if [ $failures -ne 0 ]; then
    exit 1
fi
echo "all checks passed"
