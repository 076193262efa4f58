// init in a process of its own: nothing converts before it, and it takes
// the module's bytes from the caller.
import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import { test } from 'node:test';
import * as qrvl from '../src/qrvl.js';

test('init: conversions before it fail; it takes the .wasm bytes given', async () => {
  assert.throws(() => qrvl.convert('{\\rtf1 x}'), /call and await init\(\)/);
  assert.throws(() => qrvl.version(), /init\(\)/);
  await assert.rejects(qrvl.init(new Uint8Array([0, 1, 2, 3])));
  const bytes = await readFile(new URL('../dist/qrvl_wasm.wasm', import.meta.url));
  const first = qrvl.init(bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.byteLength));
  assert.equal(qrvl.init(), qrvl.init());
  await first;
  assert.equal(qrvl.convert('{\\rtf1 x}', { to: 'text' }), 'x\n');
});
