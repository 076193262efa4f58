#!/usr/bin/env bash
# Each libFuzzer target for a bounded time (QRVL_FUZZ_SECONDS, default 60)
# under AddressSanitizer and UndefinedBehaviorSanitizer. Any finding fails
# the stage; the input that caused it is kept in build/fuzz/artifacts/ and
# must become a regression case in the test suite.
set -euo pipefail
tools/deps.sh clang libclang-rt-14-dev
seconds=${QRVL_FUZZ_SECONDS:-60}
build=build/fuzz

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz

# The public RTF corpus seeds the converter next to our own small inputs.
rtf_seeds=(tests/corpus/*/)

failed=()
# run NAME DICTIONARY SEED_DIR...
run() {
  local name=$1 dict=$2
  shift 2
  local work=$build/work/$name log=$build/$name.log
  mkdir -p "$work" $build/artifacts
  local dict_arg=()
  [ -n "$dict" ] && dict_arg=("-dict=$dict")
  echo "--- $name: ${seconds} s"
  if "$build/fuzz/$name" "${dict_arg[@]}" -max_len=4096 -max_total_time="$seconds" -timeout=10 \
      -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$build/artifacts/$name-" \
      "$work" "$@" >"$log" 2>&1; then
    local runs rate
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
    rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log")
    echo "$name: $runs executions, $rate per second, no finding"
  else
    tail -n 60 "$log"
    echo "$name: FINDING (input kept under $build/artifacts/)"
    failed+=("$name")
  fi
}

run converter_fuzzer fuzz/converter.dict fuzz/corpus/converter "${rtf_seeds[@]}"
run line_reader_fuzzer fuzz/line_reader.dict fuzz/corpus/line_reader
run dde_fuzzer fuzz/dde.dict fuzz/corpus/dde
run compressed_rtf_fuzzer "" fuzz/corpus/compressed_rtf
run encapsulated_html_fuzzer fuzz/encapsulated_html.dict fuzz/corpus/encapsulated_html

if [ ${#failed[@]} -ne 0 ]; then
  echo "fuzzers with findings: ${failed[*]}"
  exit 1
fi
