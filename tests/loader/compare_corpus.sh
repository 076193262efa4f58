#!/usr/bin/env bash
# Converts every document of the corpus through a Windows build of the
# DLL under wine (corpus_host.exe loads it and calls RTFConvert by ordinal
# 6) and through the Linux library (corpus_host), and requires of each the
# same status and a byte-identical page. A 32-bit DLL runs under wine32
# (tools/wine-run.sh --32), a 64-bit one under wine64.
# Usage: tests/loader/compare_corpus.sh LINUX_BUILD WINDOWS_BUILD [DLL]
#   LINUX_BUILD    holds libqrvl0032.so and tests/corpus_host
#   WINDOWS_BUILD  holds tests/corpus_host.exe, and qrvl0032.dll unless DLL
#                  names another (such as the shipped build/win32 one)
# QRVL_CORPUS_DIR: the documents (default tests/corpus): every *.rtf below.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
linux=$(cd "${1:?usage: compare_corpus.sh LINUX_BUILD WINDOWS_BUILD [DLL]}" && pwd)
windows=$(cd "${2:?usage: compare_corpus.sh LINUX_BUILD WINDOWS_BUILD [DLL]}" && pwd)
dll=$(realpath "${3:-$windows/qrvl0032.dll}")
corpus=$(cd "${QRVL_CORPUS_DIR:-$root/tests/corpus}" && pwd)
for f in "$linux/libqrvl0032.so" "$linux/tests/corpus_host" "$windows/tests/corpus_host.exe" "$dll"; do
  [ -f "$f" ] || { echo "compare_corpus: missing $f" >&2; exit 1; }
done
case $(objdump -f "$dll" 2>/dev/null | sed -n 's/.*file format //p') in
  pei-i386) bits=(--32) label="32-bit" ;;
  pei-x86-64) bits=() label="64-bit" ;;
  *) echo "compare_corpus: $dll is not a Windows DLL" >&2; exit 1 ;;
esac

work=$(mktemp -d /tmp/qrvl-corpus.XXXXXX)
trap 'rm -rf "$work"' EXIT
mkdir "$work/linux" "$work/windows"
cp "$dll" "$work/qrvl0032.dll"
cp "$windows/tests/corpus_host.exe" "$work/"
# Paths relative to the corpus, so that both sides read the same names.
(cd "$corpus" && find . -type f -iname '*.rtf' | LC_ALL=C sort) >"$work/list"
count=$(wc -l <"$work/list")
[ "$count" -gt 0 ] || { echo "compare_corpus: no documents under $corpus" >&2; exit 1; }

(cd "$corpus" && "$linux/tests/corpus_host" "$linux/libqrvl0032.so" "$work/list" "$work/linux") >"$work/linux.out"
(cd "$corpus" && "$root/tools/wine-run.sh" "${bits[@]}" "$work/corpus_host.exe" "$work/qrvl0032.dll" "$work/list" \
  "$work/windows") | tr -d '\r' >"$work/windows.out"

failed=0
if ! diff -u "$work/linux.out" "$work/windows.out" >"$work/status.diff"; then
  echo "FAILED: the statuses differ (- Linux library, + $label DLL):"
  head -n 40 "$work/status.diff"
  failed=$((failed + 1))
fi
grep -qx "converted $count documents" "$work/windows.out" || {
  echo "FAILED: the $label DLL did not convert all $count documents"
  failed=$((failed + 1))
}
same=0
for n in $(seq 1 "$count"); do
  name=$(sed -n "${n}p" "$work/list")
  if [ ! -f "$work/windows/$n.html" ] && [ ! -f "$work/linux/$n.html" ]; then
    same=$((same + 1)) # neither wrote a page (refused input): the statuses tell
  elif cmp -s "$work/linux/$n.html" "$work/windows/$n.html"; then
    same=$((same + 1))
  else
    echo "FAILED: the page of $name differs"
    cmp "$work/linux/$n.html" "$work/windows/$n.html" 2>&1 | head -n 1 || true
    failed=$((failed + 1))
  fi
done
ok=$(awk '$2 == 0' "$work/linux.out" | wc -l)
echo "corpus through the $label DLL by ordinal 6: $count documents ($ok Ok), $same pages identical to the Linux library's"
echo "$same passed, $failed failed"
[ "$failed" -eq 0 ]
