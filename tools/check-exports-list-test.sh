#!/usr/bin/env bash
# Shows that a wrong edit of the one list of exports is caught, not copied
# into the files made from it: each case edits a copy of the list, then
# either the list check (against the frozen tools/win32-exports.txt), the
# generator's own checks, or the compiler (the list's declarations against
# include/qrvl0032.h) must fail with the message given.
# Usage: tools/check-exports-list-test.sh [CC]
set -uo pipefail
cd "$(dirname "$0")/.."
cc=${1:-cc}
real=src/legacy/frame/exports.txt
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
passed=0
failed=0

ok() { passed=$((passed + 1)); }
bad() { echo "FAILED: $*"; failed=$((failed + 1)); }

# The real list passes every check and makes the files in the tree.
if tools/check-exports-list.sh >/dev/null 2>&1; then ok; else bad "the real list does not match the frozen table"; fi
if tools/gen-exports.sh --check >/dev/null 2>&1; then ok; else bad "the files in the tree are not what the list makes"; fi

# check NAME CHECKER MESSAGE SED-EDIT: CHECKER is "list", "gen" or "cc".
check() {
  local what=$1 checker=$2 message=$3 edit=$4 out
  sed "$edit" "$real" >"$work/exports.txt"
  if cmp -s "$work/exports.txt" "$real"; then bad "$what: the edit changed nothing"; return; fi
  case $checker in
    list) out=$(tools/check-exports-list.sh "$work/exports.txt" 2>&1) ;;
    gen) out=$(tools/gen-exports.sh --list "$work/exports.txt" --out "$work/made" 2>&1) ;;
    cc)
      rm -rf "$work/made"
      if ! out=$(tools/gen-exports.sh --list "$work/exports.txt" --out "$work/made" 2>&1); then
        bad "$what: the generator refused the list: $out"; return
      fi
      printf '#include "export_table.h"\nint main(void) { return QrvlExportTable[0].ordinal; }\n' >"$work/use.c"
      out=$("$cc" -fsyntax-only -Iinclude -I"$work/made/src/legacy/frame" "$work/use.c" 2>&1) ;;
  esac
  local status=$?
  if [ "$status" -eq 0 ]; then
    bad "$what: the $checker check passed"
  elif ! grep -qF -- "$message" <<<"$out"; then
    bad "$what: no '$message' from the $checker check in:"; echo "$out"
  else
    ok
  fi
}

# Edits that keep the list well formed: only the frozen table notices.
check "ordinals swapped" list "ordinal 1 is ifstream_getline, expected ifstream_open" \
  's/^1 \(.*ifstream_open  \)/2 \1/;s/^2 \(.*ifstream_getline  \)/1 \1/;'
check "a renamed export" list "ordinal 6 is RtfConvert, expected RTFConvert" 's/RTFConvert/RtfConvert/g'
check "the callback under its plain name" list "ordinal 5 is MyTestDdeCallBack, expected ?MyTestDdeCallBack" \
  's/| ?MyTestDdeCallBack@@YGPAUHDDEDATA__@@IIKKKKKK@Z |/| MyTestDdeCallBack |/'
check "one argument less, bytes to match" list "NCAPI_LoadFile removes 4 bytes, expected 8" \
  's/^4 |  8 | NCAPI_LoadFile/4 |  4 | NCAPI_LoadFile/;s/NCAPI_LoadFile(const char \*path, int unused)/NCAPI_LoadFile(const char *path)/'
check "a seventh export" list "ordinal 7 (ifstream_rewind) is not in" \
  '$a7 | 4 | ifstream_rewind | ifstream_rewind | void ifstream_rewind(void *stream) | starts again'
check "an export dropped" list "ordinal 6 (RTFConvert) is missing" '/^6 /d'
# Edits the generator refuses.
check "bytes that do not fit the arguments" gen "NCAPI_LoadFile has 2 arguments, so its callee removes 8 bytes, not 4" \
  's/^4 |  8 |/4 |  4 |/'
check "an ordinal out of order" gen "ordinal 3, expected 2" '/^2 /d'
check "a name listed twice" gen "\"ifstream_open\" is listed twice" \
  's/^3 |  4 | ifstream_close    | ifstream_close /3 |  4 | ifstream_open     | ifstream_close /;s/void ifstream_close(/void ifstream_open(/'
check "a column missing" gen "expected 6 columns" 's/^6 |  8 | RTFConvert        |/6 |  8 |/'
# A declaration that differs from the header does not compile.
check "a declaration unlike the header's" cc "ifstream_close" 's/void ifstream_close(void \*stream)/int ifstream_close(void *stream)/'

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
