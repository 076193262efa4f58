// Node helpers over the package's conversions: a file in, a file out, and a
// Node stream out. Each loads the module on first use.
import { randomBytes } from 'node:crypto';
import { readFile, rename, rm, writeFile } from 'node:fs/promises';
import { Readable } from 'node:stream';
import { convertChunks, convertDetailed, init } from './qrvl.js';

export * from './qrvl.js';

/** Converts the RTF file at path; resolves to convertDetailed's result. */
export async function convertFile(path, options) {
  await init();
  return convertDetailed(await readFile(path), options);
}

/** Converts the file at inPath into the file at outPath, written under a
 * temporary name beside it and renamed into place, so a failure leaves no
 * file and keeps an earlier one. Resolves to { repairs, firstFault, inputKind }. */
export async function convertFileToFile(inPath, outPath, options) {
  await init();
  const chunks = [];
  const result = convertChunks(await readFile(inPath), options, (chunk) => chunks.push(chunk));
  const temporary = `${outPath}.${randomBytes(6).toString('hex')}.tmp`;
  try {
    await writeFile(temporary, chunks);
    await rename(temporary, outPath);
  } catch (error) {
    await rm(temporary, { force: true });
    throw error;
  }
  return result;
}

/** The output as a Node Readable of Buffer pieces; a failure is the
 * stream's error. */
export function convertToStream(input, options) {
  return Readable.from(
    (async function* pieces() {
      await init();
      const chunks = [];
      convertChunks(input, options, (chunk) => chunks.push(chunk));
      for (const chunk of chunks) yield Buffer.from(chunk.buffer, chunk.byteOffset, chunk.byteLength);
    })(),
  );
}
