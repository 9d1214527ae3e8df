// The number field, Quorvan's own: the module's field model (the window's) holds the text, the
// selection, one level of undo and the line layout; this element draws the lines in view, the
// caret and the selection, and turns keys, the mouse, the clipboard and drops into the model's
// calls. A number wraps between any two characters and its characters are of one width, so the
// lines follow from the length: the scrolling view holds a space as tall as all of them, and only
// the lines in view are drawn. Keys, clipboard texts, drops and an input method's text reach the
// model through a hidden text area that holds the focus; it also holds the lines in view and the
// caret, for a screen reader. The browser's own editing and undo never touch the number.
//
// Typed text is judged by the session's keystroke rule, and the text after each edit by its change
// check (the page's hooks); while the queue is busy, every key waits there for its turn.

// The model's widths are in units, two to a column (see web_field.cpp).
const kColumnUnits = 2;
// While a drag holds the pointer outside the text, the selection follows it this often.
const kDragPeriodMs = 50;
// One blink of the caret, on and off.
const kBlinkMs = 1060;
// Two presses this close in time make a double click.
const kDoubleClickMs = 500;
// A pasted text this long goes into the field in a task after the one that read it.
const kLongPaste = 1 << 16;
// The tallest scrolling space the field makes: browsers lay out no element much taller than
// 2^24 to 2^25 pixels. The lines of a longer number scroll by in proportion to the view.
const kMaxSpacePixels = 1 << 23;

const nextTask = () => new Promise((resolve) => setTimeout(resolve));

export class NumberFieldElement extends HTMLElement {
  #model = null;
  #hooks = null;
  #view;
  #space;
  #lines;
  #caret;
  #input;
  #menu;
  #metrics = { column: 8, line: 16, left: 0, top: 0, height: 16, viewHeight: 16 };
  #drag = null;
  #composing = false;
  #touch = null;
  #lastPress = null;
  #blink = null;
  #inView = { lines: [], first: 0, from: 0 };
  #inViewPending = false;
  #spaceHeight = -1;
  // The view's scroll position that the field set last, and the lines' pixel it stands for.
  #scrolled = { scrollTop: -1, linesTop: 0 };

  // The text, as the Copy command and the tests read it.
  get value() {
    return this.#model ? this.#model.value() : "";
  }

  // The selection as a text area gives it: its two ends, and which way the caret went.
  get selectionStart() {
    return this.#model ? this.#model.selectionStart() : 0;
  }
  get selectionEnd() {
    return this.#model ? this.#model.selectionEnd() : 0;
  }
  get selectionDirection() {
    return this.#model && this.#model.caret() < this.#model.anchor() ? "backward" : "forward";
  }

  get disabled() {
    return this.querySelector(".field-input").disabled;
  }
  set disabled(disabled) {
    this.querySelector(".field-input").disabled = disabled;
  }

  focus(options) {
    this.querySelector(".field-input").focus({ preventScroll: true, ...options });
  }

