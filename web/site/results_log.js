// The conversion log's text as the page keeps it, out of the module's memory, which never shrinks:
// the session decides every entry and hands its pieces here (UTF-8, LF line ends), each copied
// into a buffer of its own that goes once the log is taken back or saved. The results file is
// made of the same pieces.
import { encodeGbk } from "./gbk.js";

export class ResultsLog {
  #entries = [];
  #size = 0;

  // The session's keeper: copies `pieces`, views over the module's memory that are valid only
  // now. False when there was no memory for the copies: the session's action fails then.
  append(pieces) {
    try {
      const copied = pieces.map((piece) => piece.slice());
      const size = copied.reduce((sum, piece) => sum + piece.length, 0);
      this.#entries.push({ size, pieces: copied });
      this.#size += size;
      return true;
    } catch {
      return false;
    }
  }

  // Keeps the first `size` bytes: the entries before them.
  truncate(size) {
    while (this.#size > size && this.#entries.length > 0) this.#size -= this.#entries.pop().size;
  }

  // The log as the results file holds it, in GBK with CR LF, a piece at a time. A piece of ASCII
  // without a line feed (a number, the longest part of every entry) is the same bytes there.
  *fileParts() {
    for (const { pieces } of this.#entries) {
      for (const piece of pieces)
        yield plain(piece) ? piece : fileText(new TextDecoder().decode(piece));
    }
  }
}

// A text of the program's (UTF-8 in the module) as the results file holds it.
export function fileText(text) {
  return encodeGbk(text.replace(/\n/g, "\r\n"));
}

function plain(bytes) {
  for (let i = 0; i < bytes.length; ++i) {
    if (bytes[i] >= 0x80 || bytes[i] === 0x0a) return false;
  }
  return true;
}
