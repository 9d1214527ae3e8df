// The page: a shell over the user's session that the engine module holds, as the window is. It
// turns clicks, keys and clipboard texts into the session's actions, in the order they came (a
// conversion or grouping runs in the worker meanwhile, and what the user does then waits), and
// shows the session after each one. Every text, label and accessible name comes from the module.
// This module loads the engine module and starts the page: its state (page_state.js), what it
// shows (page_view.js), the actions (page_actions.js), the dialogs (page_dialogs.js) and the
// event listeners (page_events.js).
import "./number_field.js";
import { act, readClipboard } from "./page_actions.js";
import {
  listenToControls,
  listenToLeaving,
  listenToMenusAndKeys,
  listenToStatusFields,
  startClock,
} from "./page_events.js";
import { PageState } from "./page_state.js";
import { show, showBaseList, showTexts, ui } from "./page_view.js";

// The one text that cannot come from the module: it says that the module did not load.
const kModuleMissing = "无法载入转换程序，请使用支持 WebAssembly 的浏览器";

loadEngine().then(startPage, () => {
  // A browser without WebAssembly, or a module that did not load: the controls stay disabled.
  ui.statusMessage.textContent = kModuleMissing;
});

async function loadEngine() {
  return QuorvanEngine(); // quorvan_web.js, loaded before this module; a ReferenceError without it
}

function startPage(engine) {
  const { Action } = engine;
  const state = new PageState(engine, () => show(state));
  const { session, queue } = state;

  // The number field's edits: the module judges typed text and checks the text after the edit in
  // the one call of each; the page shows the reply.
  ui.number.attach(engine, {
    queue,
    session,
    replied: (reply) => act(state, Action.kEdit, () => reply),
    failed: (error) => act(state, Action.kEdit, () => state.reportFailure(Action.kEdit, error)),
    clipboardText: readClipboard,
  });
  listenToControls(state);
  listenToMenusAndKeys(state);
  listenToStatusFields();
  listenToLeaving(state);

  showTexts((name) => state.text(name));
  showBaseList(engine);
  for (const control of [ui.number, ui.base, ui.group, ui.clear]) control.disabled = false;
  show(state, { numberRewritten: true });
  startClock(state);
  ui.number.focus();
  document.documentElement.dataset.ready = "true";
  // Kept for use offline, once this page has loaded.
  navigator.serviceWorker?.register("service_worker.js").catch(() => {});
}
