#!/usr/bin/env bash
# The real program's frame for the three renderers, in the cab of the demo's locomotive and from the free camera, at
# 1280 x 720 with the shipped settings, under xvfb-run (Mesa's llvmpipe for OpenGL, lavapipe for Vulkan where no
# graphics hardware is there), and the table of the figures beside the aims.
#
#     bash bench/program/frame_table.sh [build folder, default build/release] [frames, default 300]
#
# The build folder needs the benchmark: cmake -DKQ29_BENCH=ON, target bench_program_frame_bench. Each case runs in a
# scratch copy of content/ (the settings file copied and the renderer set in it, everything else linked), so that
# the tree keeps its own files. The full report of each case (its passes) goes to the scratch folder's report.txt.
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-build/release}" && pwd)
frames=${2:-300}
bench=$build/bench_program_frame_bench
[ -x "$bench" ] || { echo "frame table: $bench is missing (cmake -DKQ29_BENCH=ON, target bench_program_frame_bench)" >&2; exit 1; }
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# 20 frames a second with the OpenGL renderers (a median of 50 ms, the 95th percentile within 100 ms), 5 with the
# advanced renderer on a device of the processor (a median of 200 ms)
declare -A aim_median=([modern]=50 [legacy]=50 [advanced]=200)
declare -A aim_p95=([modern]=100 [legacy]=100 [advanced]=-)

run_case() { # renderer setting, view (cab or free), name
  local setting=$1 view=$2 folder=$scratch/$1-$2
  mkdir -p "$folder"
  for entry in "$here"/content/*; do
    # copied: a file found through a link that leads out of the data tree is refused
    [ "$(basename "$entry")" = kq29.ini ] || cp -R "$entry" "$folder/"
  done
  sed "s/^gfxrenderer .*/gfxrenderer $setting/" "$here/content/kq29.ini" > "$folder/kq29.ini"
  local arguments=(-s kq29demo.scn)
  [ "$view" = cab ] && arguments+=(-v kq29-101)
  if ! (cd "$folder" && xvfb-run -a -s "-screen 0 1280x720x24" "$bench" --frames "$frames" -- "${arguments[@]}" \
        > report.txt 2> stderr.txt); then
    echo "frame table: the case $setting/$view failed:" >&2
    tail -5 "$folder/stderr.txt" >&2
    return 1
  fi
  sed -n '/^renderer /,/^table /p' "$folder/report.txt" | grep -v '^table ' >&2
  echo >&2
  grep '^table ' "$folder/report.txt" | sed 's/^table //'
}

rows=()
status=0
# "default" takes the OpenGL 3.3 renderer where no Vulkan device of graphics hardware is there
for setting in default legacy advanced; do
  for view in cab free; do
    row=$(run_case $setting $view) || { status=1; continue; }
    rows+=("$setting|$row")
  done
done

printf '%-9s %-12s %10s %10s %12s %12s %8s   %s\n' renderer view "median ms" "p95 ms" "main CPU ms" "other CPU ms" draws \
  "aim (median / p95 ms)"
for row in "${rows[@]}"; do
  IFS='|' read -r setting name view median p95 main other draws <<< "$row"
  verdict=met
  awk -v m="$median" -v p="$p95" -v am="${aim_median[$name]}" -v ap="${aim_p95[$name]}" \
    'BEGIN { exit !(m <= am && (ap == "-" || p <= ap)) }' || verdict="not met"
  printf '%-9s %-12s %10s %10s %12s %12s %8s   %s / %s: %s\n' "$name" "$view" "$median" "$p95" "$main" "$other" \
    "$draws" "${aim_median[$name]}" "${aim_p95[$name]}" "$verdict"
done
exit $status
