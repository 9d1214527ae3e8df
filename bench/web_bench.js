"use strict";
// The web edition as a user sees it, in Chromium. First the steps of a session with a long decimal
// number (STEP_DIGITS, 10^6 by default): Ctrl+V into the empty field, one key at the field's end
// and at its start, base 10 -> 16 and 10 -> 2, grouping the binary digits on and off, each timed
// from the user's input to the painted frame that shows its outcome; the longest task that held
// the page's thread in each (from Chromium's trace); the tab's memory above a fresh tab of the
// page. The anchors, in the same run: the module converting alone (a session of its own on the
// page's thread, timed around the call) and the native quorvan-convert as a whole process.
// Then the tab's memory over a long session (MEMORY_DIGITS, 10^6 by default): a fresh tab, the
// number pasted, the base list stepped 10 <-> 11 twenty times, the log saved (through a save-file
// picker that takes the bytes and keeps none) and Clear; and a number ten times as long pasted,
// grouped, converted to 2 and back, and Clear. The tab's memory is the proportional set size of
// the browser's renderer processes (the page's and its worker's), sampled every 50 ms for the
// peaks, and read after a garbage collection in the page and its worker for the rest; beside it,
// the browser's own process, which keeps the bytes of the page's Blobs (the log's).
// Then the conversion times for sizes and pairs of bases: a number pasted, the target base picked,
// the time until the field shows the result, against quorvan-convert.
//   node bench/web_bench.js [SITE [CONVERT [OTHER_SITE]]]
//                     (after scripts/test.sh: build-wasm/site, build/quorvan-convert)
//   DIGITS=10000,100000,1000000 PAIRS=10:16,16:10 ROUNDS=3 node bench/web_bench.js
//   CALLS=0, STEPS=0, MEMORY=0 or TABLE=0 leaves the count of one key's calls into the module, the
//   steps, the memory or the table out.
//   THROTTLE=2 slows the page's thread down that many times (Chromium's CPU throttling; the
//   worker runs at full speed), as a slower machine would run it.
// With OTHER_SITE (another build of the site: before a change, say), each round converts the same
// number in both pages, one after the other in alternating order, and the table adds the other
// page's time and the median of the rounds' ratios of the two: a change's effect, measured on the
// same machine at the same time.
const { createRequire } = require("node:module");
const { execFileSync } = require("node:child_process");
const fs = require("node:fs");
const path = require("node:path");

const root = path.resolve(__dirname, "..");
const puppeteer = createRequire(path.join(root, "tests/web/package.json"))("puppeteer-core");
const { serveSite } = require(path.join(root, "tests/web/static_server"));
const site = path.resolve(process.argv[2] || path.join(root, "build-wasm/site"));
const convertProgram = path.resolve(process.argv[3] || path.join(root, "build/quorvan-convert"));
const otherSite = process.argv[4] && path.resolve(process.argv[4]);
const sizes = (process.env.DIGITS || "10000,100000,1000000").split(",").map(Number);
const pairs = (process.env.PAIRS || "10:16,16:10,10:2,2:10,62:7,7:62")
  .split(",")
  .map((p) => p.split(":").map(Number));
const rounds = Number(process.env.ROUNDS || 3);
const stepDigits = Number(process.env.STEP_DIGITS || 1_000_000);
const memoryDigits = Number(process.env.MEMORY_DIGITS || 1_000_000);
const throttle = Number(process.env.THROTTLE || 1);

const alphabet = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
function randomNumber(base, digits) {
  let text = alphabet[1 + Math.floor(Math.random() * (base - 1))];
  for (let i = 1; i < digits; ++i) text += alphabet[Math.floor(Math.random() * base)];
  return text;
}

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

function nativeSeconds(from, to, number, grouped = false) {
  const started = process.hrtime.bigint();
  const args = [...(grouped ? ["--group"] : []), String(from), String(to)];
  execFileSync(convertProgram, args, { input: number + "\n", maxBuffer: 64 << 20 });
  return Number(process.hrtime.bigint() - started) / 1e9;
}

