#!/usr/bin/env bash
# The browser link end to end: the 64-bit DLL under wine64 talking DDE to a
# stand-in browser of our own. About a minute, most of it making the prefix.
set -euo pipefail
tools/deps.sh cmake ninja-build g++-mingw-w64-x86-64-win32 wine64
cmake -S . -B build/win64-dde -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-mingw-x86_64.cmake \
  -DCMAKE_BUILD_TYPE=Release -DQRVL_BUILD_CLI=OFF -DCMAKE_COMPILE_WARNING_AS_ERROR=ON >/dev/null
cmake --build build/win64-dde --target qrvl0032 dde_server dde_host
bash tests/wine/run_dde_test.sh build/win64-dde
