// The page: a shell over the user's session that the engine module holds, as the window is. It
// turns clicks, keys and clipboard texts into the session's actions, in the order they came (a
// conversion or grouping runs in the worker meanwhile, and what the user does then waits), and
// shows the session after each one. Every text, label and accessible name comes from the module.
import { ActionQueue } from "./action_queue.js";
import { encodeGbk, gbkByteCount } from "./gbk.js";
import { MenuBar } from "./menu_bar.js";
import "./number_field.js";
import { WorkerClient, failureOf } from "./worker_client.js";

// The one text that cannot come from the module: it says that the module did not load.
const kModuleMissing = "无法载入转换程序，请使用支持 WebAssembly 的浏览器";
// A job in the worker that takes longer than this shows the busy indicator.
const kBusyDelayMs = 250;

const $ = (id) => document.getElementById(id);
const ui = {
  window: $("window"),
  number: $("number"),
  base: $("base"),
  group: $("group"),
  clear: $("clear"),
  busy: $("busy"),
  clock: $("clock"),
  statusGroup: $("status-group"),
  statusMessage: $("status-message"),
  statusInfo: $("status-info"),
  save: $("save"),
  helpDialog: $("help-dialog"),
  helpText: $("help-text"),
  aboutDialog: $("about-dialog"),
  aboutVersion: $("about-version"),
  keptDialog: $("kept-dialog"),
};

loadEngine().then(startPage, () => {
  // A browser without WebAssembly, or a module that did not load: the controls stay disabled.
  ui.statusMessage.textContent = kModuleMissing;
});

async function loadEngine() {
  return QuorvanEngine();  // quorvan_web.js, loaded before this module; a ReferenceError without it
}

