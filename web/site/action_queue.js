// The user's actions in the order they came, as a window's message queue keeps keys and clicks
// while a handler runs. An action runs at once when nothing else runs. One that returns a promise
// (a conversion in the worker, a clipboard read) holds back every action after it until the
// promise settles; they then run in order.
export class ActionQueue {
  #waiting = [];
  #running = false;
  #pending = false;
  #onChange;

  // onChange() is called when an action starts to wait for its promise and when the queue has
  // run everything.
  constructor(onChange) {
    this.#onChange = onChange;
  }

  // An action runs or waits for its turn.
  get busy() {
    return this.#pending || this.#waiting.length > 0;
  }

  // Nothing runs and nothing waits.
  get settled() {
    return !this.#running && this.#waiting.length === 0;
  }

  run(action) {
    this.#waiting.push(action);
    if (!this.#running) this.#next();
  }

  #next() {
    this.#running = true;
    while (this.#waiting.length > 0) {
      let result;
      try {
        result = this.#waiting.shift()();
      } catch (error) {
        reportLater(error);
      }
      if (result instanceof Promise) {
        this.#pending = true;
        this.#onChange();
        result.catch(reportLater).finally(() => {
          this.#pending = false;
          this.#next();
        });
        return;
      }
    }
    this.#running = false;
    this.#onChange();
  }
}

// An action that failed unexpectedly is reported as the browser reports any script error, and
// the queue goes on with the next one.
function reportLater(error) {
  setTimeout(() => {
    throw error;
  });
}
