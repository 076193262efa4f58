#!/usr/bin/env bash
# The shipped 32-bit Windows DLLs, cross-compiled, and the static check of
# their export tables, calling conventions, imports and import libraries
# (these hold on every machine). Output: build/win32/qrvl0032.dll,
# qrvl0032.def and libqrvl0032.dll.a; libqrvl's qrvl.dll, qrvl.def and
# libqrvl.dll.a (checked by tools/check-qrvl-dll.sh: its own export list,
# __cdecl calls, version stamp, and programs linked with the MinGW import
# library and with one made from qrvl.def as MSVC's lib makes it).
#
# Then, where tools/machine-32bit.sh finds that this machine runs 32-bit
# Windows code (wine32), the DLLs are run too: the test suite built for
# i686 (posix threads, build/win32-tests; libqrvl's API tests among it)
# under wine32; the loader host on the shipped qrvl0032.dll, with the check
# that each export removes the argument bytes of the export list; the
# cdecl check of every call and callback of the shipped qrvl.dll
# (tests/api/api_stack_host.c); and every document of tests/corpus
# converted through the shipped DLL by ordinal 6, pages and statuses equal
# to the Linux library's. Where the kernel refuses 32-bit code, one line
# says so, the i686 hosts are only built, and the file that includes qrvl.h
# and qrvl0032.h together is compiled with the i686 compiler.
set -euo pipefail
tools/deps.sh g++-mingw-w64-i686-win32 binutils-mingw-w64-i686 llvm
cmake --preset win32 >/dev/null
cmake --build --preset win32
tools/check-win32-dll.sh build/win32/qrvl0032.dll
tools/check-win32-dll-test.sh build/win32/qrvl0032.dll build/win32/qrvl.dll
tools/check-qrvl-dll.sh build/win32 i386

tools/deps.sh g++-mingw-w64-i686-posix googletest
status=0
tools/machine-32bit.sh windows || status=$?
case $status in
  0) ;;
  2)
    echo "so the 32-bit DLL is checked statically only; the i686 hosts are built, not run"
    cmake --preset win32-tests >/dev/null
    cmake --build --preset win32-tests --target loader_host corpus_host stack_check_test api_stack_host \
      tests/api/CMakeFiles/api_header_test.dir/header_both_c.c.obj \
      tests/api/CMakeFiles/api_header_test.dir/header_both_cxx.cpp.obj
    exit 0
    ;;
  *) exit 1 ;;
esac

prefix=$(tools/wine-prefix.sh --32)
trap 'WINEPREFIX=$prefix /usr/lib/wine/wineserver -k 2>/dev/null || true' EXIT
cmake --preset win32-tests >/dev/null
cmake --build --preset win32-tests
ctest --preset win32-tests

echo "--- the loader host on the shipped DLL"
work=build/win32-tests/shipped-work
mkdir -p $work
tools/wine-run.sh --32 build/win32-tests/tests/loader_host.exe build/win32/qrvl0032.dll $work | tr -d "\r"

echo "--- every call and callback of the shipped qrvl.dll: __cdecl"
work=build/win32-tests/shipped-api-work
mkdir -p $work
cp build/win32/qrvl.dll $work/
tools/wine-run.sh --32 build/win32-tests/tests/api/api_stack_host.exe $work/qrvl.dll $work | tr -d "\r"

echo "--- tests/corpus through the shipped DLL"
tools/deps.sh libbenchmark-dev python3
cmake --preset linux >/dev/null
cmake --build --preset linux --target qrvl0032 corpus_host
bash tests/loader/compare_corpus.sh build/linux build/win32-tests build/win32/qrvl0032.dll
