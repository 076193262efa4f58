#!/usr/bin/env bash
# The tests that go through real files, once more under valgrind's memcheck:
# any invalid access, use of uninitialised memory or leak fails the stage.
# The 100 MB document is left to the other stages: memcheck would take
# minutes over it and it checks memory use, not memory errors.
# memcheck needs no build of its own: it runs the test program of the Linux
# stage (optimised, with debug information), so nothing is compiled twice.
set -euo pipefail
tools/deps.sh valgrind
build=build/linux
cmake --preset linux >/dev/null
cmake --build --preset linux --target qrvl_tests
filter='ConvertFiles.*:LineReader.*:HostileFiles.*:Corpus.*:ConvertProperty.FilesGiveWhatMemoryGives'
filter+=':-HostileFiles.HundredMegabytesOfTextInFlatMemory'
echo "under memcheck: $filter"
valgrind --quiet --error-exitcode=99 --leak-check=full --errors-for-leak-kinds=definite,indirect \
  --show-leak-kinds=definite,indirect --track-origins=yes \
  $build/tests/qrvl_tests --gtest_filter="$filter" --gtest_brief=1
