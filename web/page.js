"use strict";
// The page: the window's handlers over the same engine. The engine module on this thread judges
// keystrokes, checks texts and writes the clock line; conversions and grouping go to a worker
// with a copy of the state and come back as the new state.

// A job that takes longer than this shows the busy indicator and locks the controls.
const kBusyDelayMs = 250;
const kResultsFileName = "转换结果.txt";
const kKeystroke = { refused: 0, letThrough: 1, pointTyped: 2 };
const kTextFault = { none: 0, refusedCharacter: 1, secondPoint: 2 };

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
  copy: $("copy"),
  paste: $("paste"),
  viewHelp: $("view-help"),
  about: $("about"),
  helpDialog: $("help-dialog"),
  helpText: $("help-text"),
  aboutDialog: $("about-dialog"),
  aboutVersion: $("about-version"),
};

QuorvanEngine().then(startPage, () => {
  // A browser without WebAssembly, or a module that did not load: the controls stay disabled.
  ui.statusMessage.value = "无法载入转换程序，请使用支持 WebAssembly 的浏览器";
});

function startPage(engine) {
  const text = (name) => engine.text(name);

  // What the window keeps in its converter state and display fields, and the conversion log.
  const state = {
    base: 10,
    grouped: 0,
    pointsTyped: 0,
    number: "",
    info: "",
    message: text("welcome"),
    groupState: text("groupedOff"),
  };
  let log = "";
  let saveEnabled = false;

  // ---- Showing the state ----------------------------------------------------------------------

  function showState() {
    if (ui.number.value !== state.number) ui.number.value = state.number;
    ui.base.value = String(state.base);
    ui.group.checked = state.grouped !== 0;
    ui.statusGroup.value = state.groupState;
    ui.statusMessage.value = state.message;
    ui.statusInfo.value = state.info;
    ui.save.disabled = !saveEnabled;
  }

  // ---- Refusals: a beep where the browser allows sound, and a flash of the field ----------------

  let audio = null;
  function beep() {
    try {
      audio = audio || new AudioContext();
      if (audio.state === "suspended") audio.resume();
      const now = audio.currentTime;
      const tone = audio.createOscillator();
      const volume = audio.createGain();
      tone.frequency.value = 880;
      volume.gain.setValueAtTime(0.15, now);
      volume.gain.exponentialRampToValueAtTime(0.001, now + 0.15);
      tone.connect(volume).connect(audio.destination);
      tone.start(now);
      tone.stop(now + 0.16);
    } catch {
      // No sound here: the flash still shows the refusal.
    }
  }

  function signalRefusal() {
    beep();
    ui.number.animate([{ backgroundColor: "#ffd6d6" }, { backgroundColor: "#ffffff" }], 180);
    ui.number.dataset.refusals = String(Number(ui.number.dataset.refusals || 0) + 1);
  }

  // A refused text empties the field and the clipboard and says why.
  function refuseText(message) {
    navigator.clipboard?.writeText("").catch(() => {});
    state.number = "";
    state.message = message;
    showState();
    signalRefusal();
  }

  // ---- Jobs in the worker -----------------------------------------------------------------------

  let worker = null;
  let job = null;
  let busyTimer = 0;
  let nextJobId = 1;

  function startWorker() {
    worker = new Worker("engine_worker.js");
    worker.onmessage = (event) => finishJob(event.data);
    worker.onerror = (event) => {
      event.preventDefault();
      if (job) finishJob({ id: job.id, error: event.message || "worker failed" });
    };
  }

  function runJob(kind, index) {
    const done = new Promise((resolve) => {
      job = { id: nextJobId++, resolve, focused: document.activeElement };
      ui.window.setAttribute("aria-busy", "true");
      ui.busy.textContent = kind === "changeBase" ? "正在转换…" : "正在分组…";
      busyTimer = setTimeout(() => lockControls(true), kBusyDelayMs);
      worker.postMessage({ id: job.id, kind, index, state: { ...state } });
    });
    job.done = done;
    return done;
  }

  function finishJob(data) {
    if (!job || data.id !== job.id) return;
    const { resolve, focused } = job;
    job = null;
    clearTimeout(busyTimer);
    lockControls(false);
    ui.window.setAttribute("aria-busy", "false");
    if (focused && document.activeElement !== focused) focused.focus();
    if (data.error) {
      // The worker is gone with its memory; a new one takes the next job.
      worker.terminate();
      startWorker();
      resolve(null);
    } else {
      resolve(data.outcome);
    }
  }

  function lockControls(locked) {
    ui.busy.hidden = !locked;
    ui.number.readOnly = locked;
    for (const control of [ui.base, ui.group, ui.clear, ui.paste]) control.disabled = locked;
    document.body.style.cursor = locked ? "progress" : "";
  }

  // The new state from the worker, or the old one with a message when memory ran out.
  function takeOutcome(outcome) {
    if (!outcome) {
      state.message = text("otherOutOfMemory");
      signalRefusal();
    } else if (outcome.outOfMemory) {
      state.message = outcome.state.message;
      signalRefusal();
    } else {
      Object.assign(state, outcome.state);
      log += outcome.logAdded;
      if (outcome.saveEnabled) saveEnabled = true;
    }
    showState();
  }

  // ---- Base list and grouping -------------------------------------------------------------------

  for (let base = 2; base <= 62; ++base) ui.base.add(new Option(`${base}进制`, String(base)));

  // A base picked while a conversion runs is converted to when it ends: the last one picked.
  let pickedBase = null;
  ui.base.addEventListener("change", async () => {
    const taken = pickedBase !== null;
    pickedBase = Number(ui.base.value);
    if (taken) return;  // the loop below, waiting for a job to end, takes this one too
    while (job) await job.done;
    while (pickedBase !== null) {
      const base = pickedBase;
      pickedBase = null;
      state.number = ui.number.value;
      takeOutcome(await runJob("changeBase", base - 2));
    }
  });

  ui.group.addEventListener("change", async () => {
    if (job) return showState();
    state.number = ui.number.value;
    takeOutcome(await runJob("groupDigits", 0));
  });

  // ---- Clear and Esc ----------------------------------------------------------------------------

  function clear() {
    if (job) return;
    state.number = "";
    state.info = text("cleared");
    state.message = "";
    state.pointsTyped = 0;
    showState();
  }
  ui.clear.addEventListener("click", clear);

  // ---- The number field: the keystroke rule, then the change check after every edit --------------

  // Judges typed characters one by one; returns the ones that may go in and counts their points.
  function filterTyped(typed) {
    let allowed = "";
    let refused = false;
    let points = state.pointsTyped;
    for (const ch of typed) {
      const verdict = engine.judgeKeystroke(ch.codePointAt(0), state.base, points);
      if (verdict === kKeystroke.refused) {
        refused = true;
      } else {
        if (verdict === kKeystroke.pointTyped) ++points;
        allowed += ch;
      }
    }
    return { allowed, refused, points };
  }

  function checkEditedText() {
    const fault = engine.checkNumberText(ui.number.value, state.base);
    if (fault === kTextFault.none) {
      state.number = ui.number.value;
    } else {
      refuseText(
        fault === kTextFault.secondPoint ? text("changeSecondPoint") : text("changeRefusedCharacter"),
      );
    }
  }

  // Typed text that the browser does not insert itself (part of it was refused, or it came from an
  // input method): the allowed characters go in at the caret.
  function insertTyped(typed) {
    const { allowed, refused, points } = filterTyped(typed);
    state.pointsTyped = points;
    if (allowed) {
      ui.number.setRangeText(allowed, ui.number.selectionStart, ui.number.selectionEnd, "end");
      checkEditedText();
    }
    if (refused) signalRefusal();
  }

  // The field holds a faultless text between edits: deleting from it, or typing digits into it,
  // leaves it faultless, and a long number need not be read again for each key.
  let typedDigitsOnly = false;
  ui.number.addEventListener("beforeinput", (event) => {
    if (job) {
      event.preventDefault();
      return;
    }
    if (event.inputType === "insertLineBreak" || event.inputType === "insertParagraph") {
      event.preventDefault();  // Enter does nothing
    } else if (event.inputType === "insertText" && event.data !== null) {
      const { refused, points } = filterTyped(event.data);
      if (!refused) {
        // The browser inserts it. Digits keep a faultless text faultless; a point may be a second.
        typedDigitsOnly = points === state.pointsTyped;
        state.pointsTyped = points;
      } else {
        event.preventDefault();
        insertTyped(event.data);
      }
    }
  });

  // An input method composes in the field; what it commits is judged like typed text.
  let composition = null;
  ui.number.addEventListener("compositionstart", () => {
    composition = {
      value: ui.number.value,
      start: ui.number.selectionStart,
      end: ui.number.selectionEnd,
    };
  });
  ui.number.addEventListener("compositionend", (event) => {
    const before = composition;
    composition = null;
    if (!before) return;
    ui.number.value = before.value;
    ui.number.setSelectionRange(before.start, before.end);
    if (event.data) insertTyped(event.data);
  });

  ui.number.addEventListener("input", (event) => {
    if (event.isComposing || composition) return;
    const keepsText =
      event.inputType.startsWith("delete") || (event.inputType === "insertText" && typedDigitsOnly);
    typedDigitsOnly = false;
    if (keepsText) state.number = ui.number.value;
    else checkEditedText();
  });

  // ---- Menus -----------------------------------------------------------------------------------

  const menus = [...document.querySelectorAll(".menu")].map((menu) => ({
    title: menu.querySelector(".menu-title"),
    items: menu.querySelector(".menu-items"),
  }));

  function openMenu(menu, focusFirst) {
    for (const other of menus) if (other !== menu) closeMenu(other);
    menu.items.hidden = false;
    menu.title.setAttribute("aria-expanded", "true");
    if (focusFirst) menu.items.querySelector("button:not(:disabled)")?.focus();
  }
  function closeMenu(menu) {
    menu.items.hidden = true;
    menu.title.setAttribute("aria-expanded", "false");
  }
  const openedMenu = () => menus.find((menu) => !menu.items.hidden);

  menus.forEach((menu, i) => {
    menu.title.addEventListener("click", () => {
      if (menu.items.hidden) openMenu(menu, false);
      else closeMenu(menu);
    });
    menu.title.addEventListener("mouseenter", () => {
      if (openedMenu() && openedMenu() !== menu) openMenu(menu, false);
    });
    menu.title.addEventListener("keydown", (event) => {
      if (event.key === "ArrowDown" || event.key === "Enter" || event.key === " ") {
        event.preventDefault();
        openMenu(menu, true);
      }
    });
    menu.items.addEventListener("keydown", (event) => {
      const buttons = [...menu.items.querySelectorAll("button:not(:disabled)")];
      const at = buttons.indexOf(document.activeElement);
      if (event.key === "ArrowDown" || event.key === "ArrowUp") {
        event.preventDefault();
        const step = event.key === "ArrowDown" ? 1 : buttons.length - 1;
        buttons[(at + step) % buttons.length]?.focus();
      } else if (event.key === "ArrowLeft" || event.key === "ArrowRight") {
        event.preventDefault();
        const step = event.key === "ArrowRight" ? 1 : menus.length - 1;
        openMenu(menus[(i + step) % menus.length], true);
      } else if (event.key.length === 1) {
        const item = buttons.find((button) => button.dataset.key === event.key.toLowerCase());
        if (item) {
          event.preventDefault();
          item.click();
        }
      }
    });
    menu.items.addEventListener("click", (event) => {
      if (event.target.closest("button")) {
        closeMenu(menu);
        ui.number.focus();
      }
    });
  });

  document.addEventListener("pointerdown", (event) => {
    if (!event.target.closest(".menu")) menus.forEach(closeMenu);
  });

  // Alt and the underlined letter opens a menu, as in the window.
  document.addEventListener("keydown", (event) => {
    if (event.key === "Escape") {
      if (document.querySelector("dialog[open]")) return;  // the dialog closes itself
      event.preventDefault();
      const menu = openedMenu();
      if (menu) {
        closeMenu(menu);
        menu.title.focus();
      } else {
        clear();  // Esc is Clear, wherever the focus is
      }
      return;
    }
    if (event.altKey && !event.ctrlKey && !event.metaKey && event.key.length === 1) {
      const menu = menus.find((m) => m.title.dataset.key === event.key.toLowerCase());
      if (menu) {
        event.preventDefault();
        openMenu(menu, true);
      }
    }
  });

  // ---- Menu commands ---------------------------------------------------------------------------

  ui.save.addEventListener("click", () => {
    if (!saveEnabled) return;
    const file = engine.resultsText(ui.clock.value, log).replace(/\n/g, "\r\n");
    const url = URL.createObjectURL(new Blob([Gbk.encode(file)], { type: "text/plain" }));
    const link = document.createElement("a");
    link.href = url;
    link.download = kResultsFileName;
    document.body.append(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(url), 60_000);
    log = "";
    saveEnabled = false;
    showState();
  });

  ui.copy.addEventListener("click", () => {
    navigator.clipboard?.writeText(ui.number.value).catch(() => {});
  });

  ui.paste.addEventListener("click", async () => {
    let pasted;
    try {
      pasted = await navigator.clipboard.readText();
    } catch {
      return;  // no clipboard access: nothing changes
    }
    if (job) return;
    state.number = pasted;
    state.message = "";
    const fault = engine.checkNumberText(pasted, state.base);
    if (fault === kTextFault.none) showState();
    else refuseText(fault === kTextFault.secondPoint ? text("pasteSecondPoint") : text("pasteRefusedCharacter"));
  });

  ui.viewHelp.addEventListener("click", () => {
    ui.helpText.value = text("help").replace(/\r\n/g, "\n");
    ui.helpDialog.showModal();
    ui.helpText.scrollTop = 0;
  });

  ui.about.addEventListener("click", () => {
    ui.aboutVersion.textContent = text("about");
    ui.aboutDialog.showModal();
  });

  // Leaving with conversions not yet saved asks first.
  window.addEventListener("beforeunload", (event) => {
    if (!saveEnabled) return;
    event.preventDefault();
    event.returnValue = "";
  });

  // ---- Clock ------------------------------------------------------------------------------------

  function tick() {
    ui.clock.value = engine.clockLine(Date.now() / 1000);
    setTimeout(tick, 1000 - (Date.now() % 1000) + 10);  // just after the next full second
  }

  // ---- Start ------------------------------------------------------------------------------------

  startWorker();
  for (const control of [ui.number, ui.base, ui.group, ui.clear]) control.disabled = false;
  showState();
  tick();
  ui.number.focus();
  document.documentElement.dataset.ready = "true";
}
