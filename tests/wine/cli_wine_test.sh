#!/usr/bin/env bash
# The qrvl tool for 64-bit Windows under wine64, against the Linux build:
#  - standard input and output are binary: a document whose \bin picture
#    holds bytes 26, 13 and 10 (a PNG signature has all three) piped
#    through `qrvl convert - -` gives the very bytes the Linux tool gives
#    (a text-mode stream would end at byte 26, drop the CRs and write LF as
#    CR LF);
#  - file names in any language: files named in Japanese and in Czech, given
#    on the command line, convert to pages of the same names with the Linux
#    tool's bytes, and the lines command reads them (wine hands the program
#    the UTF-8 command line as wide characters; a narrow one would turn the
#    names into '?', and a narrow file call would not find them);
#  - messages naming such files, piped and on a console;
#  - a path longer than MAX_PATH;
#  - -j N: a folder of documents on threads, pages equal to the Linux tool's.
# Usage: tests/wine/cli_wine_test.sh WINDOWS_QRVL_EXE LINUX_QRVL
# Prints one line per check and "N passed, N failed".
set -uo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
exe=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
linux=$(cd "$(dirname "$2")" && pwd)/$(basename "$2")
# wine reads the Unix command line in the locale's encoding.
export LC_ALL=C.UTF-8
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
passed=0
failed=0
check() {
  if [ "$1" = 0 ]; then echo "ok: $2"; passed=$((passed + 1)); else echo "FAILED: $2"; failed=$((failed + 1)); fi
}
win() { "$root/tools/wine-run.sh" "$exe" "$@"; }

# 1. Binary standard input and output.
# A whole 1x1 PNG (67 bytes): its signature holds 13, 10, 26, 10.
png='\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x01\x00\x00\x00\x01\x08\x00\x00\x00\x00\x3a\x7e\x9b\x55\x00\x00\x00\x0a\x49\x44\x41\x54\x78\x9c\x63\x90\x02\x00\x00\x1c\x00\x1b\x8a\xc3\x48\xa3\x00\x00\x00\x00\x49\x45\x4e\x44\xae\x42\x60\x82'
printf "{\\\\rtf1\\\\ansi Before {\\\\pict\\\\pngblip\\\\picw1\\\\pich1\\\\bin67 $png} after\\\\par}" >"$work/bin.rtf"
[ "$(wc -c <"$work/bin.rtf")" = 131 ] || { echo "FAILED: the test document is $(wc -c <"$work/bin.rtf") bytes, expected 131"; exit 1; }
"$linux" convert - - <"$work/bin.rtf" >"$work/bin-linux.html"
win convert - - <"$work/bin.rtf" >"$work/bin-windows.html"
cmp -s "$work/bin-linux.html" "$work/bin-windows.html"
check $? "a \\bin picture with bytes 26, 13, 10 piped through convert - -: the Linux tool's bytes ($(wc -c <"$work/bin-linux.html") bytes)"
grep -q "after" "$work/bin-windows.html"
check $? "the text after the picture arrives (input not cut at byte 26)"
! grep -q $'\r' "$work/bin-windows.html"
check $? "no CR written (output not in text mode)"

# 2. Names in Japanese and Czech.
for name in "日本語の文書" "Příliš žluťoučký kůň"; do
  printf '{\\rtf1\\ansi\\ansicpg1250 N\\u225?zev {\\b %s}\\par}' "$name" >"$work/$name.rtf"
  cp "$work/$name.rtf" "$work/linux-$name.rtf"
  (cd "$work" && "$linux" convert "linux-$name.rtf" >/dev/null 2>&1)
  (cd "$work" && win convert "$name.rtf" >"$work/out.txt" 2>&1)
  cmp -s "$work/linux-$name.html" "$work/$name.html"
  check $? "convert '$name.rtf' writes '$name.html' with the Linux tool's bytes"
  # The lines command opens such a name too.
  printf 'first line\r\nsecond: %s\n' "$name" >"$work/$name.txt"
  (cd "$work" && "$linux" lines "$name.txt" >"$work/lines-linux.txt" 2>&1)
  (cd "$work" && win lines "$name.txt" 2>&1 | tr -d '\r' >"$work/lines-windows.txt")
  [ -s "$work/lines-linux.txt" ] && cmp -s "$work/lines-linux.txt" "$work/lines-windows.txt"
  check $? "lines '$name.txt' gives the Linux tool's lines"
done

# Messages name files in any language: piped, the message about a missing
# file is the Linux tool's, byte for byte (CR LF aside: standard error is
# text); on a console (wine gives the program one when it runs on a
# terminal, here made by script(1)), the console shows the name: a console
# reads bytes in its own code page, seldom UTF-8, so the message must reach
# it as wide characters.
for name in "日本語の文書" "Příliš žluťoučký kůň"; do
  (cd "$work" && "$linux" convert "missing-$name.rtf" >/dev/null 2>"$work/message-linux.txt")
  (cd "$work" && win convert "missing-$name.rtf" >/dev/null 2>"$work/message-windows.txt")
  tr -d '\r' <"$work/message-windows.txt" | cmp -s - "$work/message-linux.txt"
  check $? "piped message about 'missing-$name.rtf': the Linux tool's bytes ($(head -n 1 "$work/message-linux.txt"))"
  (cd "$work" && script -qec "$(printf '%q ' "$root/tools/wine-run.sh" "$exe" convert "missing-$name.rtf")" /dev/null \
    </dev/null >"$work/console.txt" 2>&1)
  # What the terminal shows: wine's moves to the right (it may draw blanks
  # so) as blanks, its other cursor and title sequences dropped.
  perl -pe 's/\e\[(\d*)C/" " x ($1 || 1)/ge; s/\e\[[0-9;?]*[A-Za-z]//g; s/\e\][^\a]*\a//g; s/\r//g' "$work/console.txt" |
    grep -qF "qrvl: missing-$name.rtf: InputOpenFailed"
  check $? "on a console the message shows 'missing-$name.rtf'"
done

# 3. A path longer than MAX_PATH (260), given relative to the current
# folder.
deep=.
for i in 1 2 3 4 5 6; do deep=$deep/folder-with-a-long-name-to-pass-the-limit-of-paths-$i; done
mkdir -p "$work/$deep"
cp "$work/bin.rtf" "$work/$deep/long.rtf"
(cd "$work" && win convert "$deep/long.rtf" >/dev/null 2>&1)
cmp -s "$work/bin-linux.html" "$work/$deep/long.html"
check $? "a document at a path of $((${#work} + ${#deep} + 9)) characters converts"

# 4. -j 3: many documents on threads.
mkdir -p "$work/many"
for n in 1 2 3 4 5 6; do
  printf '{\\rtf1\\ansi Document %s {\\i in italics}\\par}' $n >"$work/many/doc$n.rtf"
done
(cd "$work" && "$linux" convert -q -o linux-out many/*.rtf)
(cd "$work" && win convert -q -j 3 -o windows-out many/doc1.rtf many/doc2.rtf many/doc3.rtf many/doc4.rtf many/doc5.rtf many/doc6.rtf)
diff -r "$work/linux-out" "$work/windows-out" >/dev/null
check $? "convert -j 3 of six documents: the Linux tool's pages"

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
