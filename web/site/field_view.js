// The number field's scrolling view: it draws a view that the module's field answers (the lines
// in view, the caret and the selection; web_field.cpp) and keeps the field's hidden text area at
// the caret, holding those lines and the caret or selection for a screen reader. A number wraps
// between any two characters and its characters are of one width, so the lines follow from the
// length: the view holds a space as tall as all of them, and only the lines in view are drawn.

// One blink of the caret, on and off.
const kBlinkMs = 1060;
// The tallest scrolling space the field makes: browsers lay out no element much taller than
// 2^24 to 2^25 pixels. The lines of a longer number scroll by in proportion to the view.
const kMaxSpacePixels = 1 << 23;

export class FieldView {
  #view;
  #space;
  #lines;
  #caret;
  #input;
  #metrics = { column: 8, line: 16, left: 0, top: 0, height: 16, viewHeight: 16 };
  #lineCount = 1;
  #blink = null;
  #inView = null;
  #inViewPending = false;
  #spaceHeight = -1;
  // The view's scroll position that the field set last, and the lines' pixel it stands for.
  #scrolled = { scrollTop: -1, linesTop: 0 };
  // While an input method composes in the text area, the view leaves the area's text alone.
  composing = false;

  constructor(host) {
    this.#view = host.querySelector(".field-view");
    this.#space = host.querySelector(".field-space");
    this.#lines = host.querySelector(".field-lines");
    this.#caret = host.querySelector(".field-caret");
    this.#input = host.querySelector(".field-input");
  }

  get element() {
    return this.#view;
  }
  get caret() {
    return this.#caret;
  }

