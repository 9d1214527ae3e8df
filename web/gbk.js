"use strict";
// Text to GBK bytes, for the results file. Browsers decode GBK but do not encode it: the table is
// the browser's own decoder run once over every two-byte code of the GB2312 rows, which hold
// every character of Quorvan's texts. Each such code decodes to exactly one UTF-16 unit, so the
// decoded text lines up with the codes.
const Gbk = (() => {
  let table = null;

  function buildTable() {
    const bytes = [];
    for (let lead = 0xa1; lead <= 0xf7; ++lead) {
      for (let trail = 0xa1; trail <= 0xfe; ++trail) bytes.push(lead, trail);
    }
    const text = new TextDecoder("gbk").decode(new Uint8Array(bytes));
    const map = new Map();
    for (let i = 0; i < text.length; ++i) {
      if (text[i] !== "\ufffd" && !map.has(text[i])) map.set(text[i], (bytes[2 * i] << 8) | bytes[2 * i + 1]);
    }
    return map;
  }

  // ASCII stays as it is; a character outside the table becomes "?", as a code-page conversion
  // of the system does.
  function encode(text) {
    if (!table) table = buildTable();
    const out = new Uint8Array(text.length * 2);
    let n = 0;
    for (const ch of text) {
      const code = ch.codePointAt(0);
      if (code < 0x80) {
        out[n++] = code;
      } else {
        const pair = table.get(ch);
        if (pair === undefined) {
          out[n++] = 0x3f;
        } else {
          out[n++] = pair >> 8;
          out[n++] = pair & 0xff;
        }
      }
    }
    return out.subarray(0, n);
  }

  return { encode };
})();
