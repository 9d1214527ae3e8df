// The number field's input: keys, the mouse and the finger, the clipboard, drops and an input
// method, turned into the field's commands (number_field.js). A key goes by the module's key
// table (field/field_commands.h, the window's): the page maps a KeyboardEvent to the table's key
// and runs the command that the table gives; the clipboard's commands ride the browser's own
// clipboard events, the only way to the real clipboard within the key.

// Two presses this close in time make a double click.
const kDoubleClickMs = 500;
// A pasted text this long goes into the field in a task after the one that read it.
const kLongPaste = 1 << 16;

export class FieldInput {
  #host;
  #view;
  #keys;
  #dragPeriodMs;
  #commands;
  #drag = null;
  #touch = null;
  #lastPress = null;

  // keyTable: the module's key table ({name: {key, commands}}); dragPeriodMs: how often the
  // selection follows a drag held outside the text; commands: the field's (number_field.js).
  constructor(host, view, { keyTable, dragPeriodMs }, commands) {
    this.#host = host;
    this.#view = view;
    this.#keys = new Map(Object.entries(keyTable));
    this.#dragPeriodMs = dragPeriodMs;
    this.#commands = commands;
    this.#listen(host.querySelector(".field-input"), view.element);
  }

  // ---- Keys, typed text and an input method -------------------------------------------------

  #key(event) {
    if (event.isComposing || this.#view.composing) return;
    const control = event.ctrlKey || event.metaKey;
    const modifiers = (control ? 1 : 0) | (event.shiftKey ? 2 : 0) | (event.altKey ? 4 : 0);
    // The table's key: by its value, or with Ctrl a letter by its place.
    const letter = control
      ? /^Key[A-Z]$/.test(event.code)
        ? event.code
        : `Key${event.key.toUpperCase()}`
      : "";
    const entry = this.#keys.get(event.key) ?? this.#keys.get(letter);
    const command = entry ? entry.commands[modifiers] : "none";
    switch (command) {
      case "none":
        // Typed now rather than at the input event, which comes a task later.
        if (control || event.altKey || !isCharacterKey(event.key)) return;
        this.#commands.type(event.key);
        break;
      case "copy":
      case "cut":
        // The clipboard's event that the command sends does it (below).
        if (!document.execCommand(command)) return;
        break;
      case "paste":
        return; // the browser's paste event follows, with the clipboard's text
      case "cancel":
        return; // Esc is the page's Clear
      case "context-menu":
        this.#commands.openMenu(null);
        break;
      case "rubout":
        this.#commands.type("\x7f");
        break;
      case "default-button":
      case "nothing":
        break; // a number has one line; no redo but the undo's own, and none of the browser's
      default:
        this.#commands.press(entry.key, modifiers); // the model's own
    }
    event.preventDefault();
  }

