#!/usr/bin/env bash
# One fuzz target for a long run, outside CI: fuzz/long_run.sh TARGET SECONDS
# [JOBS]. Builds the fuzz preset (AddressSanitizer and UndefinedBehavior-
# Sanitizer) if needed, runs TARGET (a name from the qrvl_fuzzer() lines of
# fuzz/CMakeLists.txt) with its dictionary and seed folders for SECONDS of
# wall time, its corpus kept in build/fuzz/long/TARGET (so a second run
# goes on from the first), and prints one line: executions, coverage
# (edges and features), corpus size and findings. A finding's input is
# kept in build/fuzz/long/artifacts/; the exit status is 1 when there is one.
set -euo pipefail
cd "$(dirname "$0")/.."
[ $# -ge 2 ] || { echo "usage: fuzz/long_run.sh TARGET SECONDS [JOBS]" >&2; exit 64; }
target=$1 seconds=$2 jobs=${3:-1}
build=build/fuzz
if [ ! -f $build/fuzz/targets.txt ]; then
  cmake --preset fuzz >/dev/null
fi
cmake --build --preset fuzz --target "$target" >/dev/null
line=$(grep -P "^$target\t" $build/fuzz/targets.txt) || { echo "no fuzz target $target" >&2; exit 64; }
rest=${line#*$'\t'}
program=${rest%%$'\t'*} rest=${rest#*$'\t'}
dict=${rest%%$'\t'*} seeds=${rest#*$'\t'}
work=$build/long/$target
mkdir -p "$work" $build/long/artifacts
log=$build/long/$target.log
args=(-max_len=4096 -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1
  -artifact_prefix="$build/long/artifacts/$target-")
[ -n "$dict" ] && args+=("-dict=$dict")
[ "$jobs" -gt 1 ] && args+=("-fork=$jobs" -ignore_crashes=1)
seed_dirs=()
[ -n "$seeds" ] && IFS='|' read -ra seed_dirs <<<"$seeds"
marker=$build/long/$target.started
touch "$marker"
status=0
"$program" "${args[@]}" "$work" "${seed_dirs[@]}" >"$log" 2>&1 || status=$?
runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
[ -n "$runs" ] || runs=$(grep -oP '^#\K[0-9]+' "$log" | tail -n 1)
coverage=$(grep -oP 'cov: \K[0-9]+' "$log" | tail -n 1)
features=$(grep -oP 'ft: \K[0-9]+' "$log" | tail -n 1)
corpus=$(find "$work" -type f | wc -l)
findings=$(find $build/long/artifacts -type f -name "$target-*" -newer "$marker" | wc -l)
[ "$status" -eq 0 ] || findings=$((findings > 0 ? findings : 1))
echo "$target: ${seconds} s, ${runs:-0} executions, coverage ${coverage:-?} edges, ${features:-?} features," \
  "corpus $corpus inputs, $findings findings (log: $log)"
[ "$findings" -eq 0 ]
