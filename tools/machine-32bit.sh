#!/usr/bin/env bash
# Finds out whether this machine can run 32-bit code, making it ready on
# the way, and says so in one line. Every 32-bit stage asks it first.
#
# Usage: tools/machine-32bit.sh linux     32-bit Linux programs (-m32)
#        tools/machine-32bit.sh windows   32-bit Windows programs (wine32)
#
# Steps, each only when the one before succeeded:
#  1. build a static 32-bit Linux program with gcc -m32 (gcc-multilib);
#  2. run it: the kernel either runs it or refuses 32-bit code;
#  (windows only)
#  3. add the i386 architecture to dpkg when it is missing;
#  4. install wine32 (tools/deps.sh refreshes the package lists for the
#     new architecture);
#  5. prepare a 32-bit wine prefix (tools/wine-prefix.sh --32);
#  6. build a tiny i686 Windows program and run it under wine32: it must
#     print the line expected of it.
#
# Exit status: 0 the machine runs such code; 2 the kernel refuses 32-bit
# code (the only reason for a 32-bit stage to skip its runs); 1 a step
# failed for another reason (a package that cannot be fetched, a compiler
# that cannot link, a program that printed the wrong thing): the stage
# fails. The one line goes to stdout; what a failed step printed, to stderr.
# QRVL_WINE32_LOADER: where wine32's loader must be after the install
# (default /usr/lib/wine/wine, where tools/wine-run.sh --32 starts it).
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
want=${1:-}
case $want in linux | windows) ;; *)
  echo "usage: tools/machine-32bit.sh linux|windows" >&2
  exit 64
  ;;
esac

work=$(mktemp -d /tmp/qrvl-32bit.XXXXXX)
trap 'rm -rf "$work"' EXIT

# fail STEP WHY LOG: the one line, the step's own output on stderr.
fail() {
  echo "32-bit $want code: step '$1' failed: $2"
  [ -s "${3:-}" ] && sed 's/^/    /' "$3" >&2
  exit 1
}

# 1. A static 32-bit Linux program.
"$root/tools/deps.sh" gcc gcc-multilib >"$work/deps.log" 2>&1 ||
  fail "install gcc-multilib" "the package could not be installed (network or package lists)" "$work/deps.log"
cat >"$work/probe.c" <<'EOF'
#include <stdio.h>
int main(void) {
    printf("32-bit probe: pointers of %u bytes\n", (unsigned)sizeof(void*));
    return 0;
}
EOF
gcc -m32 -static -O1 "$work/probe.c" -o "$work/probe" >"$work/build.log" 2>&1 ||
  fail "build a static 32-bit Linux program" "gcc -m32 -static cannot link (a missing package, not the kernel)" "$work/build.log"

# 2. Run it. An exec that the kernel refuses fails with status 126 and
# "Exec format error"; anything else wrong is a failure of its own.
out=$("$work/probe" 2>"$work/run.log")
status=$?
if [ $status -ne 0 ]; then
  if [ $status -eq 126 ] || grep -qi 'exec format error' "$work/run.log"; then
    echo "32-bit $want code: cannot run here: the kernel refuses 32-bit programs (a static -m32 program gives: Exec format error)"
    exit 2
  fi
  fail "run a static 32-bit Linux program" "it exited with status $status" "$work/run.log"
fi
[ "$out" = "32-bit probe: pointers of 4 bytes" ] ||
  fail "run a static 32-bit Linux program" "it printed '$out' instead of '32-bit probe: pointers of 4 bytes'"
if [ "$want" = linux ]; then
  echo "32-bit linux code: runs natively (a static -m32 program ran)"
  exit 0
fi

# 3. The i386 architecture.
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  if [ "$(id -u)" -ne 0 ]; then
    fail "add the i386 architecture" "not root: run dpkg --add-architecture i386 as root"
  fi
  dpkg --add-architecture i386 >"$work/arch.log" 2>&1 ||
    fail "add the i386 architecture" "dpkg --add-architecture i386 failed" "$work/arch.log"
fi

# 4. wine32 (about 700 MB with its libraries, once per machine), and the
# compiler of the probe program.
"$root/tools/deps.sh" wine32:i386 g++-mingw-w64-i686-win32 binutils-mingw-w64-i686 >"$work/deps.log" 2>&1 ||
  fail "install wine32" "the packages could not be installed (network or package lists)" "$work/deps.log"
loader=${QRVL_WINE32_LOADER:-/usr/lib/wine/wine}
[ -x "$loader" ] || fail "install wine32" "$loader is missing after the install"

# 5. The 32-bit prefix.
prefix=$("$root/tools/wine-prefix.sh" --32 2>"$work/prefix.log") ||
  fail "prepare a 32-bit wine prefix" "wineboot did not finish" "$work/prefix.log"

# 6. A tiny i686 Windows program.
cat >"$work/probe-win.c" <<'EOF'
#include <stdio.h>
#include <windows.h>
int main(void) {
    printf("32-bit windows probe: pointers of %u bytes\n", (unsigned)sizeof(void*));
    return GetCurrentProcessId() != 0 ? 0 : 1;
}
EOF
i686-w64-mingw32-gcc-win32 -O1 -static "$work/probe-win.c" -o "$work/probe-win.exe" >"$work/build.log" 2>&1 ||
  fail "build an i686 Windows program" "i686-w64-mingw32-gcc cannot build it" "$work/build.log"
WINEPREFIX=$prefix timeout 120 "$root/tools/wine-run.sh" --32 "$work/probe-win.exe" >"$work/run.out" 2>"$work/run.log"
status=$?
out=$(tr -d '\r' <"$work/run.out")
[ "$status" -eq 0 ] || fail "run an i686 program under wine32" "it exited with status $status" "$work/run.log"
[ "$out" = "32-bit windows probe: pointers of 4 bytes" ] ||
  fail "run an i686 program under wine32" "it printed '$out' instead of '32-bit windows probe: pointers of 4 bytes'" "$work/run.log"
echo "32-bit windows code: runs under wine32 (prefix $prefix)"
exit 0
