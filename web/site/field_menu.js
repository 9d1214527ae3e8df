// The number field's context menu: the items of the window's field, from the module's list
// (field/field_commands.h: 撤消 剪切 复制 粘贴 删除 全选), each enabled as the module says, with
// the keys of every popup menu (popup_menu.js). The items carry the names of their texts
// (data-text), which the page fills in with the rest of its texts.
import { popupMenuKey } from "./popup_menu.js";

export class FieldMenu {
  #host;
  #list;
  #enables;
  #choose;
  #caret;

  // items: [{command, text, separatorBefore}]; enables() gives whether each is enabled;
  // choose(command) runs one (the field has the focus again by then); caret: the field's caret,
  // under which the menu opens from the keyboard.
  constructor(host, items, { enables, choose, caret }) {
    this.#host = host;
    this.#list = host.querySelector(".field-menu");
    this.#enables = enables;
    this.#choose = choose;
    this.#caret = caret;
    for (const { command, text, separatorBefore } of items) {
      if (separatorBefore) {
        const separator = document.createElement("div");
        separator.setAttribute("role", "separator");
        this.#list.append(separator);
      }
      const item = document.createElement("button");
      item.type = "button";
      item.setAttribute("role", "menuitem");
      item.tabIndex = -1;
      item.dataset.command = command;
      item.dataset.text = text;
      this.#list.append(item);
    }
    this.#list.addEventListener("keydown", (event) => this.#key(event));
    this.#list.addEventListener("click", (event) => {
      const item = event.target.closest("[role=menuitem]");
      if (item && item.getAttribute("aria-disabled") !== "true") this.#run(item);
    });
    this.#list.addEventListener("focusout", (event) => {
      if (!this.#list.contains(event.relatedTarget)) this.#close(false);
    });
    document.addEventListener("pointerdown", (event) => {
      if (!this.#list.hidden && !this.#list.contains(event.target)) this.#close(false);
    });
  }

  // At the pointer of `event`, or under the caret from the keyboard (`event` null).
  open(event) {
    const enables = this.#enables();
    const items = this.#items();
    items.forEach((item, i) => item.setAttribute("aria-disabled", String(!enables[i])));
    const host = this.#host.getBoundingClientRect();
    let x;
    let y;
    if (event && event.clientX + event.clientY > 0) {
      [x, y] = [event.clientX - host.left, event.clientY - host.top];
    } else {
      const caret = this.#caret.getBoundingClientRect();
      [x, y] = [caret.left - host.left, caret.bottom - host.top];
    }
    this.#list.style.left = `${x}px`;
    this.#list.style.top = `${y}px`;
    this.#list.hidden = false;
    (items.find((item) => item.getAttribute("aria-disabled") === "false") ?? items[0]).focus();
  }

  #close(refocus) {
    if (this.#list.hidden) return;
    this.#list.hidden = true;
    if (refocus) this.#host.focus();
  }

  #items() {
    return [...this.#list.querySelectorAll("[role=menuitem]")];
  }

  #key(event) {
    let taken = true;
    if (event.key === "Tab") {
      this.#close(true);
      event.preventDefault();
    } else {
      taken = popupMenuKey(event, this.#list, {
        run: (item) => this.#run(item),
        close: () => this.#close(true),
        escape: () => this.#close(true),
      });
    }
    // A key of the menu's reaches nothing else on the page.
    if (taken) event.stopPropagation();
  }

  #run(item) {
    this.#close(true);
    this.#choose(item.dataset.command);
  }
}
