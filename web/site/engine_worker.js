"use strict";
// The page's base changes and grouping run here, off the page's thread, so that the page never
// freezes on a long number. A job carries a snapshot of the page's session: the worker resumes
// it, runs the action and sends back the session that the action made, as a snapshot, with its
// log and the action's reply. Whatever fails here goes back to the page with its name and
// message; the page says what did not complete, ends this worker and starts a new one.
importScripts("quorvan_web.js");

const engine = QuorvanEngine().then((module) => {
  warmUp(module);
  return module;
});

// A conversion and a grouping of a number long enough to take the engine's fast routines, once
// at the start: the browser compiles the module's hot code fully only after it has run a while,
// and the user's first long conversion then finds it ready.
function warmUp(module) {
  const session = new module.Session();
  try {
    session.paste("9".repeat(30_000));
    session.changeBase(14);
    session.toggleGrouping();
    session.changeBase(0);
  } catch {
    // only a warm-up
  } finally {
    session.delete();
  }
}

// The bytes of the long texts in a message (a number, the log): handed over, not copied.
function handedOver(snapshot, ...texts) {
  return [snapshot.fields.m_strNumber, ...texts].filter(ArrayBuffer.isView).map((bytes) => bytes.buffer);
}

self.onmessage = async ({ data: { id, kind, index, snapshot } }) => {
  let session = null;
  try {
    const module = await engine;
    session = new module.Session(snapshot);
    const reply = kind === "changeBase" ? session.changeBase(index) : session.toggleGrouping();
    const result = { id, reply, snapshot: session.snapshot(), log: session.portableLog() };
    self.postMessage(result, handedOver(result.snapshot, result.log));
  } catch (error) {
    self.postMessage({ id, error: { name: error?.name, message: String(error?.message ?? error) } });
  } finally {
    session?.delete();
  }
};
