#!/usr/bin/env bash
# The tests that go through real files, once more under valgrind's memcheck:
# any invalid access, use of uninitialised memory or leak fails the stage.
# The 100 MB document is left to the other stages: memcheck would take
# minutes over it and it checks memory use, not memory errors.
set -euo pipefail
tools/deps.sh valgrind
build=build/valgrind
cmake --preset valgrind >/dev/null
cmake --build --preset valgrind
filter='ConvertFiles.*:LineReader.*:HostileFiles.*:Corpus.*:ConvertProperty.FilesGiveWhatMemoryGives'
filter+=':-HostileFiles.HundredMegabytesOfTextInFlatMemory'
echo "under memcheck: $filter"
valgrind --quiet --error-exitcode=99 --leak-check=full --errors-for-leak-kinds=definite,indirect \
  --show-leak-kinds=definite,indirect --track-origins=yes \
  $build/tests/qrvl_tests --gtest_filter="$filter" --gtest_brief=1
