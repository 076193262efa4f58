#!/bin/sh
# Checks that libqrvl's dynamic symbol table defines exactly the calls that
# qrvl.h declares, each a function, and nothing else.
# Usage: check_api_exports.sh LIBRARY HEADER
set -eu
lib=$1
header=$2
# A declaration starts its line with the call's name, or with QRVL_LIB_API(...)
# followed by it.
expected=$(sed -n -e 's/^QRVL_LIB_API([^)]*) *\(qrvl_[a-z0-9_]*\)(.*/\1/p' -e 's/^\(qrvl_[a-z0-9_]*\)(.*/\1/p' "$header" |
  LC_ALL=C sort -u)
[ -n "$expected" ] || { echo "FAILED: no calls found in $header" >&2; exit 1; }
actual=$(nm -D --defined-only "$lib" | awk '{print $NF}' | LC_ALL=C sort)
if [ "$actual" != "$expected" ]; then
  echo "FAILED: $lib defines other dynamic symbols than the calls of $header" >&2
  printf '%s\n' "$expected" >/tmp/qrvl-api-expected.$$
  printf '%s\n' "$actual" | diff -u /tmp/qrvl-api-expected.$$ - >&2 || true
  rm -f /tmp/qrvl-api-expected.$$
  exit 1
fi
for name in $expected; do
  nm -D --defined-only "$lib" | grep -q " T $name\$" || { echo "FAILED: $name is not a function" >&2; exit 1; }
done
soname=$(readelf -d "$lib" | sed -n 's/.*(SONAME).*\[\(.*\)\]/\1/p')
major=$(sed -n 's/^#define QRVL_LIB_VERSION_MAJOR \([0-9]*\)$/\1/p' "$header")
[ "$soname" = "libqrvl.so.$major" ] || { echo "FAILED: SONAME is '$soname', expected libqrvl.so.$major" >&2; exit 1; }
echo "ok: $lib ($soname) exports exactly the $(printf '%s\n' $expected | wc -l) calls of qrvl.h"
