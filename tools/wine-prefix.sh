#!/usr/bin/env bash
# Makes a wine prefix ready for the Windows tests, once: created with
# wineboot, with the null graphics driver so that windows and DDE work with
# no display. Prints the prefix's path.
#   default: a 64-bit prefix made by wine64, for the x86_64 builds;
#   --32:    a 32-bit prefix (WINEARCH=win32) made by wine32, for the i686
#            builds (wine32 comes from the i386 architecture; see
#            tools/machine-32bit.sh).
# Usage: tools/wine-prefix.sh [--32] [PREFIX]   (default: $WINEPREFIX, else
# a prefix of this checkout's own under /tmp)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bits=64
if [ "${1:-}" = --32 ]; then
  bits=32
  shift
fi
prefix=${1:-${WINEPREFIX:-/tmp/qrvl-wine$bits-$(printf '%s' "$root" | md5sum | cut -c1-8)}}
export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
if [ $bits = 32 ]; then
  wine=/usr/lib/wine/wine
  export WINEARCH=win32
else
  wine=/usr/lib/wine/wine64
fi
if [ ! -f "$prefix/.qrvl-ready" ]; then
  mkdir -p "$prefix"
  $wine wineboot -i >/dev/null 2>&1
  $wine reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f >/dev/null 2>&1
  /usr/lib/wine/wineserver -w
  touch "$prefix/.qrvl-ready"
fi
echo "$prefix"
