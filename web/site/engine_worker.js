"use strict";
// The conversions of the page's base changes and grouping run here, off the page's thread, so
// that the page never freezes on a long number. A job is { text, from, to, grouped }, the text a
// string or, long, UTF-8 bytes handed over; the worker sends back the digits in the same forms,
// and how large its module's memory has grown.
// Whatever fails here goes back to the page with its name and message; the page says what did
// not complete, ends this worker and starts a new one.
importScripts("quorvan_web.js");

const engine = QuorvanEngine().then((module) => {
  warmUp(module);
  return module;
});

// A conversion and a grouping of a number long enough to take the engine's fast routines, once
// at the start: the browser compiles the module's hot code fully only after it has run a while,
// and the user's first long conversion then finds it ready.
function warmUp(module) {
  try {
    const hex = module.runConversion("9".repeat(30_000), 10, 16, false);
    module.runConversion(module.runConversion(hex, 16, 16, true), 16, 2, true);
  } catch {
    // only a warm-up
  }
}

self.onmessage = async ({ data: { id, text, from, to, grouped } }) => {
  try {
    const module = await engine;
    const digits = module.runConversion(text, from, to, grouped);
    const heapBytes = module.heapBytes();
    self.postMessage({ id, digits, heapBytes }, ArrayBuffer.isView(digits) ? [digits.buffer] : []);
  } catch (error) {
    self.postMessage({
      id,
      error: { name: error?.name, message: String(error?.message ?? error) },
    });
  }
};