  // Text that no key typed on its own (an input method's or a dead key's, a phone keyboard's) is
  // judged by the keystroke rule; every other edit of the text area's own is refused, and the
  // clipboard's events do the rest.
  #beforeInput(event) {
    if (event.inputType === "insertCompositionText") return;
    event.preventDefault();
    if (event.inputType === "insertText" && event.data) this.#commands.type(event.data);
  }

  #compositionEnd(event) {
    this.#view.composing = false;
    this.#view.showInTextArea();
    if (event.data) this.#commands.type(event.data);
  }

  // ---- The mouse and the finger ----------------------------------------------------------------

  #pointerDown(event) {
    if (event.button !== 0 || this.#host.disabled || !this.#view.onLines(event)) return;
    if (event.pointerType === "touch") {
      this.#touch = { x: event.clientX, y: event.clientY }; // a tap, unless it scrolls
      return;
    }
    event.preventDefault();
    this.#host.focus();
    // A second press soon after the first, in the same place, is a double click: it selects the
    // run under the pointer.
    const last = this.#lastPress;
    this.#lastPress = { time: event.timeStamp, x: event.clientX, y: event.clientY };
    const near = last && Math.hypot(event.clientX - last.x, event.clientY - last.y) < 5;
    if (near && event.timeStamp - last.time < kDoubleClickMs) {
      this.#lastPress = null;
      this.#commands.point(event, "run");
      return;
    }
    this.#commands.point(event, event.shiftKey);
    this.#view.element.setPointerCapture(event.pointerId);
    const follow = () => this.#commands.point(this.#drag.event, true);
    this.#drag = { event, timer: setInterval(follow, this.#dragPeriodMs) };
  }

  #pointerMove(event) {
    const moved =
      this.#touch && Math.hypot(event.clientX - this.#touch.x, event.clientY - this.#touch.y);
    if (moved > 10) this.#touch = null; // it scrolls
    if (!this.#drag) return;
    this.#drag.event = event;
    this.#commands.point(event, true);
  }

  #pointerUp(event) {
    if (this.#touch && event.pointerType === "touch") {
      this.#touch = null;
      this.#host.focus();
      this.#commands.point(event, false);
    }
    if (!this.#drag) return;
    clearInterval(this.#drag.timer);
    this.#drag = null;
  }

  // ---- Events -----------------------------------------------------------------------------------

  #listen(input, view) {
    input.addEventListener("keydown", (event) => this.#key(event));
    input.addEventListener("beforeinput", (event) => this.#beforeInput(event));
    input.addEventListener("compositionstart", () => (this.#view.composing = true));
    input.addEventListener("compositionend", (event) => this.#compositionEnd(event));
    input.addEventListener("focus", () => this.#host.classList.add("focused"));
    // The element's own focus (from a script that calls the native focus) goes to the text area.
    this.#host.addEventListener("focus", () => this.#host.focus());
    input.addEventListener("blur", () => this.#host.classList.remove("focused"));
    input.addEventListener("copy", (event) => {
      event.preventDefault();
      if (this.#commands.hasSelection())
        event.clipboardData.setData("text/plain", this.#commands.selected());
    });
    input.addEventListener("cut", (event) => {
      event.preventDefault();
      if (!this.#commands.hasSelection()) return;
      event.clipboardData.setData("text/plain", this.#commands.selected());
      this.#commands.run("delete");
    });
    input.addEventListener("paste", (event) => {
      event.preventDefault();
      const text = event.clipboardData.getData("text/plain");
      // Reading a long text from the clipboard is a task of its own.
      if (text.length >= kLongPaste) this.#commands.insertLater(text);
      else if (text) this.#commands.insert(text);
    });

    view.addEventListener("scroll", () => this.#commands.scrolled());
    view.addEventListener("pointerdown", (event) => this.#pointerDown(event));
    view.addEventListener("pointermove", (event) => this.#pointerMove(event));
    view.addEventListener("pointerup", (event) => this.#pointerUp(event));
    view.addEventListener("pointercancel", (event) => {
      this.#touch = null;
      this.#pointerUp(event);
    });
    view.addEventListener("contextmenu", (event) => {
      event.preventDefault();
      this.#host.focus();
      // A long press on a phone selects the digits under the finger first.
      if (event.pointerType === "touch") this.#commands.point(event, "run");
      this.#commands.openMenu(event);
    });
    view.addEventListener("dragover", (event) => {
      event.preventDefault();
      event.dataTransfer.dropEffect = "copy";
    });
    view.addEventListener("drop", (event) => {
      event.preventDefault();
      const text = event.dataTransfer.getData("text/plain");
      if (!text) return;
      this.#host.focus();
      this.#commands.drop(text, event);
    });
  }
}

// A key that types one character: its key value is that character (one code point), where every
// other key has a name ("Enter", "Dead", "Process", "Unidentified").
function isCharacterKey(key) {
  const codePoint = key.codePointAt(0);
  return key.length === (codePoint > 0xffff ? 2 : 1) && codePoint >= 0x20 && codePoint !== 0x7f;
}
