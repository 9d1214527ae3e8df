// The worker that runs base changes and grouping off the page's thread (engine_worker.js), one job
// at a time, as promises. A worker that failed, or ended, is replaced by a new one for the next job.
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

  // Runs `kind` ("changeBase" to list index `index`, or "grouping") on `snapshot`, a snapshot of
  // the page's session. Resolves to the worker's { reply, snapshot, log }, or to { failure } with
  // the kind of what went wrong.
  run(kind, index, snapshot) {
    if (!this.#worker) this.#start();
    return new Promise((resolve) => {
      this.#job = { id: this.#nextId++, resolve };
      // A long number's bytes are handed over, not copied.
      const number = snapshot.fields.m_strNumber;
      const handedOver = ArrayBuffer.isView(number) ? [number.buffer] : [];
      this.#worker.postMessage({ id: this.#job.id, kind, index, snapshot }, handedOver);
    });
  }

  #start() {
    this.#worker = new Worker("engine_worker.js");
    this.#worker.onmessage = ({ data }) => {
      if (data.error) this.#fail(data.error);
      else this.#finish(data.id, data);
    };
    this.#worker.onerror = (event) => {
      event.preventDefault();
      this.#fail({ message: event.message });
    };
    this.#worker.onmessageerror = () => this.#fail({ message: "the worker's answer could not be read" });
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
