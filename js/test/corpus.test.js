// The WebAssembly build writes the native tool's bytes: every document of
// tests/corpus and the mail bodies of tests/mail/data, under each option
// set, or fails with the tool's status. QRVL_NATIVE names the tool (default:
// build/linux/qrvl of the Linux build).
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { existsSync, mkdtempSync, readdirSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, relative } from 'node:path';
import { test } from 'node:test';
import { fileURLToPath } from 'node:url';
import * as qrvl from '../src/qrvl.js';

const root = dirname(dirname(dirname(fileURLToPath(import.meta.url))));
const native = process.env.QRVL_NATIVE ?? join(root, 'build', 'linux', 'qrvl');

const OPTION_SETS = [
  [[], {}],
  [['--to', 'text'], { to: 'text' }],
  [['--to', 'markdown', '--front-matter'], { to: 'markdown', frontMatter: true }],
  [['--fragment'], { fragment: true }],
  [['--no-style'], { style: false }],
  [['--keep-headers'], { keepHeaders: true }],
  [['--strict'], { strict: true }],
  [['--raw-html', '--fragment'], { rawHtml: true, fragment: true }],
  [['--remote-images'], { remoteImages: true }],
];

function documents(dir) {
  return readdirSync(dir, { withFileTypes: true, recursive: true })
    .filter((entry) => entry.isFile() && entry.name.toLowerCase().endsWith('.rtf'))
    .map((entry) => join(entry.parentPath ?? entry.path, entry.name))
    .sort();
}

// One run of the tool over a folder: its outputs under out, and each failed
// file's status name and offset from its message line.
function nativeRun(folder, args, out) {
  const tool = spawnSync(native, ['convert', '-q', '-r', ...args, '-o', out, folder], { encoding: 'utf8' });
  assert.equal(tool.error, undefined);
  const failures = new Map();
  for (const line of tool.stderr.split('\n').filter(Boolean)) {
    const match = /^qrvl: (.*): (\w+): .*?(?: \(at byte (\d+)\))?$/.exec(line);
    assert.ok(match, `unexpected message: ${line}`);
    failures.set(match[1], { name: match[2], offset: match[3] === undefined ? null : Number(match[3]) });
  }
  return failures;
}

test('the native tool is there to compare with', () => {
  assert.ok(existsSync(native), `no native tool at ${native}: build the Linux preset or set QRVL_NATIVE`);
});

test("every corpus document and mail body, every option set: the native tool's bytes, or its failure", async () => {
  await qrvl.init();
  const scratch = mkdtempSync(join(tmpdir(), 'qrvl-corpus-'));
  let compared = 0;
  try {
    for (const folder of [join(root, 'tests', 'corpus'), join(root, 'tests', 'mail', 'data')]) {
      const files = documents(folder);
      assert.ok(files.length > 10, `only ${files.length} documents in ${folder}`);
      for (const [index, [args, options]] of OPTION_SETS.entries()) {
        const out = join(scratch, String(index));
        const failures = nativeRun(folder, args, out);
        for (const file of files) {
          const name = `${relative(root, file)} ${args.join(' ')}`;
          const expected = failures.get(file);
          let output = null;
          let failure = null;
          try {
            const pieces = [];
            qrvl.convertChunks(readFileSync(file), options, (piece) => pieces.push(piece));
            output = Buffer.concat(pieces);
          } catch (error) {
            if (!(error instanceof qrvl.QrvlError)) throw error;
            failure = { name: error.name, offset: error.offset };
          }
          assert.deepEqual(failure, expected ?? null, `${name}: the failure`);
          if (expected === undefined) {
            const extension = { text: '.txt', markdown: '.md' }[options.to] ?? '.html';
            const page = join(out, relative(folder, file)).replace(/\.rtf$/i, extension);
            assert.ok(output.equals(readFileSync(page)), `${name}: the output differs`);
          }
          compared++;
        }
      }
    }
  } finally {
    rmSync(scratch, { recursive: true, force: true });
  }
  assert.ok(compared > 100 * OPTION_SETS.length);
});
