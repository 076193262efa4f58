#!/usr/bin/env bash
# Runs a Windows program under wine in the tests' prefix (made on first use
# by tools/wine-prefix.sh): a 64-bit program under wine64, or with --32 a
# 32-bit one under wine32 in a 32-bit prefix. The exit status is the
# program's.
# Usage: tools/wine-run.sh [--32] PROGRAM.exe [ARGS...]
set -euo pipefail
if [ "${1:-}" = --32 ]; then
  shift
  prefix=$("$(dirname "$0")/wine-prefix.sh" --32)
  wine=/usr/lib/wine/wine
  export WINEARCH=win32
else
  prefix=$("$(dirname "$0")/wine-prefix.sh")
  wine=/usr/lib/wine/wine64
fi
export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
exec $wine "$@"