  // The field's area in the module's terms, from the page's layout: {columns, lineHeight, height,
  // rows} (rows: the lines that one drawing takes, a part of one above and below included), or
  // null while the field is not shown.
  measure() {
    const probe = document.createElement("span");
    probe.textContent = "0".repeat(100);
    this.#lines.append(probe);
    const column = probe.getBoundingClientRect().width / 100;
    probe.remove();
    const style = getComputedStyle(this.#view);
    const line = Math.max(
      1,
      Math.round(parseFloat(getComputedStyle(this.#lines).lineHeight) || 16),
    );
    const left = parseFloat(style.paddingLeft);
    const top = parseFloat(style.paddingTop);
    const width = this.#view.clientWidth - left - parseFloat(style.paddingRight);
    const height = this.#view.clientHeight - top - parseFloat(style.paddingBottom);
    if (!(column > 0) || width <= 0) return null;
    const viewHeight = this.#view.clientHeight;
    this.#metrics = { column, line, left, top, height, viewHeight };
    return {
      columns: Math.max(1, Math.floor(width / column)),
      lineHeight: line,
      height: Math.max(line, Math.floor(height)),
      rows: Math.ceil(viewHeight / line) + 1,
    };
  }

  // The line at the view's top, which the model takes before each of the user's actions.
  topLine() {
    return Math.floor(this.#linesTopOf(this.#view.scrollTop) / this.#metrics.line);
  }

  // A pointer's place as the module takes it: x in columns from the lines' left edge, y in pixels
  // from the top of the first line in view (`top`).
  pointOf(event, top) {
    const { column, left, top: padding, line } = this.#metrics;
    const box = this.#view.getBoundingClientRect();
    const x = (event.clientX - box.left - this.#view.clientLeft - left) / column;
    // The pointer's place in the view, down from the lines' pixel that the view's top shows.
    const inView = event.clientY - box.top - this.#view.clientTop - padding;
    return { x, y: inView + this.#linesTopOf(this.#view.scrollTop) - top * line };
  }

  // Whether a pointer is on the lines rather than on the view's scroll bar.
  onLines(event) {
    const view = this.#view;
    const box = view.getBoundingClientRect();
    const x = event.clientX - box.left - view.clientLeft;
    const y = event.clientY - box.top - view.clientTop;
    return x < view.clientWidth && y < view.clientHeight;
  }

  // The pixels of all the lines, and of the space in the view that stands for them: up to
  // kMaxSpacePixels, the same; beyond, the view scrolls over the lines in proportion.
  #heights() {
    const lines = this.#lineCount * this.#metrics.line;
    return { lines, space: Math.min(lines, kMaxSpacePixels) };
  }

  // Pixels of the lines a pixel of the view's scrolling passes over (1 up to kMaxSpacePixels),
  // and the view's furthest scroll position.
  #scrolling() {
    const { lines, space } = this.#heights();
    const reach = space - this.#metrics.height;
    return {
      ratio: lines === space || reach <= 0 ? 1 : (lines - this.#metrics.height) / reach,
      reach,
    };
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

  // Draws `view`, the module's answer to an action that started with `top` at the view's top
  // (-1: the view follows the model wherever it is): when the model scrolled away from it (the
  // caret went out of view), the view follows.
  show(view, top = -1) {
    const { line: lineHeight, column, left, top: padding, height, viewHeight } = this.#metrics;
    const { lineCount, firstLine: first, text, starts, ends } = view;
    this.#lineCount = lineCount;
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
    if (first !== top) {
      linesTop = first * lineHeight;
      scrollTop = this.#scrollTopFor(linesTop);
      this.#view.scrollTop = scrollTop;
    }

    const end = Math.min(first + starts.length, Math.ceil((linesTop + viewHeight) / lineHeight));
    // Where the first line drawn goes in the space: as far above the view's top as the lines'
    // top pixel lies past its start.
    const drawnTop = scrollTop - (linesTop - first * lineHeight);
    const from = starts[0];
    const { selectionStart: selStart, selectionEnd: selEnd } = view;
    const rows = [];
    const inView = [];
    for (let i = 0; i < end - first; ++i) {
      const start = starts[i];
      const stop = ends[i];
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
    const caretX = view.caretX * column;
    const caretY = drawnTop + (view.caretLine - first) * lineHeight;
    this.#caret.style.transform = `translate(${caretX}px, ${caretY}px)`;
    this.#caret.style.height = `${lineHeight}px`;
    // The blink starts again, so that the caret shows where it went.
    this.#blink?.cancel();
    const blink = [
      { opacity: 1 },
      { opacity: 1, offset: 0.5 },
      { opacity: 0, offset: 0.5 },
      { opacity: 0 },
    ];
    this.#blink = this.#caret.animate(blink, { duration: kBlinkMs, iterations: Infinity });

    // The hidden text area: at the caret (an input method opens there), holding the lines in view
    // and the caret or selection among them.
    this.#input.style.transform = `translate(${left + caretX}px, ${padding + caretY - scrollTop}px)`;
    this.#inView = { lines: inView, starts, ends, view };
    this.showInTextArea();
  }

  // The lines of the last drawing into the hidden text area, with the selection among them. A
  // selection goes there at once: the clipboard's keys copy only from a selection there. The lines
  // and the caret wait until the frame is shown: a screen reader reads them later anyway.
  showInTextArea() {
    if (this.composing || !this.#inView) return;
    if (this.#inView.view.selectionStart !== this.#inView.view.selectionEnd) {
      this.#fillTextArea();
    } else if (!this.#inViewPending) {
      this.#inViewPending = true;
      requestAnimationFrame(() =>
        setTimeout(() => {
          this.#inViewPending = false;
          if (!this.composing) this.#fillTextArea();
        }),
      );
    }
  }

  #fillTextArea() {
    const { lines: inView, starts, ends, view } = this.#inView;
    const value = inView.join("\n");
    if (this.#input.value !== value) this.#input.value = value;
    const from = starts[0];
    const offset = (position) => {
      if (inView.length === 0) return 0;
      let line = 0;
      while (line < inView.length - 1 && position >= starts[line + 1]) ++line;
      const clamped = Math.max(starts[line], Math.min(ends[line], position));
      return clamped - from + line;
    };
    let start = offset(view.selectionStart);
    let end = offset(view.selectionEnd);
    if (start === end && view.selectionStart !== view.selectionEnd)
      [start, end] = [0, value.length]; // out of view
    const direction = view.caret < view.anchor ? "backward" : "forward";
    this.#input.setSelectionRange(start, end, direction);
  }
}
