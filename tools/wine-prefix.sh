#!/usr/bin/env bash
# Makes a wine64 prefix ready for the Windows tests, once: created with
# wineboot, with the null graphics driver so that windows and DDE work with
# no display. Prints the prefix's path.
# Usage: tools/wine-prefix.sh [PREFIX]   (default: $WINEPREFIX, else a
# prefix of this checkout's own under /tmp)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
prefix=${1:-${WINEPREFIX:-/tmp/qrvl-wine64-$(printf '%s' "$root" | md5sum | cut -c1-8)}}
export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
if [ ! -f "$prefix/.qrvl-ready" ]; then
  mkdir -p "$prefix"
  /usr/lib/wine/wine64 wineboot -i >/dev/null 2>&1
  /usr/lib/wine/wine64 reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f >/dev/null 2>&1
  /usr/lib/wine/wineserver -w
  touch "$prefix/.qrvl-ready"
fi
echo "$prefix"
