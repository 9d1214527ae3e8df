// The user's actions on the page's state, each shown once it is done: the number field's edits
// (their reply), Clear, a base change and grouping through the worker, Save, Copy and Paste. The
// event listeners put them in the queue, so that each runs in its turn.
import { askKept } from "./page_dialogs.js";
import { show, showClock, ui } from "./page_view.js";
import { fileText } from "./results_log.js";

// A job in the worker that takes longer than this shows the busy indicator.
const kBusyDelayMs = 250;

// Runs one of the session's actions and shows its reply. Whatever throws on the way is the
// session's failure of `action`.
export function act(state, action, work) {
  let reply;
  try {
    reply = work();
  } catch (error) {
    reply = state.reportFailure(action, error);
  }
  show(state, reply);
  state.session.settle();
}

export function clear(state) {
  act(state, state.engine.Action.kClear, () => state.session.clear());
}

export function changeBase(state, index) {
  return convert(state, state.engine.Action.kChangeBase, () =>
    state.session.beginChangeBase(index),
  );
}

export function toggleGrouping(state) {
  return convert(state, state.engine.Action.kGrouping, () => state.session.beginGrouping());
}

// A base change or grouping: begun in the session, converted in the worker, completed in the
// session. One that needs no conversion is complete at once.
function convert(state, action, begin) {
  let begun;
  try {
    begun = begin();
  } catch (error) {
    begun = { reply: state.reportFailure(action, error) };
  }
  if (begun.reply) {
    show(state, begun.reply);
    state.session.settle();
    return;
  }
  return inWorker(state, action, begun.conversion);
}

async function inWorker(state, action, conversion) {
  state.job = action;
  const busyTimer = setTimeout(() => {
    state.busyShown = true;
    show(state);
  }, kBusyDelayMs);
  const result = await state.worker.run(conversion);
  clearTimeout(busyTimer);
  state.job = null;
  state.busyShown = false;
  // Taking a long result into the session and showing it are each a task of their own, so that
  // neither holds the page long; what the user does meanwhile waits in the queue.
  let reply;
  try {
    if (result.failure !== undefined) throw result;
    reply = state.session.completeConversion(conversion, result.digits);
    await new Promise((resolve) => setTimeout(resolve));
  } catch (error) {
    reply =
      error === result
        ? state.session.reportFailure(action, result.failure)
        : state.reportFailure(action, error);
  }
  show(state, reply);
  state.session.settle();
}

// The results file, made in pieces (the header, then the log's own): through the browser's
// save-file picker where there is one (a cancelled picker keeps the log, and the question on
// leaving), as a download elsewhere. The page cannot see whether a download was kept: it asks,
// and only a yes empties the log.
export async function save(state) {
  const { Action } = state.engine;
  showClock(state); // the results file is dated now, not when the last conversion started
  let parts;
  try {
    parts = [fileText(state.session.resultsHeader()), ...state.log.fileParts()];
  } catch (error) {
    return act(state, Action.kSave, () => state.reportFailure(Action.kSave, error));
  }
  if (window.showSaveFilePicker) {
    try {
      const file = await window.showSaveFilePicker({
        suggestedName: state.text("resultsFileName"),
        types: [{ accept: { "text/plain": [".txt"] } }],
      });
      const writable = await file.createWritable();
      for (const part of parts) await writable.write(part);
      await writable.close();
    } catch (error) {
      if (error?.name === "AbortError") return; // cancelled
      return act(state, Action.kSave, () => state.reportFailure(Action.kSave, error));
    }
  } else {
    const url = URL.createObjectURL(new Blob(parts, { type: "text/plain" }));
    const link = document.createElement("a");
    link.href = url;
    link.download = state.text("resultsFileName");
    document.body.append(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(url), 60_000);
    if (!(await askKept())) return;
  }
  act(state, Action.kSave, () => {
    state.session.markSaved();
    return {};
  });
}

export function copy() {
  navigator.clipboard?.writeText(ui.number.value).catch(() => {});
}

// The clipboard's text, or null when the browser does not give it.
export async function readClipboard() {
  try {
    return await navigator.clipboard.readText();
  } catch {
    return null;
  }
}

// The Paste command: a clipboard that could not be read is the session's to judge too.
export async function paste(state) {
  const clipboardText = await readClipboard();
  act(state, state.engine.Action.kPaste, () => state.session.paste(clipboardText));
}
