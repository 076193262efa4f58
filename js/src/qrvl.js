// qrvl for JavaScript: libqrvl compiled to WebAssembly, for Node and
// browsers. init() loads the module once; the conversions are synchronous.
import createQrvlModule from '../dist/qrvl_wasm.mjs';

const FORMATS = { html: 0, text: 1, markdown: 2 };
const FLAG = { fragment: 0x1, strict: 0x2, keepHeaders: 0x4, noStyle: 0x8, rawHtml: 0x10, remoteImages: 0x20, frontMatter: 0x40 };
// Statuses that are the input's own faults (the others have no offset).
const FAULTS = new Set([1, 3, 4, 7, 11, 12, 13, 14, 15, 16, 17, 18, 30]);
const STATUS_OK = 0;
// qrvl_result.input_kind, by its code.
const INPUT_KINDS = [
  'unknown', 'rtf', 'compressed-rtf', 'empty', 'text', 'word', 'office', 'zip', 'pdf', 'png', 'jpeg', 'gif',
  'compound-file', 'tnef', 'binary',
];

let module = null;
let loading = null;
// The callbacks of the conversion running now (set for its duration).
let current = null;

/** A conversion that failed: status (a number), name ("NotRtf", ...),
 * message, offset (the byte of the first fault, or null) and inputKind
 * (what the input was found to be: "rtf", "word", "pdf", ...). */
export class QrvlError extends Error {
  constructor(status, name, message, offset = null, inputKind = 'unknown') {
    super(offset === null ? `${name}: ${message}` : `${name}: ${message} (at byte ${offset})`);
    this.status = status;
    this.name = name;
    this.offset = offset;
    this.inputKind = inputKind;
  }
}

async function wasmBytes(source) {
  if (source instanceof Uint8Array || source instanceof ArrayBuffer) return source;
  if (typeof Response !== 'undefined' && source instanceof Response) return source.arrayBuffer();
  const url = source === undefined ? new URL('../dist/qrvl_wasm.wasm', import.meta.url) : new URL(source, import.meta.url);
  if (url.protocol === 'file:') {
    // Node: its fetch does not read files.
    const { readFile } = await import('node:fs/promises');
    return readFile(url);
  }
  const response = await fetch(url);
  if (!response.ok) throw new Error(`qrvl: cannot load ${url}: HTTP ${response.status}`);
  return response.arrayBuffer();
}

/** Loads the WebAssembly module: from the package's own qrvl_wasm.wasm,
 * or from the bytes, Response, URL or WebAssembly.Module given. Resolves
 * when ready; later calls return the same promise. */
export function init(source) {
  if (loading === null) {
    loading = (async () => {
      // A load that fails rejects with the reason; nothing is printed.
      const settings = { print() {}, printErr() {} };
      if (typeof WebAssembly !== 'undefined' && source instanceof WebAssembly.Module) {
        settings.instantiateWasm = (imports, done) => {
          WebAssembly.instantiate(source, imports).then((instance) => done(instance, source));
          return {};
        };
      } else {
        settings.wasmBinary = new Uint8Array(await wasmBytes(source));
      }
      const instance = await createQrvlModule(settings);
      instance.qrvlWrite = (data, size) => current.write(data, size);
      instance.qrvlPicture = (...args) => current.picture(...args);
      module = instance;
    })();
    loading.catch(() => {
      loading = null;
    });
  }
  return loading;
}

function ready() {
  if (module === null) throw new Error('qrvl: call and await init() before converting');
  return module;
}

/** The library's version, e.g. "1.0.0". */
export function version() {
  const m = ready();
  return m.UTF8ToString(m._qrvl_js_version());
}

function statusName(m, status) {
  return m.UTF8ToString(m._qrvl_js_status_name(status));
}

// A string of RTF as bytes: characters up to U+00FF are those bytes (as a
// file read as 'latin1' gives them); others become \uN? escapes (UTF-16
// units, as RTF writes them).
function rtfBytes(input) {
  if (input instanceof Uint8Array) return input;
  if (input instanceof ArrayBuffer) return new Uint8Array(input);
  if (ArrayBuffer.isView(input)) return new Uint8Array(input.buffer, input.byteOffset, input.byteLength);
  if (typeof input !== 'string') throw new TypeError('qrvl: input must be a string, a Uint8Array or an ArrayBuffer');
  let wide = 0;
  for (let i = 0; i < input.length; i++) if (input.charCodeAt(i) > 0xff) wide++;
  const bytes = new Uint8Array(input.length + wide * 9);
  let n = 0;
  for (let i = 0; i < input.length; i++) {
    const c = input.charCodeAt(i);
    if (c <= 0xff) {
      bytes[n++] = c;
    } else {
      for (const b of `\\u${c > 0x7fff ? c - 0x10000 : c}?`) bytes[n++] = b.charCodeAt(0);
    }
  }
  return bytes.subarray(0, n);
}

function optionsOf(options = {}) {
  if (options === null || typeof options !== 'object') throw new TypeError('qrvl: options must be an object');
  const to = options.to ?? 'html';
  if (!Object.hasOwn(FORMATS, to)) throw new TypeError(`qrvl: unknown output format '${to}'`);
  if (options.images !== undefined && typeof options.images !== 'function') {
    throw new TypeError('qrvl: images must be a function');
  }
  let flags = 0;
  if (options.fragment) flags |= FLAG.fragment;
  if (options.strict) flags |= FLAG.strict;
  if (options.keepHeaders) flags |= FLAG.keepHeaders;
  if (options.style === false) flags |= FLAG.noStyle;
  if (options.rawHtml) flags |= FLAG.rawHtml;
  if (options.remoteImages) flags |= FLAG.remoteImages;
  if (options.frontMatter) flags |= FLAG.frontMatter;
  return { format: FORMATS[to], flags, images: options.images };
}

