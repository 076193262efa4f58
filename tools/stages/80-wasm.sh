#!/usr/bin/env bash
# The npm package qrvl (js/): libqrvl built to WebAssembly by Debian's
# emscripten (build/wasm, through ccache), the page laid out in web/dist;
# `node --test` over the package's calls and against the Linux tool's bytes
# on tests/corpus (build/linux/qrvl of the Linux stage, built here when that
# stage has not run); tsc on a consumer of the declarations; the packed
# tarball installed into a fresh folder and used; the .wasm's size budget.
set -euo pipefail
cd "$(dirname "$0")/../.."
tools/deps.sh emscripten cmake ninja-build g++ ccache
# Node.js and npm may come from another package than Debian's (a machine
# whose nodejs carries its own npm): installed only when the command is missing.
command -v node >/dev/null || tools/deps.sh nodejs
command -v npm >/dev/null || tools/deps.sh npm
native=$PWD/build/linux/qrvl
if [ ! -x "$native" ]; then
  cmake --preset linux >/dev/null
  cmake --build --preset linux --target qrvl
fi
cd js
npm ci --no-audit --no-fund --loglevel=error
npm run build
QRVL_NATIVE=$native node --test test/
npx tsc -p test/consumer
echo "declarations: the consumer type-checks"
bash test/pack.sh
raw=$(stat -c %s dist/qrvl_wasm.wasm)
packed=$(gzip -9c dist/qrvl_wasm.wasm | wc -c)
echo "qrvl_wasm.wasm: $raw bytes, $packed gzipped (budget: 1000000 and 400000)"
[ "$raw" -lt 1000000 ] && [ "$packed" -lt 400000 ] || { echo "the .wasm is over its budget"; exit 1; }