async function pageSeconds(page, from, to, number) {
  await page.select("#base", String(from));
  await page.waitForFunction(
    () => document.getElementById("window").getAttribute("aria-busy") === "false",
  );
  await page.evaluate((text) => navigator.clipboard.writeText(text), number);
  await page.click("#menu-edit");
  await page.click("#paste");
  await page.waitForFunction(
    (n) => document.getElementById("number").value.length === n,
    {},
    number.length,
  );
  return page.evaluate(async (target) => {
    const started = performance.now();
    const list = document.getElementById("base");
    list.value = String(target);
    list.dispatchEvent(new Event("change"));
    while (document.getElementById("window").getAttribute("aria-busy") !== "false") {
      await new Promise((resolve) => setTimeout(resolve, 5));
    }
    // Until the frame with the result is painted.
    await new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve)));
    return (performance.now() - started) / 1000;
  }, to);
}

async function openPage(browser, url) {
  const page = await browser.newPage();
  await page.setBypassServiceWorker(true);
  page.on("dialog", (dialog) => dialog.accept());
  if (throttle > 1) await page.emulateCPUThrottling(throttle);
  await page.goto(url);
  await page.waitForSelector("html[data-ready]");
  return page;
}

// ---- The steps of a session with a long number ---------------------------------------------------

// Proportional set size of the browser's own process (which keeps the Blobs' bytes), in MB.
function browserProcessMegabytes(browser) {
  const status = fs.readFileSync(`/proc/${browser.process().pid}/smaps_rollup`, "utf8");
  return Number(/^Pss:\s+(\d+)/m.exec(status)[1]) / 1024;
}

// Proportional set size of the browser's renderer processes (the page and its worker), in MB.
function rendererMegabytes(browser) {
  const children = (pid) =>
    execFileSync("ps", ["-o", "pid=", "--ppid", String(pid)])
      .toString()
      .split(/\s+/)
      .filter(Boolean)
      .map(Number);
  const all = [];
  const walk = (pid) => {
    for (const child of (() => {
      try {
        return children(pid);
      } catch {
        return [];
      }
    })()) {
      all.push(child);
      walk(child);
    }
  };
  walk(browser.process().pid);
  let kilobytes = 0;
  for (const pid of all) {
    try {
      if (!fs.readFileSync(`/proc/${pid}/cmdline`, "utf8").includes("--type=renderer")) continue;
      kilobytes += Number(
        /^Pss:\s+(\d+)/m.exec(fs.readFileSync(`/proc/${pid}/smaps_rollup`, "utf8"))[1],
      );
    } catch {
      // the process has ended
    }
  }
  return kilobytes / 1024;
}

// In the page: from the next input event (its timestamp; a modifier key alone is no input) to the
// frame painted once the page has run what the input started. For a key, that is the first frame
// after the number field drew its lines again, all measured in the page; for the rest, the frame
// after the page is idle again (a conversion in the worker, say).
const armInputTimer = (page) =>
  page.evaluate(() => {
    const frame = () => new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve)));
    window.benchInput = new Promise((resolve) => {
      const types = ["keydown", "change", "click"];
      const listener = (event) => {
        if (["Control", "Shift", "Alt", "Meta"].includes(event.key)) return;
        for (const type of types) removeEventListener(type, listener, true);
        resolve(event.timeStamp || performance.now());
      };
      for (const type of types) addEventListener(type, listener, true);
    });
    window.benchDrawn = new Promise((resolve) => {
      const observer = new MutationObserver(async () => {
        observer.disconnect();
        await frame();
        resolve(performance.now());
      });
      observer.observe(document.querySelector("#number .field-lines"), {
        childList: true,
        subtree: true,
      });
    });
  });
const inputSeconds = (page, { drawn = false } = {}) =>
  page.evaluate(async (drawn) => {
    const input = await window.benchInput;
    if (drawn) return ((await window.benchDrawn) - input) / 1000;
    const frame = () => new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve)));
    await frame();
    if (document.getElementById("window").getAttribute("aria-busy") !== "false") {
      while (document.getElementById("window").getAttribute("aria-busy") !== "false") {
        await new Promise((resolve) => setTimeout(resolve, 2));
      }
      await frame();
    }
    return (performance.now() - input) / 1000;
  }, drawn);

async function timedInput(page, act, options) {
  await armInputTimer(page);
  await act();
  return inputSeconds(page, options);
}

