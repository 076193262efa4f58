#!/usr/bin/env bash
# The Python package (python/): the wheel built from the Linux stage's
# libqrvl (build/linux, relinked with the C++ runtime inside, through
# QRVL_LIBRARY, so nothing is compiled twice), its tag held to the glibc
# versions the library needs, the library's exports, the wheel installed
# alone in a fresh venv and its tests (pytest) run there: input kinds,
# options, errors, strict, images, streams, threads, the recipes, and the
# package against the tool on every document of tests/corpus. The wheel is
# import-tested on every other Python 3 of the machine. The Windows wheel is
# built from the win64 stage's qrvl.dll when that stage has run.
set -euo pipefail
cd "$(dirname "$0")/../.."
tools/deps.sh cmake ninja-build g++ binutils unzip python3 python3-venv python3-build python3-setuptools \
  python3-wheel python3-pytest python3-olefile python3-dask python3-distributed cmark-gfm

root=$PWD
py=/usr/bin/python3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "82-python: $*" >&2; exit 1; }

# The Linux build's objects, the library relinked with the runtime inside.
[ -f build/linux/CMakeCache.txt ] || cmake --preset linux >/dev/null
cmake -S . -B build/linux -DQRVL_LIB_STATIC_CXX_RUNTIME=ON >/dev/null
cmake --build build/linux --target libqrvl qrvl
lib=$(readlink -f build/linux/libqrvl.so)

# The wheel.
QRVL_LIBRARY=$lib $py -m build --no-isolation --wheel --outdir "$work/dist" python >"$work/build.log" 2>&1 ||
  { cat "$work/build.log" >&2; fail "the wheel does not build"; }
rm -rf python/build python/src/qrvl.egg-info
wheels=("$work"/dist/*.whl)
[ ${#wheels[@]} -eq 1 ] || fail "expected one wheel, found ${#wheels[@]}"
wheel=${wheels[0]}

# Its tag: manylinux_X_Y for the highest GLIBC_ version the library needs,
# and no C++ runtime left to need (libgcc_s stays: every glibc system has it).
needs=$(readelf -V --wide "$lib" | sed -n 's/.*Name: \(GLIBC[A-Z]*_[0-9.]*\).*/\1/p' | sort -u)
if grep -q '^GLIBCXX_' <<<"$needs"; then fail "libqrvl still needs libstdc++: $(grep '^GLIBCXX_' <<<"$needs" | tr '\n' ' ')"; fi
glibc=$(grep '^GLIBC_' <<<"$needs" | sed 's/^GLIBC_//' | sort -t. -k1,1n -k2,2n | tail -n 1)
arch=$(uname -m)
tag="py3-none-manylinux_${glibc%%.*}_$(cut -d. -f2 <<<"$glibc.0")_$arch"
case $(basename "$wheel") in
  qrvl-*-"$tag".whl) echo "wheel: $(basename "$wheel") ($(stat -c %s "$wheel") bytes; the library needs GLIBC_$glibc)" ;;
  *) fail "$(basename "$wheel") is not tagged $tag (the library needs GLIBC_$glibc)" ;;
esac
readelf -d "$lib" | grep -q 'NEEDED.*libstdc++' && fail "libqrvl needs libstdc++.so"
# Only the libraries every manylinux system has.
others=$(readelf -d "$lib" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' |
  grep -vxE 'libc\.so\.6|libm\.so\.6|libgcc_s\.so\.1|libpthread\.so\.0|libdl\.so\.2|ld-linux.*\.so\.[0-9]' || true)
[ -z "$others" ] || fail "libqrvl needs libraries a manylinux system may lack: $(tr '\n' ' ' <<<"$others")"
unzip -q "$wheel" -d "$work/unpacked"
for f in qrvl/__init__.py qrvl/py.typed qrvl/libqrvl.so; do
  [ -f "$work/unpacked/$f" ] || fail "the wheel lacks $f"
done
sh tools/check-elf-exports.sh "$work/unpacked/qrvl/libqrvl.so" --header include/qrvl.h

