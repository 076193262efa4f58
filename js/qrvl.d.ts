// Types of the package qrvl (src/qrvl.js).

/** Input: a string of RTF (characters up to U+00FF are those bytes), or its bytes. */
export type RtfInput = string | Uint8Array | ArrayBuffer | ArrayBufferView;

/** A picture of the document, handed to ConvertOptions.images. */
export interface Picture {
  /** The picture's bytes, as a file of its type holds them (a copy). */
  data: Uint8Array;
  /** "image/png", "image/jpeg", "image/wmf", ...; "application/octet-stream" for bytes of no known type. */
  mimeType: string;
  /** A file name extension without the dot: "png", "jpg", "wmf", ...; "bin". */
  extension: string;
  /** 1 for the document's first picture, then 2, 3, ... */
  number: number;
  /** false: the page shows a placeholder frame whatever URL is returned. */
  linked: boolean;
}

export interface ConvertOptions {
  /** The output: an HTML page (the default), UTF-8 text or Markdown. */
  to?: 'html' | 'text' | 'markdown';
  /** The body's content only, for embedding in a page of your own. */
  fragment?: boolean;
  /** false: the structure alone, without fonts, colours and spacing as CSS. */
  style?: boolean;
  /** Keep page headers and footers. */
  keepHeaders?: boolean;
  /** The first fault fails the conversion (a QrvlError with its offset). */
  strict?: boolean;
  /** A mail body's wrapped HTML as its sender wrote it. */
  rawHtml?: boolean;
  /** Keep a mail body's images from the network. */
  remoteImages?: boolean;
  /** Markdown: the document's title, author, subject, keywords and dates as YAML front matter. */
  frontMatter?: boolean;
  /** Where pictures go: the URL the page links one as, or undefined for a
   * placeholder. Without it pictures are embedded as data: URIs. */
  images?: (picture: Picture) => string | undefined | null;
}

/** A fault the conversion repaired. */
export interface Fault {
  status: number;
  /** "UnmatchedBrace", "InvalidHex", ... */
  name: string;
  message: string;
  /** Its byte offset in the RTF. */
  offset: number;
}

/** What the library found the input to be. */
export type InputKind =
  | 'unknown'
  | 'rtf'
  | 'compressed-rtf'
  | 'empty'
  | 'text'
  | 'word'
  | 'office'
  | 'zip'
  | 'pdf'
  | 'png'
  | 'jpeg'
  | 'gif'
  | 'compound-file'
  | 'tnef'
  | 'binary';

export interface ConvertResult {
  /** The number of faults repaired. */
  repairs: number;
  /** The first of them, or null. */
  firstFault: Fault | null;
  /** What the input was: RTF, a compressed mail body, ... */
  inputKind: InputKind;
}

export interface DetailedResult extends ConvertResult {
  output: string;
}

/** A conversion that failed. */
export class QrvlError extends Error {
  constructor(status: number, name: string, message: string, offset?: number | null, inputKind?: InputKind);
  /** The library's status code (10 for NotRtf, ...). */
  status: number;
  /** The status's name: "NotRtf", "CompoundFile", "UnmatchedBrace", ... */
  name: string;
  /** The byte of the fault in the input, or null when the status is not a fault of the input. */
  offset: number | null;
  /** What the input was found to be ("word" for a .docx given as RTF, ...). */
  inputKind: InputKind;
}

/** Loads the WebAssembly module (the package's own, or the bytes, Response,
 * URL or compiled module given); later calls share the first one's load. */
export function init(source?: Uint8Array | ArrayBuffer | Response | URL | string | WebAssembly.Module): Promise<void>;

/** The library's version, e.g. "1.0.0". */
export function version(): string;

export function convert(input: RtfInput, options?: ConvertOptions): string;
export function convertDetailed(input: RtfInput, options?: ConvertOptions): DetailedResult;
/** The output in pieces, each handed to onChunk. */
export function convertChunks(
  input: RtfInput,
  options: ConvertOptions | undefined,
  onChunk: (chunk: Uint8Array) => void,
): ConvertResult;
export function convertToReadableStream(input: RtfInput, options?: ConvertOptions): ReadableStream<Uint8Array>;

export interface DecompressOptions {
  /** The first fault of the compressed form throws instead of being repaired. */
  strict?: boolean;
}

/** The RTF a mail store's compressed body ("LZFu" or "MELA") holds. */
export function decompress(input: Uint8Array | ArrayBuffer | ArrayBufferView, options?: DecompressOptions): Uint8Array;