  // Starts the field on `model` (the module's FieldModel). hooks: queue (the page's action queue),
  // typed(text) judges typed text and returns what is let through, edited() runs the change check,
  // failed(error) reports an edit that threw, clipboardText() reads the clipboard (a promise of
  // text or null).
  attach(model, hooks) {
    this.#model = model;
    this.#hooks = hooks;
    this.#view = this.querySelector(".field-view");
    this.#space = this.querySelector(".field-space");
    this.#lines = this.querySelector(".field-lines");
    this.#caret = this.querySelector(".field-caret");
    this.#input = this.querySelector(".field-input");
    this.#menu = this.querySelector(".field-menu");
    this.#listen();
    new ResizeObserver(() => this.#measure()).observe(this.#view);
    this.#measure();
  }

  // Shows a number that the session rewrote.
  showNumber(session) {
    this.#model.showNumber(session);
    this.#render(true);
  }

  // The phone's keyboard for digits of `base`: digits and the point up to 10, capitals up to 36.
  fitKeyboard(base) {
    const mode = base <= 10 ? "decimal" : "text";
    if (this.#input.inputMode !== mode) this.#input.inputMode = mode;
    const capitals = base > 10 && base <= 36 ? "characters" : "off";
    if (this.#input.getAttribute("autocapitalize") !== capitals) this.#input.setAttribute("autocapitalize", capitals);
  }

  // ---- Layout and drawing ---------------------------------------------------------------------

  #measure() {
    const probe = document.createElement("span");
    probe.textContent = "0".repeat(100);
    this.#lines.append(probe);
    const column = probe.getBoundingClientRect().width / 100;
    probe.remove();
    const style = getComputedStyle(this.#view);
    const line = Math.max(1, Math.round(parseFloat(getComputedStyle(this.#lines).lineHeight) || 16));
    const left = parseFloat(style.paddingLeft);
    const top = parseFloat(style.paddingTop);
    const width = this.#view.clientWidth - left - parseFloat(style.paddingRight);
    const height = this.#view.clientHeight - top - parseFloat(style.paddingBottom);
    if (!(column > 0) || width <= 0) return;  // not shown yet
    this.#metrics = { column, line, left, top, height, viewHeight: this.#view.clientHeight };
    this.#model.setArea(Math.max(1, Math.floor(width / column)), line, Math.max(line, Math.floor(height)));
    this.#render(true);
  }

  // The model's first line follows the view's scrolling before each action of the user's.
  #syncScroll() {
    this.#model.scrollTo(Math.floor(this.#linesTopOf(this.#view.scrollTop) / this.#metrics.line));
    return this.#model.firstLine();
  }

  // The pixels of all the lines, and of the space in the view that stands for them: up to
  // kMaxSpacePixels, the same; beyond, the view scrolls over the lines in proportion.
  #heights() {
    const lines = this.#model.lineCount() * this.#metrics.line;
    return { lines, space: Math.min(lines, kMaxSpacePixels) };
  }

  // Pixels of the lines a pixel of the view's scrolling passes over (1 up to kMaxSpacePixels),
  // and the view's furthest scroll position.
  #scrolling() {
    const { lines, space } = this.#heights();
    const reach = space - this.#metrics.height;
    return { ratio: lines === space || reach <= 0 ? 1 : (lines - this.#metrics.height) / reach, reach };
  }

  // The pixel of the lines at the top of the view when it is scrolled to `scrollTop`.
  #linesTopOf(scrollTop) {
    if (scrollTop === this.#scrolled.scrollTop) return this.#scrolled.linesTop;
    return scrollTop * this.#scrolling().ratio;
  }

  // The view's scroll position that shows the lines from pixel `linesTop` on (kept, so that
  // reading it back gives that pixel again; within the view's reach, which its last page may
  // pass).
  #scrollTopFor(linesTop) {
    const { ratio, reach } = this.#scrolling();
    if (ratio === 1) return linesTop;
    const scrollTop = Math.min(reach, Math.round(linesTop / ratio));
    this.#scrolled = { scrollTop, linesTop };
    return scrollTop;
  }

  // Draws the lines in view, the selection and the caret. `scroll`: the model may have scrolled
  // (the caret went out of view), and the view follows it.
  #render(scroll = false, firstBefore = -1) {
    const model = this.#model;
    const { line: lineHeight, column, left, top, height, viewHeight } = this.#metrics;
    const lineCount = model.lineCount();
    const { space } = this.#heights();
    // The scroll position is read before anything is written, and a scroll of the model's is
    // known without reading it back: no write makes the browser lay the page out at once.
    let scrollTop = Math.min(this.#view.scrollTop, Math.max(0, space - height));
    if (this.#spaceHeight !== space) {
      this.#spaceHeight = space;
      this.#scrolled = { scrollTop: -1, linesTop: 0 };
      this.#space.style.height = `${space}px`;
    }
    let linesTop = this.#linesTopOf(scrollTop);
    if (scroll && model.firstLine() !== firstBefore) {
      linesTop = model.firstLine() * lineHeight;
      scrollTop = this.#scrollTopFor(linesTop);
      this.#view.scrollTop = scrollTop;
    }

    const first = Math.min(lineCount - 1, Math.floor(linesTop / lineHeight));
    const end = Math.min(lineCount, Math.ceil((linesTop + viewHeight) / lineHeight));
    // Where the first line drawn goes in the space: as far above the view's top as the lines'
    // top pixel lies past its start.
    const drawnTop = scrollTop - (linesTop - first * lineHeight);
    const from = model.lineStart(first);
    const text = model.slice(from, model.lineEnd(end - 1));
    const selStart = model.selectionStart();
    const selEnd = model.selectionEnd();
    const rows = [];
    const inView = [];
    for (let i = first; i < end; ++i) {
      const start = model.lineStart(i);
      const stop = model.lineEnd(i);
      const lineText = text.slice(start - from, stop - from);
      inView.push(lineText);
      const row = document.createElement("div");
      const a = Math.max(start, Math.min(stop, selStart));
      const b = Math.max(start, Math.min(stop, selEnd));
      if (a < b) {
        const selected = document.createElement("span");
        selected.className = "selected";
        selected.textContent = lineText.slice(a - start, b - start);
        row.append(lineText.slice(0, a - start), selected, lineText.slice(b - start));
      } else {
        row.textContent = lineText;
      }
      rows.push(row);
    }
    this.#lines.style.transform = `translateY(${drawnTop}px)`;
    this.#lines.replaceChildren(...rows);

    // The caret in the space, as the lines are; the text area in the field, past the view's
    // padding.
    const caretX = (model.caretX() / kColumnUnits) * column;
    const caretY = drawnTop + (model.caretLine() - first) * lineHeight;
    this.#caret.style.transform = `translate(${caretX}px, ${caretY}px)`;
    this.#caret.style.height = `${lineHeight}px`;
    // The blink starts again, so that the caret shows where it went.
    this.#blink?.cancel();
    const blink = [{ opacity: 1 }, { opacity: 1, offset: 0.5 }, { opacity: 0, offset: 0.5 }, { opacity: 0 }];
    this.#blink = this.#caret.animate(blink, { duration: kBlinkMs, iterations: Infinity });

    // The hidden text area: at the caret (an input method opens there), holding the lines in view
    // and the caret or selection among them.
    this.#input.style.transform = `translate(${left + caretX}px, ${top + caretY - scrollTop}px)`;
    this.#inView = { lines: inView, first, from };
    if (this.#composing) return;
    // A selection goes there at once: the clipboard's keys copy only from a selection there. The
    // lines and the caret wait until the frame is shown: a screen reader reads them later anyway.
    if (selStart !== selEnd) {
      this.#showInView();
    } else if (!this.#inViewPending) {
      this.#inViewPending = true;
      requestAnimationFrame(() =>
        setTimeout(() => {
          this.#inViewPending = false;
          if (!this.#composing) this.#showInView();
        }),
      );
    }
  }

  // The lines of the last drawing into the hidden text area, with the selection among them.
  #showInView() {
    const model = this.#model;
    const { lines: inView, first, from } = this.#inView;
    const selStart = model.selectionStart();
    const selEnd = model.selectionEnd();
    const value = inView.join("\n");
    if (this.#input.value !== value) this.#input.value = value;
    const last = first + inView.length - 1;
    const offset = (position) => {
      if (inView.length === 0) return 0;
      let line = first;
      while (line < last && position >= model.lineStart(line + 1)) ++line;
      const clamped = Math.max(model.lineStart(line), Math.min(model.lineEnd(line), position));
      return clamped - from + (line - first);
    };
    let start = offset(selStart);
    let end = offset(selEnd);
    if (start === end && selStart !== selEnd) [start, end] = [0, value.length];  // out of view
    const direction = model.caret() < model.anchor() ? "backward" : "forward";
    this.#input.setSelectionRange(start, end, direction);
  }

  // ---- The user's actions -----------------------------------------------------------------------

  // Runs a key's action now, or in its turn while the queue holds earlier ones.
  #inTurn(action) {
    if (this.#hooks.queue.busy) this.#hooks.queue.run(action);
    else action();
  }

  // An action on the model: caret moves and edits alike. An edit (`work` returns whether the text
  // changed) goes to the change check.
  #act(work, { edit = false } = {}) {
    const firstBefore = this.#syncScroll();
    let changed = false;
    try {
      changed = work();
    } catch (error) {
      this.#hooks.failed(error);
    }
    if (edit && changed) this.#hooks.edited();
    this.#render(true, firstBefore);
  }

  #type(text) {
    this.#inTurn(() => {
      const allowed = this.#hooks.typed(text);
      if (allowed) this.#act(() => this.#model.insert(allowed, true), { edit: true });
    });
  }

  #insert(text) {
    this.#inTurn(() => this.#insertNow(text));
  }

  #insertNow(text) {
    this.#act(() => this.#model.insert(text, false), { edit: true });
  }

  #undo() {
    this.#inTurn(() => this.#act(() => this.#model.undo(), { edit: true }));
  }

