#!/usr/bin/env bash
# Two builds of the qrvl tool must write the same pages: every input under
# every option set, both profiles, byte for byte, with the same exit status.
# Used to check that a change which should not touch the output does not.
#
#   tools/same_pages.sh BEFORE_QRVL AFTER_QRVL [DIR_OR_FILE...]
#
# Inputs: the repository's RTF corpus, mail bodies and examples, plus the
# documents bench/compare built (build/compare/docs, when present) and any
# folders or files named. Prints one line per difference and a summary;
# exits 1 when anything differs.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
[ $# -ge 2 ] || { sed -n '2,11p' "$0" >&2; exit 64; }
before=$(realpath "$1")
after=$(realpath "$2")
shift 2

inputs=()
add_dir() { while IFS= read -r -d '' f; do inputs+=("$f"); done < <(find "$1" -type f \( -name '*.rtf' -o -name '*.bin' -o -name '*.msg' \) -print0 | sort -z); }
add_dir "$root/tests/corpus"
[ -d "$root/tests/mail/data" ] && add_dir "$root/tests/mail/data"
add_dir "$root/examples"
[ -d "$root/build/compare/docs" ] && add_dir "$root/build/compare/docs"
for extra in "$@"; do
  if [ -d "$extra" ]; then add_dir "$extra"; else inputs+=("$(realpath "$extra")"); fi
done

# One option set a line; the legacy profile takes none of the html5 options.
option_sets=(
  ""
  "--fragment"
  "--no-style"
  "--to text"
  "--keep-headers"
  "--images IMAGES"
  "--raw-html"
  "--remote-images"
  "--strict"
  "--fragment --no-style --keep-headers"
  "--profile legacy"
)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Runs one tool on one input into folder $3; prints the exit status.
run() {
  local tool=$1 input=$2 dir=$3 opts=$4
  mkdir -p "$dir/img"
  local args=()
  for o in $opts; do
    if [ "$o" = IMAGES ]; then args+=("$dir/img"); else args+=("$o"); fi
  done
  local status=0
  # The page goes into a folder of its own (named by -o), so that nothing is
  # written beside the input whatever the tool makes of other names.
  mkdir -p "$dir/out"
  (cd "$dir" && "$tool" convert "${args[@]}" -o "$dir/out" "$input" >"$dir/stdout" 2>"$dir/stderr") || status=$?
  # The messages and pages name the paths; the two runs use different folders.
  sed -i "s|$dir|DIR|g" "$dir/stderr" "$dir/stdout"
  find "$dir/out" -type f -exec sed -i "s|$dir|DIR|g" {} +
  echo "$status"
}

checked=0 differ=0
for input in "${inputs[@]}"; do
  for opts in "${option_sets[@]}"; do
    rm -rf "$work/a" "$work/b"
    sa=$(run "$before" "$input" "$work/a" "$opts")
    sb=$(run "$after" "$input" "$work/b" "$opts")
    checked=$((checked + 1))
    # A run that wrote no page must fail in both builds, or it is no check.
    if [ "$sa" = 0 ] && [ -z "$(ls -A "$work/a/out")" ]; then
      echo "same_pages: ${input#$root/} [$opts] wrote no page" >&2; exit 2
    fi
    if [ "$sa" != "$sb" ] || ! diff -rq "$work/a" "$work/b" >/dev/null; then
      differ=$((differ + 1))
      echo "DIFFERS: ${input#$root/} [$opts] (status $sa / $sb)"
    fi
  done
done
echo "same_pages: ${#inputs[@]} inputs x ${#option_sets[@]} option sets: $checked runs, $differ differ"
[ $differ -eq 0 ]
