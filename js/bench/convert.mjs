// One conversion by the WebAssembly build as a whole Node process, for
// bench/js_compare.py:  node js/bench/convert.mjs IN OUT [--raw-html]
// Prints on stderr the processor time of the conversion alone (after the
// module is loaded) as "convert MS".
import { readFileSync, writeFileSync } from 'node:fs';
import { convertChunks, init } from '../src/qrvl.js';

const [input, output, ...flags] = process.argv.slice(2);
await init();
const bytes = readFileSync(input);
const chunks = [];
// Processor time, which a busy machine does not inflate as it does the wall.
const start = process.cpuUsage();
convertChunks(bytes, { rawHtml: flags.includes('--raw-html') }, (chunk) => chunks.push(chunk));
const used = process.cpuUsage(start);
const took = (used.user + used.system) / 1000;
writeFileSync(output, Buffer.concat(chunks));
process.stderr.write(`convert ${took.toFixed(2)}\n`);
