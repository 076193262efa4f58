#!/bin/sh
# Checks the one list of exports (src/legacy/frame/exports.txt), from which the
# .def files, exports.map and export_table.h are made, against the frozen
# export table that the checks of the built libraries expect
# (tools/win32-exports.txt): the same ordinals, names in the DLL's export
# table and bytes, row for row. A wrong edit of the list fails here before
# any library is built from it.
# Usage: tools/check-exports-list.sh [LIST [EXPECTED]]
# Exit status 1 and one line per difference on stderr when they differ.
set -eu
cd "$(dirname "$0")/.."
list=${1:-src/legacy/frame/exports.txt}
expected=${2:-tools/win32-exports.txt}

# Both as "ordinal export-name bytes" lines.
awk -F' *[|] *' '!/^[ \t]*(#|$)/ { sub(/^[ \t]+/, "", $1); print $1, $4, $2 }' "$list" >"${TMPDIR:-/tmp}/qrvl-list.$$"
awk '!/^[ \t]*(#|$)/ { print $1, $2, $3 }' "$expected" >"${TMPDIR:-/tmp}/qrvl-expected.$$"
status=0
awk -v list="$list" -v expected="$expected" '
  FNR == NR { want[$1] = $0; wantName[$1] = $2; wantBytes[$1] = $3; ++wanted; next }
  {
    ++listed
    if (!($1 in want)) { printf "check-exports-list: %s: ordinal %s (%s) is not in %s\n", list, $1, $2, expected; bad = 1; next }
    got[$1] = 1
    if ($2 != wantName[$1]) { printf "check-exports-list: %s: ordinal %s is %s, expected %s\n", list, $1, $2, wantName[$1]; bad = 1 }
    if ($3 != wantBytes[$1]) { printf "check-exports-list: %s: %s removes %s bytes, expected %s\n", list, $2, $3, wantBytes[$1]; bad = 1 }
  }
  END {
    for (o in want) if (!(o in got)) { printf "check-exports-list: %s: ordinal %s (%s) is missing\n", list, o, wantName[o]; bad = 1 }
    exit bad
  }' "${TMPDIR:-/tmp}/qrvl-expected.$$" "${TMPDIR:-/tmp}/qrvl-list.$$" >&2 || status=1
rm -f "${TMPDIR:-/tmp}/qrvl-list.$$" "${TMPDIR:-/tmp}/qrvl-expected.$$"
[ "$status" = 0 ] && echo "check-exports-list: $list matches $expected"
exit "$status"
