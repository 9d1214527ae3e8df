// The conversion log's text as the page keeps it, out of the module's memory, which never shrinks:
// the session decides every entry and hands its pieces here (UTF-8, LF line ends), copied in the
// results file's form into a Blob for the entry, which goes once the log is taken back or saved.
// A Blob's bytes are the browser's to keep (its blob storage, outside the page's process), not
// the page's heap. The results file is made of the same entries.
import { encodeGbk } from "./gbk.js";

export class ResultsLog {
  #entries = [];
  #size = 0;

  // The session's keeper: copies `pieces`, views over the module's memory that are valid only
  // now; plain[i] tells whether piece i is ASCII on one line. False when there was no memory for
  // the copies: the session's action fails then.
  append(pieces, plain) {
    try {
      const file = new Blob(pieces.map((piece, i) => filePiece(piece, plain[i])));
      const size = pieces.reduce((sum, piece) => sum + piece.length, 0);
      this.#entries.push({ size, file });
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

  // The log as the results file holds it, in GBK with CR LF: a Blob an entry.
  *fileParts() {
    for (const { file } of this.#entries) yield file;
  }
}

// A piece of the log as the results file holds it. A piece of ASCII on one line (a number, the
// longest part of every entry) is the same bytes there.
function filePiece(piece, plain) {
  return plain ? piece : fileText(new TextDecoder().decode(piece));
}

// A text of the program's (UTF-8 in the module) as the results file holds it.
export function fileText(text) {
  return encodeGbk(text.replace(/\n/g, "\r\n"));
}