// The longest task of the page's thread (the renderer's main thread, from Chromium's trace)
// between the marks "NAME start" and "NAME end" of each step, in ms.
function longestTasks(trace) {
  const events = JSON.parse(Buffer.from(trace).toString()).traceEvents;
  const marks = events.filter(
    (e) => e.cat.includes("blink.user_timing") && / (start|end)$/.test(e.name),
  );
  if (marks.length === 0) return new Map();
  const { pid, tid } = marks[0];
  const tasks = events.filter(
    (e) =>
      e.pid === pid && e.tid === tid && e.ph === "X" && e.name === "ThreadControllerImpl::RunTask",
  );
  const longest = new Map();
  const starts = new Map();
  for (const mark of marks.sort((a, b) => a.ts - b.ts)) {
    const [, step, edge] = /^(.*) (start|end)$/.exec(mark.name);
    if (edge === "start") {
      starts.set(step, mark.ts);
      continue;
    }
    const from = starts.get(step);
    const within = tasks
      .filter((task) => task.ts + task.dur >= from && task.ts <= mark.ts)
      .map((task) => task.dur / 1000);
    longest.set(step, Math.max(longest.get(step) ?? 0, 0, ...within));
  }
  return longest;
}

async function control(page, key) {
  await page.keyboard.down("Control");
  await page.keyboard.press(key, key === "KeyV" ? { commands: ["Paste"] } : {});
  await page.keyboard.up("Control");
}

async function pickBase(page, base) {
  // The list's change, as a pick with the mouse makes it.
  await page.evaluate((target) => {
    const list = document.getElementById("base");
    list.value = String(target);
    list.dispatchEvent(new Event("change"));
  }, base);
}

// The module alone: base 10 -> `to` of `number`, the worker's call made on the page's thread.
const moduleSeconds = (page, number, to) =>
  page.evaluate(
    async (text, target) => {
      const engine = await QuorvanEngine();
      const started = performance.now();
      engine.runConversion(text, 10, target, false);
      return (performance.now() - started) / 1000;
    },
    number,
    to,
  );

async function sessionSteps(browser, url) {
  const rows = new Map();
  const add = (name, value) => rows.set(name, [...(rows.get(name) ?? []), value]);
  // The longest task of each step, over all rounds (ms), and of the whole session.
  const stepTasks = new Map();
  let longest = 0;
  for (let round = 0; round < rounds; ++round) {
    const number = randomNumber(10, stepDigits);
    const page = await openPage(browser, url);
    const fresh = rendererMegabytes(browser);
    // A step: its time; the marks around it find its longest task in the trace.
    const mark = (text) => page.evaluate((t) => performance.mark(t), text);
    const timed = async (name, act, options) => {
      await mark(`${name} start`);
      add(name, await timedInput(page, act, options));
      await mark(`${name} end`);
    };
    await page.tracing.start({ categories: ["toplevel", "blink.user_timing"] });
    const idle = () =>
      page.waitForFunction(
        () => document.getElementById("window").getAttribute("aria-busy") === "false",
        {
          timeout: 120_000,
        },
      );
    await page.evaluate((text) => navigator.clipboard.writeText(text), number);
    await page.focus("#number");
    await timed("Ctrl+V, the number shown", () => control(page, "KeyV"));
    await page.waitForFunction(
      (n) => document.getElementById("number").value.length === n,
      {},
      number.length,
    );
    // Keys at either end of the number, each timed; then taken back.
    for (const [end, back] of [
      ["End", "Backspace"],
      ["Home", "Delete"],
    ]) {
      await control(page, end);
      for (let key = 0; key < 5; ++key) {
        const name = `one key at the ${end === "End" ? "end" : "start"}`;
        await timed(name, () => page.keyboard.press("Digit5"), { drawn: true });
      }
      for (let key = 0; key < 5; ++key) await page.keyboard.press(back);
    }
    await timed("10 -> 16 shown", () => pickBase(page, 16));
    await pickBase(page, 10);
    await idle();
    await timed("10 -> 2 shown (ungrouped)", () => pickBase(page, 2));
    await timed("grouping 3.3·10^6 binary digits on, shown", () => page.click("#group"));
    add("tab MB above a fresh tab, binary digits grouped", rendererMegabytes(browser) - fresh);
    await timed("grouping off, shown", () => page.click("#group"));
    await pickBase(page, 10);
    await idle();
    await page.click("#group");
    await idle();
    await timed("10 -> 2 shown (grouped)", () => pickBase(page, 2));
    for (const [step, ms] of longestTasks(await page.tracing.stop())) {
      stepTasks.set(step, Math.max(stepTasks.get(step) ?? 0, ms));
    }
    // The anchors, after the page's steps: the module blocks the page's thread while it converts.
    add("anchor: 10 -> 16, the module alone", await moduleSeconds(page, number, 16));
    add("anchor: 10 -> 2, the module alone", await moduleSeconds(page, number, 2));
    add("anchor: 10 -> 16, quorvan-convert", nativeSeconds(10, 16, number));
    add("anchor: 10 -> 2, quorvan-convert", nativeSeconds(10, 2, number));
    add("anchor: 10 -> 2 grouped, quorvan-convert", nativeSeconds(10, 2, number, true));
    await page.close({ runBeforeUnload: false });
  }
  console.log(
    `The steps of a session with a ${stepDigits}-digit decimal number, medians of ${rounds} (s, MB)`,
  );
  console.log("| step | median | longest task, ms |");
  console.log("|---|---|---|");
  for (const [name, values] of rows) {
    const task = stepTasks.has(name) ? String(Math.round(stepTasks.get(name))) : "";
    longest = Math.max(longest, stepTasks.get(name) ?? 0);
    console.log(`| ${name} | ${median(values).toFixed(3)} | ${task} |`);
  }
  const beyond = (shown, alone) => (median(rows.get(shown)) - median(rows.get(alone))).toFixed(3);
  const beyond16 = beyond("10 -> 16 shown", "anchor: 10 -> 16, the module alone");
  const beyond2 = beyond("10 -> 2 shown (ungrouped)", "anchor: 10 -> 2, the module alone");
  console.log(`| 10 -> 16 shown minus the module alone | ${beyond16} | |`);
  console.log(`| 10 -> 2 shown (ungrouped) minus the module alone | ${beyond2} | |`);
  console.log(
    `| longest task on the page's thread, all steps and rounds | | ${Math.round(longest)} |`,
  );
  console.log();
}

