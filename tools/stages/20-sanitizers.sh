#!/usr/bin/env bash
# The tests again under AddressSanitizer and UndefinedBehaviorSanitizer, and
# libqrvl's threads test under ThreadSanitizer.
set -euo pipefail
# The html5 pages are parsed by html5lib in the tests, the Markdown rendered by cmark-gfm.
tools/deps.sh python3-html5lib cmark-gfm
cmake --preset asan >/dev/null
cmake --build --preset asan
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 ctest --preset asan
# libqrvl's conversions of both profiles on many threads, under
# ThreadSanitizer: a build of its own with that one test program.
cmake --preset tsan >/dev/null
cmake --build --preset tsan
TSAN_OPTIONS=halt_on_error=1 ctest --preset tsan