function startPage(engine) {
  const { Action } = engine;
  const text = (name) => engine.text(name);
  const session = new engine.Session();
  const worker = new WorkerClient(engine.Failure);
  const queue = new ActionQueue(() => show());
  // The page's own state besides the session: the worker's job while one runs.
  const page = { job: null, busyShown: false };

  // ---- Showing the session --------------------------------------------------------------------

  // Shows the session's fields and what `reply` asks for. The base list and the check box show
  // the session once nothing waits: until then they show what the user picked last.
  function show(reply = {}) {
    if (reply.numberRewritten) ui.number.showNumber(session);
    const fields = session.fields();
    update(ui.statusGroup, "value", fields.m_strGroupState);
    announce(ui.statusMessage, fields.m_strMessage, reply.beeps > 0);
    announce(ui.statusInfo, fields.m_strInfo, false);
    updateAttribute(ui.save, "aria-disabled", String(!session.saveAvailable()));
    const state = session.scalars();
    ui.number.fitKeyboard(state.g_nBase);
    if (queue.settled) {
      update(ui.base, "selectedIndex", state.g_nPrevSel);
      update(ui.group, "checked", state.g_bGrouped !== 0);
    }
    updateAttribute(ui.window, "aria-busy", String(queue.busy));
    update(ui.busy, "hidden", !page.busyShown);
    if (page.job) update(ui.busy, "textContent", text(page.job === "changeBase" ? "busyConverting" : "busyGrouping"));
    update(document.body.style, "cursor", page.busyShown ? "progress" : "");
    if (reply.emptyClipboard) navigator.clipboard?.writeText("").catch(() => {});
    if (reply.beeps > 0) signalRefusal(reply.beeps);
  }

  // Changes only what differs, so that showing the session after each key costs the browser no
  // style or layout work for what stayed.
  function update(object, property, value) {
    if (object[property] !== value) object[property] = value;
  }
  function updateAttribute(element, name, value) {
    if (element.getAttribute(name) !== value) element.setAttribute(name, value);
  }

  // A status field that is a live region: a new text is announced, and so is a refusal that
  // repeats the last one.
  function announce(field, message, again) {
    if (field.textContent !== message || again) field.replaceChildren(message);
  }

  // Runs one of the session's actions and shows its reply. Whatever throws on the way (the
  // module's memory, a text too long for JavaScript) is the session's failure of `action`.
  function act(action, work) {
    let reply;
    try {
      reply = work();
    } catch (error) {
      reply = session.reportFailure(action, failureOf(error, engine.Failure));
    }
    show(reply);
    session.settle();
  }

  // A base change or grouping in the worker, on a snapshot of the session, merged back.
  async function inWorker(action, kind, index) {
    page.job = kind;
    const busyTimer = setTimeout(() => {
      page.busyShown = true;
      show();
    }, kBusyDelayMs);
    let result;
    try {
      result = await worker.run(kind, index, session.snapshot());
    } catch (error) {
      result = { failure: failureOf(error, engine.Failure) };  // no room for the snapshot
    }
    clearTimeout(busyTimer);
    page.job = null;
    page.busyShown = false;
    // Taking a long result into the module, merging it and showing it are each a task of their
    // own, so that none holds the page long; what the user does meanwhile waits in the queue.
    const nextTask = () => new Promise((resolve) => setTimeout(resolve));
    let reply;
    let worked = null;
    try {
      if (result.failure !== undefined) throw result;
      worked = new engine.Session(result.snapshot, result.log);
      await nextTask();
      session.merge(worked);
      reply = result.reply;
      await nextTask();
    } catch (error) {
      reply = session.reportFailure(action, error === result ? result.failure : failureOf(error, engine.Failure));
    } finally {
      worked?.delete();
    }
    show(reply);
    session.settle();
  }

  // ---- Refusals: a beep for each where the browser allows sound, and a flash of the field ------

  let audio = null;
  function beep(count) {
    try {
      audio = audio || new AudioContext();
      if (audio.state === "suspended") audio.resume();
      for (let i = 0; i < count; ++i) {
        const start = audio.currentTime + i * 0.2;
        const tone = audio.createOscillator();
        const volume = audio.createGain();
        tone.frequency.value = 880;
        volume.gain.setValueAtTime(0.15, start);
        volume.gain.exponentialRampToValueAtTime(0.001, start + 0.15);
        tone.connect(volume).connect(audio.destination);
        tone.start(start);
        tone.stop(start + 0.16);
      }
    } catch {
      // No sound here: the flash still shows the refusal.
    }
  }

  function signalRefusal(beeps) {
    beep(beeps);
    ui.number.animate([{ backgroundColor: "#ffd6d6" }, { backgroundColor: "#ffffff" }], 180);
    ui.number.dataset.beeps = String(Number(ui.number.dataset.beeps || 0) + beeps);
  }

  // ---- The user's actions ---------------------------------------------------------------------

  // Typed text, judged character by character (UTF-16 units, as the window receives them);
  // returns the characters let through.
  function typeCharacters(typed) {
    let allowed = "";
    let beeps = 0;
    act(Action.kEdit, () => {
      for (let i = 0; i < typed.length; ++i) {
        const unit = typed.charCodeAt(i);
        const reply = session.typeCharacter(unit, gbkByteCount(unit));
        if (reply.letThrough) allowed += typed[i];
        beeps += reply.beeps;
      }
      return { beeps };
    });
    return allowed;
  }

  const field = new engine.FieldModel();
  ui.number.attach(field, {
    queue,
    Motion: engine.Motion,
    typed: typeCharacters,
    edited: () => act(Action.kCheckEdit, () => field.checkEdit(session)),
    failed: (error) => act(Action.kEdit, () => session.reportFailure(Action.kEdit, failureOf(error, engine.Failure))),
    clipboardText: readClipboard,
  });

  ui.base.addEventListener("change", () => {
    const index = ui.base.selectedIndex;
    queue.run(() => {
      if (session.changeBaseConverts(index)) return inWorker(Action.kChangeBase, "changeBase", index);
      act(Action.kChangeBase, () => session.changeBase(index));
    });
  });

  // Enter runs no command, as in the window: on the list it neither opens it nor picks a base.
  ui.base.addEventListener("keydown", (event) => {
    if (event.key === "Enter") event.preventDefault();
  });

  ui.group.addEventListener("change", () => queue.run(() => inWorker(Action.kGrouping, "grouping", 0)));

  const clear = () => queue.run(() => act(Action.kClear, () => session.clear()));
  ui.clear.addEventListener("click", clear);

  // The results file: through the browser's save-file picker where there is one (a cancelled
  // picker keeps the log, and the question on leaving), as a download elsewhere. The page cannot
  // see whether a download was kept: it asks, and only a yes empties the log.
  async function save() {
    showClock();  // the results file is dated now, not when the last conversion started
    let bytes;
    try {
      bytes = encodeGbk(session.resultsText().replace(/\n/g, "\r\n"));
    } catch (error) {
      return act(Action.kSave, () => session.reportFailure(Action.kSave, failureOf(error, engine.Failure)));
    }
    if (window.showSaveFilePicker) {
      try {
        const file = await window.showSaveFilePicker({
          suggestedName: text("resultsFileName"),
          types: [{ accept: { "text/plain": [".txt"] } }],
        });
        const writable = await file.createWritable();
        await writable.write(bytes);
        await writable.close();
      } catch (error) {
        if (error?.name === "AbortError") return;  // cancelled
        return act(Action.kSave, () => session.reportFailure(Action.kSave, failureOf(error, engine.Failure)));
      }
    } else {
      const url = URL.createObjectURL(new Blob([bytes], { type: "text/plain" }));
      const link = document.createElement("a");
      link.href = url;
      link.download = text("resultsFileName");
      document.body.append(link);
      link.click();
      link.remove();
      setTimeout(() => URL.revokeObjectURL(url), 60_000);
      if (!(await askKept())) return;
    }
    act(Action.kSave, () => {
      session.markSaved();
      return {};
    });
  }

  function copy() {
    navigator.clipboard?.writeText(ui.number.value).catch(() => {});
  }

  // The clipboard's text, or null when the browser does not give it.
  async function readClipboard() {
    try {
      return await navigator.clipboard.readText();
    } catch {
      return null;
    }
  }

  // The Paste command: a clipboard that could not be read is the session's to judge too.
  async function paste() {
    const clipboardText = await readClipboard();
    act(Action.kPaste, () => session.paste(clipboardText));
  }

  // Help and About; when one closes, the focus goes back where it was. The close event can come a
  // frame later, after the user has put the focus elsewhere: then it stays there.
  function openDialog(dialog) {
    const back = document.activeElement;
    dialog.addEventListener(
      "close",
      () => {
        const now = document.activeElement;
        if (now && now !== document.body && !dialog.contains(now)) return;
        (back && back !== document.body ? back : ui.number).focus();
      },
      { once: true },
    );
    dialog.showModal();
  }

  // Whether the user kept the downloaded file: yes, or no (also Esc), as the question box's
  // buttons, by a click, a key on the focused button or their letters.
  function askKept() {
    const dialog = ui.keptDialog;
    dialog.returnValue = "";
    const answered = new Promise((resolve) =>
      dialog.addEventListener("close", () => resolve(dialog.returnValue === "yes"), { once: true }),
    );
    openDialog(dialog);
    return answered;
  }
  ui.keptDialog.addEventListener("keydown", (event) => {
    const letter = !event.ctrlKey && !event.metaKey && letterOf(event);
    const button = letter && ui.keptDialog.querySelector(`button[data-key="${letter}"]`);
    if (button) {
      event.preventDefault();
      button.click();
    }
  });

  const commands = {
    save: () => queue.run(save),
    copy: () => queue.run(copy),
    paste: () => queue.run(paste),
    "view-help": () => {
      ui.helpText.value = text("help").replace(/\r\n/g, "\n");
      openDialog(ui.helpDialog);
      ui.helpText.scrollTop = 0;
    },
    about: () => {
      ui.aboutVersion.textContent = text("about");
      openDialog(ui.aboutDialog);
    },
  };
  const menuBar = new MenuBar(document.querySelector("[role=menubar]"), {
    run: (item) => commands[item.id](),
    fallbackFocus: ui.number,
  });

  // Esc is Clear wherever the focus is, unless a menu or a dialog takes it. Alt and an underlined
  // letter opens that menu, or puts the focus on the control that the label names.
  document.addEventListener("keydown", (event) => {
    if (event.defaultPrevented || event.isComposing || document.querySelector("dialog[open]")) return;
    if (event.key === "Escape") {
      event.preventDefault();
      clear();
    } else if (event.altKey && !event.ctrlKey && !event.metaKey) {
      const letter = letterOf(event);
      const label = letter && document.querySelector(`label[data-key="${letter}"]`);
      if (letter && menuBar.openByKey(letter)) event.preventDefault();
      else if (label?.control) {
        event.preventDefault();
        label.control.focus();
      }
    }
  });

  // The window's read-only fields: reached with Tab, their text selected, ready to copy, and
  // shown unselected once the focus leaves. The inputs do it themselves.
  for (const field of [ui.statusInfo, ui.statusMessage]) {
    field.addEventListener("focus", () => {
      if (field.matches(":focus-visible")) getSelection().selectAllChildren(field);
    });
    field.addEventListener("blur", () => {
      const selection = getSelection();
      const inField = selection.rangeCount > 0 && field.contains(selection.getRangeAt(0).commonAncestorContainer);
      if (inField) selection.removeAllRanges();
    });
  }

  // Leaving with conversions not yet saved asks first.
  window.addEventListener("beforeunload", (event) => {
    if (!session.saveAvailable()) return;
    event.preventDefault();
    event.returnValue = "";
  });

  function showClock() {
    ui.clock.value = session.tick(Date.now() / 1000);
  }
  function tick() {
    showClock();
    setTimeout(tick, 1000 - (Date.now() % 1000) + 10);  // just after the next full second
  }

  // ---- Start ------------------------------------------------------------------------------------

  showTexts(text);
  for (let base = engine.kMinBase; base <= engine.kMaxBase; ++base) {
    ui.base.add(new Option(baseListText(engine.baseListItem(base)), String(base)));
  }
  for (const control of [ui.number, ui.base, ui.group, ui.clear]) control.disabled = false;
  show({ numberRewritten: true });
  tick();
  ui.number.focus();
  document.documentElement.dataset.ready = "true";
  // Kept for use offline, once this page has loaded.
  navigator.serviceWorker?.register("service_worker.js").catch(() => {});
}

