// The keys of an open popup menu, as the window's menus take them (the menu bar's menus and the
// number field's context menu alike): ↑/↓ go round the items, Home/End to the first and the last,
// Enter or Space chooses the focused item, Esc closes the menu, and a letter, typed with or
// without Shift or Alt, chooses the first item that has it. A greyed item, chosen, closes the menu
// and runs nothing; a letter that no item has leaves the menu open, and its key goes on.
//
// Markup: the menu's items are role="menuitem" in `list`; an item's letter is its data-key, and
// aria-disabled="true" greys it.

// Handles `event`, a keydown in `list`: run(item) runs an enabled item chosen, close() closes the
// menu for a greyed one, escape() for Esc. True when the key was the menu's (its default is
// prevented then).
export function popupMenuKey(event, list, { run, close, escape }) {
  const items = [...list.querySelectorAll("[role=menuitem]")];
  if (items.length === 0) return false;
  const at = items.indexOf(document.activeElement);
  const key = event.key;
  const letter = menuLetter(event);
  if (key === "ArrowDown" || key === "ArrowUp") {
    const step = key === "ArrowDown" ? 1 : -1;
    const from = at >= 0 ? at : step > 0 ? -1 : items.length;
    items[(from + step + items.length) % items.length].focus();
  } else if (key === "Home" || key === "End") {
    items[key === "Home" ? 0 : items.length - 1].focus();
  } else if (key === "Escape") {
    escape();
  } else if (key === "Enter" || key === " ") {
    if (at >= 0) choose(items[at], { run, close });
  } else if (letter) {
    const item = items.find((it) => it.dataset.key === letter);
    if (!item) return false;
    choose(item, { run, close });
  } else {
    return false;
  }
  event.preventDefault();
  return true;
}

function choose(item, { run, close }) {
  if (item.getAttribute("aria-disabled") === "true") close();
  else run(item);
}

// The letter of a key pressed without Ctrl or Meta, small: as typed, or with Alt from the key's
// place (where Alt makes another character of it); null for any other key.
export function menuLetter(event) {
  if (event.ctrlKey || event.metaKey) return null;
  if (/^[a-z]$/i.test(event.key)) return event.key.toLowerCase();
  if (!event.altKey) return null;
  return /^Key([A-Z])$/.exec(event.code)?.[1].toLowerCase() ?? null;
}
