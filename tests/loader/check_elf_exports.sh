#!/bin/sh
# Checks that the shared library's dynamic symbol table defines exactly the
# exports of the frozen export table and nothing else. The names come from
# the table the Windows DLL is checked against (tools/win32-exports.txt),
# with a C++ decorated name (?name@@...) read as its plain C name.
# Usage: check_elf_exports.sh LIBRARY [EXPECTED]
set -eu
lib=$1
table=${2:-$(dirname "$0")/../../tools/win32-exports.txt}
expected=$(awk '!/^[ \t]*(#|$)/ { name = $2; if (name ~ /^\?/) { sub(/^\?/, "", name); sub(/@@.*/, "", name) } print name }' "$table" |
  LC_ALL=C sort)
count=$(printf '%s\n' "$expected" | grep -c .)
[ "$count" -gt 0 ] || { echo "FAILED: no exports in $table" >&2; exit 1; }
actual=$(nm -D --defined-only "$lib" | awk '{print $NF}' | LC_ALL=C sort)
if [ "$actual" != "$expected" ]; then
  echo "FAILED: $lib defines other dynamic symbols than the $count exports of $table" >&2
  printf '%s\n' "$expected" >/tmp/qrvl-elf-expected.$$
  printf '%s\n' "$actual" | diff -u /tmp/qrvl-elf-expected.$$ - >&2 || true
  rm -f /tmp/qrvl-elf-expected.$$
  exit 1
fi
for name in $expected; do
  # Functions, not data: a host calls every one of them.
  nm -D --defined-only "$lib" | grep -q " T $name\$" || { echo "FAILED: $name is not a function" >&2; exit 1; }
done
echo "ok: $lib exports exactly the $count functions"
