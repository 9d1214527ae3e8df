// A worker whose module's memory has grown past this after a job is replaced by a new one: the
// memory of a module never shrinks, and a new worker costs less than holding what the longest
// conversion needed.
const kKeptHeapBytes = 64 << 20;

// The worker that runs the conversions of base changes and grouping off the page's thread
// (engine_worker.js), one job at a time, as promises. A worker that failed, or ended, is replaced
// by a new one for the next job.
export class WorkerClient {
  #Failure;
  #worker = null;
  #job = null;
  #nextId = 1;

  // `Failure` is the module's enum of failure kinds.
  constructor(Failure) {
    this.#Failure = Failure;
    this.#start();
  }

  // Runs `conversion`, { text, from, to, grouped } as the session began it: a long text is UTF-8
  // bytes, which are handed over to the worker, not copied (they are gone here afterwards).
  // Resolves to { digits } in the same two forms, or to { failure } with the kind of what went
  // wrong.
  run({ text, from, to, grouped }) {
    if (!this.#worker) this.#start();
    return new Promise((resolve) => {
      this.#job = { id: this.#nextId++, resolve };
      try {
        const handedOver = ArrayBuffer.isView(text) ? [text.buffer] : [];
        this.#worker.postMessage({ id: this.#job.id, text, from, to, grouped }, handedOver);
      } catch (error) {
        this.#fail(error);
      }
    });
  }

  #start() {
    this.#worker = new Worker("engine_worker.js");
    this.#worker.onmessage = ({ data }) => {
      if (data.error) return this.#fail(data.error);
      if (data.heapBytes > kKeptHeapBytes) {
        this.#worker.terminate();
        this.#start();
      }
      this.#finish(data.id, { digits: data.digits });
    };
    this.#worker.onerror = (event) => {
      event.preventDefault();
      this.#fail({ message: event.message });
    };
    this.#worker.onmessageerror = () =>
      this.#fail({ message: "the worker's answer could not be read" });
  }

  #finish(id, result) {
    if (!this.#job || this.#job.id !== id) return;
    const { resolve } = this.#job;
    this.#job = null;
    resolve(result);
  }

  // The worker's module may be left in any state: it goes, and the job in hand fails.
  #fail(error) {
    this.#worker?.terminate();
    this.#worker = null;
    if (this.#job) this.#finish(this.#job.id, { failure: failureOf(error, this.#Failure) });
  }
}

// The kind of a failure: out of memory when the error says that memory ran out (an allocation of
// the JavaScript engine, a text too long for it, a module that could not grow), any other error
// otherwise.
export function failureOf(error, Failure) {
  const text = `${error?.name ?? ""} ${error?.message ?? error}`;
  const memory =
    /out of memory|allocation failed|invalid (string|array|typed array) length|memory size|enlarge memory|\bOOM\b/i;
  return memory.test(text) ? Failure.kOutOfMemory : Failure.kError;
}
