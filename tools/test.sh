#!/usr/bin/env bash
# Builds and runs every test: each stage in tools/stages, in name order.
# QRVL_STAGES="10-linux 20-sanitizers" limits the run to those stages.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/deps.sh cmake ninja-build g++ libgtest-dev
failed=()
for stage in tools/stages/*.sh; do
  name=$(basename "$stage" .sh)
  if [ -n "${QRVL_STAGES:-}" ] && [[ " $QRVL_STAGES " != *" $name "* ]]; then continue; fi
  echo "=== stage $name"
  start=$SECONDS
  if bash "$stage"; then
    echo "=== stage $name passed ($((SECONDS - start)) s)"
  else
    echo "=== stage $name FAILED ($((SECONDS - start)) s)"
    failed+=("$name")
  fi
done
if [ ${#failed[@]} -ne 0 ]; then
  echo "failed stages: ${failed[*]}"
  exit 1
fi
echo "all stages passed"
