#!/usr/bin/env bash
# The core, the tool and the whole test suite built for 32-bit x86 Linux
# (-m32, warnings as errors) and run: natively where the kernel runs 32-bit
# programs, else under qemu-i386 (user-mode emulation; the suite's own
# child processes, the qrvl tool, run under it too). QRVL_M32_QEMU=1 takes
# the qemu path even where the kernel would run them, so that it is tried.
# GoogleTest is built from Debian's source package for the 32-bit target.
set -euo pipefail
tools/deps.sh cmake ninja-build file gcc-multilib g++-multilib googletest
build=build/m32
emulator=
if [ "${QRVL_M32_QEMU:-0}" = 1 ]; then
  echo "32-bit linux code: under qemu-i386, as QRVL_M32_QEMU=1 asks"
  emulator=qemu
else
  status=0
  tools/machine-32bit.sh linux || status=$?
  case $status in
    0) ;;
    2) emulator=qemu ;;
    *) exit 1 ;;
  esac
fi
if [ -n "$emulator" ]; then
  tools/deps.sh qemu-user
  emulator=$(command -v qemu-i386)
  echo "the tests run under $emulator (the Markdown round trips through cmark-gfm, which start the tool thousands of times, run in the Linux stage)"
fi
cmake --preset m32 -DCMAKE_CROSSCOMPILING_EMULATOR="$emulator" >/dev/null
cmake --build --preset m32
file -b $build/tests/qrvl_tests | grep -q '^ELF 32-bit .* Intel 80386' || {
  echo "$build/tests/qrvl_tests is not a 32-bit x86 program: $(file -b $build/tests/qrvl_tests)"
  exit 1
}
ctest --preset m32
