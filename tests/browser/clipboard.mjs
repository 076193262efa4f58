// A real clipboard paste, run under xvfb-run by page.test.mjs: RTF put on
// the X clipboard by xclip as text/rtf, pasted with Ctrl+V into the page of
// the folder named on the command line, in a headed Chromium.
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { launch, localPage, serve } from './chromium.mjs';

const server = await serve(process.argv[2]);
const browser = await launch({ headed: true });
// xclip stays in the background to serve the selection.
const xclip = spawn('xclip', ['-selection', 'clipboard', '-t', 'text/rtf', '-loops', '1'], { stdio: ['pipe', 'ignore', 'inherit'] });
xclip.stdin.end('{\\rtf1\\ansi {\\b Clipboard} paste\\par}');
try {
  const { page, leaks } = await localPage(browser.context, server.url);
  await page.goto(server.url);
  await page.waitForSelector('body[data-ready=true]');
  await page.focus('#paste');
  await page.keyboard.press('Control+V');
  await page.waitForSelector('#output:not([hidden])');
  assert.equal(await page.textContent('#text-output'), 'Clipboard paste\n');
  assert.deepEqual(leaks, []);
} finally {
  xclip.kill();
  await browser.close();
  await server.close();
}
