#!/usr/bin/env bash
# Shows that tools/machine-32bit.sh takes its steps in order and tells a
# machine that cannot run 32-bit code (exit status 2, the only reason for a
# stage to skip) from a step that failed (exit status 1, the stage fails),
# in one line naming the step. The helper runs on a copy of itself in a
# tree of stand-ins: its own tools (deps.sh, wine-prefix.sh, wine-run.sh)
# and the commands it calls (gcc, dpkg, id, the i686 compiler) are small
# scripts steered by STUB_* variables, which log each call so that the
# order of the steps can be checked.
# Usage: tools/machine-32bit-test.sh
set -uo pipefail
helper=$(cd "$(dirname "$0")" && pwd)/machine-32bit.sh
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
passed=0
failed=0

mkdir -p "$work/root/tools" "$work/bin"
cp "$helper" "$work/root/tools/machine-32bit.sh"
calls=$work/calls.log

# stub NAME BODY: a script in the stand-in tree (tools/NAME) or on PATH.
stub() {
  printf '#!/usr/bin/env bash\necho "%s $*" >>"%s"\n%s\n' "$(basename "$1")" "$calls" "$2" >"$1"
  chmod +x "$1"
}
# A package install fails (as without network) for the packages named in
# STUB_DEPS_FAIL.
stub "$work/root/tools/deps.sh" '
for p in "$@"; do
  [[ " ${STUB_DEPS_FAIL:-} " == *" $p "* ]] && { echo "E: Failed to fetch $p: Temporary failure resolving" >&2; exit 100; }
done
exit 0'
stub "$work/root/tools/wine-prefix.sh" '
[ "${STUB_PREFIX:-ok}" = ok ] || { echo "wineboot: could not start" >&2; exit 1; }
echo /tmp/stand-in-prefix'
# STUB_WIN: what the i686 program does under wine32.
stub "$work/root/tools/wine-run.sh" '
case ${STUB_WIN:-ok} in
  ok) printf "32-bit windows probe: pointers of 4 bytes\r\n" ;;
  wrong) printf "32-bit windows probe: pointers of 8 bytes\r\n" ;;
  fails) echo "err:module:import_dll Library msvcrt.dll not found" >&2; exit 53 ;;
esac'
# STUB_GCC: how the static -m32 program turns out. "refused" writes an ELF
# header the kernel will not execute, as it refuses a 32-bit program.
stub "$work/bin/gcc" '
out=; while [ $# -gt 0 ]; do [ "$1" = -o ] && out=$2; shift; done
case ${STUB_GCC:-runs} in
  link-fails) echo "/usr/bin/ld: cannot find -lgcc" >&2; exit 1 ;;
  refused) printf "\177ELF\001\001\001\000\000\000\000\000\000\000\000\000\002\000\003\000" >"$out" ;;
  runs) printf "#!/bin/sh\necho \"32-bit probe: pointers of 4 bytes\"\n" >"$out" ;;
  wrong) printf "#!/bin/sh\necho \"32-bit probe: pointers of 8 bytes\"\n" >"$out" ;;
  crashes) printf "#!/bin/sh\nexit 139\n" >"$out" ;;
