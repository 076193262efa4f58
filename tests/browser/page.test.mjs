// The page of web/dist (built by `npm run build` in js/) in Chromium: paste,
// files with a picture, broken and non-RTF files, downloads, the keyboard,
// a phone's width; and no request leaves the page.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { after, before, test } from 'node:test';
import { fileURLToPath } from 'node:url';
import { launch, localPage, serve } from './chromium.mjs';

const root = dirname(dirname(dirname(fileURLToPath(import.meta.url))));
const site = join(root, 'web', 'dist');
const scratch = mkdtempSync(join(tmpdir(), 'qrvl-page-'));
const PASTED = String.raw`{\rtf1\ansi\deff0{\fonttbl{\f0 Calibri;}}{\colortbl;\red192\green0\blue0;}
{\cf1\b Pasted} from a word processor\par
\trowd\cellx2000\cellx4000\pard\intbl A1\cell B1\cell\row\pard
{\field{\*\fldinst HYPERLINK "https://example.org/"}{\fldrslt a link}}\par
{\pict\pngblip\picw1\pich1 89504e470d0a1a0a0000000d4948445200000001000000010806000000}\par}`;

let server;
let browser;
before(async () => {
  assert.ok(existsSync(join(site, 'index.html')), `no page in ${site}: run npm run build in js/`);
  server = await serve(site);
  browser = await launch();
});
after(async () => {
  await browser?.close();
  await server?.close();
  rmSync(scratch, { recursive: true, force: true });
});

async function open(options) {
  const opened = await localPage(browser.context, server.url);
  if (options?.viewport) await opened.page.setViewportSize(options.viewport);
  await opened.page.goto(server.url);
  await opened.page.waitForSelector('body[data-ready=true]');
  return opened;
}

function file(name, content) {
  const path = join(scratch, name);
  writeFileSync(path, content);
  return path;
}

async function previewFrame(page) {
  const handle = await page.waitForSelector('#preview');
  return handle.contentFrame();
}

async function close(opened) {
  await opened.page.close();
  assert.deepEqual(opened.leaks, [], 'requests that left the page');
  assert.deepEqual(opened.errors, [], 'errors on the page');
}

test('a paste event carrying text/rtf is converted: preview, source, text', async () => {
  const opened = await open();
  const { page } = opened;
  await page.focus('#paste');
  await page.evaluate((rtf) => {
    const data = new DataTransfer();
    data.setData('text/rtf', rtf);
    data.setData('text/plain', 'the plain flavour');
    document.getElementById('paste').dispatchEvent(new ClipboardEvent('paste', { clipboardData: data, bubbles: true, cancelable: true }));
  }, PASTED);
  await page.waitForSelector('#output:not([hidden])');
  assert.match(await page.textContent('#status'), /pasted RTF: converted/);
  const frame = await previewFrame(page);
  await frame.waitForSelector('table');
  assert.match(await frame.textContent('body'), /Pasted from a word processor/);
  assert.match(await frame.textContent('table'), /A1\s*B1/);
  // The frame runs no script and fetches nothing: its policy and sandbox say so.
  assert.equal(await page.getAttribute('#preview', 'sandbox'), '');
  assert.match(await page.getAttribute('#preview', 'srcdoc'), /Content-Security-Policy" content="default-src 'none'/);
  assert.match(await page.textContent('#html-source'), /^<!DOCTYPE html>/i);
  await page.click('#tab-text');
  assert.match(await page.textContent('#text-output'), /^Pasted from a word processor\nA1\tB1\na link\n/);
  assert.equal(await page.isVisible('#faults'), false);
  await close(opened);
});

test('plain text is pasted when there is no RTF flavour', async () => {
  const opened = await open();
  const { page } = opened;
  await page.evaluate(() => {
    const data = new DataTransfer();
    data.setData('text/plain', 'first {line}\nsecond \\ line');
    document.getElementById('paste').dispatchEvent(new ClipboardEvent('paste', { clipboardData: data, bubbles: true, cancelable: true }));
  });
  await page.waitForSelector('#output:not([hidden])');
  assert.equal(await page.textContent('#text-output'), 'first {line}\nsecond \\ line\n');
  await close(opened);
});

