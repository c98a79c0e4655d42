#!/usr/bin/env bash
# Runs the built program in scratch folders and checks its exit codes, what it prints and what reaches its log files.
#   program_test.sh entry   <kq29> <kq29 with test renderer>   no display needed (usage, model conversion)
#   program_test.sh startup <kq29> <kq29 with test renderer>   needs a display (window, renderer, network, shutdown)
set -u
mode=$1
# the cases run in folders of their own: a program named from the current folder is found from there too
kq29=$(realpath -- "$2")
with_renderer=$(realpath -- "$3")
# shellcheck source=../../support/script_checks.sh
source "$(dirname "$0")/../../support/script_checks.sh"

# run_for <seconds> <case> <program> <arguments...>: runs in $work/<case>, which may already hold a kq29.ini, within
# the time limit (a run that is meant to last ends with 124); the exit code and the seconds taken are kept beside
# what the program printed
run_for() {
    local seconds=$1 name=$2 start
    shift 2
    mkdir -p "$work/$name"
    start=$SECONDS
    (cd "$work/$name" && timeout "$seconds" "$@" >stdout.txt 2>stderr.txt)
    echo $? >"$work/$name/rc"
    echo $((SECONDS - start)) >"$work/$name/seconds"
}
run() { run_for 60 "$@"; }
rc() { cat "$work/$1/rc"; }
has() { grep -qF -- "$3" "$work/$1/$2" 2>/dev/null; }
ini() {
    mkdir -p "$work/$1"
    printf '%s\n' "${@:2}" >"$work/$1/kq29.ini"
}
# in_order <case> <file> <text...>: each text is found on a line after the previous one
in_order() {
    local name=$1 file=$2 line=0 found
    shift 2
    for text in "$@"; do
        found=$(tail -n +$((line + 1)) "$work/$name/$file" | grep -nF -m1 -- "$text" | cut -d: -f1)
        if [ -z "$found" ]; then
            return 1
        fi
        line=$((line + found))
    done
}

