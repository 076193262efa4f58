#!/bin/sh
# Checks that a shared library's dynamic symbol table defines exactly the
# functions of a list and nothing else, each a function (a host calls every
# one of them), and optionally its SONAME.
#
#   check-elf-exports.sh LIBRARY --table TABLE [--soname NAME]
#   check-elf-exports.sh LIBRARY --header HEADER [--soname NAME]
#
# --table: the names of a frozen export table (tools/win32-exports.txt: the
#   table the Windows DLL is checked against), a C++ decorated name
#   (?name@@...) read as its plain C name.
# --header: the calls a C header declares (a line that starts with the
#   name, or with XXX_API(...) followed by it); the SONAME must end in the
#   header's major version (#define ..._VERSION_MAJOR N): .so.N.
# --soname: the SONAME must be exactly NAME.
set -eu
usage() { echo "usage: check-elf-exports.sh LIBRARY (--table TABLE | --header HEADER) [--soname NAME]" >&2; exit 64; }
[ $# -ge 3 ] || usage
lib=$1
mode=$2
list=$3
shift 3
want_soname=
case "${1:-}" in
  --soname) [ $# -eq 2 ] || usage; want_soname=$2 ;;
  "") ;;
  *) usage ;;
esac
[ -f "$lib" ] || { echo "FAILED: no library $lib" >&2; exit 1; }
case $mode in
  --table)
    expected=$(awk '!/^[ \t]*(#|$)/ { name = $2; if (name ~ /^\?/) { sub(/^\?/, "", name); sub(/@@.*/, "", name) } print name }' "$list" |
      LC_ALL=C sort -u) ;;
  --header)
    expected=$(sed -n -e 's/^[A-Z0-9_]*_API([^)]*) *\([a-z][a-z0-9_]*\)(.*/\1/p' -e 's/^\([a-z][a-z0-9_]*\)(.*/\1/p' "$list" |
      LC_ALL=C sort -u) ;;
  *) usage ;;
esac
count=$(printf '%s\n' "$expected" | grep -c . || true)
[ "$count" -gt 0 ] || { echo "FAILED: no names found in $list" >&2; exit 1; }
actual=$(nm -D --defined-only "$lib" | awk '{print $NF}' | LC_ALL=C sort)
if [ "$actual" != "$expected" ]; then
  echo "FAILED: $lib defines other dynamic symbols than the $count names of $list" >&2
  tmp=$(mktemp)
  printf '%s\n' "$expected" >"$tmp"
  printf '%s\n' "$actual" | diff -u "$tmp" - >&2 || true
  rm -f "$tmp"
  exit 1
fi
for name in $expected; do
  nm -D --defined-only "$lib" | grep -q " T $name\$" || { echo "FAILED: $name is not a function" >&2; exit 1; }
done
soname=$(readelf -d "$lib" | sed -n 's/.*(SONAME).*\[\(.*\)\]/\1/p')
if [ "$mode" = --header ]; then
  major=$(sed -n 's/^#define [A-Z0-9_]*_VERSION_MAJOR \([0-9]*\)$/\1/p' "$list")
  [ -n "$major" ] || { echo "FAILED: no _VERSION_MAJOR in $list" >&2; exit 1; }
  case $soname in
    *.so."$major") ;;
    *) echo "FAILED: SONAME is '$soname', expected one ending in .so.$major (the major version of $list)" >&2; exit 1 ;;
  esac
fi
if [ -n "$want_soname" ] && [ "$soname" != "$want_soname" ]; then
  echo "FAILED: SONAME is '$soname', expected $want_soname" >&2
  exit 1
fi
echo "ok: $lib${soname:+ ($soname)} exports exactly the $count functions of $list"
