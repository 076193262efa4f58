#!/usr/bin/env bash
# Every libFuzzer target under AddressSanitizer and UndefinedBehaviorSanitizer
# within a fixed total time: QRVL_FUZZ_SECONDS (default 180) of wall time,
# shared among the targets, QRVL_FUZZ_JOBS (default 2) of them at once. The
# targets, their dictionaries and seed folders are the qrvl_fuzzer() lines
# of fuzz/CMakeLists.txt (listed in build/fuzz/fuzz/targets.txt). Any
# finding fails the stage; the input that caused it is kept in
# build/fuzz/artifacts/ and must become a regression case in the test suite.
set -euo pipefail
tools/deps.sh clang libclang-rt-14-dev pkgconf libcmark-gfm-dev libcmark-gfm-extensions-dev
total=${QRVL_FUZZ_SECONDS:-180}
jobs=${QRVL_FUZZ_JOBS:-2}
build=build/fuzz

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz

mapfile -t targets < <(grep -v '^$' $build/fuzz/targets.txt)
count=${#targets[@]}
[ "$count" -gt 0 ] || { echo "no fuzz targets in $build/fuzz/targets.txt"; exit 1; }
rounds=$(((count + jobs - 1) / jobs))
seconds=$((total / rounds))
[ "$seconds" -ge 10 ] || seconds=10
echo "$count targets, $jobs at a time, ${seconds} s each (total ${total} s)"

# run LINE: one target for $seconds; writes $build/NAME.log and NAME.result.
run() {
  # Fields split by hand: `read` would merge the tabs around an empty one.
  local rest=$1 name program dict seeds
  name=${rest%%$'\t'*} rest=${rest#*$'\t'}
  program=${rest%%$'\t'*} rest=${rest#*$'\t'}
  dict=${rest%%$'\t'*} seeds=${rest#*$'\t'}
  local work=$build/work/$name log=$build/$name.log
  mkdir -p "$work" $build/artifacts
  local args=(-max_len=4096 -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1
    -artifact_prefix="$build/artifacts/$name-")
  [ -n "$dict" ] && args+=("-dict=$dict")
  local seed_dirs=()
  [ -n "$seeds" ] && IFS='|' read -ra seed_dirs <<<"$seeds"
  if "$program" "${args[@]}" "$work" "${seed_dirs[@]}" >"$log" 2>&1; then
    echo ok >"$build/$name.result"
  else
    echo finding >"$build/$name.result"
  fi
}

for line in "${targets[@]}"; do
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n || true; done
  rm -f "$build/${line%%$'\t'*}.result"
  run "$line" &
done
wait

failed=()
for line in "${targets[@]}"; do
  name=${line%%$'\t'*}
  log=$build/$name.log
  if [ "$(cat "$build/$name.result" 2>/dev/null)" = ok ]; then
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
    rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log")
    echo "$name: ${seconds} s, $runs executions, $rate per second, no finding"
  else
    tail -n 60 "$log"
    echo "$name: FINDING (input kept under $build/artifacts/)"
    failed+=("$name")
  fi
done

if [ ${#failed[@]} -ne 0 ]; then
  echo "fuzzers with findings: ${failed[*]}"
  exit 1
fi
