#!/usr/bin/env bash
# Fuzzes every harness of a fuzz build (make fuzz) for a bounded time, several at once, and fails when any of them
# finds an input that crashes, trips a sanitizer or a check, runs longer than 10 seconds or uses more than 2 GB.
#   tools/run-fuzzers.sh BUILD SECONDS [JOBS] [FILTER]
# BUILD holds fuzzers.txt (one harness a line: name, program, seeds, dictionary, findings); FILTER is a regular
# expression over the names (fuzz_<folder>_<name>). Each harness starts from its seeds, its saved findings and what
# earlier runs found (BUILD/fuzz-work/<name>/corpus); what it finds goes to BUILD/fuzz-work/<name>/artifacts.
# Inputs are made at most FUZZ_MAX_LEN bytes long (default 8192; longer seeds and findings are cut to it), which is
# room for every format's structure while keeping each run quick; CI replays the findings whole.
set -euo pipefail
build=$(realpath "${1:-build/fuzz}")
seconds=${2:-60}
jobs=${3:-1}
filter=${4:-}
max_len=${FUZZ_MAX_LEN:-8192}
list=$build/fuzzers.txt
if [ ! -s "$list" ]; then
  echo "run-fuzzers: no harness listed in $list" >&2
  exit 1
fi

run_one() {
  local name=$1 program=$2 seeds=$3 dict=$4 findings=$5
  local work=$build/fuzz-work/$name
  mkdir -p "$work/corpus" "$work/artifacts"
  local args=(-max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -malloc_limit_mb=2048 -max_len="$max_len"
              -print_final_stats=1 -artifact_prefix="$work/artifacts/")
  if [ -f "$dict" ]; then
    args+=(-dict="$dict")
  fi
  local dirs=("$work/corpus" "$seeds")
  if [ -d "$findings" ]; then
    dirs+=("$findings")
  fi
  local status=0
  "$program" "${args[@]}" "${dirs[@]}" >"$work/log" 2>&1 || status=$?
  # the last status line holds the coverage, the final statistics the executions
  local runs cov ft corpus
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/log" | tail -n 1) || true
  cov=$(grep -o 'cov: [0-9]*' "$work/log" | tail -n 1 | cut -d' ' -f2) || true
  ft=$(grep -o 'ft: [0-9]*' "$work/log" | tail -n 1 | cut -d' ' -f2) || true
  corpus=$(grep -o 'corp: [0-9]*' "$work/log" | tail -n 1 | cut -d' ' -f2) || true
  local result=ok
  if [ "$status" -ne 0 ]; then
    result="FAILED (exit $status), see $work/log and $work/artifacts/"
  fi
  printf '%-40s %10s runs  cov %6s  ft %7s  corpus %6s  %s\n' "$name" "${runs:-?}" "${cov:-?}" "${ft:-?}" \
    "${corpus:-?}" "$result"
  [ "$status" -eq 0 ]
}
echo "run-fuzzers: $seconds s per harness, $jobs at a time"
status=0
# waits for one harness to end; false when none is left
wait_one() {
  local rc=0
  wait -n || rc=$?
  if [ "$rc" -eq 127 ]; then
    return 1
  fi
  if [ "$rc" -ne 0 ]; then
    status=1
  fi
}
while IFS=$'\t' read -r name program seeds dict findings; do
  if [[ ! "$name" =~ $filter ]]; then
    continue
  fi
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do
    wait_one
  done
  run_one "$name" "$program" "$seeds" "$dict" "$findings" &
done <"$list"
while wait_one; do :; done
if [ "$status" -ne 0 ]; then
  echo "run-fuzzers: a harness found a failing input; once it is fixed, keep the input in fuzz/<folder>/findings/<name>/" >&2
fi
exit "$status"