if [ "$mode" = entry ]; then
    unset DISPLAY WAYLAND_DISPLAY
    usage=" [-s sceneryfilepath] [-v vehiclename]"

    for case in "x:-x" "six:-e3d in.t3d out.e3d 0 0 extra" "capital:-E3D in.t3d out.e3d 0 0" "four:-e3d in.t3d out.e3d 0"; do
        name=${case%%:*}
        # shellcheck disable=SC2086
        run "$name" "$kq29" ${case#*:}
        [ "$(rc "$name")" != 0 ] || fail "$name: exit code 0 after a usage error"
        has "$name" stdout.txt "usage: $kq29$usage" || fail "$name: no usage line"
    done

    # the settings file is not read here: its "debuglog 0" would keep the log files from being written
    ini convert "debuglog 0"
    run convert "$kq29" -e3d in.t3d out.e3d 0 0
    [ "$(rc convert)" != 0 ] || fail "convert: exit code 0 without an input model"
    has convert log.txt 'Loading text format 3d model data from "in.t3d"...' || fail "convert: loading line not in log.txt"
    has convert errors.txt "Bad model: " || fail "convert: failure not in errors.txt"
    ! has convert log.txt "glfw" || fail "convert: touched the window system"
    ! has convert stdout.txt "usage:" || fail "convert: usage line"

    run converted "$with_renderer" -e3d in.t3d out.e3d 4 1
    [ "$(rc converted)" = 0 ] || fail "converted: exit code $(rc converted)"
    in_order converted log.txt "conversion step: read in.t3d vehicle with the null renderer" \
        "conversion step: init with the null renderer" "conversion step: write out.e3d with the null renderer" ||
        fail "converted: the model steps are not in log.txt in order"
    [ -f "$work/converted/out.e3d" ] || fail "converted: no output file"

    run badnumber "$kq29" -e3d in.t3d out.e3d four 0
    [ "$(rc badnumber)" != 0 ] || fail "badnumber: exit code 0"
    has badnumber errors.txt "must be whole numbers" || fail "badnumber: no message"
elif [ "$mode" = startup ]; then
    # the advanced renderer asked for by name, in a folder without its configuration file: start-up ends with the
    # reader's fault, not with a crash
    ini norenderer "width 320" "height 240" "gfxrenderer vesko"
    run norenderer "$kq29"
    [ "$(rc norenderer)" != 0 ] || fail "norenderer: exit code 0"
    [ "$(rc norenderer)" -lt 128 ] || fail "norenderer: ended by a signal ($(rc norenderer))"
    [ -s "$work/norenderer/log.txt" ] || fail "norenderer: no log.txt (exit code $(rc norenderer)," \
        "stderr: $(head -c 300 "$work/norenderer/stderr.txt" 2>/dev/null))"
    in_order norenderer log.txt "Starting Velmora rail vehicle simulator (release: KQ29 " "// settings" \
        "width 320" "gfxrenderer vesko" "// startup" "available monitors:" ||
        fail "norenderer: banner, settings dump and start-up marker not in log.txt in order"
    has norenderer errors.txt "Bad init: the renderer did not start: " ||
        fail "norenderer: no 'Bad init: the renderer did not start: ' in errors.txt"
    has norenderer errors.txt "config.vesko" || fail "norenderer: the configuration file is not named in errors.txt"
    [ -d "$work/norenderer/logs" ] || fail "norenderer: no logs folder"

    ini network "width 320" "height 240" "network.server tcp 127.0.0.1:0"
    run network "$with_renderer"
    [ "$(rc network)" != 0 ] || fail "network: exit code 0"
    has network errors.txt "launcher mode is currently not supported in network mode" || fail "network: no message"

    # the first mode is the scenario loader, for the scenario asked for on the command line: it is missing, and the
    # program ends with a failure and its message, as it does in a network role; the exit command runs (a launch
    # from the launcher goes back to the launcher instead: tests/program/launch_demo_gl_test.cpp)
    ini firstmode "width 320" "height 240" "execonexit touch_exit.flag" "debuglog 3"
    run firstmode "$with_renderer" -s Missing.SCN
    [ "$(rc firstmode)" != 0 ] && [ "$(rc firstmode)" != 124 ] && [ "$(rc firstmode)" -lt 128 ] ||
        fail "firstmode: exit code $(rc firstmode) after a failed load"
    in_order firstmode errors.txt "Bad init: scenario loading failed" "Scenario loading failed, the program ends" ||
        fail "firstmode: the failure is not in errors.txt"
    has firstmode stderr.txt "Scenario loading failed, the program ends" ||
        has firstmode stdout.txt "Scenario loading failed, the program ends" ||
        fail "firstmode: the failure is not on the terminal"
    ! has firstmode log.txt "back to the launcher" || fail "firstmode: went back to the launcher"
    ! has firstmode errors.txt "no renderer found!" || fail "firstmode: no renderer"
    has firstmode log.txt "execonexit: running" || fail "firstmode: the exit command is not logged"
    [ -f "$work/firstmode/exit.flag" ] || fail "firstmode: the exit command did not run"

    # in a network role a failed load still ends the program with a failure, and the exit command runs
    ini networkload "width 320" "height 240" "execonexit touch_exit.flag" "network.server tcp 127.0.0.1:0"
    run networkload "$with_renderer" -s Missing.SCN
    [ "$(rc networkload)" != 0 ] && [ "$(rc networkload)" != 124 ] ||
        fail "networkload: exit code $(rc networkload) after a failed load"
    has networkload errors.txt "Bad init: scenario loading failed" || fail "networkload: the scenario loader did not run"
    ! has networkload log.txt "back to the launcher" || fail "networkload: went back to the launcher"
    has networkload log.txt "execonexit: running" || fail "networkload: the exit command is not logged"
    [ -f "$work/networkload/exit.flag" ] || fail "networkload: the exit command did not run"

    # an empty settings file and a negative width start like the shipped file: the monitor gives the size
    mkdir -p "$work/emptyini" && : >"$work/emptyini/kq29.ini"
    ini negativewidth "width -100" "height 240"
    for name in emptyini negativewidth; do
        run "$name" "$with_renderer" -s Missing.SCN
        [ "$(rc "$name")" != 0 ] && [ "$(rc "$name")" -lt 124 ] ||
            fail "$name: exit code $(rc "$name") after a failed load"
        ! has "$name" errors.txt "failed to create glfw window" || fail "$name: no window"
        has "$name" errors.txt "Bad init: scenario loading failed" || fail "$name: start-up did not get past the window"
    done
    has emptyini log.txt "window width 0 is no size: " || fail "emptyini: the width taken is not logged"
    has emptyini log.txt "window height 0 is no size: " || fail "emptyini: the height taken is not logged"
    has negativewidth log.txt "window width -100 is no size: " || fail "negativewidth: the width taken is not logged"
    ! has negativewidth log.txt "window height" || fail "negativewidth: the height was changed"
else
    echo "unknown mode $mode"
    exit 2
fi

# what each case left: a run that ended before its log service wrote anything (a crash, a sanitizer's report, a
# kill) shows itself by its exit code and its stderr.txt
if [ $failures -ne 0 ]; then
    for f in "$work"/*/; do
        echo "== $(basename "$f"): exit code $(cat "$f/rc" 2>/dev/null || echo "none (not run)")" \
            "after $(cat "$f/seconds" 2>/dev/null || echo "?") s"
        for file in stderr.txt errors.txt stdout.txt log.txt; do
            if [ -e "$f/$file" ]; then
                echo "-- $file ($(wc -c <"$f/$file") bytes), last lines:"
                tail -n 8 "$f/$file"
            else
                echo "-- no $file"
            fi
        done
    done
    exit 1
fi
echo "all checks passed"
