#!/usr/bin/env bash
# The Linux build with warnings as errors, and its tests.
set -euo pipefail
# The benchmarks are built (not run) so that they keep compiling.
tools/deps.sh libbenchmark-dev python3 python3-html5lib cmark-gfm
cmake --preset linux >/dev/null
cmake --build --preset linux
ctest --preset linux
