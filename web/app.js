// The page: RTF from the clipboard or a file, converted here by the qrvl
// package; a sandboxed preview, the sources, the repaired faults and
// downloads. Nothing leaves the page.
import { QrvlError, convertDetailed, init } from './qrvl/src/qrvl.js';

const $ = (id) => document.getElementById(id);
// The preview may show the document's own styles and embedded pictures,
// and nothing else: no scripts, nothing from the network.
const PREVIEW_POLICY =
  "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; img-src data:; style-src 'unsafe-inline'\">";
const TABS = ['preview', 'html', 'text', 'markdown'];

let source = null; // { bytes, name }
let outputs = null; // { html, text, markdown }
let markdown = true;

function setStatus(message, error = false) {
  $('status').textContent = message;
  $('status').classList.toggle('error', error);
}

function withPolicy(page) {
  const head = /<head[^>]*>/i.exec(page);
  if (head === null) return PREVIEW_POLICY + page;
  const at = head.index + head[0].length;
  return page.slice(0, at) + PREVIEW_POLICY + page.slice(at);
}

function options(to) {
  return { to, style: $('opt-style').checked, keepHeaders: $('opt-headers').checked };
}

function tryMarkdown(bytes) {
  if (!markdown) return null;
  try {
    return convertDetailed(bytes, options('markdown')).output;
  } catch (error) {
    // A library without Markdown refuses the format itself.
    if (error instanceof QrvlError && error.name === 'InvalidArgument') {
      markdown = false;
      return null;
    }
    throw error;
  }
}

function showFaults(result) {
  $('faults').hidden = result.repairs === 0;
  if (result.repairs === 0) return;
  const f = result.firstFault;
  const count = result.repairs === 1 ? '1 fault was' : `${result.repairs} faults were`;
  $('faults-text').textContent = `${count} repaired. The first: ${f.name}: ${f.message} (at byte ${f.offset}).`;
}

function render() {
  if (source === null) return;
  const { bytes, name } = source;
  try {
    const html = convertDetailed(bytes, options('html'));
    const text = convertDetailed(bytes, options('text')).output;
    outputs = { html: html.output, text, markdown: tryMarkdown(bytes) };
    showFaults(html);
    setStatus(`${name}: converted (${bytes.length} bytes of RTF).`);
  } catch (error) {
    outputs = null;
    $('faults').hidden = true;
    $('output').hidden = true;
    if (!(error instanceof QrvlError)) throw error;
    setStatus(`${name} could not be converted: ${error.message}.`, true);
    return;
  }
  $('preview').srcdoc = withPolicy(outputs.html);
  $('html-source').textContent = outputs.html;
  $('text-output').textContent = outputs.text;
  $('markdown-output').textContent = outputs.markdown ?? '';
  $('tab-markdown').hidden = outputs.markdown === null;
  $('download-markdown').hidden = outputs.markdown === null;
  $('output').hidden = false;
}

function load(bytes, name) {
  source = { bytes, name };
  render();
}

// A string of RTF as bytes (characters up to U+00FF are bytes; the package
// writes the others as \u escapes).
function pasted(event) {
  const data = event.clipboardData;
  if (!data) return;
  const rtf = data.getData('text/rtf');
  const text = rtf || data.getData('text/plain');
  if (!text) return;
  event.preventDefault();
  $('paste').value = '';
  if (rtf) {
    load(rtf, 'pasted RTF');
  } else {
    // Plain text becomes a document of its own lines.
    const escaped = text.replace(/[\\{}]/g, (c) => `\\${c}`).replace(/\r?\n/g, '\\par\n');
    load(`{\\rtf1\\ansi\\deff0 ${escaped}\\par}`, 'pasted text');
  }
}

async function readFile(file) {
  load(new Uint8Array(await file.arrayBuffer()), file.name);
}

function baseName() {
  if (source === null || !/\./.test(source.name) || /^pasted /.test(source.name)) return 'document';
  return source.name.replace(/\.[^.]*$/, '');
}

function download(kind, extension, type) {
  if (outputs === null || outputs[kind] === null) return;
  const url = URL.createObjectURL(new Blob([outputs[kind]], { type }));
  const link = document.createElement('a');
  link.href = url;
  link.download = `${baseName()}.${extension}`;
  document.body.append(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(url), 1000);
}

function select(tab) {
  for (const name of TABS) {
    const on = name === tab;
    $(`tab-${name}`).setAttribute('aria-selected', String(on));
    $(`tab-${name}`).tabIndex = on ? 0 : -1;
    $(`panel-${name}`).hidden = !on;
  }
  $(`tab-${tab}`).focus();
}

function tabKeys(event) {
  const shown = TABS.filter((name) => !$(`tab-${name}`).hidden);
  const at = shown.indexOf(event.target.id.slice(4));
  const step = { ArrowRight: 1, ArrowLeft: -1 }[event.key];
  if (at < 0) return;
  if (step) select(shown[(at + step + shown.length) % shown.length]);
  else if (event.key === 'Home') select(shown[0]);
  else if (event.key === 'End') select(shown[shown.length - 1]);
  else return;
  event.preventDefault();
}

function wire() {
  document.addEventListener('paste', pasted);
  $('file').addEventListener('change', () => {
    const file = $('file').files[0];
    if (file) readFile(file);
  });
  const drop = document.documentElement;
  drop.addEventListener('dragover', (event) => {
    event.preventDefault();
    $('drop').classList.add('over');
  });
  drop.addEventListener('dragleave', () => $('drop').classList.remove('over'));
  drop.addEventListener('drop', (event) => {
    event.preventDefault();
    $('drop').classList.remove('over');
    const file = event.dataTransfer.files[0];
    if (file) readFile(file);
  });
  for (const id of ['opt-style', 'opt-headers']) $(id).addEventListener('change', render);
  for (const name of TABS) {
    $(`tab-${name}`).addEventListener('click', () => select(name));
    $(`tab-${name}`).addEventListener('keydown', tabKeys);
  }
  $('download-html').addEventListener('click', () => download('html', 'html', 'text/html;charset=utf-8'));
  $('download-text').addEventListener('click', () => download('text', 'txt', 'text/plain;charset=utf-8'));
  $('download-markdown').addEventListener('click', () => download('markdown', 'md', 'text/markdown;charset=utf-8'));
}

wire();
init().then(
  () => {
    document.body.dataset.ready = 'true';
    setStatus('Ready: paste, drop or choose an RTF document.');
  },
  (error) => setStatus(`The converter could not be loaded: ${error.message}`, true),
);
