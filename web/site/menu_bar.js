// The menu bar, as WAI-ARIA's menubar pattern has it and the window's menu bar behaves: one tab
// stop that moves with the focus between the menus' titles; ←/→ between the menus, from a title
// or from an open menu; ↓, Enter or Space opens a menu on its first item, ↑ on its last; within a
// menu the keys of every popup menu (popup_menu.js); Esc closes the menu, and on a title gives the
// focus back to where it was before the menu bar took it, as does running an item.
//
// Markup: role="menubar" holding, for each menu, a title (role="menuitem", aria-haspopup="menu")
// followed by its list (role="menu") of items (role="menuitem"). A title's or item's letter is
// its data-key; an item with aria-disabled="true" shows but does not run.
import { menuLetter, popupMenuKey } from "./popup_menu.js";

export class MenuBar {
  #menus;
  #returnTo = null;
  #fallbackFocus;
  #run;

  // run(item) runs a menu item; the focus is back where it was by then. fallbackFocus takes it
  // when it came from nowhere.
  constructor(bar, { run, fallbackFocus }) {
    this.#run = run;
    this.#fallbackFocus = fallbackFocus;
    this.#menus = [...bar.querySelectorAll("[aria-haspopup=menu]")].map((title) => ({
      title,
      list: title.nextElementSibling,
    }));
    this.#menus.forEach((menu, i) => {
      menu.title.tabIndex = i === 0 ? 0 : -1;
      menu.title.addEventListener("focus", () =>
        this.#menus.forEach((m) => (m.title.tabIndex = m === menu ? 0 : -1)),
      );
      menu.title.addEventListener("click", () =>
        this.#isOpen(menu) ? this.#close() : this.#open(menu),
      );
      menu.title.addEventListener("mouseenter", () => {
        if (this.#openMenu() && !this.#isOpen(menu)) this.#open(menu);
      });
      menu.title.addEventListener("keydown", (event) => this.#titleKey(event, i));
      menu.list.addEventListener("keydown", (event) => this.#listKey(event, i));
      menu.list.addEventListener("click", (event) => {
        const item = event.target.closest("[role=menuitem]");
        if (item) this.#activate(item);
      });
    });
    bar.addEventListener("focusin", (event) => {
      if (!bar.contains(event.relatedTarget)) this.#returnTo = event.relatedTarget;
    });
    bar.addEventListener("focusout", (event) => {
      if (!bar.contains(event.relatedTarget)) this.#close();
    });
    document.addEventListener("pointerdown", (event) => {
      if (!bar.contains(event.target)) this.#close();
    });
  }

  // Alt and a menu's letter: opens that menu on its first item. False when no menu has the letter.
  openByKey(letter) {
    const menu = this.#menus.find((m) => m.title.dataset.key === letter);
    if (menu) this.#open(menu, "first");
    return Boolean(menu);
  }

  #titleKey(event, i) {
    const menu = this.#menus[i];
    const wasOpen = this.#isOpen(menu);
    const key = event.key;
    if (key === "ArrowRight" || key === "ArrowLeft" || key === "Home" || key === "End") {
      const count = this.#menus.length;
      const to = {
        ArrowRight: (i + 1) % count,
        ArrowLeft: (i + count - 1) % count,
        Home: 0,
        End: count - 1,
      }[key];
      this.#menus[to].title.focus();
      if (wasOpen) this.#open(this.#menus[to]);
    } else if (key === "ArrowDown" || key === "Enter" || key === " ") {
      this.#open(menu, "first");
    } else if (key === "ArrowUp") {
      this.#open(menu, "last");
    } else if (key === "Escape") {
      if (wasOpen) this.#close();
      else this.#leave();
    } else if (key === "Tab") {
      this.#close();
      return; // the focus moves on from the title
    } else if (!this.#openLetter(event)) {
      return;
    }
    event.preventDefault();
  }

  #listKey(event, i) {
    const menu = this.#menus[i];
    const key = event.key;
    if (key === "ArrowRight" || key === "ArrowLeft") {
      const count = this.#menus.length;
      this.#open(this.#menus[(i + (key === "ArrowRight" ? 1 : count - 1)) % count], "first");
      event.preventDefault();
    } else if (key === "Tab") {
      menu.title.focus();
      this.#close(); // the focus moves on from the title
    } else {
      popupMenuKey(event, menu.list, {
        run: (item) => this.#activate(item),
        close: () => {
          this.#close();
          this.#leave();
        },
        escape: () => {
          this.#close();
          menu.title.focus();
        },
      });
    }
  }

  // A title's letter, typed while the focus is on a title, opens that menu.
  #openLetter(event) {
    const letter = menuLetter(event);
    return Boolean(letter) && this.openByKey(letter);
  }

  // A click on a greyed item does nothing and leaves its menu open.
  #activate(item) {
    if (item.getAttribute("aria-disabled") === "true") return;
    this.#close();
    this.#leave();
    this.#run(item);
  }

  // The focus goes back to where it was before the menu bar took it.
  #leave() {
    const back = this.#returnTo;
    this.#returnTo = null;
    if (back?.isConnected && !back.closest("[role=menubar]")) back.focus();
    if (!back || document.activeElement !== back) this.#fallbackFocus.focus();
  }

  #open(menu, focus) {
    for (const other of this.#menus) if (other !== menu) this.#hide(other);
    menu.list.hidden = false;
    menu.title.setAttribute("aria-expanded", "true");
    const items = this.#items(menu);
    if (focus === "first") items[0]?.focus();
    if (focus === "last") items[items.length - 1]?.focus();
  }

  #close() {
    this.#menus.forEach((menu) => this.#hide(menu));
  }

  #hide(menu) {
    menu.list.hidden = true;
    menu.title.setAttribute("aria-expanded", "false");
  }

  #isOpen(menu) {
    return !menu.list.hidden;
  }

  #openMenu() {
    return this.#menus.find((menu) => this.#isOpen(menu));
  }

  #items(menu) {
    return [...menu.list.querySelectorAll("[role=menuitem]")];
  }
}
