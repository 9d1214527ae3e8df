// The number field, Quorvan's own: the module's field (the window's field model and key table,
// web_field.cpp) holds the text, the selection, one level of undo and the line layout, and answers
// each action with what changed; this element puts its three parts together: the scrolling view
// that draws it (field_view.js), the input that turns keys, the mouse, the clipboard and an input
// method into the module's actions (field_input.js), and the context menu (field_menu.js). Keys,
// clipboard texts, drops and an input method's text reach it through a hidden text area that holds
// the focus. The browser's own editing and undo never touch the number.
//
// Typed text is judged by the session's keystroke rule, and the text after each edit by its change
// check, both in the module's one call for the action; the page shows the reply. While the queue
// is busy, every action waits there for its turn.
import { FieldInput } from "./field_input.js";
import { FieldMenu } from "./field_menu.js";
import { FieldView } from "./field_view.js";
import { gbkByteCount } from "./gbk.js";

export class NumberFieldElement extends HTMLElement {
  #field = null;
  #hooks = null;
  #view = null;

  // The text, as the Copy command and the tests read it.
  get value() {
    return this.#field ? this.#field.value() : "";
  }

  // The selection as a text area gives it: its two ends, and which way the caret went.
  get selectionStart() {
    return this.#field ? this.#field.selectionStart() : 0;
  }
  get selectionEnd() {
    return this.#field ? this.#field.selectionEnd() : 0;
  }
  get selectionDirection() {
    return this.#field && this.#field.caret() < this.#field.anchor() ? "backward" : "forward";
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

  // Starts the field on the module `engine`. hooks: queue (the page's action queue), session (the
  // user's session), replied(reply) shows the reply to an edit, failed(error) reports an action
  // that threw, clipboardText() reads the clipboard (a promise of text or null).
  attach(engine, hooks) {
    this.#field = new engine.Field();
    this.#hooks = hooks;
    this.#view = new FieldView(this);
    const commands = {
      press: (key, modifiers) =>
        this.#inTurn(() => this.#edit((f, top) => f.press(hooks.session, key, modifiers, top))),
      type: (text) => this.#inTurn(() => this.#type(text)),
      insert: (text) => this.#inTurn(() => this.#insert(text)),
      // A long text goes into the field in a task after the one that read it from the clipboard;
      // what the user does meanwhile waits for it.
      insertLater: (text) =>
        hooks.queue.run(() =>
          new Promise((resolve) => setTimeout(resolve)).then(() => this.#insert(text)),
        ),
      drop: (text, event) => this.#inTurn(() => this.#insert(text, event)),
      run: (command) =>
        this.#inTurn(() => this.#edit((f, top) => f.run(hooks.session, command, top))),
      point: (event, extend) => this.#point(event, extend),
      scrolled: () => this.#move((f, top) => f.scrollTo(top)),
      openMenu: (event) => menu.open(event),
      hasSelection: () => this.#field.hasSelection(),
      selected: () => this.#field.selected(),
    };
    const menu = new FieldMenu(this, engine.fieldContextMenu(), {
      enables: () => this.#field.menuEnables(),
      choose: (command) => this.#menuCommand(command, commands),
      caret: this.#view.caret,
    });
    const table = { keyTable: engine.fieldKeyTable(), dragPeriodMs: engine.kFieldDragPeriodMs };
    new FieldInput(this, this.#view, table, commands);
    new ResizeObserver(() => this.#measure()).observe(this.#view.element);
    this.#measure();
  }

  // Shows a number that the session rewrote.
  showNumber(session) {
    this.#view.show(this.#field.showNumber(session));
  }

  // The phone's keyboard for digits of `base`: digits and the point up to 10, capitals up to 36.
  fitKeyboard(base) {
    const input = this.querySelector(".field-input");
    const mode = base <= 10 ? "decimal" : "text";
    if (input.inputMode !== mode) input.inputMode = mode;
    const capitals = base > 10 && base <= 36 ? "characters" : "off";
    if (input.getAttribute("autocapitalize") !== capitals)
      input.setAttribute("autocapitalize", capitals);
  }

  #measure() {
    const area = this.#view.measure();
    if (!area) return; // not shown yet
    this.#move((f) => f.setArea(area.columns, area.lineHeight, area.height, area.rows), -1);
  }

  // Runs an action now, or in its turn while the queue holds earlier ones.
  #inTurn(action) {
    if (this.#hooks.queue.busy) this.#hooks.queue.run(action);
    else action();
  }

  // A call into the module that moves the caret, the selection or the view: call(field, top),
  // with the line at the view's top, answers the view.
  #move(call, top = this.#view.topLine()) {
    let view;
    try {
      view = call(this.#field, top);
    } catch (error) {
      return this.#hooks.failed(error);
    }
    this.#view.show(view, top);
  }

  // A call that may edit: it answers {reply, view}; the field shows the view, then the page the
  // reply (an edit's, or a refusal's beeps), which may rewrite the number.
  #edit(call) {
    const top = this.#view.topLine();
    let outcome;
    try {
      outcome = call(this.#field, top);
    } catch (error) {
      this.#hooks.failed(error);
      return this.#move((f) => f.view());
    }
    this.#view.show(outcome.view, top);
    if (outcome.reply) this.#hooks.replied(outcome.reply);
  }

  #type(text) {
    const bytes = Array.from({ length: text.length }, (_, i) => gbkByteCount(text.charCodeAt(i)));
    this.#edit((f, top) => f.type(this.#hooks.session, text, bytes, top));
  }

  // A pasted text, or a dropped one at the pointer of `drop` (its event).
  #insert(text, drop = null) {
    this.#edit((f, top) => {
      const { x, y } = drop ? this.#view.pointOf(drop, top) : { x: 0, y: 0 };
      return f.insert(this.#hooks.session, text, Boolean(drop), x, y, top);
    });
  }

  // A click at the pointer of `event`: `extend` keeps the anchor; "run" selects the run there.
  #point(event, extend) {
    this.#move((f, top) => {
      const { x, y } = this.#view.pointOf(event, top);
      return f.pointAt(x, y, extend === true, extend === "run", top);
    });
  }

  #menuCommand(command, commands) {
    const writeClipboard = () =>
      navigator.clipboard?.writeText(this.#field.selected()).catch(() => {});
    switch (command) {
      case "cut":
        writeClipboard();
        return commands.run("delete");
      case "copy":
        return writeClipboard();
      case "paste":
        return this.#hooks.clipboardText().then((text) => text && commands.insert(text));
      default:
        return commands.run(command); // undo, delete, select all
    }
  }
}

customElements.define("number-field", NumberFieldElement);
