"use strict";
// Conversions and grouping run here, off the page's thread, so that the page never freezes on a
// long number. Each job carries the page's state and gets the new state back.
importScripts("quorvan_web.js");

const engine = QuorvanEngine();

self.onmessage = async (event) => {
  const { id, kind, state, index } = event.data;
  try {
    const module = await engine;
    const outcome = kind === "changeBase" ? module.changeBase(state, index) : module.groupDigits(state);
    self.postMessage({ id, outcome });
  } catch (error) {
    // The engine reports running out of memory in its outcome; anything else ends this worker,
    // and the page starts a new one.
    self.postMessage({ id, error: String(error) });
  }
};
