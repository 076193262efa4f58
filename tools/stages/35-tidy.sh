#!/usr/bin/env bash
# clang-tidy 14 with .clang-tidy over every unit of src/ and cli/ in the
# Linux compile database (the clang build's; configured here when the clang
# stage has not run: tidy needs the database, not the objects). Any finding
# fails the stage. Units built only for Windows are checked by the Windows
# builds' warnings.
set -euo pipefail
tools/deps.sh clang clang-tidy-14
tidy=clang-tidy-14
build=build/clang
cmake --preset clang >/dev/null
db=$build/compile_commands.json

root=$PWD
mapfile -t units < <(sed -n 's/^ *"file": "\(.*\)",\{0,1\}$/\1/p' "$db" |
  grep -E "^$root/(src|cli)/.*\.(c|cpp)$" | sort -u)
[ ${#units[@]} -gt 0 ] || { echo "no units of src/ or cli/ in $db"; exit 1; }
echo "clang-tidy over ${#units[@]} units"

log=$build/tidy.log
# Two units at a time; each prints its findings, and fails on any.
if printf '%s\n' "${units[@]}" | xargs -P 2 -n 1 $tidy -p "$build" --quiet >"$log" 2>&1; then
  echo "no findings"
else
  grep -E ': (warning|error): ' "$log" | sort -u || cat "$log"
  echo "clang-tidy findings above (whole output in $log)"
  exit 1
fi
