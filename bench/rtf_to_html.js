// Runs the npm package @iarna/rtf-to-html as a whole process, like the
// other peers: node rtf_to_html.js INPUT.rtf OUTPUT.html
'use strict';
const fs = require('fs');
const rtfToHTML = require('@iarna/rtf-to-html');

const [input, output] = process.argv.slice(2);
if (!input || !output) {
  console.error('usage: node rtf_to_html.js INPUT.rtf OUTPUT.html');
  process.exit(64);
}
rtfToHTML.fromStream(fs.createReadStream(input), (err, html) => {
  if (err) {
    console.error(String(err && err.message || err));
    process.exit(1);
  }
  fs.writeFileSync(output, html);
});
