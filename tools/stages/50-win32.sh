#!/usr/bin/env bash
# The 32-bit Windows DLL, cross-compiled (this machine cannot run 32-bit
# code), and the static check of its export table, calling convention,
# imports and import library. Output: build/win32/qrvl0032.dll,
# qrvl0032.def and libqrvl0032.dll.a.
set -euo pipefail
tools/deps.sh g++-mingw-w64-i686-win32 binutils-mingw-w64-i686
cmake --preset win32 >/dev/null
cmake --build --preset win32
tools/check-win32-dll.sh build/win32/qrvl0032.dll
tools/check-win32-dll-test.sh build/win32/qrvl0032.dll
