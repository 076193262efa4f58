// One conversion by the WebAssembly build as a whole Node process, for
// bench/js_compare.py:  node js/bench/convert.mjs IN OUT [--raw-html]
// Prints on stderr the conversion's own time (after the module is loaded)
// as "convert MS".
import { readFileSync, writeFileSync } from 'node:fs';
import { convertChunks, init } from '../src/qrvl.js';

const [input, output, ...flags] = process.argv.slice(2);
await init();
const bytes = readFileSync(input);
const chunks = [];
const start = performance.now();
convertChunks(bytes, { rawHtml: flags.includes('--raw-html') }, (chunk) => chunks.push(chunk));
const took = performance.now() - start;
writeFileSync(output, chunks);
process.stderr.write(`convert ${took.toFixed(2)}\n`);