function pictureHandler(m, images, failed) {
  let url = 0;
  const release = () => {
    if (url !== 0) m._free(url);
    url = 0;
  };
  const picture = (data, size, mime, extension, number, linked) => {
    release();
    if (failed.error !== undefined) return 0;
    try {
      const answer = images({
        data: m.HEAPU8.slice(data, data + size),
        mimeType: m.UTF8ToString(mime),
        extension: m.UTF8ToString(extension),
        number,
        linked: linked !== 0,
      });
      if (answer === undefined || answer === null) return 0;
      const bytes = new TextEncoder().encode(String(answer));
      url = m._malloc(bytes.length + 1);
      m.HEAPU8.set(bytes, url);
      m.HEAPU8[url + bytes.length] = 0;
      return url;
    } catch (error) {
      failed.error = error;
      return 0;
    }
  };
  return { picture, release };
}

// Runs one library call (call(at, size) on the input's bytes copied into
// the module) with its output handed to onChunk and pictures to images;
// returns the result as convertDetailed does, or throws.
function run(m, bytes, images, onChunk, call) {
  if (current !== null) throw new Error('qrvl: a conversion is already running (called from a callback?)');
  const failed = { error: undefined };
  const pictures = images ? pictureHandler(m, images, failed) : null;
  const at = m._malloc(Math.max(bytes.length, 1));
  if (at === 0) throw new QrvlError(2, statusName(m, 2), 'out of memory');
  let status;
  try {
    m.HEAPU8.set(bytes, at);
    current = {
      write(data, size) {
        try {
          onChunk(m.HEAPU8.slice(data, data + size));
          return 0;
        } catch (error) {
          failed.error = error;
          return 1;
        }
      },
      picture: pictures ? pictures.picture : () => 0,
    };
    status = call(at, bytes.length, pictures !== null);
  } finally {
    current = null;
    m._free(at);
    if (pictures) pictures.release();
  }
  if (failed.error !== undefined) throw failed.error;
  const fault = m._qrvl_js_first_fault();
  const firstFault =
    fault === 0
      ? null
      : {
          status: fault,
          name: statusName(m, fault),
          message: m.UTF8ToString(m._qrvl_js_first_fault_message()),
          offset: m._qrvl_js_first_fault_offset(),
        };
  const inputKind = INPUT_KINDS[m._qrvl_js_input_kind()] ?? 'unknown';
  if (status !== STATUS_OK) {
    const offset = FAULTS.has(status) && firstFault ? firstFault.offset : null;
    const text = firstFault && firstFault.status === status ? firstFault.message : m.UTF8ToString(m._qrvl_js_status_text(status));
    throw new QrvlError(status, statusName(m, status), text, offset, inputKind);
  }
  return { repairs: m._qrvl_js_repairs(), firstFault, inputKind };
}

/** Converts, handing the output to onChunk in pieces (each a Uint8Array
 * of its own); returns the repaired faults as convertDetailed does. */
export function convertChunks(input, options, onChunk) {
  const m = ready();
  const settings = optionsOf(options);
  return run(m, rtfBytes(input), settings.images, onChunk, (at, size, withPictures) =>
    m._qrvl_js_convert(at, size, 0, settings.format, settings.flags, withPictures ? 1 : 0),
  );
}

/** Converts and returns the output with the repaired faults: { output,
 * repairs, firstFault: { status, name, message, offset } | null }. */
export function convertDetailed(input, options) {
  const decoder = new TextDecoder();
  let output = '';
  const result = convertChunks(input, options, (chunk) => {
    output += decoder.decode(chunk, { stream: true });
  });
  output += decoder.decode();
  return { output, ...result };
}

/** Converts RTF (a string, Uint8Array or ArrayBuffer) to HTML, text or
 * Markdown; throws QrvlError when it cannot. */
export function convert(input, options) {
  return convertDetailed(input, options).output;
}

/** The output as a web ReadableStream of Uint8Array pieces. */
export function convertToReadableStream(input, options) {
  const chunks = [];
  let failure = null;
  try {
    convertChunks(input, options, (chunk) => chunks.push(chunk));
  } catch (error) {
    failure = error;
  }
  return new ReadableStream({
    pull(controller) {
      if (chunks.length > 0) controller.enqueue(chunks.shift());
      else if (failure !== null) controller.error(failure);
      else controller.close();
    },
  });
}

/** The RTF that a mail store's compressed body ("LZFu" or "MELA", as an
 * Outlook message's PR_RTF_COMPRESSED holds it) decompresses to, as bytes.
 * Faults of the compressed form are repaired, keeping what can be kept;
 * with { strict: true } the first one throws a QrvlError with its offset
 * instead. Bytes that are not such a body throw (CompressedHeader). */
export function decompress(input, options = {}) {
  const m = ready();
  if (options === null || typeof options !== 'object') throw new TypeError('qrvl: options must be an object');
  if (typeof input === 'string') throw new TypeError('qrvl: a compressed body is bytes: a Uint8Array or an ArrayBuffer');
  const chunks = [];
  const result = run(m, rtfBytes(input), undefined, (chunk) => chunks.push(chunk), (at, size) =>
    m._qrvl_js_decompress(at, size),
  );
  if (options.strict && result.firstFault !== null) {
    const f = result.firstFault;
    throw new QrvlError(f.status, f.name, f.message, f.offset, result.inputKind);
  }
  const rtf = new Uint8Array(chunks.reduce((n, c) => n + c.length, 0));
  let n = 0;
  for (const c of chunks) {
    rtf.set(c, n);
    n += c.length;
  }
  return rtf;
}
