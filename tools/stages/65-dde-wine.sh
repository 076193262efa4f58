#!/usr/bin/env bash
# The browser link end to end: the 64-bit DLL under wine64 talking DDE to a
# stand-in browser of our own. Shares build/win64 with the win64 stage; about
# a minute on its own, most of it making its wine prefix.
set -euo pipefail
tools/deps.sh cmake ninja-build g++-mingw-w64-x86-64-posix wine64 googletest
cmake --preset win64 >/dev/null
cmake --build --preset win64 --target qrvl0032 dde_server dde_host
bash tests/wine/run_dde_test.sh build/win64
