// The page's dialogs: Help, About, and the question whether a downloaded results file was kept.
import { ui } from "./page_view.js";

// Shows `dialog`; when it closes, the focus goes back where it was. The close event can come a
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

export function showHelp(text) {
  ui.helpText.value = text("help").replace(/\r\n/g, "\n");
  openDialog(ui.helpDialog);
  ui.helpText.scrollTop = 0;
}

export function showAbout(text) {
  ui.aboutVersion.textContent = text("about");
  openDialog(ui.aboutDialog);
}

// Whether the user kept the downloaded file: yes, or no (also Esc), as the question box's
// buttons, by a click, a key on the focused button or their letters (page_events.js).
export function askKept() {
  const dialog = ui.keptDialog;
  dialog.returnValue = "";
  const answered = new Promise((resolve) =>
    dialog.addEventListener("close", () => resolve(dialog.returnValue === "yes"), { once: true }),
  );
  openDialog(dialog);
  return answered;
}
