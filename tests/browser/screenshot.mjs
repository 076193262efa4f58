// The picture of the page for the README: web/dist with
// examples/example.rtf converted, at a laptop's width.
//   node tests/browser/screenshot.mjs [OUT.png]   (default docs/web-page.png)
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { launch, localPage, serve } from './chromium.mjs';

const root = dirname(dirname(dirname(fileURLToPath(import.meta.url))));
const out = resolve(process.argv[2] ?? join(root, 'docs', 'web-page.png'));
const server = await serve(join(root, 'web', 'dist'));
const browser = await launch({ viewport: { width: 1100, height: 900 } });
try {
  const { page, leaks } = await localPage(browser.context, server.url);
  await page.goto(server.url);
  await page.waitForSelector('body[data-ready=true]');
  await page.setInputFiles('#file', join(root, 'examples', 'example.rtf'));
  await page.waitForSelector('#output:not([hidden])');
  await (await page.waitForSelector('#preview')).contentFrame();
  await page.waitForTimeout(300);
  await page.screenshot({ path: out, fullPage: true });
  if (leaks.length > 0) throw new Error(`requests left the page: ${leaks.join(' ')}`);
  console.log(`wrote ${out}`);
} finally {
  await browser.close();
  await server.close();
}
