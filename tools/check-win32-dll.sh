#!/usr/bin/env bash
# Static check of a Windows DLL against the export list it must have, which
# holds on any machine, also one that cannot run 32-bit code:
#  - module name, ordinal base, and exactly the expected names at the
#    expected ordinals, read from the export table;
#  - on 32-bit DLLs, the bytes each export's return removes (stdcall:
#    `ret $N`; cdecl: 0), read from its disassembly, following tail jumps;
#  - the imported DLLs: system DLLs only (no C++ runtime or threads DLL).
# Usage: tools/check-win32-dll.sh [--module NAME] [--machine i386|x86-64]
#            DLL [EXPECTED]
# The defaults are the 32-bit qrvl0032.dll and tools/win32-exports.txt;
# libqrvl's qrvl.dll is checked with --module qrvl.dll and
# tools/qrvl-dll-exports.txt. Exit status 1 and one line per mismatch on
# stderr when anything differs.
set -uo pipefail
module=qrvl0032.dll
machine=i386
while [ $# -gt 0 ]; do
  case $1 in
    --module) module=$2; shift 2 ;;
    --machine) machine=$2; shift 2 ;;
    *) break ;;
  esac
done
dll=${1:?usage: check-win32-dll.sh [--module NAME] [--machine i386|x86-64] DLL [EXPECTED]}
expected=${2:-$(dirname "$0")/win32-exports.txt}
case $machine in
  i386) objdump=${OBJDUMP:-i686-w64-mingw32-objdump} want_format=pei-i386 ;;
  x86-64) objdump=${OBJDUMP:-x86_64-w64-mingw32-objdump} want_format=pei-x86-64 ;;
  *) echo "check-win32-dll: unknown machine '$machine'" >&2; exit 64 ;;
esac
allowed_imports="kernel32.dll user32.dll msvcrt.dll"

errors=0
fail() { echo "check-win32-dll: $dll: $*" >&2; errors=$((errors + 1)); }

[ -f "$dll" ] || { echo "check-win32-dll: no file $dll" >&2; exit 1; }
headers=$("$objdump" -p "$dll") || { echo "check-win32-dll: $objdump cannot read $dll" >&2; exit 1; }

format=$(sed -n 's/.*file format \(.*\)$/\1/p' <<<"$headers" | head -1)
[ "$format" = "$want_format" ] || fail "file format is '$format', expected $want_format"

