#!/usr/bin/env bash
# The library, the tool and the tests built with clang (warnings as errors)
# and every test run: the gcc build of 10-linux and this one must agree.
set -euo pipefail
tools/deps.sh clang libgtest-dev
cmake --preset clang >/dev/null
cmake --build --preset clang
ctest --preset clang
