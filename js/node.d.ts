// Types of qrvl/node (src/node.js): the package's calls and Node helpers.
import type { Readable } from 'node:stream';
import type { ConvertOptions, ConvertResult, DetailedResult, RtfInput } from './qrvl.js';

export * from './qrvl.js';

export function convertFile(path: string | URL, options?: ConvertOptions): Promise<DetailedResult>;
export function convertFileToFile(inPath: string | URL, outPath: string, options?: ConvertOptions): Promise<ConvertResult>;
export function convertToStream(input: RtfInput, options?: ConvertOptions): Readable;