// The calls from the page into the module that one key makes, from the key down until the frame
// after the field drew it and the task after that (where the field's text area for screen readers
// follows): every function of the module's classes and of the module itself, wrapped and counted
// in the page as it loads. A digit typed at the end of a short number, the fifth of five.
async function moduleCallsPerKey(browser, url) {
  const page = await browser.newPage();
  await page.setBypassServiceWorker(true);
  await page.evaluateOnNewDocument(() => {
    window.moduleCalls = new Map();
    const count = (name) => window.moduleCalls.set(name, (window.moduleCalls.get(name) ?? 0) + 1);
    const wrap = (object, name, label) => {
      const original = object[name];
      object[name] = function (...args) {
        count(label);
        return original.apply(this, args);
      };
    };
    let factory;
    Object.defineProperty(window, "QuorvanEngine", {
      configurable: true,
      get: () => factory,
      set(made) {
        factory = (...args) =>
          made(...args).then((engine) => {
            for (const [name, value] of Object.entries(engine)) {
              if (typeof value !== "function" || !value.prototype) continue;
              const methods = Object.getOwnPropertyNames(value.prototype).filter(
                (m) => m !== "constructor" && typeof value.prototype[m] === "function",
              );
              if (methods.length === 0 && !/^[a-z]/.test(name)) continue;
              if (/^[a-z]/.test(name)) wrap(engine, name, name);
              for (const method of methods) wrap(value.prototype, method, `${name}.${method}`);
            }
            return engine;
          });
      },
    });
  });
  await page.goto(url);
  await page.waitForSelector("html[data-ready]");
  await page.focus("#number");
  await page.keyboard.type("1234");
  await page.evaluate(
    () => new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 50))),
  );
  await page.evaluate(() => window.moduleCalls.clear());
  await page.keyboard.press("Digit5");
  const calls = await page.evaluate(async () => {
    const frame = () => new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve)));
    await frame();
    await frame();
    return [...window.moduleCalls];
  });
  await page.close({ runBeforeUnload: false });
  const total = calls.reduce((sum, [, n]) => sum + n, 0);
  console.log(`One typed digit's calls into the module: ${total}`);
  console.log(`  ${calls.map(([name, n]) => `${name} ${n}`).join(", ")}`);
  console.log();
}

// ---- The tab's memory over a long session ------------------------------------------------------

