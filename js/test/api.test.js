// The package's calls in Node: init, every option, results, errors with
// their offsets, pictures, chunks and streams, the Node helpers.
import assert from 'node:assert/strict';
import { mkdtemp, readFile, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { test } from 'node:test';
import * as qrvl from '../src/qrvl.js';
import { convertFile, convertFileToFile, convertToStream } from '../src/node.js';

// A 1x1 PNG, as \pict hex.
const PNG =
  '89504e470d0a1a0a0000000d49484452000000010000000108060000001f15c4890000000d4944415478da63f8ffff3f0005fe02fea7d6a4b50000000049454e44ae426082';
const DOC = String.raw`{\rtf1\ansi\deff0{\fonttbl{\f0 Arial;}}{\colortbl;\red255\green0\blue0;}
{\header Top of page\par}
{\cf1\b Hello} world\par
{\pict\pngblip\picw1\pich1 ${PNG}}\par}`;

await qrvl.init();

test('init: later calls share the first load', async () => {
  await qrvl.init();
  assert.match(qrvl.version(), /^\d+\.\d+\.\d+$/);
});

test('convert: a page, a fragment, text', () => {
  const page = qrvl.convert(DOC);
  assert.match(page, /^<!DOCTYPE html>/i);
  assert.match(page, /<b[^>]*>Hello<\/b>|<strong/);
  const fragment = qrvl.convert(DOC, { fragment: true });
  assert.doesNotMatch(fragment, /<!DOCTYPE|<html|<head/i);
  assert.match(fragment, /world/);
  const text = qrvl.convert(DOC, { to: 'text' });
  assert.equal(text.split('\n')[0], 'Hello world');
  assert.doesNotMatch(text, /</);
});

test('inputs: a string, a Uint8Array, an ArrayBuffer and a view give the same output', () => {
  const bytes = new TextEncoder().encode(DOC);
  const expected = qrvl.convert(DOC);
  assert.equal(qrvl.convert(bytes), expected);
  assert.equal(qrvl.convert(bytes.buffer.slice(0)), expected);
  assert.equal(qrvl.convert(new DataView(bytes.buffer)), expected);
  const padded = new Uint8Array(bytes.length + 8);
  padded.set(bytes, 4);
  assert.equal(qrvl.convert(padded.subarray(4, 4 + bytes.length)), expected);
});

test('inputs: string characters are bytes up to U+00FF, \\u escapes above', () => {
  const cases = [
    ['{\\rtf1\\ansi\\ansicpg1252 caf\xe9\\par}', 'café'],
    ['{\\rtf1\\ansi \u20ac and \u{1F600}\\par}', '€ and \u{1F600}'],
  ];
  for (const [rtf, text] of cases) assert.equal(qrvl.convert(rtf, { to: 'text' }), `${text}\n`);
});

test('options: style, keepHeaders, each flag changes what it names', () => {
  const styled = qrvl.convert(DOC, { fragment: true });
  const plain = qrvl.convert(DOC, { fragment: true, style: false });
  assert.match(styled, /style=|class=/);
  assert.notEqual(plain, styled);
  assert.doesNotMatch(plain, /color/);
  assert.equal(qrvl.convert(DOC, { fragment: true, style: true }), styled);
  assert.doesNotMatch(styled, /Top of page/);
  assert.match(qrvl.convert(DOC, { keepHeaders: true }), /<header[^>]*>[\s\S]*Top of page/);
  assert.match(qrvl.convert(DOC, { to: 'text', keepHeaders: true }), /Top of page/);
});

test('options: rawHtml and remoteImages change a mail body with wrapped HTML', () => {
  const mail = String.raw`{\rtf1\ansi\fromhtml1 {\*\htmltag1 <html><body>}{\*\htmltag84 <p onclick="x()">}Hi{\*\htmltag244 <img src="http://example.org/t.png">}{\*\htmltag92 </p>}{\*\htmltag1 </body></html>}}`;
  const safe = qrvl.convert(mail, { fragment: true });
  assert.doesNotMatch(safe, /onclick/);
  assert.doesNotMatch(safe, /http:\/\/example\.org/);
  assert.match(qrvl.convert(mail, { fragment: true, remoteImages: true }), /http:\/\/example\.org\/t\.png/);
  assert.match(qrvl.convert(mail, { rawHtml: true }), /onclick/);
});

test('options: bad values are refused before converting', () => {
  const cases = [
    [{ to: 'pdf' }, TypeError],
    [{ images: 'no' }, TypeError],
    [7, TypeError],
  ];
  for (const [options, type] of cases) assert.throws(() => qrvl.convert(DOC, options), type);
  assert.throws(() => qrvl.convert(42), TypeError);
  assert.throws(() => qrvl.convert(null), TypeError);
});

test('convertDetailed: repaired faults with their offsets', () => {
  const cases = [
    ['{\\rtf1\\ansi Hello {\\b bold\\par', 'UnmatchedBrace', 3, 30, 1],
    ["{\\rtf1\\ansi A\\'zz B\\par}", 'InvalidHex', 4, 15, 1],
    ['{\\rtf1\\ansi clean\\par}', null, 0, 0, 0],
  ];
  for (const [rtf, name, status, offset, repairs] of cases) {
    const result = qrvl.convertDetailed(rtf, { to: 'text' });
    assert.equal(result.repairs, repairs, rtf);
    if (name === null) {
      assert.equal(result.firstFault, null);
    } else {
      assert.deepEqual(
        { name: result.firstFault.name, status: result.firstFault.status, offset: result.firstFault.offset },
        { name, status, offset },
        rtf,
      );
      assert.ok(result.firstFault.message.length > 0);
    }
    assert.ok(result.output.length > 0);
  }
});

test('errors: strict fails at the first fault, refusals name what the input is', () => {
  const cases = [
    ['{\\rtf1\\ansi Hello {\\b bold\\par', { strict: true }, 'UnmatchedBrace', 3, 30],
    ["{\\rtf1\\ansi A\\'zz B\\par}", { strict: true }, 'InvalidHex', 4, 15],
    ['%PDF-1.7\n1 0 obj', {}, 'NotRtf', 10, null],
    [new Uint8Array([0xd0, 0xcf, 0x11, 0xe0, 0xa1, 0xb1, 0x1a, 0xe1, ...new Uint8Array(600)]), {}, 'CompoundFile', 26, null],
  ];
  for (const [input, options, name, status, offset] of cases) {
    assert.throws(
      () => qrvl.convert(input, options),
      (error) => {
        assert.ok(error instanceof qrvl.QrvlError);
        assert.ok(error instanceof Error);
        assert.deepEqual({ name: error.name, status: error.status, offset: error.offset }, { name, status, offset });
        assert.match(error.message, new RegExp(`^${name}: `));
        if (offset !== null) assert.match(error.message, new RegExp(`at byte ${offset}\\)$`));
        return true;
      },
    );
  }
});

test('images: the callback sees each picture and its URL is linked', () => {
  const seen = [];
  const page = qrvl.convert(DOC, {
    fragment: true,
    images(picture) {
      seen.push(picture);
      return `pics/${picture.number}.${picture.extension}?a=1&b=2`;
    },
  });
  assert.equal(seen.length, 1);
  assert.equal(seen[0].mimeType, 'image/png');
  assert.equal(seen[0].extension, 'png');
  assert.equal(seen[0].number, 1);
  assert.equal(seen[0].linked, true);
  assert.equal(Buffer.from(seen[0].data).toString('hex'), PNG);
  assert.match(page, /src="pics\/1\.png\?a=1&amp;b=2"/);
  // Without the callback the picture is embedded; undefined gives the placeholder.
  assert.match(qrvl.convert(DOC, { fragment: true }), /src="data:image\/png;base64,/);
  const placeholder = qrvl.convert(DOC, { fragment: true, images: () => undefined });
  assert.doesNotMatch(placeholder, /data:image\/png|pics\//);
  assert.match(placeholder, /<img src="data:image\/svg\+xml,[^"]*" alt="picture \(PNG\)"/);
});

test('callbacks: an error thrown inside ends the conversion and reaches the caller', () => {
  const boom = new Error('boom');
  assert.throws(() => qrvl.convert(DOC, { images: () => { throw boom; } }), (e) => e === boom);
  assert.throws(() => qrvl.convertChunks(DOC, {}, () => { throw boom; }), (e) => e === boom);
  // A conversion started from inside a callback is refused, and the module is usable after it.
  assert.throws(() => qrvl.convert(DOC, { images: () => qrvl.convert(DOC) }), /already running/);
  assert.match(qrvl.convert(DOC, { to: 'text' }), /Hello world/);
});

test('convertChunks and convertToReadableStream hand over the same bytes as convert', async () => {
  const expected = new TextEncoder().encode(qrvl.convert(DOC));
  const pieces = [];
  const result = qrvl.convertChunks(DOC, {}, (chunk) => pieces.push(chunk));
  assert.deepEqual(result, { repairs: 0, firstFault: null, inputKind: 'rtf' });
  assert.deepEqual(Buffer.concat(pieces), Buffer.from(expected));
  const streamed = Buffer.from(await new Response(qrvl.convertToReadableStream(DOC)).arrayBuffer());
  assert.deepEqual(streamed, Buffer.from(expected));
  await assert.rejects(new Response(qrvl.convertToReadableStream('%PDF-1.4')).arrayBuffer(), { name: 'NotRtf' });
});

test('node helpers: a file in, a file out, a stream out', async () => {
  const dir = await mkdtemp(join(tmpdir(), 'qrvl-js-'));
  try {
    const input = join(dir, 'in.rtf');
    await writeFile(input, DOC);
    const detailed = await convertFile(input, { to: 'text' });
    assert.equal(detailed.output, qrvl.convert(DOC, { to: 'text' }));
    const output = join(dir, 'out.html');
    assert.deepEqual(await convertFileToFile(input, output), { repairs: 0, firstFault: null, inputKind: 'rtf' });
    assert.equal(await readFile(output, 'utf8'), qrvl.convert(DOC));
    // A failure leaves the earlier output as it was.
    await writeFile(join(dir, 'bad.rtf'), '%PDF-1.4');
    await assert.rejects(convertFileToFile(join(dir, 'bad.rtf'), output), { name: 'NotRtf', status: 10 });
    assert.equal(await readFile(output, 'utf8'), qrvl.convert(DOC));
    await assert.rejects(convertFile(join(dir, 'missing.rtf')), { code: 'ENOENT' });
    const pieces = [];
    for await (const piece of convertToStream(DOC, { fragment: true })) pieces.push(piece);
    assert.equal(Buffer.concat(pieces).toString('utf8'), qrvl.convert(DOC, { fragment: true }));
    await assert.rejects(async () => {
      for await (const piece of convertToStream('%PDF-1.4')) pieces.push(piece);
    }, { name: 'NotRtf' });
  } finally {
    await rm(dir, { recursive: true, force: true });
  }
});

test('markdown: headings, emphasis, lists and front matter', () => {
  const rtf = String.raw`{\rtf1\ansi{\info{\title Report}{\author Ann}}{\stylesheet{\s1 heading 1;}}
{\pard\s1 Results\par}\pard Some {\b bold} and {\i it}.\par
{\*\listtable{\list\listid1{\listlevel\levelnfc0\levelstartat1{\leveltext\'02\'00.;}}}}
{\*\listoverridetable{\listoverride\listid1\ls1}}\pard\ls1 one\par\pard\ls1 two\par}`;
  const md = qrvl.convert(rtf, { to: 'markdown' });
  assert.match(md, /^# Results$/m);
  assert.match(md, /\*\*bold\*\*/);
  assert.match(md, /^1\. one$/m);
  assert.match(md, /^2\. two$/m);
  assert.doesNotMatch(md, /^---$/m);
  const withFront = qrvl.convert(rtf, { to: 'markdown', frontMatter: true });
  assert.match(withFront, /^---\n(.*\n)*title: "?Report"?\n(.*\n)*---\n/);
  assert.match(withFront, /author: "?Ann"?/);
});
