#!/bin/sh
# Checks that the shared library's dynamic symbol table defines exactly the
# six exports and nothing else.
# Usage: check_elf_exports.sh LIBRARY
set -eu
lib=$1
expected="MyTestDdeCallBack
NCAPI_LoadFile
RTFConvert
ifstream_close
ifstream_getline
ifstream_open"
actual=$(nm -D --defined-only "$lib" | awk '{print $NF}' | LC_ALL=C sort)
if [ "$actual" != "$expected" ]; then
  echo "FAILED: $lib defines other dynamic symbols than the six exports" >&2
  printf '%s\n' "$expected" >/tmp/qrvl-elf-expected.$$
  printf '%s\n' "$actual" | diff -u /tmp/qrvl-elf-expected.$$ - >&2 || true
  rm -f /tmp/qrvl-elf-expected.$$
  exit 1
fi
for name in $expected; do
  # Functions, not data: a host calls every one of them.
  nm -D --defined-only "$lib" | grep -q " T $name\$" || { echo "FAILED: $name is not a function" >&2; exit 1; }
done
echo "ok: $lib exports exactly the six functions"
