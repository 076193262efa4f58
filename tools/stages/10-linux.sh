#!/usr/bin/env bash
# The Linux build with warnings as errors, and its tests.
set -euo pipefail
# The benchmarks are built (not run) so that they keep compiling.
tools/deps.sh libbenchmark-dev
cmake -S . -B build/linux -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_COMPILE_WARNING_AS_ERROR=ON -DQRVL_BUILD_BENCH=ON >/dev/null
cmake --build build/linux
ctest --test-dir build/linux --output-on-failure -j2
