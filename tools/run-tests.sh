#!/usr/bin/env bash
# Runs the test suite of a build folder: tests labelled "gl" need an X display
# and run under xvfb-run (Mesa's llvmpipe gives them a real OpenGL context).
set -euo pipefail
build=${1:-build/test}
jobs=${2:-$(nproc)}
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export LIBGL_ALWAYS_SOFTWARE=1
cd "$build"
if [ -n "$(ctest -N -L gl | grep -E '^ *Test +#')" ]; then
  xvfb-run -a -s "-screen 0 1280x1024x24" ctest --output-on-failure -j "$jobs" -L gl
fi
ctest --output-on-failure -j "$jobs" -LE gl
