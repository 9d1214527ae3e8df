// The number field. What the user types, deletes, pastes or drops into it becomes the session's
// typed characters and the change check after the edit; what an input method commits counts as
// typed. While the queue is busy (a conversion runs), each edit waits in it and is made when its
// turn comes, at the caret as the field has it then.
export class NumberInput {
  #field;
  #queue;
  #typeCharacters;
  #edited;
  #composition = null;

  // typeCharacters(text) judges typed text and returns the characters let through;
  // edited(text) runs the change check on the field's text after an edit.
  constructor(field, { queue, typeCharacters, edited }) {
    this.#field = field;
    this.#queue = queue;
    this.#typeCharacters = typeCharacters;
    this.#edited = edited;
    field.addEventListener("beforeinput", (event) => this.#beforeInput(event));
    field.addEventListener("input", (event) => {
      if (!event.isComposing && !this.#composition) this.#edited(field.value);
    });
    field.addEventListener("compositionstart", () => {
      this.#composition = { value: field.value, start: field.selectionStart, end: field.selectionEnd };
    });
    field.addEventListener("compositionend", (event) => this.#compositionEnd(event));
  }

  // Shows a number that the session rewrote.
  show(text) {
    if (this.#field.value !== text) this.#field.value = text;
  }

  #beforeInput(event) {
    if (event.inputType === "insertCompositionText") return;  // judged when committed
    const edit = editOf(event);
    if (this.#queue.busy) {
      event.preventDefault();
      if (edit?.later) this.#queue.run(() => this.#make(edit));
    } else if (edit?.refused) {
      event.preventDefault();
    } else if (edit?.typed) {
      const allowed = this.#typeCharacters(edit.text);
      if (allowed === edit.text) return;  // the field takes it; the input event checks the text
      event.preventDefault();
      if (allowed) this.#insert(allowed);
    }
    // Any other edit the field makes itself; the input event checks the text.
  }

  // An input method composes in the field as it likes; what it commits is judged like typed
  // text, in place of what it composed.
  #compositionEnd(event) {
    const before = this.#composition;
    this.#composition = null;
    if (!before) return;
    this.#field.value = before.value;
    this.#field.setSelectionRange(before.start, before.end);
    if (!event.data) return;
    const edit = { later: true, typed: true, text: event.data };
    if (this.#queue.busy) this.#queue.run(() => this.#make(edit));
    else this.#make(edit);
  }

  // Makes an edit that waited.
  #make(edit) {
    if (edit.deletion) {
      const [from, to] = deletedRange(this.#field, edit.deletion);
      if (from === to) return;
      this.#field.setRangeText("", from, to, "end");
      this.#edited(this.#field.value);
    } else {
      const text = edit.typed ? this.#typeCharacters(edit.text) : edit.text;
      if (text) this.#insert(text);
    }
  }

  #insert(text) {
    this.#field.setRangeText(text, this.#field.selectionStart, this.#field.selectionEnd, "end");
    this.#edited(this.#field.value);
  }
}

// What an input event is about to do. Typed text, other inserted text (pasted, dropped) and
// deletions can be made later too. Enter is refused: a number has one line. An undo or redo
// (null) is made only at once: by its turn, the text that it would undo is gone.
function editOf(event) {
  const type = event.inputType;
  if (type === "insertLineBreak" || type === "insertParagraph") return { refused: true };
  if (type === "insertText") return { later: true, typed: true, text: event.data ?? "" };
  if (type.startsWith("insert")) {
    return { later: true, text: event.dataTransfer?.getData("text/plain") ?? event.data ?? "" };
  }
  if (type.startsWith("delete")) return { later: true, deletion: type };
  return null;
}

// The part of the field's text that a deletion of input type `type` removes at the caret: the
// selection, or else a character, a word or the rest of the line, backward or forward (a cut or
// a drag takes the selection only). Between edits the field holds a checked number: a character
// is one UTF-16 unit, and a space parts words.
function deletedRange(field, type) {
  const text = field.value;
  const { selectionStart: start, selectionEnd: end } = field;
  const backward = type.endsWith("Backward");
  if (start !== end || !(backward || type.endsWith("Forward"))) return [start, end];
  let at = start;
  const inside = () => (backward ? at > 0 : at < text.length);
  const next = () => text[backward ? at - 1 : at];
  const step = () => (backward ? --at : ++at);
  if (type.includes("Line")) {
    while (inside()) step();
  } else if (type.includes("Word")) {
    while (inside() && next() === " ") step();
    while (inside() && next() !== " ") step();
  } else if (inside()) {
    step();
  }
  return backward ? [at, start] : [start, at];
}
