#!/usr/bin/env bash
# Builds and runs every test: each stage in tools/stages, in name order.
# QRVL_STAGES="10-linux 20-sanitizers" limits the run to those stages.
# Each stage prints its time; a table of the times ends the run, measured
# against the CI budget (QRVL_CI_BUDGET_MINUTES, default 45, for the whole
# run on a fresh 2-core machine). The table also gives the processor time
# of each stage (user + system, over all its processes), which a busy
# machine does not inflate the way it does the wall time.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/deps.sh cmake ninja-build g++ libgtest-dev ccache
# Compilations with the same flags are made once (the package build reuses
# the Linux build's objects; a second run recompiles only what changed).
# CMake reads these when it first configures a build folder.
export CMAKE_C_COMPILER_LAUNCHER=${CMAKE_C_COMPILER_LAUNCHER-ccache}
export CMAKE_CXX_COMPILER_LAUNCHER=${CMAKE_CXX_COMPILER_LAUNCHER-ccache}
export CCACHE_DIR=${CCACHE_DIR:-$PWD/build/ccache}

minutes() { printf '%d:%02d' $(($1 / 60)) $(($1 % 60)); }
# Sets cpu to the processor seconds used so far by the finished processes
# this script started. Called directly, never in $(...): `times` in a
# subshell would count only the subshell's own children.
times_file=$(mktemp)
trap 'rm -f "$times_file"' EXIT
cpu_now() {
  times >"$times_file"
  cpu=$(tail -n 1 "$times_file" | awk '{ split($1, u, /[ms]/); split($2, s, /[ms]/); printf "%.0f", u[1] * 60 + u[2] + s[1] * 60 + s[2] }')
}

names=() results=() times=() cpus=() failed=()
run_start=$SECONDS
for stage in tools/stages/*.sh; do
  name=$(basename "$stage" .sh)
  if [ -n "${QRVL_STAGES:-}" ] && [[ " $QRVL_STAGES " != *" $name "* ]]; then continue; fi
  echo "=== stage $name"
  start=$SECONDS
  cpu_now
  cpu_start=$cpu
  if bash "$stage"; then result=passed; else result=FAILED failed+=("$name"); fi
  cpu_now
  took=$((SECONDS - start)) cpu=$((cpu - cpu_start))
  echo "=== stage $name $result ($(minutes $took), $took s; processor $(minutes $cpu))"
  names+=("$name") results+=("$result") times+=("$took") cpus+=("$cpu")
done
total=$((SECONDS - run_start))

echo
echo "| stage | result | time (m:ss) | processor time (m:ss) |"
echo "|---|---|---|---|"
cpu_total=0
for i in "${!names[@]}"; do
  echo "| ${names[$i]} | ${results[$i]} | $(minutes "${times[$i]}") | $(minutes "${cpus[$i]}") |"
  cpu_total=$((cpu_total + cpus[i]))
done
budget=$((${QRVL_CI_BUDGET_MINUTES:-45} * 60))
echo "| total | ${#failed[@]} failed | $(minutes $total) | $(minutes $cpu_total) |"
if [ -z "${QRVL_STAGES:-}" ]; then
  if [ $total -le $budget ]; then
    echo "within the CI budget of $(minutes $budget)"
  else
    echo "OVER the CI budget of $(minutes $budget)"
  fi
fi
if command -v ccache >/dev/null; then ccache --show-stats 2>/dev/null | grep -iE '^ *(hits|misses|cacheable calls|Hits|Misses)' || true; fi

if [ ${#failed[@]} -ne 0 ]; then
  echo "failed stages: ${failed[*]}"
  exit 1
fi
echo "all stages passed"
