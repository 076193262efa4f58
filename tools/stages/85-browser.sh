#!/usr/bin/env bash
# Checks in a real browser: Debian's Chromium, headless, driven by
# playwright-core from npm (tests/browser: chromium.mjs launches it with a
# fresh profile, serves a local folder and fails a page on any request that
# would leave the machine). Every *.test.mjs there runs; page.test.mjs
# drives the page of web/dist, which the wasm stage builds (built here when
# that stage has not run). A real clipboard paste runs where xvfb and
# xclip are installed, and says it is skipped where they are not.
set -euo pipefail
cd "$(dirname "$0")/../.."
tools/deps.sh chromium
# Node.js and npm: only when the command is missing (see 80-wasm.sh).
command -v node >/dev/null || tools/deps.sh nodejs
command -v npm >/dev/null || tools/deps.sh npm
if [ ! -f web/dist/index.html ]; then
  tools/deps.sh emscripten cmake ninja-build ccache
  (cd js && npm ci --no-audit --no-fund --loglevel=error && npm run build)
fi
cd tests/browser
npm ci --no-audit --no-fund --loglevel=error
node --test --test-concurrency=1
