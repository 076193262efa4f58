#!/usr/bin/env bash
# The libraries and the test suite built for 64-bit Windows and run under
# wine64 (ctest starts each program through tools/wine-run.sh; libqrvl's
# API tests among them), with the loader host that loads
# build/win64/qrvl0032.dll at run time. libqrvl's qrvl.dll is checked by
# tools/check-qrvl-dll.sh (export list, imports, version stamp, both import
# libraries), and the programs linked with each run under wine64. The
# qrvl tool, qrvl.exe, runs under wine64 against the Linux tool
# (tests/wine/cli_wine_test.sh).
set -euo pipefail
tools/deps.sh g++-mingw-w64-x86-64-posix wine64 googletest llvm
prefix=$(tools/wine-prefix.sh)
trap 'WINEPREFIX=$prefix /usr/lib/wine/wineserver -k 2>/dev/null || true' EXIT
cmake --preset win64 >/dev/null
cmake --build --preset win64
ctest --preset win64
# The tool linked last, so that its link shows it leaves the DLL's import
# library alone (check-qrvl-dll.sh binds a program with that library).
rm -f build/win64/qrvl.exe
cmake --build --preset win64 --target qrvl
tools/check-qrvl-dll.sh --run build/win64 x86-64

# The qrvl tool, qrvl.exe: system DLLs only, then under wine64 against the
# Linux tool (binary standard streams, names in Japanese and Czech and the
# messages naming them, piped and on a console, a long path, -j).
imports=$(x86_64-w64-mingw32-objdump -p build/win64/qrvl.exe | awk '/DLL Name:/ {print tolower($NF)}' | sort -u | tr '\n' ' ')
for import in $imports; do
  case $import in kernel32.dll | user32.dll | msvcrt.dll) ;; *) echo "qrvl.exe imports $import; only system DLLs may be imported"; exit 1 ;; esac
done
echo "qrvl.exe imports: ${imports% }"

# tests/corpus through the 64-bit DLL (RTFConvert found by ordinal 6):
# every page and status equal to the Linux library's. The 32-bit DLL gets
# the same comparison in 50-win32 where the machine runs 32-bit code.
tools/deps.sh libbenchmark-dev python3
cmake --preset linux >/dev/null
cmake --build --preset linux --target qrvl0032 corpus_host qrvl
bash tests/loader/compare_corpus.sh build/linux build/win64
bash tests/wine/cli_wine_test.sh build/win64/qrvl.exe build/linux/qrvl
