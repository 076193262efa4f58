#!/usr/bin/env bash
# Shows that check-win32-dll.sh passes the real DLL and rejects what is
# wrong: each case is an expectation that differs from the real DLL in one
# point, or a DLL built wrong on purpose, with the message it must give.
# With a second DLL, libqrvl's 32-bit qrvl.dll, the same for its own list.
# Usage: tools/check-win32-dll-test.sh DLL [QRVL_DLL]
set -uo pipefail
cd "$(dirname "$0")/.."
dll=${1:?usage: check-win32-dll-test.sh DLL}
check=tools/check-win32-dll.sh
real=tools/win32-exports.txt
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
passed=0
failed=0

expect_pass() {
  if out=$("$check" "$@" 2>&1); then
    passed=$((passed + 1))
  else
    echo "FAILED: the check rejects $*:"; echo "$out"; failed=$((failed + 1))
  fi
}

# expect_fail WHAT MESSAGE-FRAGMENT ARGS...
expect_fail() {
  local what=$1 message=$2; shift 2
  local out
  if out=$("$check" "$@" 2>&1); then
    echo "FAILED: $what: the check passed"; failed=$((failed + 1))
  elif ! grep -qF -- "$message" <<<"$out"; then
    echo "FAILED: $what: no message '$message' in:"; echo "$out"; failed=$((failed + 1))
  else
    passed=$((passed + 1))
  fi
}

expect_pass "$dll"

# One point off in the expectation: the check must notice it on the real DLL.
cases=(
  "ordinals swapped|s/^1 ifstream_open/2 ifstream_open/;s/^2 ifstream_getline/1 ifstream_getline/|export 'ifstream_open' has ordinal 1, expected 2"
  "plain callback name|s/^5 .*/5 MyTestDdeCallBack 32/|export 'MyTestDdeCallBack' is missing"
  "decorated name not expected|s/^5 .*/5 MyTestDdeCallBack 32/|unexpected export '?MyTestDdeCallBack@@YGPAUHDDEDATA__@@IIKKKKKK@Z'"
  "one-argument NCAPI_LoadFile|s/^4 NCAPI_LoadFile 8/4 NCAPI_LoadFile 4/|export 'NCAPI_LoadFile' returns removing 8 bytes, expected 4"
  "callback pops|s/^5 \\(.*\\) 32/5 \\1 24/|returns removing 32 bytes, expected 24"
  "a seventh export|\$a7 ifstream_rewind 4|export 'ifstream_rewind' is missing"
  "a seventh export, count|\$a7 ifstream_rewind 4|export address table has 6 entries, expected 7"
  "renamed export|s/^6 RTFConvert/6 RtfConvert/|unexpected export 'RTFConvert' at ordinal 6"
)
for row in "${cases[@]}"; do
  IFS='|' read -r what edit message <<<"$row"
  sed "$edit" "$real" >"$work/expected.txt"
  expect_fail "$what" "$message" "$dll" "$work/expected.txt"
done

# A DLL built wrong on purpose.
i686-w64-mingw32-gcc-win32 -O2 -shared -o "$work/wrong.dll" tests/win32/wrong_exports.c tests/win32/wrong_exports.def -ladvapi32 ||
  { echo "FAILED: cannot build the wrong DLL"; exit 1; }
wrong_cases=(
  "module name|module name is 'wrong.dll', expected 'qrvl0032.dll'"
  "C convention|export 'ifstream_getline' returns removing 0 bytes, expected 12"
  "plain name at ordinal 5|unexpected export 'MyTestDdeCallBack' at ordinal 5"
  "decorated name missing|export '?MyTestDdeCallBack@@YGPAUHDDEDATA__@@IIKKKKKK@Z' is missing"
  "other import|imports advapi32.dll"
)
for row in "${wrong_cases[@]}"; do
  IFS='|' read -r what message <<<"$row"
  expect_fail "wrong DLL: $what" "$message" "$work/wrong.dll"
done

# Without a symbol table the check reads the same from the code alone.
i686-w64-mingw32-strip -o "$work/stripped.dll" "$dll"
expect_pass "$work/stripped.dll"
i686-w64-mingw32-strip -o "$work/wrong-stripped.dll" "$work/wrong.dll"
expect_fail "stripped wrong DLL: C convention" "export 'ifstream_getline' returns removing 0 bytes, expected 12" "$work/wrong-stripped.dll"

# Not a 32-bit DLL at all.
printf 'MZ not really' >"$work/junk.dll"
expect_fail "not a DLL" "cannot read" "$work/junk.dll"

# The import library beside the DLL binds a host compiled with the header
# to the six export names.
implib=$(dirname "$dll")/libqrvl0032.dll.a
if i686-w64-mingw32-gcc-win32 -Iinclude -o "$work/host.exe" tests/win32/linked_host.c "$implib"; then
  bound=$(i686-w64-mingw32-objdump -p "$work/host.exe" |
    awk '/DLL Name:/ {on = ($NF == "qrvl0032.dll"); next} on && /^[ \t]+[0-9a-f]+[ \t]+[0-9]+[ \t]+/ {print $NF} on && /^$/ {on = 0}' |
    LC_ALL=C sort | tr '\n' ' ')
  want=$(awk '!/^#/ && NF {print $2}' "$real" | LC_ALL=C sort | tr '\n' ' ')
  if [ "$bound" = "$want" ]; then passed=$((passed + 1)); else
    echo "FAILED: a host linked with the import library imports '$bound', expected '$want'"; failed=$((failed + 1))
  fi
else
  echo "FAILED: a host cannot link with $implib"; failed=$((failed + 1))
fi

# libqrvl's qrvl.dll: its own list, module name and the C convention.
qrvl_dll=${2:-}
if [ -n "$qrvl_dll" ]; then
  qrvl_list=tools/qrvl-dll-exports.txt
  expect_pass --module qrvl.dll "$qrvl_dll" "$qrvl_list"
  qrvl_cases=(
    "a stdcall call expected|s/^5 qrvl_status_name 0/5 qrvl_status_name 4/|export 'qrvl_status_name' returns removing 0 bytes, expected 4"
    "a missing call|\$a8 qrvl_convert_wide 0|export 'qrvl_convert_wide' is missing"
    "ordinal moved|s/^1 qrvl_convert_file/8 qrvl_convert_file/|export 'qrvl_convert_file' has ordinal 1, expected 8"
  )
  for row in "${qrvl_cases[@]}"; do
    IFS='|' read -r what edit message <<<"$row"
    sed "$edit" "$qrvl_list" >"$work/qrvl-expected.txt"
    expect_fail "qrvl.dll: $what" "$message" --module qrvl.dll "$qrvl_dll" "$work/qrvl-expected.txt"
  done
  expect_fail "qrvl.dll: the legacy list" "unexpected export 'qrvl_version'" --module qrvl.dll "$qrvl_dll"
  expect_fail "qrvl0032.dll: libqrvl's list" "module name is 'qrvl0032.dll', expected 'qrvl.dll'" --module qrvl.dll "$dll" "$qrvl_list"
  expect_fail "qrvl.dll: read as 64-bit" "expected pei-x86-64" --module qrvl.dll --machine x86-64 "$qrvl_dll" "$qrvl_list"
fi

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