// The renderers' memory sampled every 50 ms until stop() returns the highest, in MB; and the
// browser process's highest, in browserPeak().
function sampleMemory(browser) {
  let highest = 0;
  let browserHighest = 0;
  let running = true;
  const sample = () => {
    highest = Math.max(highest, rendererMegabytes(browser));
    browserHighest = Math.max(browserHighest, browserProcessMegabytes(browser));
  };
  const done = (async () => {
    while (running) {
      sample();
      await new Promise((resolve) => setTimeout(resolve, 50));
    }
  })();
  return {
    stop: async () => {
      running = false;
      await done;
      sample();
      return highest;
    },
    browserPeak: () => browserHighest,
  };
}

// The renderers' memory once the page and its worker have collected their garbage, in MB.
async function settledMegabytes(browser, page) {
  const cdp = await page.createCDPSession();
  await cdp.send("HeapProfiler.collectGarbage");
  await cdp.detach();
  for (const worker of page.workers()) {
    await worker.client.send("HeapProfiler.collectGarbage").catch(() => {}); // one that went meanwhile
  }
  await new Promise((resolve) => setTimeout(resolve, 500));
  return rendererMegabytes(browser);
}

async function sessionMemory(browser, url) {
  const rows = [];
  // Each moment's renderers and browser process, above where they stood with the fresh tab.
  let freshBrowser = 0;
  const add = (name, megabytes, browserMegabytes = browserProcessMegabytes(browser)) =>
    rows.push([name, megabytes, browserMegabytes - freshBrowser]);
  const idle = (page) =>
    page.waitForFunction(
      () => document.getElementById("window").getAttribute("aria-busy") === "false",
      {
        timeout: 300_000,
      },
    );
  const paste = async (page, number) => {
    await page.evaluate((text) => navigator.clipboard.writeText(text), number);
    await page.focus("#number");
    await control(page, "KeyV");
    await page.waitForFunction(
      (n) => document.getElementById("number").value.length === n,
      { timeout: 120_000 },
      number.length,
    );
  };

  // A session of 20 conversions and a save.
  let page = await openPage(browser, url);
  // The picker of a browser that has one: the page writes the file to it in parts.
  await page.evaluate(() => {
    window.savedBytes = 0;
    window.showSaveFilePicker = async () => ({
      createWritable: async () => ({
        write: async (part) => (window.savedBytes += part.size ?? part.byteLength ?? part.length),
        close: async () => (window.saved = true),
      }),
    });
  });
  let fresh = await settledMegabytes(browser, page);
  freshBrowser = browserProcessMegabytes(browser);
  const number = randomNumber(10, memoryDigits);
  let sampler = sampleMemory(browser);
  await paste(page, number);
  add(`${memoryDigits} digits pasted`, (await settledMegabytes(browser, page)) - fresh);
  for (let i = 1; i <= 20; ++i) {
    await pickBase(page, i % 2 ? 11 : 10);
    await idle(page);
    if (i % 5 === 0)
      add(`after ${i} conversions 10 <-> 11`, (await settledMegabytes(browser, page)) - fresh);
  }
  add(
    "peak, the number pasted and 20 conversions",
    (await sampler.stop()) - fresh,
    sampler.browserPeak(),
  );
  sampler = sampleMemory(browser);
  await page.click("#menu-file");
  await page.click("#save");
  await page.waitForFunction(() => window.saved === true, { timeout: 120_000 });
  await idle(page);
  const logBytes = await page.evaluate(() => window.savedBytes);
  add("peak during the save", (await sampler.stop()) - fresh, sampler.browserPeak());
  add("after the save", (await settledMegabytes(browser, page)) - fresh);
  await page.click("#clear");
  await idle(page);
  add("after the save and Clear", (await settledMegabytes(browser, page)) - fresh);
  const loggedRow = rows.find(([name]) => name === "after 20 conversions 10 <-> 11");
  const pastedRow = rows[0];
  const perByte = ((loggedRow[1] - pastedRow[1]) * 1e6) / logBytes;
  const withBrowserPerByte =
    ((loggedRow[1] - pastedRow[1] + loggedRow[2] - pastedRow[2]) * 1e6) / logBytes;
  await page.close({ runBeforeUnload: false });

  // A number ten times as long, grouped, converted to 2 and back.
  page = await openPage(browser, url);
  fresh = await settledMegabytes(browser, page);
  freshBrowser = browserProcessMegabytes(browser);
  sampler = sampleMemory(browser);
  await paste(page, randomNumber(10, 10 * memoryDigits));
  await page.click("#group");
  await idle(page);
  await pickBase(page, 2);
  await idle(page);
  await pickBase(page, 10);
  await idle(page);
  add(
    `peak, ${10 * memoryDigits} digits pasted, grouped, to 2 and back`,
    (await sampler.stop()) - fresh,
    sampler.browserPeak(),
  );
  add("after it", (await settledMegabytes(browser, page)) - fresh);
  await page.click("#clear");
  await idle(page);
  add("after Clear", (await settledMegabytes(browser, page)) - fresh);
  await page.close({ runBeforeUnload: false });

  console.log(
    `The tab's memory above a fresh tab (MB): a session with a ${memoryDigits}-digit number`,
  );
  console.log("(the browser's own process beside it, which holds the log's Blobs)");
  console.log("| moment | MB | browser process, MB |");
  console.log("|---|---|---|");
  for (const [name, megabytes, browserMegabytes] of rows)
    console.log(`| ${name} | ${megabytes.toFixed(1)} | ${browserMegabytes.toFixed(1)} |`);
  console.log(`| the log saved, MB | ${(logBytes / 1e6).toFixed(1)} |`);
  console.log(
    `| tab bytes per byte of log (after 20 conversions, less the number pasted) | ${perByte.toFixed(2)} |`,
  );
  console.log(
    `| tab and browser process bytes per byte of log (the same) | ${withBrowserPerByte.toFixed(2)} |`,
  );
  console.log();
}

