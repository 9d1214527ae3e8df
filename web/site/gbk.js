// Text to GBK, the code page of the window and of the results file. Browsers decode GBK but do not
// encode it: the table is the browser's own decoder run once over every two-byte code of GBK
// (lead byte 0x81-0xFE, trail byte 0x40-0xFE but 0x7F). Each such code decodes to exactly one
// UTF-16 unit, so the decoded text lines up with the codes.
let table = null;

function gbkTable() {
  if (table) return table;
  const bytes = [];
  for (let lead = 0x81; lead <= 0xfe; ++lead) {
    for (let trail = 0x40; trail <= 0xfe; ++trail) if (trail !== 0x7f) bytes.push(lead, trail);
  }
  const text = new TextDecoder("gbk").decode(new Uint8Array(bytes));
  table = new Map();
  for (let i = 0; i < text.length; ++i) {
    if (text[i] !== "\ufffd" && !table.has(text[i]))
      table.set(text[i], (bytes[2 * i] << 8) | bytes[2 * i + 1]);
  }
  return table;
}

// The GBK code of one UTF-16 unit: below 0x100 a single byte, above it a lead and a trail byte.
// ASCII and the euro sign (0x80) are single bytes, a character of the table two, and anything
// else becomes "?", as a code-page conversion of the system does.
function gbkCode(unit) {
  if (unit < 0x80) return unit;
  if (unit === 0x20ac) return 0x80;
  return gbkTable().get(String.fromCharCode(unit)) ?? 0x3f;
}

export function encodeGbk(text) {
  const out = new Uint8Array(text.length * 2);
  let n = 0;
  for (let i = 0; i < text.length; ++i) {
    const code = gbkCode(text.charCodeAt(i));
    if (code > 0xff) out[n++] = code >> 8;
    out[n++] = code & 0xff;
  }
  return out.subarray(0, n);
}

// How many bytes GBK gives the UTF-16 unit `unit`, as the window counts a typed character.
export function gbkByteCount(unit) {
  return gbkCode(unit) > 0xff ? 2 : 1;
}
