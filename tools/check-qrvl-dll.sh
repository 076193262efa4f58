#!/usr/bin/env bash
# Checks a built qrvl.dll (libqrvl for Windows) in its build folder:
#  - its export table, calling convention (32-bit) and imports, against the
#    list of its own, tools/qrvl-dll-exports.txt (tools/check-win32-dll.sh);
#  - its version stamp: FileVersion and ProductVersion are qrvl.h's version,
#    OriginalFilename is qrvl.dll;
#  - the two ways a program binds to it at build time: the import library
#    the build makes (libqrvl.dll.a, for MinGW), and one made from qrvl.def
#    in the format MSVC's lib /def:qrvl.def /machine:x86|x64 writes (short
#    import members), here made by llvm-dlltool, which reads .def files
#    with the parser of LLVM's MSVC-compatible linker. A program that calls
#    every call (tests/win32/qrvl_linked_host.c) is linked with each and
#    must import exactly the listed names from qrvl.dll. With --run
#    (64-bit, under wine64) both programs also run on examples/example.rtf.
# Usage: tools/check-qrvl-dll.sh [--run] BUILD_DIR i386|x86-64
set -euo pipefail
cd "$(dirname "$0")/.."
run=no
[ "${1:-}" = --run ] && { run=yes; shift; }
build=${1:?usage: check-qrvl-dll.sh [--run] BUILD_DIR i386|x86-64}
machine=${2:?usage: check-qrvl-dll.sh [--run] BUILD_DIR i386|x86-64}
case $machine in
  i386) triple=i686-w64-mingw32 lib_machine=i386 ;;
  x86-64) triple=x86_64-w64-mingw32 lib_machine=i386:x86-64 ;;
  *) echo "check-qrvl-dll: unknown machine '$machine'" >&2; exit 64 ;;
esac
cc=$triple-gcc
command -v "$cc" >/dev/null || cc=$triple-gcc-posix
failed=0
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
want=$(awk '!/^#/ && NF {print $2}' tools/qrvl-dll-exports.txt | LC_ALL=C sort | tr '\n' ' ')

imports_of() {
  "$triple-objdump" -p "$1" |
    awk '/DLL Name:/ {on = (tolower($NF) == "qrvl.dll"); next} on && /^[ \t]+[0-9a-f]+[ \t]+[0-9]+[ \t]+/ {print $NF} on && /^$/ {on = 0}' |
    LC_ALL=C sort | tr '\n' ' '
}

tools/check-win32-dll.sh --module qrvl.dll --machine $machine "$build/qrvl.dll" tools/qrvl-dll-exports.txt |
  grep -v '^  @' || failed=1

# The version stamp (UTF-16 strings in the resource section).
version=$(sed -n 's/^#define QRVL_LIB_VERSION_STRING "\(.*\)"$/\1/p' include/qrvl.h)
stamp=$(strings -el "$build/qrvl.dll")
for field in FileVersion:$version ProductVersion:$version OriginalFilename:qrvl.dll; do
  got=$(grep -A1 -x "${field%%:*}" <<<"$stamp" | sed -n 2p)
  [ "$got" = "${field#*:}" ] || { echo "check-qrvl-dll: version stamp ${field%%:*} is '$got', expected '${field#*:}'" >&2; failed=1; }
done
echo "version stamp: $version"

llvm-dlltool -m $lib_machine -d "$build/qrvl.def" -l "$work/qrvl.lib"
for implib in "$build/libqrvl.dll.a" "$work/qrvl.lib"; do
  exe=$work/host-$(basename "$implib").exe
  if ! "$cc" -std=c99 -Wall -Wextra -Werror -Iinclude -o "$exe" tests/win32/qrvl_linked_host.c "$implib" -static; then
    echo "check-qrvl-dll: a program cannot link with $implib" >&2
    failed=1
    continue
  fi
  bound=$(imports_of "$exe")
  if [ "$bound" != "$want" ]; then
    echo "check-qrvl-dll: linked with $(basename "$implib"), the program imports '$bound' from qrvl.dll, expected '$want'" >&2
    failed=1
    continue
  fi
  echo "linked with $(basename "$implib"): imports ${bound% } from qrvl.dll"
  if [ $run = yes ]; then
    cp "$build/qrvl.dll" "$work/"
    out=$(tools/wine-run.sh "$exe" examples/example.rtf "$work/example.html" | tr -d '\r') || {
      echo "check-qrvl-dll: the program linked with $(basename "$implib") failed: $out" >&2
      failed=1
      continue
    }
    echo "  ran under wine64: $out"
    grep -q "<html" "$work/example.html" || { echo "check-qrvl-dll: no page written" >&2; failed=1; }
  fi
done
[ $failed -eq 0 ]
