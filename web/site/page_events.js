// The page's event listeners, which put the user's actions in the queue: the base list, the check
// box, Clear, the menu bar's commands, Esc and Alt with a letter, the question box's letters; and
// the read-only status fields, leaving the page, and the clock's tick.
import { MenuBar } from "./menu_bar.js";
import { changeBase, clear, copy, paste, save, toggleGrouping } from "./page_actions.js";
import { showAbout, showHelp } from "./page_dialogs.js";
import { showClock, ui } from "./page_view.js";

export function listenToControls(state) {
  const { queue } = state;
  ui.base.addEventListener("change", () => {
    const index = ui.base.selectedIndex;
    queue.run(() => changeBase(state, index));
  });

  // Enter runs no command, as in the window: on the list it neither opens it nor picks a base.
  ui.base.addEventListener("keydown", (event) => {
    if (event.key === "Enter") event.preventDefault();
  });

  ui.group.addEventListener("change", () => queue.run(() => toggleGrouping(state)));
  ui.clear.addEventListener("click", () => queue.run(() => clear(state)));
}

// The menu bar's commands, and the keys: Esc is Clear wherever the focus is, unless a menu or a
// dialog takes it. Alt and an underlined letter opens that menu, or puts the focus on the control
// that the label names.
export function listenToMenusAndKeys(state) {
  const { queue } = state;
  const text = (name) => state.text(name);
  const commands = {
    save: () => queue.run(() => save(state)),
    copy: () => queue.run(copy),
    paste: () => queue.run(() => paste(state)),
    "view-help": () => showHelp(text),
    about: () => showAbout(text),
  };
  const menuBar = new MenuBar(document.querySelector("[role=menubar]"), {
    run: (item) => commands[item.id](),
    fallbackFocus: ui.number,
  });

  document.addEventListener("keydown", (event) => {
    if (event.defaultPrevented || event.isComposing || document.querySelector("dialog[open]"))
      return;
    if (event.key === "Escape") {
      event.preventDefault();
      queue.run(() => clear(state));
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

  // The question whether a download was kept: its buttons' letters answer it.
  ui.keptDialog.addEventListener("keydown", (event) => {
    const letter = !event.ctrlKey && !event.metaKey && letterOf(event);
    const button = letter && ui.keptDialog.querySelector(`button[data-key="${letter}"]`);
    if (button) {
      event.preventDefault();
      button.click();
    }
  });
}

// The letter of a key pressed with Alt, small: as typed, or from the key's place where Alt makes
// another character of it.
function letterOf(event) {
  if (/^[a-z]$/i.test(event.key)) return event.key.toLowerCase();
  return /^Key([A-Z])$/.exec(event.code)?.[1].toLowerCase();
}

// The window's read-only fields: reached with Tab, their text selected, ready to copy, and shown
// unselected once the focus leaves. The inputs do it themselves.
export function listenToStatusFields() {
  for (const field of [ui.statusInfo, ui.statusMessage]) {
    field.addEventListener("focus", () => {
      if (field.matches(":focus-visible")) getSelection().selectAllChildren(field);
    });
    field.addEventListener("blur", () => {
      const selection = getSelection();
      const inField =
        selection.rangeCount > 0 && field.contains(selection.getRangeAt(0).commonAncestorContainer);
      if (inField) selection.removeAllRanges();
    });
  }
}

// Leaving with conversions not yet saved asks first.
export function listenToLeaving(state) {
  window.addEventListener("beforeunload", (event) => {
    if (!state.session.saveAvailable()) return;
    event.preventDefault();
    event.returnValue = "";
  });
}

// The clock, shown now and then just after each full second.
export function startClock(state) {
  showClock(state);
  setTimeout(() => startClock(state), 1000 - (Date.now() % 1000) + 10);
}