  #deleteSelection() {
    this.#inTurn(() => this.#act(() => this.#model.hasSelection() && this.#model.deleteForward(), { edit: true }));
  }

  #move(motion, extend) {
    this.#inTurn(() => this.#act(() => this.#model.move(motion, extend)));
  }

  #key(event) {
    if (event.isComposing || this.#composing) return;
    const { Motion } = this.#hooks;
    const ctrl = event.ctrlKey || event.metaKey;
    const shift = event.shiftKey;
    if (event.altKey) return;
    const moves = {
      ArrowLeft: ctrl ? Motion.RunLeft : Motion.Left,
      ArrowRight: ctrl ? Motion.RunRight : Motion.Right,
      ArrowUp: Motion.Up,
      ArrowDown: Motion.Down,
      PageUp: Motion.PageUp,
      PageDown: Motion.PageDown,
      Home: ctrl ? Motion.TextStart : Motion.LineStart,
      End: ctrl ? Motion.TextEnd : Motion.LineEnd,
    };
    const letter = ctrl ? (/^Key([A-Z])$/.exec(event.code)?.[1] ?? event.key.toUpperCase()) : "";
    if (event.key in moves) {
      this.#move(moves[event.key], shift);
    } else if (event.key === "Backspace") {
      // Ctrl+Backspace is the character 127, which the keystroke rule refuses.
      if (ctrl) this.#type("\x7f");
      else this.#inTurn(() => this.#hooks.typed("\b") && this.#act(() => this.#model.backspace(), { edit: true }));
    } else if (event.key === "Delete" && !shift) {
      this.#inTurn(() => this.#act(() => this.#model.deleteForward(), { edit: true }));
    } else if (event.key === "Enter") {
      // A number has one line.
    } else if (letter === "A" && !shift) {
      this.#inTurn(() => this.#act(() => this.#model.selectAll()));
    } else if (letter === "Z") {
      // Ctrl+Z and Ctrl+Shift+Z alike: the one undo, which an undo redoes.
      this.#undo();
    } else if (letter === "Y") {
      // No redo besides the undo's own; and none of the browser's.
    } else if (event.key === "ContextMenu" || (event.key === "F10" && shift)) {
      this.#openMenu(null);
    } else if (!ctrl && isCharacterKey(event.key)) {
      // Typed now rather than at the input event, which comes a task later.
      this.#type(event.key);
    } else {
      return;  // Tab, Esc, the clipboard's keys and what an input method or dead key makes go on
    }
    event.preventDefault();
  }

  // Text that no key typed on its own (an input method's or a dead key's, a phone keyboard's) is
  // judged by the keystroke rule; every other edit of the text area's own is refused, and the
  // clipboard's events do the rest.
  #beforeInput(event) {
    if (event.inputType === "insertCompositionText") return;
    event.preventDefault();
    if (event.inputType === "insertText" && event.data) this.#type(event.data);
  }

  #compositionEnd(event) {
    this.#composing = false;
    this.#render();
    if (event.data) this.#type(event.data);
  }

  #pointAt(event, extend) {
    const { column, left, top, line } = this.#metrics;
    const box = this.#view.getBoundingClientRect();
    const x = Math.floor(((event.clientX - box.left - this.#view.clientLeft - left) * kColumnUnits) / column);
    // From the model's first line: the pointer's place in the view, down from the lines' pixel
    // that the view's top shows.
    const inView = event.clientY - box.top - this.#view.clientTop - top;
    const y = inView + this.#linesTopOf(this.#view.scrollTop) - this.#model.firstLine() * line;
    return extend === "run" ? this.#model.selectRunAt(x, y) : this.#model.pointAt(x, y, extend);
  }

  #pointerDown(event) {
    if (event.button !== 0 || this.disabled) return;
    // The scroll bar is the view's own.
    const view = this.#view;
    const box = view.getBoundingClientRect();
    const x = event.clientX - box.left - view.clientLeft;
    const y = event.clientY - box.top - view.clientTop;
    if (x >= view.clientWidth || y >= view.clientHeight) return;
    if (event.pointerType === "touch") {
      this.#touch = { x: event.clientX, y: event.clientY };  // a tap, unless it scrolls
      return;
    }
    event.preventDefault();
    this.focus();
    // A second press soon after the first, in the same place, is a double click: it selects the
    // run under the pointer.
    const last = this.#lastPress;
    this.#lastPress = { time: event.timeStamp, x: event.clientX, y: event.clientY };
    const near = last && Math.hypot(event.clientX - last.x, event.clientY - last.y) < 5;
    if (near && event.timeStamp - last.time < kDoubleClickMs) {
      this.#lastPress = null;
      this.#act(() => this.#pointAt(event, "run"));
      return;
    }
    this.#act(() => this.#pointAt(event, event.shiftKey));
    this.#view.setPointerCapture(event.pointerId);
    const follow = () => this.#act(() => this.#pointAt(this.#drag.event, true));
    this.#drag = { event, timer: setInterval(follow, kDragPeriodMs) };
  }

  #pointerMove(event) {
    const moved = this.#touch && Math.hypot(event.clientX - this.#touch.x, event.clientY - this.#touch.y);
    if (moved > 10) this.#touch = null;  // it scrolls
    if (!this.#drag) return;
    this.#drag.event = event;
    this.#act(() => this.#pointAt(event, true));
  }

  #pointerUp(event) {
    if (this.#touch && event.pointerType === "touch") {
      this.#touch = null;
      this.focus();
      this.#act(() => this.#pointAt(event, false));
    }
    if (!this.#drag) return;
    clearInterval(this.#drag.timer);
    this.#drag = null;
  }

  #listen() {
    const input = this.#input;
    input.addEventListener("keydown", (event) => this.#key(event));
    input.addEventListener("beforeinput", (event) => this.#beforeInput(event));
    input.addEventListener("compositionstart", () => (this.#composing = true));
    input.addEventListener("compositionend", (event) => this.#compositionEnd(event));
    input.addEventListener("focus", () => this.classList.add("focused"));
    // The element's own focus (from a script that calls the native focus) goes to the text area.
    this.addEventListener("focus", () => this.focus());
    input.addEventListener("blur", () => this.classList.remove("focused"));
    input.addEventListener("copy", (event) => {
      event.preventDefault();
      if (this.#model.hasSelection()) event.clipboardData.setData("text/plain", this.#model.selected());
    });
    input.addEventListener("cut", (event) => {
      event.preventDefault();
      if (!this.#model.hasSelection()) return;
      event.clipboardData.setData("text/plain", this.#model.selected());
      this.#deleteSelection();
    });
    input.addEventListener("paste", (event) => {
      event.preventDefault();
      const text = event.clipboardData.getData("text/plain");
      if (text.length >= kLongPaste) {
        // Reading a long text from the clipboard is a task of its own; the field takes it in the
        // next one, and what the user does meanwhile waits for it.
        this.#hooks.queue.run(() => nextTask().then(() => this.#insertNow(text)));
      } else if (text) {
        this.#insert(text);
      }
    });

    const view = this.#view;
    view.addEventListener("scroll", () => {
      this.#syncScroll();
      this.#render();
    });
    view.addEventListener("pointerdown", (event) => this.#pointerDown(event));
    view.addEventListener("pointermove", (event) => this.#pointerMove(event));
    view.addEventListener("pointerup", (event) => this.#pointerUp(event));
    view.addEventListener("pointercancel", (event) => {
      this.#touch = null;
      this.#pointerUp(event);
    });
    view.addEventListener("contextmenu", (event) => {
      event.preventDefault();
      this.focus();
      // A long press on a phone selects the digits under the finger first.
      if (event.pointerType === "touch") this.#act(() => this.#pointAt(event, "run"));
      this.#openMenu(event);
    });
    view.addEventListener("dragover", (event) => {
      event.preventDefault();
      event.dataTransfer.dropEffect = "copy";
    });
    view.addEventListener("drop", (event) => {
      event.preventDefault();
      const text = event.dataTransfer.getData("text/plain");
      if (!text) return;
      this.focus();
      this.#inTurn(() => {
        this.#act(() => this.#pointAt(event, false));
        this.#insertNow(text);
      });
    });

    this.#menu.addEventListener("keydown", (event) => this.#menuKey(event));
    this.#menu.addEventListener("click", (event) => {
      const item = event.target.closest("[role=menuitem]");
      if (item) this.#runMenuItem(item);
    });
    this.#menu.addEventListener("focusout", (event) => {
      if (!this.#menu.contains(event.relatedTarget)) this.#closeMenu(false);
    });
    document.addEventListener("pointerdown", (event) => {
      if (!this.#menu.hidden && !this.#menu.contains(event.target)) this.#closeMenu(false);
    });
  }

  // ---- The context menu: 撤消 剪切 复制 粘贴 删除 全选, as the window's field has them ---------------

  // At the pointer, or under the caret from the keyboard (`event` null).
  #openMenu(event) {
    const model = this.#model;
    const selection = model.hasSelection();
    const enabled = {
      undo: model.canUndo(),
      cut: selection,
      copy: selection,
      paste: true,
      delete: selection,
      "select-all": model.size() > 0 && !model.selectsAll(),
    };
    for (const item of this.#items()) item.setAttribute("aria-disabled", String(!enabled[item.dataset.command]));
    const host = this.getBoundingClientRect();
    let x;
    let y;
    if (event && event.clientX + event.clientY > 0) {
      [x, y] = [event.clientX - host.left, event.clientY - host.top];
    } else {
      const caret = this.#caret.getBoundingClientRect();
      [x, y] = [caret.left - host.left, caret.bottom - host.top];
    }
    this.#menu.style.left = `${x}px`;
    this.#menu.style.top = `${y}px`;
    this.#menu.hidden = false;
    (this.#items().find((item) => item.getAttribute("aria-disabled") === "false") ?? this.#items()[0]).focus();
  }

  #closeMenu(refocus) {
    if (this.#menu.hidden) return;
    this.#menu.hidden = true;
    if (refocus) this.focus();
  }

  #items() {
    return [...this.#menu.querySelectorAll("[role=menuitem]")];
  }

  #menuKey(event) {
    const items = this.#items();
    const at = items.indexOf(document.activeElement);
    if (event.key === "ArrowDown" || event.key === "ArrowUp") {
      const step = event.key === "ArrowDown" ? 1 : items.length - 1;
      items[(at + step) % items.length].focus();
    } else if (event.key === "Escape" || event.key === "Tab") {
      this.#closeMenu(true);
    } else if (event.key === "Enter" || event.key === " ") {
      if (at >= 0) this.#runMenuItem(items[at]);
    } else if (!event.ctrlKey && !event.altKey && /^[a-z]$/i.test(event.key)) {
      const item = items.find((it) => it.dataset.key === event.key.toLowerCase());
      if (item) this.#runMenuItem(item);
    } else {
      return;
    }
    event.preventDefault();
    event.stopPropagation();
  }

  #runMenuItem(item) {
    if (item.getAttribute("aria-disabled") === "true") return;
    this.#closeMenu(true);
    const model = this.#model;
    const writeClipboard = () => navigator.clipboard?.writeText(model.selected()).catch(() => {});
    switch (item.dataset.command) {
      case "undo":
        return this.#undo();
      case "cut":
        writeClipboard();
        return this.#deleteSelection();
      case "copy":
        return writeClipboard();
      case "paste":
        return this.#hooks.clipboardText().then((text) => text && this.#insert(text));
      case "delete":
        return this.#deleteSelection();
      case "select-all":
        return this.#inTurn(() => this.#act(() => model.selectAll()));
    }
  }
}

// A key that types one character: its key value is that character (one code point), where every
// other key has a name ("Enter", "Dead", "Process", "Unidentified").
function isCharacterKey(key) {
  const codePoint = key.codePointAt(0);
  return key.length === (codePoint > 0xffff ? 2 : 1) && codePoint >= 0x20 && codePoint !== 0x7f;
}

customElements.define("number-field", NumberFieldElement);
