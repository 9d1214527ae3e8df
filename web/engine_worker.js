"use strict";
// The page's base changes and grouping run here, off the page's thread, so that the page never
// freezes on a long number. A job carries a snapshot of the page's session: the worker resumes
// it, runs the action and sends back the session that the action made, as a snapshot, with its
// log and the action's reply. Whatever fails here goes back to the page with its name and
// message; the page says what did not complete, ends this worker and starts a new one.
importScripts("quorvan_web.js");

const engine = QuorvanEngine();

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
