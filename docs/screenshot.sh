#!/usr/bin/env bash
# Regenerates docs/example.png for the README: examples/example.rtf as
# source text on the left, and on the right the page qrvl makes of it as
# headless Chromium renders it. Not part of CI (it needs a browser).
# Usage: bash docs/screenshot.sh   (as root it installs what is missing)
set -euo pipefail
cd "$(dirname "$0")/.."
tools/deps.sh cmake ninja-build g++ chromium fonts-dejavu-core

cmake -S . -B build/docs -G Ninja -DCMAKE_BUILD_TYPE=Release -DQRVL_BUILD_TESTS=OFF >/dev/null
cmake --build build/docs --target qrvl >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
build/docs/qrvl convert examples/example.rtf "$work/example.html"

# The source, escaped for a <pre>.
source=$(sed -e 's/&/\&amp;/g' -e 's/</\&lt;/g' -e 's/>/\&gt;/g' examples/example.rtf)
cat >"$work/side-by-side.html" <<HTML
<!DOCTYPE html>
<html><head><meta charset="utf-8"><style>
  body { margin: 0; display: flex; font-family: "DejaVu Sans", sans-serif; background: #fff; }
  section { flex: 1; padding: 12px 16px; min-width: 0; }
  section + section { border-left: 1px solid #ccc; }
  h1 { font-size: 13px; color: #555; margin: 0 0 8px; font-weight: normal; }
  pre { font: 11.5px/1.45 "DejaVu Sans Mono", monospace; white-space: pre-wrap; word-break: break-all; margin: 0; }
  iframe { border: 1px solid #ddd; width: 100%; height: 600px; }
</style></head><body>
<section><h1>examples/example.rtf</h1><pre>$source</pre></section>
<section><h1>qrvl convert examples/example.rtf &rarr; example.html, in Chromium</h1>
<iframe src="example.html"></iframe></section>
</body></html>
HTML

profile="$work/profile"
chromium --headless --no-sandbox --disable-gpu --disable-quic --no-first-run \
  --disable-background-networking --disable-component-update --disable-sync \
  --user-data-dir="$profile" --allow-file-access-from-files --hide-scrollbars \
  --window-size=1400,650 --screenshot="$PWD/docs/example.png" "file://$work/side-by-side.html" 2>/dev/null
echo "wrote docs/example.png"
