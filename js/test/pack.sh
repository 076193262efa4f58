#!/usr/bin/env bash
# The tarball of `npm pack` installed into a fresh project and used there:
# import of the package and of qrvl/node, and require() where this Node
# loads ES modules with it. Run after `npm run build`.
set -euo pipefail
cd "$(dirname "$0")/.."
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
tarball=$(npm pack --silent --pack-destination "$work" | tail -n 1)
tar -tzf "$work/$tarball" | sort >"$work/contents"
for f in package/dist/qrvl_wasm.wasm package/dist/qrvl_wasm.mjs package/src/qrvl.js package/src/node.js package/qrvl.d.ts package/node.d.ts; do
  grep -qx "$f" "$work/contents" || { echo "pack: $f is missing from $tarball" >&2; exit 1; }
done
if grep -q '^package/\(test\|wasm\|scripts\|node_modules\)/' "$work/contents"; then
  echo "pack: $tarball holds files for development only" >&2
  exit 1
fi
mkdir "$work/app"
cd "$work/app"
printf '{"name":"app","version":"1.0.0","private":true,"type":"module"}\n' >package.json
npm install --silent --offline --no-audit --no-fund "../$tarball"
node -e 'const s = require("./node_modules/qrvl/package.json").scripts || {};
  for (const k of ["preinstall", "install", "postinstall", "prepare"]) if (s[k]) { console.error("pack: install script " + k); process.exit(1); }'
printf '{\\rtf1\\ansi {\\b Hello} world\\par}' >in.rtf
cat >use.mjs <<'JS'
import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import { init, convert, QrvlError } from 'qrvl';
import { convertFileToFile } from 'qrvl/node';
await init();
assert.equal(convert('{\\rtf1 Hello}', { to: 'text' }), 'Hello\n');
assert.throws(() => convert('%PDF-1.7'), (e) => e instanceof QrvlError && e.name === 'NotRtf');
await convertFileToFile('in.rtf', 'out.html');
assert.match(await readFile('out.html', 'utf8'), /<b>Hello<\/b> world/);
console.log('pack: import works');
JS
node use.mjs
if node -e 'const [a, b] = process.versions.node.split(".").map(Number); process.exit(a > 22 || (a === 22 && b >= 12) || (a === 20 && b >= 19) ? 0 : 1)'; then
  cat >use.cjs <<'JS'
const assert = require('node:assert/strict');
const qrvl = require('qrvl');
qrvl.init().then(() => {
  assert.equal(qrvl.convert('{\\rtf1 Hello}', { to: 'text' }), 'Hello\n');
  console.log('pack: require works');
});
JS
  node use.cjs
else
  echo "pack: require() of ES modules needs Node 20.19 or 22.12; this is $(node --version), so only import was used"
fi
