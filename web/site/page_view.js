// What the page shows: its elements, the one `show` of the session after each action, the
// refusal's beep and flash, the clock, and the module's texts in the page.

const $ = (id) => document.getElementById(id);
export const ui = {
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

// Shows the session's fields and what `reply` asks for. The base list and the check box show
// the session once nothing waits: until then they show what the user picked last.
export function show(state, reply = {}) {
  const { session, queue } = state;
  if (reply.numberRewritten) ui.number.showNumber(session);
  const view = session.view();
  update(ui.statusGroup, "value", view.groupState);
  announce(ui.statusMessage, view.message, reply.beeps > 0);
  announce(ui.statusInfo, view.info, false);
  updateAttribute(ui.save, "aria-disabled", String(!view.saveAvailable));
  ui.number.fitKeyboard(view.base);
  if (queue.settled) {
    update(ui.base, "selectedIndex", view.baseIndex);
    update(ui.group, "checked", view.grouped);
  }
  updateAttribute(ui.window, "aria-busy", String(queue.busy));
  update(ui.busy, "hidden", !state.busyShown);
  if (state.job) {
    const converting = state.job === state.engine.Action.kChangeBase;
    update(ui.busy, "textContent", state.text(converting ? "busyConverting" : "busyGrouping"));
  }
  update(document.body.style, "cursor", state.busyShown ? "progress" : "");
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

// ---- Refusals: a beep for each where the browser allows sound, and a flash of the field --------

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

// ---- The clock and the module's texts ----------------------------------------------------------

// The clock line ticks on while it has the focus: its selection stays, the whole line when it
// was whole, so that a copy at a tick takes the text the user selected.
export function showClock(state) {
  const clock = ui.clock;
  const { selectionStart: start, selectionEnd: end } = clock;
  const whole = start === 0 && end === clock.value.length;
  clock.value = state.session.tick(Date.now() / 1000);
  if (document.activeElement !== clock) return;
  if (whole) clock.select();
  else clock.setSelectionRange(start, end);
}

// The module's texts in the page: each element with data-text shows the text of that name, each
// with data-label takes it as its accessible name. "&X" underlines X and makes it the element's
// letter (data-key); a menu item's shortcut, after a run of spaces, goes to its right.
export function showTexts(text) {
  document.title = text("caption");
  for (const element of document.querySelectorAll("[data-label]")) {
    element.setAttribute(
      element.localName === "meta" ? "content" : "aria-label",
      text(element.dataset.label),
    );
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

// The base list's items, 2 to 62.
export function showBaseList(engine) {
  for (let base = engine.kMinBase; base <= engine.kMaxBase; ++base) {
    ui.base.add(new Option(baseListText(engine.baseListItem(base)), String(base)));
  }
}

// A base list item as the window's list shows it, " 2进制" to "62进制": an option's text loses
// its leading spaces, so each becomes a figure space, as wide as a digit.
function baseListText(item) {
  return item.replace(/^ +/, (spaces) => "\u2007".repeat(spaces.length));
}