// The module's texts in the page: each element with data-text shows the text of that name, each
// with data-label takes it as its accessible name. "&X" underlines X and makes it the element's
// letter (data-key); a menu item's shortcut, after a run of spaces, goes to its right.
function showTexts(text) {
  document.title = text("caption");
  for (const element of document.querySelectorAll("[data-label]")) {
    element.setAttribute(element.localName === "meta" ? "content" : "aria-label", text(element.dataset.label));
  }
  for (const element of document.querySelectorAll("[data-text]")) {
    const [label, shortcut] = text(element.dataset.text).split(/ {2,}/);
    const letter = /&(.)/.exec(label);
    const name = document.createElement("span");
    if (letter) {
      const underlined = document.createElement("u");
      underlined.textContent = letter[1];
      name.append(label.slice(0, letter.index), underlined, label.slice(letter.index + 2));
      element.dataset.key = letter[1].toLowerCase();
    } else {
      name.textContent = label;
    }
    element.replaceChildren(name);
    if (shortcut) {
      const keys = document.createElement("span");
      keys.className = "keys";
      keys.setAttribute("aria-hidden", "true");
      keys.textContent = shortcut;
      element.append(keys);
      element.setAttribute("aria-keyshortcuts", shortcut.replace("Ctrl", "Control"));
    }
  }
}

// The letter of a key pressed with Alt, small: as typed, or from the key's place where Alt makes
// another character of it.
function letterOf(event) {
  if (/^[a-z]$/i.test(event.key)) return event.key.toLowerCase();
  return /^Key([A-Z])$/.exec(event.code)?.[1].toLowerCase();
}

// A base list item as the window's list shows it, " 2进制" to "62进制": an option's text loses
// its leading spaces, so each becomes a figure space, as wide as a digit.
function baseListText(item) {
  return item.replace(/^ +/, (spaces) => "\u2007".repeat(spaces.length));
}
