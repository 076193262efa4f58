// decompress(): a compressed mail body back to its RTF, its faults repaired
// or thrown with { strict: true }; what is no such body is refused. Also
// the input's kind in results and errors.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import * as qrvl from '../src/qrvl.js';

// The format description's example: 43 bytes of RTF compressed to 49 (LZFu).
const BODY = Uint8Array.from([
  0x2d, 0x00, 0x00, 0x00, 0x2b, 0x00, 0x00, 0x00, 0x4c, 0x5a, 0x46, 0x75, 0xf1, 0xc5, 0xc7, 0xa7, 0x03, 0x00, 0x0a,
  0x00, 0x72, 0x63, 0x70, 0x67, 0x31, 0x32, 0x35, 0x42, 0x32, 0x0a, 0xf3, 0x20, 0x68, 0x65, 0x6c, 0x09, 0x00, 0x20,
  0x62, 0x77, 0x05, 0xb0, 0x6c, 0x64, 0x7d, 0x0a, 0x80, 0x0f, 0xa0,
]);
const RTF = '{\\rtf1\\ansi\\ansicpg1252\\pard hello world}\r\n';
const latin1 = (bytes) => new TextDecoder('latin1').decode(bytes);

function changed(at, value) {
  const body = BODY.slice();
  body[at] = value;
  return body;
}

await qrvl.init();

test('decompress: a body gives its RTF, from a Uint8Array or an ArrayBuffer', () => {
  assert.equal(latin1(qrvl.decompress(BODY)), RTF);
  assert.equal(latin1(qrvl.decompress(BODY.slice().buffer)), RTF);
  // The same body converts directly, too.
  assert.equal(qrvl.convert(BODY, { to: 'text' }), 'hello world\n');
});

test('decompress: faults of the compressed form are repaired, or thrown when strict', () => {
  const cases = [
    ['a wrong checksum', changed(12, BODY[12] ^ 0x40), 'CompressedCrc'],
    ['a wrong size field', changed(0, 0x2e), 'CompressedSize'],
  ];
  for (const [what, body, name] of cases) {
    assert.equal(latin1(qrvl.decompress(body)), RTF, what);
    assert.throws(
      () => qrvl.decompress(body, { strict: true }),
      (error) => error instanceof qrvl.QrvlError && error.name === name && typeof error.offset === 'number',
      what,
    );
  }
});

test('decompress: what is no compressed body is refused', () => {
  for (const data of [new Uint8Array(0), new TextEncoder().encode('{\\rtf1 plain}'), new Uint8Array(16)]) {
    assert.throws(
      () => qrvl.decompress(data),
      (error) => error instanceof qrvl.QrvlError && error.name === 'CompressedHeader' && error.offset === null,
    );
  }
  assert.throws(() => qrvl.decompress(RTF), TypeError);
});

test('inputKind: results and errors say what the input was', () => {
  assert.equal(qrvl.convertDetailed('{\\rtf1 a}').inputKind, 'rtf');
  assert.equal(qrvl.convertDetailed(BODY).inputKind, 'compressed-rtf');
  const cases = [
    ['%PDF-1.7\n%\xe2\xe3\n1 0 obj', 'pdf'],
    ['', 'empty'],
    ['just some words\n', 'text'],
  ];
  for (const [input, kind] of cases) {
    assert.throws(
      () => qrvl.convert(input),
      (error) => error instanceof qrvl.QrvlError && error.name === 'NotRtf' && error.inputKind === kind,
      kind,
    );
  }
});
