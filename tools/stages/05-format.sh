#!/usr/bin/env bash
# Fails when a C or C++ file is not laid out as .clang-format says. The
# layout depends on clang-format's version, so the stage uses Debian's
# clang-format 14 and checks that it is 14. To fix the tree:
#   clang-format-14 -i $(git ls-files '*.c' '*.cpp' '*.h')
set -euo pipefail
tools/deps.sh clang-format-14
format=clang-format-14
version=$($format --version)
[[ "$version" == *"clang-format version 14."* ]] || { echo "expected clang-format 14, found: $version"; exit 1; }

# Every C and C++ source of the tree, build folders left out.
mapfile -t files < <(find . -path ./build -prune -o -path './build-*' -prune -o -path ./.git -prune -o \
  -type f \( -name '*.c' -o -name '*.cpp' -o -name '*.h' \) -print | sort)
[ ${#files[@]} -gt 0 ] || { echo "no C or C++ files found"; exit 1; }

# One run over every file; its complaints name the files that differ.
if ! report=$($format --dry-run --Werror "${files[@]}" 2>&1); then
  mapfile -t unformatted < <(sed -n 's/^\([^:]*\):[0-9]*:[0-9]*: error: .*clang-format-violations.*/\1/p' <<<"$report" | sort -u)
  [ ${#unformatted[@]} -gt 0 ] || { echo "$report"; exit 1; }
  for f in "${unformatted[@]}"; do
    echo "not formatted: $f"
    $format "$f" | diff -u "$f" - | head -n 20 || true
  done
  echo "${#unformatted[@]} of ${#files[@]} files are not formatted; run: $format -i FILE..."
  exit 1
fi
echo "${#files[@]} files formatted as .clang-format says ($version)"
