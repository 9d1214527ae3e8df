// The page's state besides what it shows: the user's session that the engine module holds, the
// results log it writes, the worker that runs conversions, the queue of the user's actions, and
// the worker's job while one runs.
import { ActionQueue } from "./action_queue.js";
import { ResultsLog } from "./results_log.js";
import { WorkerClient, failureOf } from "./worker_client.js";

export class PageState {
  // `changed()` is called when the queue starts to wait for an action and when it has run
  // everything.
  constructor(engine, changed) {
    this.engine = engine;
    this.log = new ResultsLog();
    this.session = new engine.Session(this.log);
    this.worker = new WorkerClient(engine.Failure);
    this.queue = new ActionQueue(changed);
    // The action whose conversion runs in the worker, and whether the busy indicator shows.
    this.job = null;
    this.busyShown = false;
  }

  text(name) {
    return this.engine.text(name);
  }

  // The session's reply when `action` threw `error` on the way (the module's memory, a text too
  // long for JavaScript).
  reportFailure(action, error) {
    return this.session.reportFailure(action, failureOf(error, this.engine.Failure));
  }
}