(async () => {
  const servers = await Promise.all([site, ...(otherSite ? [otherSite] : [])].map(serveSite));
  const browser = await puppeteer.launch({
    executablePath: process.env.CHROMIUM || "/usr/bin/chromium",
    headless: true,
    args: ["--no-sandbox"],
  });
  for (const { url } of servers) {
    await browser
      .defaultBrowserContext()
      .overridePermissions(new URL(url).origin, [
        "clipboard-read",
        "clipboard-write",
        "clipboard-sanitized-write",
      ]);
  }
  try {
    if (process.env.CALLS !== "0") await moduleCallsPerKey(browser, servers[0].url);
    if (process.env.STEPS !== "0") await sessionSteps(browser, servers[0].url);
    if (process.env.MEMORY !== "0") await sessionMemory(browser, servers[0].url);
    if (process.env.TABLE === "0") return;
    console.log(
      `web page in Chromium against native quorvan-convert (whole process), medians of ${rounds}` +
        (otherSite ? `; the other page: ${otherSite}` : ""),
    );
    console.log(
      "| digits | pair | page s | native s | page / native |" +
        (otherSite ? " other s | page / other |" : ""),
    );
    console.log("|---|---|---|---|---|" + (otherSite ? "---|---|" : ""));
    for (const digits of sizes) {
      for (const [from, to] of pairs) {
        const pages = [];
        for (const { url } of servers) pages.push(await openPage(browser, url));
        const web = pages.map(() => []);
        const native = [];
        const ratios = [];
        for (let round = 0; round < rounds; ++round) {
          const number = randomNumber(from, digits);
          native.push(nativeSeconds(from, to, number));
          const order = round % 2 ? [...pages.keys()].reverse() : [...pages.keys()];
          const seconds = [];
          for (const i of order) {
            await pages[i].bringToFront();
            seconds[i] = await pageSeconds(pages[i], from, to, number);
            await pages[i].click("#clear");
          }
          seconds.forEach((s, i) => web[i].push(s));
          if (otherSite) ratios.push(seconds[0] / seconds[1]);
        }
        for (const page of pages) await page.close({ runBeforeUnload: false });
        const [w, n] = [median(web[0]), median(native)];
        const other = otherSite
          ? ` ${median(web[1]).toFixed(3)} | ${median(ratios).toFixed(2)} |`
          : "";
        console.log(
          `| ${digits} | ${from}->${to} | ${w.toFixed(3)} | ${n.toFixed(3)} | ${(w / n).toFixed(1)} |${other}`,
        );
      }
    }
  } finally {
    await browser.close();
    for (const { server } of servers) server.kill();
  }
})();
