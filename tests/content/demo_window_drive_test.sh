#!/usr/bin/env bash
# Drives the demo as a user does: the simulator started on the demo in the cab of kq29-101, in a scratch copy of
# content/ on a display of its own (Xvfb), and the README's start-up sequence typed into its window (xdotool):
# battery, front pantograph, the main switch held two seconds, reverser forward, the train brake to running, then the
# master controller up notch by notch. The speed comes from the program's motion telemetry, a UDP record a frame that
# the settings file turns on towards this script. The train must pass 40 km/h; the controller then goes back to zero
# and the train brake stops it. With KQ29_KEEP_SCRATCH set the scratch folder stays, with a screenshot at 40 km/h.
#   demo_window_drive_test.sh <kq29 program> <source folder>
set -u
# a display of its own: the keys go to the window that has the focus, which other programs' windows would take
if [ -z "${KQ29_OWN_DISPLAY:-}" ]; then
    KQ29_OWN_DISPLAY=1 exec xvfb-run -a -n $((200 + $$ % 700)) -s "-screen 0 1280x720x24" bash "$0" "$@"
fi
program=$(realpath "$1")
source_dir=$2
# shellcheck source=scratch_content.sh
source "$source_dir/tests/content/scratch_content.sh"
die() {
    fail "$@"
    exit 1
}
command -v xdotool >/dev/null || die "xdotool is missing (tools/install-deps.sh installs it)"
enter_scratch_content

# the telemetry's listener: a line "seconds simulated-seconds speed" for every record, the speed in km/h
port_file=$work/port
speeds=$work/speeds.txt
python3 - "$port_file" "$speeds" <<'PY' &
import socket, struct, sys, time
listener = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
listener.bind(("127.0.0.1", 0))
open(sys.argv[1], "w").write(str(listener.getsockname()[1]))
start = time.monotonic()
with open(sys.argv[2], "w", buffering=1) as out:
    while True:
        record, _ = listener.recvfrom(64)
        if len(record) == 48:
            simulated, speed = struct.unpack_from("<2f", record, 0)
            out.write(f"{time.monotonic() - start:.2f} {simulated:.2f} {abs(speed) * 3.6:.2f}\n")
PY
listener=$!
for _ in $(seq 50); do [ -s "$port_file" ] && break; sleep 0.1; done
[ -s "$port_file" ] || die "the telemetry listener did not start"
echo "motiontelemetry udp 127.0.0.1 $(cat "$port_file") 0.2 no no no 1" >> kq29.ini

"$program" -s kq29demo.scn -v kq29-101 > "$work/stdout.txt" 2> "$work/stderr.txt" &
simulator=$!
stop() {
    kill "$simulator" "$listener" 2>/dev/null
    wait "$simulator" "$listener" 2>/dev/null
    if [ -n "${KQ29_KEEP_SCRATCH:-}" ]; then
        echo "scratch folder kept: $work"
    else
        rm -rf "$work"
    fi
}
trap stop EXIT

# the window's title names the vehicle once its cab is entered; the telemetry runs from the driving mode's start
window=$(timeout 180 xdotool search --sync --name "kq29-101 @" | head -1)
[ -n "$window" ] || die "the cab of kq29-101 was not entered within 180 s: $(tail -3 "$work/stderr.txt")"
for _ in $(seq 60); do [ -s "$speeds" ] && break; sleep 0.5; done
[ -s "$speeds" ] || die "no telemetry from the driving mode"
xdotool windowfocus --sync "$window"
key() { xdotool key --delay 100 "$@"; sleep 0.5; }
received() { grep -c "kq29-101 received command: \[$1\]" log.txt; }
# a key typed until the cab has received its command, as a driver presses again what did not take: the first
# keys may reach the window before it takes them
press() { # command, then the program that types the key
    local command=$1 before
    shift
    before=$(received "$command")
    for attempt in 1 2 3; do
        if [ "$attempt" -gt 1 ]; then
            echo "again: $command ($*)"
            xdotool windowfocus --sync "$window" mousemove --window "$window" 100 100
        fi
        "$@"
        for _ in $(seq 20); do
            [ "$(received "$command")" -gt "$before" ] && { sleep 0.5; return; }
            sleep 0.5
        done
    done
    fail "the cab did not receive $command ($*)"
}
hold_m() { xdotool keydown m; sleep 2; xdotool keyup m; }
speed_now() { tail -1 "$speeds" | cut -d' ' -f3; }
simulated_now() { tail -1 "$speeds" | cut -d' ' -f2; }
# waits for that many seconds of simulated time: on a busy machine the frames may take longer than the second of
# simulated time a frame goes at the most, and the simulation falls behind the clock
simulate() {
    local until
    until=$(awk -v now="$(simulated_now)" -v wait="$1" 'BEGIN { print now + wait }')
    for _ in $(seq $(($1 * 8))); do
        awk -v now="$(simulated_now)" -v until="$until" 'BEGIN { exit !(now >= until) }' && return
        sleep 0.5
    done
}

press batterytoggle xdotool key --delay 100 j               # battery on
press pantographtogglefront xdotool key --delay 100 p       # front pantograph up
simulate 20                                         # the tank lifts the arms to the wire
press linebreakertoggle hold_m                       # the main switch held closed for two seconds
simulate 2
press reverserincrease xdotool key --delay 100 d            # reverser forward
press trainbrakerelease xdotool key --delay 100 KP_6        # train brake to running
simulate 60                                         # the brake pipe charges and the brakes release
press mastercontrollerincrease xdotool key --delay 100 KP_Add   # notch 1
simulate 5
for _ in 1 2 3 4 5; do press mastercontrollerincrease xdotool key --delay 100 KP_Add; simulate 1; done
top=0
started=$(simulated_now)
for _ in $(seq 600); do
    awk -v now="$(simulated_now)" -v started="$started" 'BEGIN { exit !(now < started + 150) }' || break
    top=$(awk -v top="$top" -v now="$(speed_now)" 'BEGIN { print (now > top ? now : top) }')
    awk -v top="$top" 'BEGIN { exit !(top > 40) }' && break
    kill -0 "$simulator" 2>/dev/null || break
    sleep 0.5
done
import -window root "$work/driving.png" 2>/dev/null
for _ in 1 2 3 4 5 6 7; do key KP_Subtract; done
key KP_2       # full service brake
simulate 20
kill -0 "$simulator" 2>/dev/null || fail "the simulator ended while driven: $(tail -5 "$work/stderr.txt")"
awk -v top="$top" 'BEGIN { exit !(top > 40) }' ||
    fail "the train did not pass 40 km/h (top $top km/h); the last speeds: $(tail -3 "$speeds" | tr '\n' ' ')"
last=$(speed_now)
awk -v last="$last" -v top="$top" 'BEGIN { exit !(last < top) }' || fail "the train brake did not slow it ($last km/h)"
if [ "$failures" -gt 0 ]; then
    # what the cab received, in order and counted, and the program's last words
    echo "the commands kq29-101 received:"
    grep -o "kq29-101 received command: .*" log.txt | uniq -c | sed 's/^/  /'
    echo "the log's last lines:"
    tail -15 log.txt | sed 's/^/  /'
    tail -5 "$work/stderr.txt" | sed 's/^/  /'
fi
echo "top speed $top km/h; $last km/h 20 s into the full service brake; screenshot $work/driving.png"
exit $((failures > 0))
