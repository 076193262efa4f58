#!/usr/bin/env bash
# Builds the library and the qrvl tool, then converts the bundled example:
# the html5 page (the default) and the legacy page of qrvl0032.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/deps.sh cmake ninja-build g++ libgtest-dev
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DQRVL_BUILD_TESTS=OFF >/dev/null
cmake --build build
build/qrvl convert examples/example.rtf build/example.html
build/qrvl convert --profile legacy examples/example.rtf build/example-legacy.html
echo "converted examples/example.rtf -> build/example.html (html5) and build/example-legacy.html (legacy)"
