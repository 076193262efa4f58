// The npm package rtf-stream-parser de-encapsulating one file to stdout
// (UTF-8, its charset declaration rewritten), for bench/mail_compare.
//   node bench/mail_peer.js FILE   (NODE_PATH names the folder it is installed in)
const fs = require('fs');
const iconvLite = require('iconv-lite');
const { deEncapsulateSync } = require('rtf-stream-parser');

const rtf = fs.readFileSync(process.argv[2]);
const result = deEncapsulateSync(rtf, {
    decode: iconvLite.decode,
    htmlFixContentType: true,
    replaceSymbolFontChars: true,
    warn: () => {},
});
process.stdout.write(Buffer.from(result.text, 'utf8'));
