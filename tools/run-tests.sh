#!/usr/bin/env bash
# Runs the test suite of a build folder: tests labelled "gl" need an X display
# and run under xvfb-run (Mesa's llvmpipe gives them a real OpenGL context);
# the others run without a display, as they do in CI, so that a test needing
# one without the label fails everywhere alike.
set -euo pipefail
build=${1:-build/test}
jobs=${2:-$(nproc)}
# The leak check at exit reads the thread-local blocks of libraries loaded at run time from what it saw of
# __tls_get_addr; with Debian 12's later C library (2.36-9+deb12u15) and Mesa it reads a wrong range there and the
# checker itself crashes. Without that watch those blocks are heap memory like any other: the check can then only
# report more, never less.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0:intercept_tls_get_addr=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export LIBGL_ALWAYS_SOFTWARE=1
cd "$build"
# ctest reads -L as a regular expression: anchored, no other label containing "gl" is taken for it
gl='^gl$'
# a test that hangs fails after five minutes instead of holding the run for ctest's default 25
ctest=(ctest --output-on-failure -j "$jobs" --timeout 300)
# Each test program runs under the test launcher, which adds to a failed test's output how its process ended (a
# signal, an out-of-memory kill counted meanwhile, its X server gone). The kernel's count of out-of-memory kills
# over the whole run tells besides whether the killer took something else, the X server for one.
oom_kills() { sed -n 's/^oom_kill //p' /proc/vmstat 2>/dev/null || true; }
oom_before=$(oom_kills)
gl_count=$(ctest -N -L "$gl" | sed -n 's/^Total Tests: //p')
status=0
if [ "${gl_count:-0}" -gt 0 ]; then
  # the X server's own messages (xvfb-run drops them by default): why it stopped, when it did
  xvfb_log=$PWD/Testing/xvfb.log
  mkdir -p Testing
  : >"$xvfb_log"
  # -a takes the first free display from -n on; starting from a number of this run's own keeps runs that start
  # at the same moment (several builds on one machine) from racing for the same display. -noreset: by default
  # the server resets when its last client leaves, and a client connecting during the reset is refused (a test
  # program closing its display and opening the next test's at once, while no other test holds one)
  xvfb-run -a -n $((100 + $$ % 800)) -e "$xvfb_log" -s "-screen 0 1280x1024x24 -noreset" "${ctest[@]}" -L "$gl" || status=$?
  if [ "$status" -ne 0 ] && [ -s "$xvfb_log" ]; then
    echo "run-tests: the X server of the tests labelled gl said ($xvfb_log):" >&2
    tail -n 20 "$xvfb_log" >&2
  fi
fi
# last, so that ctest's closing summary ends the output; a build folder without tests fails
env -u DISPLAY -u WAYLAND_DISPLAY "${ctest[@]}" --no-tests=error -LE "$gl" || status=$?
oom_after=$(oom_kills)
if [ -n "$oom_before" ] && [ -n "$oom_after" ] && [ "$oom_after" -gt "$oom_before" ]; then
  echo "run-tests: the kernel's out-of-memory killer ended $((oom_after - oom_before)) process(es) during the run" >&2
fi
if [ "$status" -ne 0 ]; then
  echo "run-tests: some tests failed (exit code $status), see above" >&2
fi
exit "$status"