image_base=$((16#$(awk '$1 == "ImageBase" {print $2}' <<<"$headers")))

# The export directory: module name, ordinal base, then the tables.
name=$(awk '/^Name[ \t]/ {print $NF; exit}' <<<"$headers")
[ "$name" = "$module" ] || fail "module name is '$name', expected '$module'"
base=$(awk '/^Ordinal Base/ {print $NF; exit}' <<<"$headers")
[ "$base" = 1 ] || fail "ordinal base is '$base', expected 1"

# ordinal -> RVA, from the Export Address Table ("[ i] +base[ n] rva Export RVA").
declare -A rva_of
while read -r ordinal rva; do rva_of[$ordinal]=$rva; done < <(
  awk '/^Export Address Table --/ {on = 1; next}
       on && /^$/ {exit}
       on && /Export RVA/ {
         s = $0; sub(/.*\+base\[ */, "", s); split(s, p, /[] \t]+/)
         print p[1], p[2] }' <<<"$headers")
# name -> ordinal, from the Ordinal/Name Pointer table ("[ i] name", i = ordinal - base).
declare -A ordinal_of
while read -r index export; do ordinal_of[$export]=$((index + base)); done < <(
  awk '/^\[Ordinal\/Name Pointer\] Table/ {on = 1; next}
       on && /^$/ {exit}
       on { s = $0; sub(/^[ \t]*\[ */, "", s); i = s; sub(/\].*/, "", i); sub(/^[^]]*\][ \t]*/, "", s); print i, s }' <<<"$headers")

# The bytes the code at a VMA removes on return: the operand of every `ret`
# up to the next symbol (or the first ret/jmp without symbols), following
# jumps that leave the function (a cold part that jumps back in is read
# once). Prints one number per distinct result.
declare -A visited
pops_at() {
  local vma=$1 depth=${2:-0}
  [ -n "${visited[$vma]:-}" ] && return
  visited[$vma]=1
  [ "$depth" -gt 4 ] && { echo "?"; return; }
  local listing
  listing=$("$objdump" -d --no-show-raw-insn --start-address=$((vma)) --stop-address=$((vma + 0x10000)) "$dll" 2>/dev/null |
    awk '
      /^[0-9a-f]+ <\.[a-z]+(\+0x[0-9a-f]+)?>:$/ { next }   # no symbol here: a stripped DLL
      /^[0-9a-f]+ <[^>]*>:$/ { if (++labels > 1) { print "end", $1; exit } next }
      /^ *[0-9a-f]+:\t/ {
        split($0, f, "\t"); op = f[2]; sub(/ +$/, "", op)
        split(op, w, / +/)
        if (w[1] ~ /^ret/) { v = w[2]; sub(/^\$0x/, "", v); print "ret", (v == "" ? "0" : v); if (!labels) exit }
        else if (w[1] == "jmp") { t = w[2]; sub(/^0x/, "", t); print "jmp", (t ~ /^\*/ ? "?" : t); if (!labels) exit }
      }')
  local end kind value
  end=$(awk '$1 == "end" {print $2}' <<<"$listing")
  [ -n "$end" ] && end=$((16#$end))
  while read -r kind value; do
    case $kind in
      ret) echo $((16#$value)) ;;
      jmp)
        if [ "$value" = "?" ]; then echo "?"
        else
          value=$((16#$value))
          if [ -z "$end" ] || [ "$value" -lt "$vma" ] || [ "$value" -ge "$end" ]; then pops_at "$value" $((depth + 1)); fi
        fi ;;
    esac
  done <<<"$listing"
}

seen=0
while read -r want_ordinal want_name want_pop; do
  [[ -z "$want_ordinal" || "$want_ordinal" == \#* ]] && continue
  seen=$((seen + 1))
  got_ordinal=${ordinal_of[$want_name]:-}
  if [ -z "$got_ordinal" ]; then
    fail "export '$want_name' is missing (expected at ordinal $want_ordinal)"
    continue
  fi
  [ "$got_ordinal" = "$want_ordinal" ] || fail "export '$want_name' has ordinal $got_ordinal, expected $want_ordinal"
  rva=${rva_of[$got_ordinal]:-}
  [ -n "$rva" ] || { fail "ordinal $got_ordinal has no address"; continue; }
  if [ "$machine" != i386 ]; then
    # One calling convention on 64-bit Windows: nothing to read.
    echo "  @$got_ordinal $want_name"
    continue
  fi
  pops=$(pops_at $((image_base + 16#$rva)) | sort -u | tr '\n' ' ')
  pops=${pops% }
  if [ -z "$pops" ]; then
    fail "export '$want_name': no return instruction found"
  elif [ "$pops" != "$want_pop" ]; then
    fail "export '$want_name' returns removing $pops bytes, expected $want_pop"
  else
    echo "  @$got_ordinal $want_name: ret \$$pops"
  fi
done <"$expected"

for export in "${!ordinal_of[@]}"; do
  grep -qE "^[0-9]+ $(printf '%s' "$export" | sed 's/[][\.*^$?@+(){}|/]/\\&/g') " "$expected" ||
    fail "unexpected export '$export' at ordinal ${ordinal_of[$export]}"
done
exports=$(awk '/Export Address Table[ \t]+[0-9a-f]+$/ {print $NF; exit}' <<<"$headers")
exports=$((16#${exports:-0}))
[ "$exports" = "$seen" ] || fail "export address table has $exports entries, expected $seen"

imports=$(awk '/DLL Name:/ {print tolower($NF)}' <<<"$headers" | sort -u | tr '\n' ' ')
for import in $imports; do
  [[ " $allowed_imports " == *" $import "* ]] || fail "imports $import; only system DLLs ($allowed_imports) may be imported"
done

if [ "$errors" -ne 0 ]; then
  echo "check-win32-dll: $dll: $errors mismatch(es)" >&2
  exit 1
fi
pops_checked=", pops as expected"
[ "$machine" = i386 ] || pops_checked=""
echo "check-win32-dll: $dll: ok: $module ($want_format), $seen exports at ordinals 1-$seen$pops_checked, imports: ${imports% }"
