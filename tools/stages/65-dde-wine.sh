#!/usr/bin/env bash
# The browser link end to end: the 64-bit DLL under wine64 talking DDE to a
# stand-in browser of our own. Shares build/win64 with the win64 stage; about
# a minute on its own, most of it making its wine prefix.
# Then the same with a 32-bit host and server and the shipped 32-bit DLL
# under wine32, where tools/machine-32bit.sh finds that this machine runs
# 32-bit Windows code; where the kernel refuses it, one line says so.
set -euo pipefail
tools/deps.sh cmake ninja-build g++-mingw-w64-x86-64-posix wine64 googletest
cmake --preset win64 >/dev/null
cmake --build --preset win64 --target qrvl0032 dde_server dde_host
bash tests/wine/run_dde_test.sh build/win64

status=0
tools/machine-32bit.sh windows || status=$?
case $status in
  0) ;;
  2)
    echo "so the 32-bit DDE run is left out"
    exit 0
    ;;
  *) exit 1 ;;
esac
tools/deps.sh g++-mingw-w64-i686-win32 g++-mingw-w64-i686-posix binutils-mingw-w64-i686
cmake --preset win32 >/dev/null
cmake --build --preset win32
cmake --preset win32-tests >/dev/null
cmake --build --preset win32-tests --target dde_server dde_host
bash tests/wine/run_dde_test.sh build/win32-tests build/win32/qrvl0032.dll
