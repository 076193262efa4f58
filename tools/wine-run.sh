#!/usr/bin/env bash
# Runs a 64-bit Windows program under wine64 in the tests' prefix (made on
# first use by tools/wine-prefix.sh). The exit status is the program's.
# Usage: tools/wine-run.sh PROGRAM.exe [ARGS...]
set -euo pipefail
prefix=$("$(dirname "$0")/wine-prefix.sh")
export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
exec /usr/lib/wine/wine64 "$@"
