// rtf.js in Debian's Chromium on one document, for bench/js_compare.py:
//   node js/bench/rtfjs_browser.mjs RTFJS_DIST_DIR DOC
// Prints "MS PEAK_MB FAILED": the time of rtf.js's render in the page and
// the page's peak JavaScript heap while it ran; FAILED is 1 when it threw.
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { launch } from '../../tests/browser/chromium.mjs';

const [dist, doc] = process.argv.slice(2);
const browser = await launch();
try {
  const page = await browser.context.newPage();
  await page.route('**/*', (route) => (route.request().url().startsWith('http://bench/') ? route.continue() : route.abort()));
  await page.setContent('<!DOCTYPE html><body></body>');
  for (const name of ['WMFJS.bundle.min.js', 'EMFJS.bundle.min.js', 'RTFJS.bundle.min.js']) {
    await page.addScriptTag({ content: readFileSync(join(dist, name), 'utf8') });
  }
  const session = await page.context().newCDPSession(page);
  await session.send('Performance.enable');
  let peak = 0;
  const sample = setInterval(async () => {
    try {
      const { metrics } = await session.send('Performance.getMetrics');
      peak = Math.max(peak, metrics.find((m) => m.name === 'JSHeapUsedSize').value);
    } catch {}
  }, 20);
  const bytes = readFileSync(doc).toString('base64');
  const [ms, failed] = await page.evaluate(async (b64) => {
    const raw = Uint8Array.from(atob(b64), (c) => c.charCodeAt(0));
    RTFJS.loggingEnabled(false);
    WMFJS.loggingEnabled(false);
    EMFJS.loggingEnabled(false);
    const start = performance.now();
    try {
      const doc = new RTFJS.Document(raw.buffer);
      const elements = await doc.render();
      document.body.append(...elements);
      return [performance.now() - start, 0];
    } catch {
      return [performance.now() - start, 1];
    }
  }, bytes);
  clearInterval(sample);
  const { metrics } = await session.send('Performance.getMetrics');
  peak = Math.max(peak, metrics.find((m) => m.name === 'JSHeapUsedSize').value);
  console.log(`${ms.toFixed(1)} ${(peak / 1048576).toFixed(1)} ${failed}`);
} finally {
  await browser.close();
}