test('a chosen file with a picture shows it in the preview', async () => {
  const opened = await open();
  const { page } = opened;
  await page.setInputFiles('#file', join(root, 'tests', 'corpus', 'pandoc', 'rtf_image.rtf'));
  await page.waitForSelector('#output:not([hidden])');
  assert.match(await page.textContent('#status'), /rtf_image\.rtf: converted/);
  const frame = await previewFrame(page);
  const image = await frame.waitForSelector('img');
  assert.match(await image.getAttribute('src'), /^data:image\/jpeg;base64,/);
  await frame.waitForFunction(() => document.querySelector('img').complete);
  assert.ok(await image.evaluate((img) => img.naturalWidth > 0), 'the picture was not decoded');
  await close(opened);
});

test('a broken file is converted and its repaired faults are shown', async () => {
  const opened = await open();
  const { page } = opened;
  await page.setInputFiles('#file', file('broken.rtf', "{\\rtf1\\ansi A\\'zz B {\\b open"));
  await page.waitForSelector('#faults:not([hidden])');
  assert.equal(
    await page.textContent('#faults-text'),
    '2 faults were repaired. The first: InvalidHex: a \\\' escape without two hex digits was ignored (at byte 15).',
  );
  assert.match(await page.textContent('#text-output'), /A/);
  await close(opened);
});

test('a file that is not RTF gets a message and no output', async () => {
  const opened = await open();
  const { page } = opened;
  await page.setInputFiles('#file', file('report.pdf', '%PDF-1.7\n1 0 obj\n'));
  await page.waitForSelector('#status.error');
  assert.equal(await page.textContent('#status'), 'report.pdf could not be converted: NotRtf: the input is a PDF document, not RTF.');
  assert.equal(await page.isVisible('#output'), false);
  await close(opened);
});

test('downloads: HTML and text, named after the file, as shown', async () => {
  const opened = await open();
  const { page } = opened;
  await page.setInputFiles('#file', file('letter.rtf', PASTED));
  await page.waitForSelector('#output:not([hidden])');
  const cases = [
    ['#download-html', 'letter.html', '#html-source'],
    ['#download-text', 'letter.txt', '#text-output'],
  ];
  for (const [button, name, shown] of cases) {
    const [download] = await Promise.all([page.waitForEvent('download'), page.click(button)]);
    assert.equal(download.suggestedFilename(), name);
    assert.equal(readFileSync(await download.path(), 'utf8'), await page.textContent(shown));
  }
  await close(opened);
});

test('keyboard: the tabs move with the arrow keys; an option converts again', async () => {
  const opened = await open();
  const { page } = opened;
  await page.setInputFiles('#file', file('keys.rtf', PASTED));
  await page.waitForSelector('#output:not([hidden])');
  await page.focus('#tab-preview');
  await page.keyboard.press('ArrowRight');
  assert.equal(await page.evaluate(() => document.activeElement.id), 'tab-html');
  assert.equal(await page.isVisible('#panel-html'), true);
  assert.equal(await page.isVisible('#panel-preview'), false);
  await page.keyboard.press('End');
  await page.keyboard.press('ArrowRight');
  assert.equal(await page.evaluate(() => document.activeElement.id), 'tab-preview');
  const styled = await page.textContent('#html-source');
  await page.focus('#opt-style');
  await page.keyboard.press('Space');
  await page.waitForFunction((before) => document.getElementById('html-source').textContent !== before, styled);
  assert.doesNotMatch(await page.textContent('#html-source'), /color/);
  // Every control has a name a screen reader can read.
  const unnamed = await page.evaluate(() =>
    [...document.querySelectorAll('input, textarea, button, iframe')]
      .filter((el) => !el.hidden && !(el.labels?.length || el.getAttribute('aria-label') || el.title || el.textContent.trim()))
      .map((el) => el.id),
  );
  assert.deepEqual(unnamed, []);
  await close(opened);
});

test("a phone's width: nothing wider than the screen", async () => {
  const opened = await open({ viewport: { width: 360, height: 740 } });
  const { page } = opened;
  await page.setInputFiles('#file', file('phone.rtf', PASTED));
  await page.waitForSelector('#output:not([hidden])');
  assert.ok(await page.evaluate(() => document.documentElement.scrollWidth <= 360));
  await close(opened);
});

test('a real clipboard paste (xvfb and xclip)', { skip: !hasClipboardTools() && 'no xvfb-run or xclip on this machine' }, () => {
  execFileSync('xvfb-run', ['-a', process.execPath, join(dirname(fileURLToPath(import.meta.url)), 'clipboard.mjs'), site], {
    stdio: 'inherit',
  });
});

function hasClipboardTools() {
  try {
    execFileSync('sh', ['-c', 'command -v xvfb-run && command -v xclip'], { stdio: 'ignore' });
    return true;
  } catch {
    return false;
  }
}
