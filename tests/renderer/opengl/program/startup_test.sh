#!/usr/bin/env bash
# The built simulator starting with the OpenGL 3.3 renderer in scratch copies of the content tree's shaders and
# textures: with all of them it sets the renderer up; without "traction.frag" it reports the shader and exits with
# an error.  startup_test.sh <kq29> <content folder>   (needs a display)
set -u
kq29=$1
content=$2
# shellcheck source=../../../support/script_checks.sh
source "$(dirname "$0")/../../../support/script_checks.sh"

# tree <case> [shader left out]: a folder with copies of the content's shaders and textures and a small window (a
# file found through a link that leads out of the data tree is refused)
tree() {
    mkdir -p "$work/$1/shaders"
    for shader in "$content"/shaders/*; do
        [ "$(basename "$shader")" = "${2:-}" ] || cp -R "$shader" "$work/$1/shaders/"
    done
    cp -R "$content/textures" "$work/$1/textures"
    printf '%s\n' "width 320" "height 240" "python.enabled no" >"$work/$1/kq29.ini"
}
run() {
    (cd "$work/$1" && timeout "$2" "$kq29" >stdout.txt 2>stderr.txt)
    echo $? >"$work/$1/rc"
}
has() { grep -qF -- "$3" "$work/$1/$2" 2>/dev/null; }

tree complete
# the launcher runs until its window closes: it is stopped once the renderer's start is logged, or after a minute
(cd "$work/complete" && exec "$kq29" >stdout.txt 2>stderr.txt) &
program=$!
for _ in $(seq 120); do
    has complete log.txt "Gfx Renderer: setup complete" && break
    kill -0 "$program" 2>/dev/null || break
    sleep 0.5
done
kill "$program" 2>/dev/null
wait "$program" 2>/dev/null
has complete log.txt "Gfx Renderer: setup complete" || fail "complete: the renderer was not set up"
has complete log.txt "main window size: 320x240" || fail "complete: no window size line"
! has complete errors.txt "no renderer found!" || fail "complete: no renderer"
# "gfxrenderer default" draws with this renderer here, and says so
has complete log.txt "drawing with the OpenGL 3.3 renderer" ||
    fail "complete: the default renderer's choice is not in log.txt"

tree notraction traction.frag
run notraction 60
[ "$(cat "$work/notraction/rc")" != 0 ] || fail "notraction: exit code 0"
[ "$(cat "$work/notraction/rc")" != 124 ] || fail "notraction: the program did not stop"
has notraction errors.txt "invalid shader: " || fail "notraction: no 'invalid shader: ' in errors.txt"
[ "$failures" = 0 ]