esac
chmod +x "$out"'
stub "$work/bin/i686-w64-mingw32-gcc-win32" '
out=; while [ $# -gt 0 ]; do [ "$1" = -o ] && out=$2; shift; done
[ "${STUB_MINGW:-ok}" = ok ] || { echo "cannot find crt2.o" >&2; exit 1; }
echo MZ >"$out"'
# dpkg: the foreign architectures are the lines of $work/foreign.
stub "$work/bin/dpkg" "
case \$1 in
  --print-foreign-architectures) cat '$work/foreign' ;;
  --add-architecture) [ \"\${STUB_ADD_ARCH:-ok}\" = ok ] || exit 2; echo \"\$2\" >>'$work/foreign' ;;
esac"
stub "$work/bin/id" 'echo "${STUB_UID:-0}"'
touch "$work/wine32-loader"
chmod +x "$work/wine32-loader"

# run MODE ENV...: runs the helper; sets status, out (stdout) and log.
run() {
  local mode=$1
  shift
  : >"$calls"
  out=$(env PATH="$work/bin:$PATH" QRVL_WINE32_LOADER="$work/wine32-loader" "$@" \
    bash "$work/root/tools/machine-32bit.sh" "$mode" 2>"$work/stderr")
  status=$?
  log=$(cat "$calls")
}

ok() { passed=$((passed + 1)); }
bad() {
  echo "FAILED: $*"
  echo "    status $status, stdout: $out"
  sed 's/^/    stderr: /' "$work/stderr"
  sed 's/^/    call: /' "$calls"
  failed=$((failed + 1))
}

# called PATTERN: whether a logged call matches (grep -E).
called() { grep -qE "$1" <<<"$log"; }
# in_order PATTERN...: the calls happened, in this order.
in_order() {
  local last=0 line
  for pattern in "$@"; do
    line=$(grep -nE "$pattern" <<<"$log" | head -1 | cut -d: -f1)
    [ -n "$line" ] && [ "$line" -gt "$last" ] || return 1
    last=$line
  done
}

# MODE | STUB settings (space-separated) | expected status | fragment of the one line
cases=(
  "linux|STUB_GCC=runs|0|32-bit linux code: runs natively"
  "linux|STUB_GCC=refused|2|32-bit linux code: cannot run here: the kernel refuses 32-bit programs"
  "windows|STUB_GCC=refused|2|32-bit windows code: cannot run here: the kernel refuses 32-bit programs"
  "linux|STUB_DEPS_FAIL=gcc-multilib|1|step 'install gcc-multilib' failed: the package could not be installed"
  "linux|STUB_GCC=link-fails|1|step 'build a static 32-bit Linux program' failed"
  "linux|STUB_GCC=wrong|1|step 'run a static 32-bit Linux program' failed: it printed '32-bit probe: pointers of 8 bytes'"
  "linux|STUB_GCC=crashes|1|step 'run a static 32-bit Linux program' failed: it exited with status 139"
  "windows|STUB_UID=1000|1|step 'add the i386 architecture' failed: not root"
  "windows|STUB_ADD_ARCH=fails|1|step 'add the i386 architecture' failed"
  "windows|STUB_DEPS_FAIL=wine32:i386|1|step 'install wine32' failed: the packages could not be installed (network or package lists)"
  "windows|STUB_PREFIX=fails|1|step 'prepare a 32-bit wine prefix' failed"
  "windows|STUB_MINGW=fails|1|step 'build an i686 Windows program' failed"
  "windows|STUB_WIN=wrong|1|step 'run an i686 program under wine32' failed: it printed '32-bit windows probe: pointers of 8 bytes'"
  "windows|STUB_WIN=fails|1|step 'run an i686 program under wine32' failed: it exited with status 53"
  "windows|STUB_WIN=ok|0|32-bit windows code: runs under wine32 (prefix /tmp/stand-in-prefix)"
)
for row in "${cases[@]}"; do
  IFS='|' read -r mode settings want_status want_line <<<"$row"
  : >"$work/foreign" # a machine without the i386 architecture
  # shellcheck disable=SC2086 # the settings are words on purpose
  run "$mode" $settings
  what="$mode, $settings"
  if [ "$status" != "$want_status" ]; then
    bad "$what: exit status $status, expected $want_status"
  elif [ "$(wc -l <<<"$out")" != 1 ] || [[ "$out" != *"$want_line"* ]]; then
    bad "$what: the one line should hold \"$want_line\""
  else
    ok
  fi
done

# A kernel that refuses 32-bit code is found out first and cheaply: nothing
# is added or installed for wine32.
: >"$work/foreign"
run windows STUB_GCC=refused
if called '^dpkg --add-architecture' || called 'wine32' || called '^wine-prefix' || called '^wine-run'; then
  bad "a refused static program still led to the wine32 steps"
else ok; fi

# The steps in order, the architecture added before wine32 is installed.
: >"$work/foreign"
run windows
if in_order '^gcc -m32 -static' '^dpkg --add-architecture i386' '^deps.sh wine32:i386' '^wine-prefix.sh --32' \
  '^i686-w64-mingw32-gcc-win32 ' '^wine-run.sh --32 '; then ok; else bad "the windows steps are not taken in order"; fi
[ "$(cat "$work/foreign")" = i386 ] && ok || bad "the i386 architecture was not added"

# An architecture already there is not added again.
echo i386 >"$work/foreign"
run windows
if [ "$status" = 0 ] && ! called '^dpkg --add-architecture'; then ok; else bad "i386 added although it was there"; fi

# wine32's loader missing after the install fails that step.
: >"$work/foreign"
run windows QRVL_WINE32_LOADER="$work/no-such-loader"
if [ "$status" = 1 ] && [[ "$out" == *"step 'install wine32' failed: $work/no-such-loader is missing"* ]]; then ok; else
  bad "a missing wine32 loader was not reported"
fi

# A usage error is neither a machine fact nor a failed step.
run macos
[ "$status" = 64 ] && ok || bad "an unknown mode gave status $status, expected 64"

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