# Installed alone into a fresh venv that sees the system's pytest, olefile
# and Dask; run from outside the tree, so only the installed package counts.
$py -m venv --system-site-packages "$work/venv"
"$work/venv/bin/python" -m pip install -q --no-index --no-deps "$wheel"
(cd "$work" && venv/bin/python -c '
import os, sys, qrvl
where = os.path.realpath(qrvl.__file__)
assert where.startswith(os.path.realpath(sys.prefix) + os.sep), where
print("installed:", where, "version", qrvl.__version__)
print(qrvl.convert(b"{\\rtf1 hi}", fragment=True), end="")
')
# The READMEs name this wheel, and their command works as a user types it.
for readme in README.md python/README.md; do
  grep -q "pip install $(basename "$wheel")" "$readme" || fail "$readme does not name $(basename "$wheel")"
  line=$(grep -m1 "^ *python3 -c 'import qrvl" "$readme" | sed 's/^ *//')
  [ -n "$line" ] || fail "$readme has no python3 -c line"
  page=$(cd "$work" && PATH="$work/venv/bin:$PATH" bash -c "$line") || fail "$readme: $line fails"
  grep -q '<p>hi</p>' <<<"$page" || fail "$readme: $line does not convert"
done
status=0
(cd "$work" && QRVL_SOURCE_ROOT=$root QRVL_TOOL=$root/build/linux/qrvl \
  venv/bin/python -m pytest -q -p no:cacheprovider -rs "$root/python/tests") || status=$?
[ $status -eq 5 ] && fail "pytest collected no tests"
[ $status -eq 0 ] || fail "pytest failed (exit status $status)"

# Every other Python 3 on the machine imports the wheel and converts.
others=0
for other in /usr/bin/python3.[0-9]*; do
  case $other in *-config | *m) continue ;; esac
  [ "$(readlink -f "$other")" = "$(readlink -f $py)" ] && continue
  [ -x "$other" ] || continue
  others=$((others + 1))
  "$other" -m venv "$work/venv-$(basename "$other")" ||
    { echo "82-python: $other cannot make a venv; skipped"; continue; }
  "$work/venv-$(basename "$other")/bin/python" -m pip install -q --no-index --no-deps "$wheel"
  (cd "$work" && "venv-$(basename "$other")/bin/python" -c 'import qrvl; assert "<p>hi</p>" in qrvl.convert(b"{\\rtf1 hi}")') ||
    fail "the wheel does not work with $other"
  echo "imported with $other"
done
[ $others -gt 0 ] || echo "82-python: one Python 3 on this machine ($($py -V)): no other to import-test the wheel with"

# The Windows wheel, from the 64-bit DLL (stage 60-win64 builds it and runs
# a C program bound to it under wine64).
dll=build/win64/qrvl.dll
if [ -f "$dll" ]; then
  QRVL_LIBRARY=$(readlink -f "$dll") $py -m build --no-isolation --wheel --outdir "$work/win" python >"$work/build-win.log" 2>&1 ||
    { cat "$work/build-win.log" >&2; fail "the Windows wheel does not build"; }
  rm -rf python/build python/src/qrvl.egg-info
  win=$(ls "$work"/win/*.whl)
  case $(basename "$win") in
    qrvl-*-py3-none-win_amd64.whl) ;;
    *) fail "$(basename "$win") is not tagged py3-none-win_amd64" ;;
  esac
  unzip -Z1 "$win" | grep -v '\.dist-info/' | sort >"$work/win-files"
  printf '%s\n' qrvl/__init__.py qrvl/_convert.py qrvl/_native.py qrvl/errors.py qrvl/py.typed qrvl/qrvl.dll |
    sort | diff -u - "$work/win-files" || fail "the Windows wheel holds other files"
  unzip -p "$win" qrvl/qrvl.dll | cmp - "$dll" || fail "the Windows wheel's qrvl.dll is not the built one"
  echo "Windows wheel: $(basename "$win") ($(stat -c %s "$win") bytes)"
else
  echo "82-python: no $dll (stage 60-win64 builds it): the Windows wheel is not built"
fi
