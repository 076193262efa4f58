// What every browser check shares: Debian's Chromium launched headless with
// a fresh profile, a static server for a local folder, and pages on which
// every request is routed, so that a check fails on any request that would
// leave the machine.
import { mkdtempSync, readFileSync, rmSync, statSync } from 'node:fs';
import { createServer } from 'node:http';
import { tmpdir } from 'node:os';
import { extname, join, normalize, resolve } from 'node:path';
import { chromium } from 'playwright-core';

export const CHROMIUM = process.env.QRVL_CHROMIUM ?? '/usr/bin/chromium';
const ARGS = [
  '--headless',
  '--no-sandbox',
  '--disable-gpu',
  '--disable-quic',
  '--no-first-run',
  '--disable-background-networking',
  '--disable-component-update',
  '--disable-sync',
];
const TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript',
  '.mjs': 'text/javascript',
  '.css': 'text/css',
  '.wasm': 'application/wasm',
  '.png': 'image/png',
  '.json': 'application/json',
};

/** A server of the files under root on 127.0.0.1; resolves to { url, close }. */
export function serve(root) {
  const base = resolve(root);
  const server = createServer((request, response) => {
    const path = normalize(join(base, decodeURIComponent(new URL(request.url, 'http://x').pathname)));
    let file = path;
    try {
      if (statSync(file).isDirectory()) file = join(file, 'index.html');
      if (!file.startsWith(base)) throw new Error('outside');
      const body = readFileSync(file);
      response.writeHead(200, { 'Content-Type': TYPES[extname(file)] ?? 'application/octet-stream' });
      response.end(body);
    } catch {
      response.writeHead(404).end();
    }
  });
  return new Promise((done) => {
    server.listen(0, '127.0.0.1', () => {
      done({ url: `http://127.0.0.1:${server.address().port}/`, close: () => new Promise((c) => server.close(c)) });
    });
  });
}

/** Launches Chromium with a fresh profile (on the X display when headed,
 * e.g. under xvfb-run); other options go to the context (viewport, ...).
 * Resolves to { context, close }. */
export async function launch({ headed = false, ...options } = {}) {
  const profile = mkdtempSync(join(tmpdir(), 'qrvl-chromium-'));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: CHROMIUM,
    headless: !headed,
    args: headed ? ARGS.filter((arg) => arg !== '--headless') : ARGS,
    ignoreDefaultArgs: ['--enable-automation'],
    acceptDownloads: true,
    ...options,
  });
  return {
    context,
    async close() {
      await context.close();
      rmSync(profile, { recursive: true, force: true });
    },
  };
}

/** A new page that may load from origin (and data:, blob:, about:) only;
 * any other request is aborted and listed in the returned `leaks`. */
export async function localPage(context, origin) {
  const page = await context.newPage();
  const leaks = [];
  await page.route('**/*', (route) => {
    const url = route.request().url();
    if (url.startsWith(origin) || /^(data|blob|about):/.test(url)) return route.continue();
    leaks.push(url);
    return route.abort();
  });
  const errors = [];
  page.on('pageerror', (error) => errors.push(error));
  return { page, leaks, errors };
}
