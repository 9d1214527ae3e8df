"use strict";
// The web page in the system's Chromium, driven as a user drives it: keys, clicks, the clipboard
// and downloads. The native quorvan-convert gives the expected digits; Python's GBK codec gives the
// expected bytes of the results file.
//   QUORVAN_SITE=build-wasm/site QUORVAN_CONVERT=build/quorvan-convert node --test tests/web
const { describe, it, before, after, beforeEach, afterEach } = require("node:test");
const assert = require("node:assert/strict");
const { execFileSync } = require("node:child_process");
const fs = require("node:fs");
const os = require("node:os");
const path = require("node:path");
const puppeteer = require("puppeteer-core");
const { serveSite } = require("./static_server");

const site = path.resolve(process.env.QUORVAN_SITE || "build-wasm/site");
const convertProgram = path.resolve(process.env.QUORVAN_CONVERT || "build/quorvan-convert");
const chromium = process.env.CHROMIUM || "/usr/bin/chromium";

// The native converter's lines for `numbers` from `from` to `to`.
function convert(from, to, numbers, grouped = false) {
  const args = [...(grouped ? ["--group"] : []), String(from), String(to)];
  const output = execFileSync(convertProgram, args, {
    input: numbers.join("\n") + "\n",
    maxBuffer: 64 << 20,
  });
  return output.toString().split("\n").slice(0, numbers.length);
}

function gbkBytes(text) {
  return execFileSync(
    "python3",
    ["-c", "import sys; sys.stdout.buffer.write(sys.stdin.read().encode('gbk'))"],
    {
      input: text,
    },
  );
}

let browser;
let server;
let url;
let page;

before(async () => {
  ({ server, url } = await serveSite(site));
  browser = await puppeteer.launch({
    executablePath: chromium,
    headless: true,
    args: ["--no-sandbox", "--autoplay-policy=no-user-gesture-required"],
    // Scroll bars as a user has them: the number field's is dragged.
    ignoreDefaultArgs: ["--hide-scrollbars"],
  });
  await browser
    .defaultBrowserContext()
    .overridePermissions(new URL(url).origin, [
      "clipboard-read",
      "clipboard-write",
      "clipboard-sanitized-write",
    ]);
});

after(async () => {
  await browser?.close();
  server?.kill();
});

const errors = [];
beforeEach(async () => {
  page = await browser.newPage();
  // The site's service worker would serve every later page from its cache, past the tests'
  // interceptions; the offline test has it.
  await page.setBypassServiceWorker(true);
  page.on("pageerror", (error) => errors.push(error.message));
  page.on("dialog", (dialog) => dialog.accept());
  await page.setViewport({ width: 1000, height: 700 });
  await page.goto(url);
  await page.waitForSelector("html[data-ready]");
});

afterEach(async () => {
  await page.close({ runBeforeUnload: false });
  assert.deepEqual(errors.splice(0), [], "no script error on the page");
});

// ---- Helpers acting as the user does ---------------------------------------------------------------

// Equal texts, reported by their first difference rather than in full (they can be long).
function assertSameText(actual, expected, label) {
  if (actual === expected) return;
  let at = 0;
  while (at < actual.length && actual[at] === expected[at]) ++at;
  assert.fail(
    `${label}: ${actual.length} characters shown, ${expected.length} expected, first difference at ${at}: ` +
      `${JSON.stringify(actual.slice(at, at + 20))} for ${JSON.stringify(expected.slice(at, at + 20))}`,
  );
}

const value = (id) => page.$eval(`#${id}`, (element) => element.value);
const shown = (id) => page.$eval(`#${id}`, (element) => element.textContent);
const beeps = () => page.$eval("#number", (field) => Number(field.dataset.beeps || 0));
// The focused control: the number field for its hidden text area.
const focused = () =>
  page.evaluate(() => {
    const element = document.activeElement;
    return element?.closest("number-field")?.id || element?.id || element?.tagName;
  });
const saveAvailable = async () =>
  (await page.$eval("#save", (item) => item.getAttribute("aria-disabled"))) === "false";
const statusFields = async () => ({
  group: await value("status-group"),
  message: await shown("status-message"),
  info: await shown("status-info"),
});

async function idle() {
  await page.waitForFunction(
    () => document.getElementById("window").getAttribute("aria-busy") === "false",
    {
      timeout: 60_000,
    },
  );
}
const busy = () => page.$eval("#window", (window) => window.getAttribute("aria-busy") === "true");

// Picks the base in the list with the arrow keys, one conversion a key, as a user does.
async function pickBase(base) {
  await page.focus("#base");
  const current = Number(await value("base"));
  const key = base > current ? "ArrowDown" : "ArrowUp";
  for (let i = 0; i < Math.abs(base - current); ++i) {
    await page.keyboard.press(key);
    await idle();
  }
}

// Picks the base with the mouse through the list's change event (one conversion only).
async function selectBase(base) {
  await page.select("#base", String(base));
  await idle();
}

async function typeNumber(text) {
  await page.focus("#number");
  await page.keyboard.type(text);
}

async function clickMenu(menuId, itemId) {
  await page.click(`#${menuId}`);
  await page.click(`#${itemId}`);
}

// Alt and a letter, as one chord.
async function alt(letter) {
  await page.keyboard.down("Alt");
  await page.keyboard.press(`Key${letter.toUpperCase()}`);
  await page.keyboard.up("Alt");
}

async function shiftTab() {
  await page.keyboard.down("Shift");
  await page.keyboard.press("Tab");
  await page.keyboard.up("Shift");
}

async function setClipboard(text) {
  await page.evaluate((t) => navigator.clipboard.writeText(t), text);
}
const clipboard = () => page.evaluate(() => navigator.clipboard.readText());

// A chord such as "Control+Shift+KeyZ", pressed as a user does.
async function chord(keys) {
  const parts = keys.split("+");
  const key = parts.pop();
  for (const modifier of parts) await page.keyboard.down(modifier);
  await page.keyboard.press(key);
  for (const modifier of parts.reverse()) await page.keyboard.up(modifier);
}

async function pasteWithKeys() {
  await page.focus("#number");
  await page.keyboard.down("Control");
  await page.keyboard.press("KeyV", { commands: ["Paste"] });
  await page.keyboard.up("Control");
}

// A number of `digits` decimal digits, the same in every run.
function decimalNumber(digits, seed) {
  const out = ["9"];
  for (let i = 1; i < digits; ++i) {
    seed = (seed * 1103515245 + 12345) % 2147483648;
    out.push(String(Math.floor(seed / 65536) % 10));
  }
  return out.join("");
}

// Pastes `number` with the Paste command and waits until the field shows it.
async function pasteNumber(number) {
  await setClipboard(number);
  await clickMenu("menu-edit", "paste");
  await page.waitForFunction(
    (n) => document.getElementById("number").value.length === n,
    {},
    number.length,
  );
}

// Runs `code` with `args` in the page's worker once its script has run (its module is `engine`
// there).
async function inWorker(code, ...args) {
  for (let i = 0; i < 100; ++i) {
    const workers = page.workers();
    if (
      workers.length === 1 &&
      (await workers[0].evaluate(() => typeof engine).catch(() => "")) === "object"
    ) {
      return workers[0].evaluate(code, ...args);
    }
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
  throw new Error("no worker");
}

// The worker starts each job a second late, so that what the test does next happens while the
// job runs, however fast the machine.
const slowWorker = () =>
  inWorker(() => {
    const run = self.onmessage;
    self.onmessage = (event) => setTimeout(() => run(event), 1000);
  });

// A browser without the save-file picker: the results file is a download, into `directory`.
async function downloadsTo(directory) {
  await page.evaluate(() => (window.showSaveFilePicker = undefined));
  const session = await page.createCDPSession();
  await session.send("Browser.setDownloadBehavior", { behavior: "allow", downloadPath: directory });
}

async function waitForFile(directory) {
  for (let i = 0; i < 100; ++i) {
    const files = fs.readdirSync(directory).filter((name) => !name.endsWith(".crdownload"));
    if (files.length) return path.join(directory, files[0]);
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
  throw new Error("no download");
}

// After a download, the page asks whether the file was kept.
const keptQuestionOpen = () => page.$eval("#kept-dialog", (dialog) => dialog.open);
async function answerKept(answer) {
  await page.waitForFunction(() => document.getElementById("kept-dialog").open);
  await page.click(`#kept-dialog button[value=${answer}]`);
  await idle();
}

// Whether leaving the page now would ask first.
const asksOnLeaving = () =>
  page.evaluate(() => {
    const leaving = new Event("beforeunload", { cancelable: true });
    window.dispatchEvent(leaving);
    return leaving.defaultPrevented;
  });

// ---- Tests ------------------------------------------------------------------------------------------

describe("start", () => {
  it("shows the window's first state", async () => {
    assert.equal(await page.title(), "Quorvan");
    assert.equal(
      await page.$eval("link[rel=icon]", (link) => link.getAttribute("href")),
      "favicon.ico",
    );
    const options = await page.$$eval("#base option", (all) => all.map((o) => [o.value, o.text]));
    assert.equal(options.length, 61);
    // The window's " 2进制": a figure space, as wide as a digit, holds the place of the space
    // that an option's text would lose.
    assert.deepEqual(options[0], ["2", "\u20072进制"]);
    assert.deepEqual(options[8], ["10", "10进制"]);
    assert.deepEqual(options[60], ["62", "62进制"]);
    assert.equal(await value("base"), "10");
    assert.deepEqual(await statusFields(), {
      group: "数字不分组显示",
      message: "WELCOME TO USE !",
      info: "",
    });
    assert.equal(await value("number"), "");
    assert.equal(await page.$eval("#group", (box) => box.checked), false);
    assert.equal(await saveAvailable(), false);
    assert.equal(await focused(), "number");
    // The page's metadata, and the manifest that makes it an app with the program's icon.
    const meta = await page.$$eval("meta[name=description], meta[name=theme-color]", (all) =>
      all.map((m) => m.content),
    );
    assert.deepEqual(meta, [
      "2 到 62 进制之间转换实数，整数部分与小数部分任意长，逐位精确",
      "#2a5592",
    ]);
    const manifest = await page.evaluate(async () => {
      const found = await fetch(document.querySelector("link[rel=manifest]").href).then((r) =>
        r.json(),
      );
      const icon = await fetch(found.icons[0].src);
      return [
        found.name,
        found.description,
        found.display,
        icon.headers.get("content-type"),
        (await icon.text()).includes("<svg"),
      ];
    });
    assert.deepEqual(manifest, ["Quorvan", meta[0], "standalone", "image/svg+xml", true]);
    const colours = await page.evaluate(() => ({
      window: getComputedStyle(document.getElementById("window")).backgroundColor,
      number: getComputedStyle(document.getElementById("number")).color,
      clock: getComputedStyle(document.getElementById("clock")).color,
    }));
    assert.deepEqual(colours, {
      window: "rgb(225, 240, 255)",
      number: "rgb(255, 0, 255)",
      clock: "rgb(255, 100, 0)",
    });
  });

  it("takes every label from the module, which refuses a name it does not know", async () => {
    const labels = await page.evaluate(() =>
      [...document.querySelectorAll("[data-text]")].map((element) => element.textContent),
    );
    assert.deepEqual(labels, [
      "Quorvan",
      "文件(F)",
      "保存转换结果(S)",
      "编辑(E)",
      "复制(C)Ctrl+C",
      "粘贴(P)Ctrl+V",
      "帮助(H)",
      "查看帮助(V)",
      "关于Quorvan(A)",
      "撤消(U)",
      "剪切(T)",
      "复制(C)",
      "粘贴(P)",
      "删除(D)",
      "全选(A)",
      "选择进制(B)",
      "数字分组",
      "清除",
      "帮助与说明",
      "关闭",
      "关于 Quorvan",
      "确定",
      "Quorvan",
      "转换结果文件是否已保存？",
      "是(Y)",
      "否(N)",
    ]);
    // The page itself holds no text of the interface.
    assert.doesNotMatch(
      fs.readFileSync(path.join(site, "index.html"), "utf8"),
      /[\u3000-\u9fff\uff00-\uffef]/,
    );
    const unknown = await page.evaluate(() =>
      QuorvanEngine()
        .then((engine) => engine.text("welcom"))
        .then(String, (error) => `error: ${error.message}`),
    );
    assert.match(unknown, /^error: .*'welcom'/);
  });

  it("says so when the module cannot load, and leaves the controls disabled", async () => {
    const without = await browser.newPage();
    await without.setBypassServiceWorker(true);
    try {
      const pageErrors = [];
      without.on("pageerror", (error) => pageErrors.push(error.message));
      await without.setRequestInterception(true);
      without.on("request", (request) =>
        request.url().endsWith("/quorvan_web.js") ? request.abort() : request.continue(),
      );
      await without.goto(url);
      await without.waitForFunction(
        () => document.getElementById("status-message").textContent !== "",
      );
      assert.equal(
        await without.$eval("#status-message", (field) => field.textContent),
        "无法载入转换程序，请使用支持 WebAssembly 的浏览器",
      );
      assert.deepEqual(
        await without.$$eval("#number, #base, #group, #clear", (all) =>
          all.map((control) => control.disabled),
        ),
        [true, true, true, true],
      );
      assert.deepEqual(pageErrors, []);
    } finally {
      await without.close();
    }
  });

  it("shows the local date, time and weekday, and the clock ticks", async () => {
    const clock = await value("clock");
    const fields = /^☆ (\d+)年(\d\d)月(\d\d)日 (\d\d):(\d\d):(\d\d) 星期(.) ☆$/.exec(clock);
    assert.ok(fields, clock);
    const now = await page.evaluate(() => {
      const d = new Date();
      return [d.getFullYear(), d.getMonth() + 1, d.getDate(), d.getDay()];
    });
    assert.deepEqual(fields.slice(1, 4).map(Number), now.slice(0, 3));
    assert.equal(fields[7], "日一二三四五六"[now[3]]);
    await page.waitForFunction(
      (first) => document.getElementById("clock").value !== first,
      { timeout: 3000 },
      clock,
    );
  });
});

describe("typing", () => {
  it("lets only the digits of the base and one point in, beeping and flashing for the rest", async () => {
    await typeNumber("12a3.4.5");
    assert.equal(await value("number"), "123.45");
    assert.equal(await beeps(), 2);
    // A character of two bytes in GBK beeps twice, as in the window; Enter does nothing.
    await page.keyboard.sendCharacter("中");
    await page.keyboard.press("Enter");
    assert.equal(await value("number"), "123.45");
    assert.equal(await beeps(), 4);

    // In base 16 the capital letters up to F are digits, small letters are not.
    await selectBase(16);
    const converted = await value("number");
    await typeNumber("fFg");
    assert.equal(await value("number"), converted + "F");
    // The conversion re-armed the point: one more may be typed, the text then has two and goes.
    await page.keyboard.type(".");
    assert.equal(await value("number"), "");
    assert.equal(await shown("status-message"), "请检查：小数点过多！");
  });

  it("judges what an input method commits like typed keys", async () => {
    await typeNumber("12");
    const session = await page.createCDPSession();
    await session.send("Input.imeSetComposition", {
      text: "3中",
      selectionStart: 2,
      selectionEnd: 2,
    });
    await session.send("Input.insertText", { text: "3中4" });
    assert.equal(await value("number"), "1234");
    assert.equal(await beeps(), 2);
    assert.equal(await shown("status-message"), "WELCOME TO USE !", "no text refused");
  });

  it("undoes an edit with Ctrl+Z, and converts the text that the undo leaves", async () => {
    await typeNumber("12");
    await page.keyboard.press("ArrowLeft");
    await page.keyboard.type("3");
    assert.equal(await value("number"), "132");
    await page.keyboard.down("Control");
    await page.keyboard.press("KeyZ", { commands: ["Undo"] });
    await page.keyboard.up("Control");
    assert.equal(await value("number"), "12");
    await selectBase(16);
    assert.equal(await value("number"), "C");
  });

  it("takes a point again only after Clear", async () => {
    await typeNumber("1.5");
    await page.keyboard.press("Backspace");
    await page.keyboard.press("Backspace");
    await page.keyboard.type(".");
    assert.equal(await value("number"), "1");
    await page.click("#clear");
    await typeNumber("2.5");
    assert.equal(await value("number"), "2.5");
  });
});

describe("the change check and the Paste command", () => {
  it("refuses a pasted text with a foreign character or a second point, and empties the clipboard", async () => {
    await setClipboard("12x4");
    await pasteWithKeys();
    assert.equal(await value("number"), "");
    assert.equal(await shown("status-message"), "请检查：粘贴数据有误！");
    assert.equal(await clipboard(), "");

    await setClipboard("1.5");
    await pasteWithKeys();
    assert.equal(await value("number"), "1.5");
    await page.keyboard.press("End");
    await setClipboard(".7");
    await pasteWithKeys();
    assert.equal(await value("number"), "");
    assert.equal(await shown("status-message"), "请检查：小数点过多！");
  });

  it("replaces the whole text from the menu, checked first", async () => {
    await typeNumber("99");
    for (const [pasted, number, message] of [
      ["12 345.5", "12 345.5", ""],
      ["1A", "", "粘贴数据有误！请检查"],
      ["1.2.3", "", "粘贴小数点过多！请检查"],
      ["7中😀", "", "粘贴数据有误！请检查"], // characters of three and four bytes in UTF-8
      ["777", "777", ""],
    ]) {
      await setClipboard(pasted);
      await clickMenu("menu-edit", "paste");
      // The field may already show the number that the paste leaves: the message tells it ran.
      await page.waitForFunction(
        (n, m) =>
          document.getElementById("number").value === n &&
          document.getElementById("status-message").textContent === m,
        {},
        number,
        message,
      );
      await page.waitForFunction(
        async (text) => (await navigator.clipboard.readText()) === text,
        {},
        message ? "" : pasted,
      );
    }
  });

  it("copies the field's text, group spaces included", async () => {
    await typeNumber("1234567");
    await page.click("#group");
    await idle();
    await clickMenu("menu-edit", "copy");
    await page.waitForFunction(async () => (await navigator.clipboard.readText()) === "1 234 567");
  });
});

describe("base changes", () => {
  it("converts as quorvan-convert does, one leg or two, integers and fractions", async () => {
    const cases = [
      [10, 16, "255.75"],
      [10, 2, "1023.0625"],
      [2, 10, "1010.0101"],
      [7, 62, "6543210.123456"],
      [62, 7, "Zz09.aZ"],
      [36, 3, "QUORVAN.5"],
      [16, 8, ".FF"],
      [5, 5, "43"],
    ];
    for (const [from, to, number] of cases) {
      await page.click("#clear");
      await selectBase(from);
      await typeNumber(number);
      await selectBase(to);
      assertSameText(
        await value("number"),
        convert(from, to, [number])[0],
        `${number} ${from}->${to}`,
      );
      if (from !== to) assert.equal(await shown("status-info"), `${from}进制数转${to}进制数`);
    }
  });

  it("converts at every step of the keyboard through the list", async () => {
    // Each arrow key is a change of the list: an integer goes through every base on the way.
    await typeNumber("123456789");
    await pickBase(14);
    assert.equal(await value("number"), convert(10, 14, ["123456789"])[0]);
    assert.equal(await shown("status-info"), "13进制数转14进制数");
    await pickBase(11);
    assert.equal(await value("number"), convert(10, 11, ["123456789"])[0]);
  });

  it("refuses 0, the point alone and an empty field", async () => {
    await selectBase(16);
    for (const number of ["0", ".", "0.", ""]) {
      await page.click("#clear");
      if (number) await typeNumber(number);
      await selectBase(number === "" ? 8 : 10);
      assert.equal(await value("number"), "");
      assert.equal(await shown("status-message"), "请输入有效数据");
    }
    assert.equal(await saveAvailable(), false, "nothing logged");
  });

  it("groups and ungroups, and keeps grouping across conversions", async () => {
    await typeNumber("1234567.1234567");
    await page.click("#group");
    await idle();
    assert.equal(await value("number"), "1 234 567.123 456 7");
    assert.equal(await value("status-group"), "数字分组显示");
    await selectBase(2);
    assert.equal(await value("number"), convert(10, 2, ["1234567.1234567"], true)[0]);
    await page.click("#group");
    await idle();
    assert.equal(await value("number"), convert(10, 2, ["1234567.1234567"])[0]);
    assert.equal(await value("status-group"), "数字不分组显示");
  });

  it("gives the same digits as quorvan-convert for random numbers typed in", async () => {
    const alphabet = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    let seed = 20261216;
    const random = (n) => {
      seed = (seed * 1103515245 + 12345) % 2147483648;
      return Math.floor(seed / 65536) % n;
    };
    for (let i = 0; i < 24; ++i) {
      const from = 2 + random(61);
      let to = 2 + random(61);
      if (to === from) to = from === 10 ? 16 : 10;
      let number = alphabet[1 + random(from - 1)];
      for (let n = random(40); n > 0; --n) number += alphabet[random(from)];
      if (random(2)) {
        number += ".";
        for (let n = 1 + random(20); n > 0; --n) number += alphabet[random(from)];
      }
      await page.click("#clear");
      await selectBase(from);
      await typeNumber(number);
      await selectBase(to);
      assertSameText(
        await value("number"),
        convert(from, to, [number])[0],
        `${number} ${from}->${to}`,
      );
    }
  });
});

describe("Clear and Esc", () => {
  it("empty the field and the message, and leave the base and the grouping alone", async () => {
    await typeNumber("12");
    await page.click("#group");
    await idle();
    await selectBase(16);
    await typeNumber("x");
    await setClipboard("1.2.3");
    await clickMenu("menu-edit", "paste");
    await page.waitForFunction(() => document.getElementById("status-message").textContent !== "");
    await typeNumber("5");

    await page.focus("#base");
    await page.keyboard.press("Escape");
    assert.equal(await value("number"), "");
    assert.deepEqual(await statusFields(), {
      group: "数字分组显示",
      message: "",
      info: "清除数据",
    });
    assert.equal(await value("base"), "16");
    assert.equal(await page.$eval("#group", (box) => box.checked), true);

    await typeNumber("A");
    await page.click("#clear");
    assert.equal(await value("number"), "");
  });
});

describe("results file", () => {
  it("saves every conversion since the last save in GBK with CR LF, then asks no more on leaving", async () => {
    const directory = fs.mkdtempSync(path.join(os.tmpdir(), "quorvan-download-"));
    await downloadsTo(directory);
    await typeNumber("255");
    await selectBase(16);
    await page.click("#group");
    await idle();
    await typeNumber("ABCDE");
    await selectBase(2);
    assert.equal(await saveAvailable(), true);

    await clickMenu("menu-file", "save");
    const file = fs.readFileSync(await waitForFile(directory));
    await answerKept("yes");
    const clock = /^ 转换日期:\t (☆ .* ☆)\r\n/.exec(new TextDecoder("gbk").decode(file));
    assert.ok(clock, "the date line");
    const binary = convert(16, 2, ["FFABCDE"], true)[0];
    const expected = gbkBytes(
      ` 转换日期:\t ${clock[1]}\n 转换结果:\n\n` +
        " 10进制数:\n255\n 转16进制数:\nFF\n\n" +
        ` 16进制数:\nFFABCDE\n 转2进制数:\n${binary}\n\n`,
    );
    assert.deepEqual(
      file,
      Buffer.from(expected.toString("latin1").replace(/\n/g, "\r\n"), "latin1"),
    );
    assert.equal(await saveAvailable(), false);
    fs.rmSync(directory, { recursive: true });

    // Nothing unsaved: the page goes without a question.
    let asked = false;
    page.on("dialog", () => (asked = true));
    await page.reload();
    assert.equal(asked, false);
  });

  it("saves through the browser's save-file picker, and keeps the log when the user cancels it", async () => {
    await typeNumber("255");
    await selectBase(16);
    // The picker as the browser gives it, here one whose user cancels and then saves.
    await page.evaluate(() => {
      window.cancelPicker = true;
      window.showSaveFilePicker = async (options) => {
        window.pickerOptions = options;
        if (window.cancelPicker)
          throw new DOMException("The user aborted a request.", "AbortError");
        const bytes = [];
        return {
          createWritable: async () => ({
            write: async (data) =>
              bytes.push(...new Uint8Array(data instanceof Blob ? await data.arrayBuffer() : data)),
            close: async () => (window.savedBytes = bytes),
          }),
        };
      };
    });
    const before = await statusFields();
    await clickMenu("menu-file", "save");
    await page.waitForFunction(() => window.pickerOptions);
    await idle();
    assert.equal(await page.evaluate(() => window.savedBytes), undefined);
    assert.equal(await saveAvailable(), true, "cancelled: the log stays");
    assert.deepEqual(await statusFields(), before);
    assert.equal(await asksOnLeaving(), true, "cancelled: the question on leaving stays");

    await page.evaluate(() => (window.cancelPicker = false));
    await clickMenu("menu-file", "save");
    await page.waitForFunction(() => window.savedBytes);
    const { saved, name } = await page.evaluate(() => ({
      saved: window.savedBytes,
      name: window.pickerOptions.suggestedName,
    }));
    assert.equal(name, "转换结果.txt");
    const file = new TextDecoder("gbk").decode(Uint8Array.from(saved));
    assert.match(
      file,
      /^ 转换日期:\t ☆ .* ☆\r\n 转换结果:\r\n\r\n 10进制数:\r\n255\r\n 转16进制数:\r\nFF\r\n\r\n$/,
    );
    assert.equal(await saveAvailable(), false);
    assert.equal(await asksOnLeaving(), false);
  });

  it("keeps the log after a download until the user says the file was kept", async () => {
    const directory = fs.mkdtempSync(path.join(os.tmpdir(), "quorvan-download-"));
    await downloadsTo(directory);
    await typeNumber("255");
    await selectBase(16);
    const before = await statusFields();
    const expected =
      /^ 转换日期:\t ☆ .* ☆\r\n 转换结果:\r\n\r\n 10进制数:\r\n255\r\n 转16进制数:\r\nFF\r\n\r\n$/;
    // Each download's text; the file then goes, so that the next one can be seen come.
    const saved = async () => {
      const file = await waitForFile(directory);
      const text = new TextDecoder("gbk").decode(fs.readFileSync(file));
      fs.rmSync(file);
      return text;
    };

    // Not kept, by Esc, by 否 and by its letter: the log, Save and the question on leaving stay.
    const notKept = [
      () => page.keyboard.press("Escape"),
      () => page.click("#kept-dialog button[value=no]"),
      () => page.keyboard.press("KeyN"),
    ];
    for (let i = 0; i < notKept.length; ++i) {
      await clickMenu("menu-file", "save");
      assert.match(await saved(), expected);
      assert.equal(await saveAvailable(), true, `asked ${i}: the log stays`);
      assert.equal(await asksOnLeaving(), true, `asked ${i}: leaving asks`);
      await page.waitForFunction(() => document.getElementById("kept-dialog").open);
      const question = await page.evaluate(() => ({
        text: document.getElementById("kept-question").textContent,
        focused: document.activeElement.value,
      }));
      assert.deepEqual(question, { text: "转换结果文件是否已保存？", focused: "yes" });
      await notKept[i]();
      await idle();
      assert.equal(await keptQuestionOpen(), false);
      assert.equal(await saveAvailable(), true, `not kept ${i}: the log stays`);
      assert.equal(await asksOnLeaving(), true, `not kept ${i}: leaving asks`);
      assert.deepEqual(await statusFields(), before);
    }

    // Kept, by 是's letter: the log is saved.
    await clickMenu("menu-file", "save");
    assert.match(await saved(), expected);
    await page.waitForFunction(() => document.getElementById("kept-dialog").open);
    await page.keyboard.press("KeyY");
    await idle();
    assert.equal(await keptQuestionOpen(), false);
    assert.equal(await saveAvailable(), false);
    assert.equal(await asksOnLeaving(), false);
    assert.equal(await value("number"), "FF");
    fs.rmSync(directory, { recursive: true });
  });

  it("asks before the page goes while conversions are unsaved", async () => {
    await typeNumber("7");
    await selectBase(8);
    let asked = null;
    page.removeAllListeners("dialog");
    page.on("dialog", async (dialog) => {
      asked = dialog.type();
      await dialog.dismiss();
    });
    await page.click("#number"); // the browser asks only after the user has touched the page
    await page.evaluate(() => location.reload()).catch(() => {});
    for (let i = 0; i < 50 && !asked; ++i) await new Promise((resolve) => setTimeout(resolve, 100));
    assert.equal(asked, "beforeunload");
    assert.equal(await value("number"), "7", "staying keeps the number");
  });
});

describe("Help and About", () => {
  it("show the usage text and the version in dialogs, and give the focus back when they close", async () => {
    await typeNumber("42");
    await alt("h");
    await page.keyboard.press("KeyV");
    const help = await value("help-text");
    assert.ok(
      help.startsWith("1.   本软件用于2进制到62进制之间实数的相互转换。\n\n"),
      help.slice(0, 40),
    );
    assert.ok(help.endsWith("\n" + " ".repeat(45) + "谢谢使用！"));
    await page.keyboard.press("Escape");
    assert.equal(await page.$eval("#help-dialog", (d) => d.open), false);
    assert.equal(await focused(), "number");
    await page.keyboard.type("1");
    assert.equal(await value("number"), "421", "Esc closed the dialog and cleared nothing");

    // With the mouse, from the base list: the focus goes back to the list.
    await page.focus("#base");
    await clickMenu("menu-help", "about");
    assert.equal(await page.$eval("#about-version", (e) => e.textContent), "Quorvan 5.5.0.3 版");
    await page.click("#about-dialog button");
    assert.equal(await page.$eval("#about-dialog", (d) => d.open), false);
    assert.equal(await focused(), "base");
    assert.equal(await value("number"), "421");
  });
});

describe("the keyboard", () => {
  // The window's tab order, after the page's menu bar.
  const order = [
    "menu-file",
    "number",
    "base",
    "group",
    "clear",
    "clock",
    "status-group",
    "status-info",
    "status-message",
  ];

  // Tab (or Shift+Tab) until the focus is on one of the page's controls again: after the last
  // control, the browser may take the focus out of the page for one key.
  async function tabFrom(id, backward) {
    await page.focus(`#${id}`);
    for (let i = 0; i < 2; ++i) {
      if (backward) await shiftTab();
      else await page.keyboard.press("Tab");
      const now = await focused();
      if (now !== "BODY") return now;
    }
    return "BODY";
  }

  it("moves with Tab and Shift+Tab from every control to the next, round the whole order", async () => {
    for (let i = 0; i < order.length; ++i) {
      assert.equal(
        await tabFrom(order[i], false),
        order[(i + 1) % order.length],
        `Tab from ${order[i]}`,
      );
      const before = order[(i + order.length - 1) % order.length];
      assert.equal(await tabFrom(order[i], true), before, `Shift+Tab from ${order[i]}`);
    }
    // The menu bar is one stop: the title that had the focus last.
    await page.focus("#number");
    await alt("h");
    await page.keyboard.press("Escape");
    assert.equal(await focused(), "menu-help");
    await page.keyboard.press("Escape");
    assert.equal(await focused(), "number");
    await shiftTab();
    assert.equal(await focused(), "menu-help");
  });

  it("reaches the clock line and the status fields, each with its text selected to copy", async () => {
    await typeNumber("255");
    await selectBase(16);
    await setClipboard("1x");
    await pasteWithKeys(); // refused: a message in the middle field
    await page.focus("#clear");
    for (const id of ["clock", "status-group", "status-info", "status-message"]) {
      await page.keyboard.press("Tab");
      assert.equal(await focused(), id);
      const text = () => page.$eval(`#${id}`, (field) => field.value ?? field.textContent);
      const before = await text();
      await setClipboard("-");
      await page.keyboard.down("Control");
      await page.keyboard.press("KeyC", { commands: ["Copy"] });
      await page.keyboard.up("Control");
      // The clock line may tick between the reading and the copy: either second is its text.
      assert.ok([before, await text()].includes(await clipboard()), id);
    }
    assert.deepEqual(await statusFields(), {
      group: "数字不分组显示",
      message: "请检查：粘贴数据有误！",
      info: "10进制数转16进制数",
    });
    // The clock line keeps its selection over a tick.
    await page.focus("#clear");
    await page.keyboard.press("Tab");
    await new Promise((resolve) => setTimeout(resolve, 1100));
    await setClipboard("-");
    const clockBefore = await value("clock");
    await page.keyboard.down("Control");
    await page.keyboard.press("KeyC", { commands: ["Copy"] });
    await page.keyboard.up("Control");
    assert.ok(
      [clockBefore, await value("clock")].includes(await clipboard()),
      "a tick keeps the selection",
    );
    await page.keyboard.press("Tab");
    await page.keyboard.press("Tab");
    await page.keyboard.press("Tab");
    // The focus gone, the text is shown unselected.
    await page.keyboard.press("Tab");
    assert.equal(await page.evaluate(() => getSelection().toString()), "");
    await page.focus("#status-message");
    await page.keyboard.press("Escape");
    assert.deepEqual(
      [await value("number"), await shown("status-info")],
      ["", "清除数据"],
      "Esc clears from a status field too",
    );
  });

  it("takes Enter on the base list for nothing; Space and Alt+Down open the list", async () => {
    await typeNumber("255");
    const before = await statusFields();
    const listOpen = () => page.$eval("#base", (list) => list.matches(":open"));
    await page.focus("#base");
    await page.keyboard.press("Enter");
    await idle();
    assert.equal(await listOpen(), false, "Enter opens nothing");
    assert.deepEqual(
      [await value("base"), await value("number"), await statusFields()],
      ["10", "255", before],
    );
    // The list is closed: the next arrow picks the next base at once.
    await page.keyboard.press("ArrowDown");
    await idle();
    assert.deepEqual(
      [await value("base"), await value("number")],
      ["11", convert(10, 11, ["255"])[0]],
    );

    await page.keyboard.press("Space");
    assert.equal(await listOpen(), true, "Space opens it");
    await page.keyboard.press("ArrowDown");
    await page.keyboard.press("Enter");
    await idle();
    assert.equal(await listOpen(), false);
    assert.deepEqual(
      [await value("base"), await value("number")],
      ["12", convert(10, 12, ["255"])[0]],
    );
    await chord("Alt+ArrowDown");
    assert.equal(await listOpen(), true, "Alt+Down opens it");
    await page.keyboard.press("Escape");
    assert.equal(await listOpen(), false);
    assert.equal(await value("base"), "12");
  });

  it("does all of it without a mouse: type, pick a base, group, clear, save, help", async () => {
    const directory = fs.mkdtempSync(path.join(os.tmpdir(), "quorvan-download-"));
    await downloadsTo(directory);
    await page.keyboard.type("65535");
    await alt("b");
    assert.equal(await focused(), "base");
    for (let i = 0; i < 6; ++i) {
      await page.keyboard.press("ArrowDown");
      await idle();
    }
    assert.equal(await value("number"), "FFFF");
    assert.equal(await shown("status-info"), "15进制数转16进制数");
    await page.keyboard.press("Tab");
    await page.keyboard.press("Space");
    await idle();
    assert.equal(await value("number"), "F FFF");
    await page.keyboard.press("Tab");
    assert.equal(await focused(), "clear");
    await page.keyboard.press("Space");
    assert.equal(await value("number"), "");
    assert.equal(await shown("status-info"), "清除数据");
    for (let i = 0; i < 3; ++i) await shiftTab();
    assert.equal(await focused(), "number");
    await page.keyboard.type("7");

    await alt("f");
    assert.equal(await focused(), "save");
    await page.keyboard.press("KeyS");
    const file = new TextDecoder("gbk").decode(fs.readFileSync(await waitForFile(directory)));
    assert.match(file, /\r\n 转16进制数:\r\nFFFF\r\n\r\n$/);
    await page.waitForFunction(() => document.getElementById("kept-dialog").open);
    await page.keyboard.press("Enter"); // on 是
    await idle();
    assert.equal(await saveAvailable(), false);
    assert.equal(await focused(), "number");
    fs.rmSync(directory, { recursive: true });

    await alt("h");
    await page.keyboard.press("KeyV");
    assert.equal(await page.$eval("#help-dialog", (d) => d.open), true);
    await page.keyboard.press("Escape");
    assert.equal(await focused(), "number");
    await page.keyboard.type("8");
    assert.equal(await value("number"), "78");
  });
});

describe("the menu bar", () => {
  const openMenu = () =>
    page.evaluate(() => document.querySelector("[aria-expanded=true]")?.id ?? null);

  it("opens a menu with Alt and its letter on its first item; the arrows go round the menus", async () => {
    // [keys, the menu open after them, the focused element]
    const steps = [
      [["Alt+f"], "menu-file", "save"], // Save is greyed but takes the focus, as in the window
      [["ArrowRight"], "menu-edit", "copy"],
      [["ArrowDown"], "menu-edit", "paste"],
      [["ArrowDown"], "menu-edit", "copy"],
      [["ArrowRight"], "menu-help", "view-help"],
      [["ArrowRight"], "menu-file", "save"],
      [["ArrowLeft"], "menu-help", "view-help"],
      [["Escape"], null, "menu-help"],
      [["ArrowLeft"], null, "menu-edit"],
      [["ArrowDown"], "menu-edit", "copy"],
      [["Escape", "Escape"], null, "number"],
      [["Alt+h", "ArrowRight"], "menu-file", "save"],
      [["Alt+h", "ArrowUp"], "menu-help", "about"],
      [["Tab"], null, "number"],
      [["Alt+f", "s"], null, "number"], // a greyed item's letter closes the menu, as in the window
      [["Alt+e", "Alt+b"], null, "base"],
    ];
    await page.keyboard.type("5");
    for (const [keys, menu, element] of steps) {
      for (const key of keys) {
        if (key.startsWith("Alt+")) await alt(key.slice(4));
        else await page.keyboard.press(key);
      }
      assert.deepEqual([await openMenu(), await focused()], [menu, element], keys.join(" "));
    }
    assert.equal(await value("number"), "5", "no key of the menus reached the field");
    assert.equal(await beeps(), 0);
  });

  it("opens with the mouse, follows it across the titles and closes on a click outside", async () => {
    await page.click("#menu-file");
    assert.equal(await openMenu(), "menu-file");
    await page.hover("#menu-help");
    assert.equal(await openMenu(), "menu-help");
    await page.click("#number");
    assert.equal(await openMenu(), null);
    // A greyed item does nothing and leaves its menu open.
    await page.click("#menu-file");
    await page.click("#save");
    assert.equal(await openMenu(), "menu-file");
  });
});

describe("the number field", () => {
  // The field's selection: its ends and, for "backward", the caret at the start.
  const selection = () =>
    page.$eval("#number", (f) => [f.selectionStart, f.selectionEnd, f.selectionDirection]);
  // Columns on a line, lines in view, and where the view draws a column's left edge and a line's
  // middle, on the page.
  const geometry = () =>
    page.$eval("#number", (field) => {
      const view = field.querySelector(".field-view");
      const row = field.querySelector(".field-lines > div");
      const rowBox = row.getBoundingClientRect();
      const viewBox = view.getBoundingClientRect();
      return {
        columns: row.textContent.length,
        lines: Math.floor((view.clientHeight - 4) / 16),
        left: rowBox.left,
        top: viewBox.top + view.clientTop + 2 - view.scrollTop,
        column: rowBox.width / row.textContent.length,
      };
    });
  const at = (g, column, line) => ({
    x: g.left + (column + 0.3) * g.column,
    y: g.top + line * 16 + 8,
  });
  const digits = (n) => Array.from({ length: n }, (_, i) => String(i % 10)).join("");

  it("keeps the program's own writes out of its one undo, as the window's field does", async () => {
    // [typed, the program's write, the field then, the way back, the field after it]
    const cases = [
      ["255", () => selectBase(11), "212", () => selectBase(10), "255"],
      ["255", () => page.keyboard.press("Escape"), "", null, ""],
      [
        "2555",
        () => page.click("#group").then(idle),
        "2 555",
        () => page.click("#group").then(idle),
        "2555",
      ],
    ];
    for (const [typed, write, written, back, after] of cases) {
      await page.reload();
      await page.waitForSelector("html[data-ready]");
      await typeNumber(typed);
      await write();
      await page.focus("#number");
      for (const keys of ["Control+KeyZ", "Control+Shift+KeyZ", "Control+KeyY"]) {
        await chord(keys);
        assert.equal(await value("number"), written, `${typed}, then ${keys}`);
      }
      await chord("Shift+F10");
      assert.equal(
        await page.$eval("[data-command=undo]", (item) => item.getAttribute("aria-disabled")),
        "true",
      );
      await page.keyboard.press("Escape");
      assert.equal(await value("number"), written, "Esc closes the menu only");
      if (back) await back();
      assert.equal(await value("number"), after);
      assert.equal(await beeps(), 0);
    }
    // The user's own edit undoes, and undoing the undo redoes it; Ctrl+Y does nothing.
    await page.click("#clear");
    await typeNumber("12");
    await page.keyboard.press("ArrowLeft");
    await page.keyboard.type("3");
    for (const [keys, shown] of [
      ["Control+KeyZ", "12"],
      ["Control+Shift+KeyZ", "132"],
      ["Control+KeyY", "132"],
      ["Control+KeyZ", "12"],
    ]) {
      await chord(keys);
      assert.equal(await value("number"), shown, keys);
    }
  });

  it("moves the caret and the selection with the window's keys", async () => {
    const n = 2000;
    await setClipboard(digits(n));
    await pasteWithKeys();
    const { columns: c, lines } = await geometry();
    assert.ok(c > 10 && lines > 2 && n > (lines + 2) * c, `${c} columns, ${lines} lines`);
    const last = Math.floor(n / c);
    // [keys, the selection after them]
    const cases = [
      [["Control+Home"], [0, 0]],
      [["Control+End"], [n, n]],
      [
        ["Control+Home", "End"],
        [c, c],
      ],
      [
        ["Control+Home", "End", "Home"],
        [0, 0],
      ],
      [
        ["Control+Home", "ArrowRight", "ArrowDown", "ArrowDown"],
        [2 * c + 1, 2 * c + 1],
      ],
      [
        ["Control+Home", "ArrowDown", "ArrowRight", "ArrowUp"],
        [1, 1],
      ],
      [
        ["Control+Home", "PageDown"],
        [lines * c, lines * c],
      ],
      [
        ["Control+End", "PageUp"],
        [(last - lines) * c + (n % c), (last - lines) * c + (n % c)],
      ],
      [
        ["Control+Home", "ArrowRight", "Shift+ArrowRight", "Shift+ArrowRight"],
        [1, 3, "forward"],
      ],
      [
        ["Control+Home", "ArrowDown", "Shift+ArrowUp"],
        [0, c, "backward"],
      ],
      [
        ["Control+End", "Shift+Home"],
        [n - (n % c), n, "backward"],
      ],
      [
        ["Control+Home", "Shift+PageDown"],
        [0, lines * c, "forward"],
      ],
      [
        ["Control+Home", "Control+Shift+End"],
        [0, n, "forward"],
      ],
      [
        ["Control+End", "Control+Shift+Home"],
        [0, n, "backward"],
      ],
      [["Control+KeyA"], [0, n, "forward"]],
      [
        ["Control+Home", "Shift+End", "ArrowLeft"],
        [0, 0],
      ],
      [
        ["Control+Home", "Shift+End", "ArrowRight"],
        [c, c],
      ],
    ];
    for (const [keys, [start, end, direction = "forward"]] of cases) {
      for (const key of keys) await chord(key);
      assert.deepEqual(await selection(), [start, end, direction], keys.join(" "));
    }
    assert.equal(await value("number"), digits(n), "no key changed the text");
  });

  it("edits and uses the clipboard with the window's keys", async () => {
    const number = "12 345 678";
    // [keys, the text after them, the clipboard after them ("-" as it was), beeps]
    const cases = [
      [["End", "Backspace"], "12 345 67", "-", 0],
      [["Home", "Delete"], "2 345 678", "-", 0],
      [["Home", "Shift+End", "Control+KeyX"], "", number, 0],
      [["Home", "Shift+ArrowRight", "Control+KeyC"], number, "1", 0],
      [["Home", "Shift+ArrowRight", "Control+Insert"], number, "1", 0],
      [["Home", "Shift+ArrowRight", "Control+Shift+KeyC"], number, "1", 0],
      [["Home", "Shift+ArrowRight", "Shift+Delete"], "2 345 678", "1", 0],
      [["Home", "Shift+ArrowRight", "Control+Shift+KeyX"], "2 345 678", "1", 0],
      [["Home", "Shift+Delete"], number, "-", 0],
      [["Home", "Control+Shift+Delete"], "2 345 678", "-", 0],
      [["Home", "Control+KeyV"], "-12 345 678", "-", 0],
      [["End", "Shift+Insert"], "12 345 678-", "-", 0],
      [["Home", "Shift+ArrowRight", "5"], "52 345 678", "-", 0],
      [["End", "Control+ArrowLeft", "Backspace"], "12 345678", "-", 0],
      [["Home", "Control+ArrowRight", "Delete"], "12 45 678", "-", 0],
      [["End", "Control+Backspace"], number, "-", 1],
      [["End", "Control+KeyH"], "12 345 67", "-", 0],
      [["End", "Enter"], number, "-", 0],
      [["End", "Shift+ArrowLeft", "Shift+ArrowLeft", "Backspace", "Control+KeyZ"], number, "-", 0],
    ];
    for (const [keys, after, copied, beepsAfter] of cases) {
      await page.click("#clear");
      await setClipboard(number);
      await pasteWithKeys();
      await setClipboard("9");
      const before = await beeps();
      for (const key of keys) await chord(key);
      const label = keys.join(" ");
      assert.equal(await value("number"), after.replace("-", "9"), label);
      assert.equal(await clipboard(), copied === "-" ? "9" : copied, label);
      assert.equal((await beeps()) - before, beepsAfter, label);
    }
  });

  it("places the caret and selects with the mouse, and scrolls with the wheel and the scroll bar", async () => {
    const n = 3000;
    await setClipboard(digits(n));
    await pasteWithKeys();
    await chord("Control+Home");
    const g = await geometry();
    const click = async (column, line, options) => {
      const { x, y } = at(g, column, line);
      await page.mouse.click(x, y, options);
    };
    await click(5, 1);
    assert.deepEqual(await selection(), [g.columns + 5, g.columns + 5, "forward"]);
    // The caret is drawn at the left edge of the digit after it, on its line.
    const [caret, digit, line] = await page.evaluate(() => {
      const row = document.querySelectorAll("#number .field-lines > div")[1];
      const range = document.createRange();
      range.setStart(row.firstChild, 5);
      range.setEnd(row.firstChild, 6);
      const caretBox = document.querySelector("#number .field-caret").getBoundingClientRect();
      return [
        caretBox.toJSON(),
        range.getBoundingClientRect().toJSON(),
        row.getBoundingClientRect().toJSON(),
      ];
    });
    assert.ok(
      Math.abs(caret.left - digit.left) < 1 && Math.abs(caret.top - line.top) < 1,
      JSON.stringify([caret, digit]),
    );
    await page.keyboard.down("Shift");
    await click(2, 0);
    await page.keyboard.up("Shift");
    assert.deepEqual(await selection(), [2, g.columns + 5, "backward"], "Shift+click");
    const from = at(g, 1, 0);
    const to = at(g, 3, 2);
    await page.mouse.move(from.x, from.y);
    await page.mouse.down();
    await page.mouse.move(to.x, to.y, { steps: 4 });
    await page.mouse.up();
    assert.deepEqual(await selection(), [1, 2 * g.columns + 3, "forward"], "drag");
    await page.keyboard.type("7");
    assert.equal(
      await value("number"),
      "0" + "7" + digits(n).slice(2 * g.columns + 3),
      "typed over the selection",
    );

    // A drag below the field keeps selecting as the view scrolls down.
    await chord("Control+KeyA");
    await pasteWithKeys();
    await chord("Control+Home");
    await click(0, 0);
    await page.mouse.down();
    await page.mouse.move(from.x, g.top + 16 * g.lines + 60);
    await new Promise((resolve) => setTimeout(resolve, 400));
    await page.mouse.up();
    const [, end] = await selection();
    assert.ok(end > (g.lines + 2) * g.columns, `the selection went on below the view: ${end}`);

    // The wheel and the scroll bar scroll the view; a click lands on the line under it.
    await chord("Control+KeyA");
    await pasteWithKeys();
    await chord("Control+Home");
    for (const scroll of ["wheel", "scroll bar"]) {
      await chord("Control+Home");
      const box = await page.$eval("#number .field-view", (view) => {
        const r = view.getBoundingClientRect();
        return {
          right: r.right,
          top: r.top,
          bottom: r.bottom,
          bar: view.offsetWidth - view.clientWidth,
        };
      });
      if (scroll === "wheel") {
        await page.mouse.move(from.x, from.y);
        await page.mouse.wheel({ deltaY: 160 });
      } else {
        assert.ok(box.bar >= 4, "the view has a scroll bar");
        await page.mouse.move(box.right - box.bar / 2, box.top + 6);
        await page.mouse.down();
        await page.mouse.move(box.right - box.bar / 2, box.top + 40, { steps: 4 });
        await page.mouse.up();
      }
      const top = await page.evaluate(async () => {
        const view = document.querySelector("#number .field-view");
        const frame = () => new Promise((resolve) => requestAnimationFrame(resolve));
        // Until it has scrolled and come to rest.
        let last = -1;
        for (let i = 0; i < 120 && (view.scrollTop === 0 || view.scrollTop !== last); ++i) {
          last = view.scrollTop;
          await frame();
        }
        return view.scrollTop;
      });
      const firstShown = await page.$eval("#number .field-lines > div", (row) => row.textContent);
      const firstLine = Math.floor(top / 16);
      assert.equal(
        firstShown,
        digits(n).slice(firstLine * g.columns, (firstLine + 1) * g.columns),
        scroll,
      );
      await page.mouse.click(at(g, 4, 0).x, g.top - top + 16 * (firstLine + 1) + 8);
      assert.deepEqual(
        await selection(),
        [(firstLine + 1) * g.columns + 4, (firstLine + 1) * g.columns + 4, "forward"],
        scroll,
      );
    }
  });

  it("selects a run of digits with a double click and takes a dropped text as an edit", async () => {
    await typeNumber("1234567");
    await page.click("#group");
    await idle();
    const g = await page.$eval("#number .field-lines > div", (row) => {
      const r = row.getBoundingClientRect();
      return { left: r.left, y: r.top + 8, column: r.width / row.textContent.length };
    });
    await page.mouse.click(g.left + 3.5 * g.column, g.y, { count: 2 });
    assert.deepEqual(await selection(), [2, 5, "forward"], "the run 234 of 1 234 567");

    const cdp = await page.createCDPSession();
    // [dropped text, column, the field after, the message]
    for (const [text, column, after, message] of [
      ["89", 1, "189 234 567", "WELCOME TO USE !"],
      ["8x", 0, "", "请检查：粘贴数据有误！"],
    ]) {
      const x = g.left + (column + 0.1) * g.column;
      const data = { items: [{ mimeType: "text/plain", data: text }], dragOperationsMask: 1 };
      for (const type of ["dragEnter", "dragOver", "drop"]) {
        await cdp.send("Input.dispatchDragEvent", { type, x, y: g.y, data });
      }
      assert.equal(await value("number"), after, text);
      assert.equal(await shown("status-message"), message, text);
    }
  });

  it("has the window's context menu, from the mouse and from the keyboard", async () => {
    await typeNumber("123");
    const menu = () =>
      page.$$eval("#number [role=menuitem]", (items) =>
        items.map(
          (item) =>
            `${item.textContent}${item.getAttribute("aria-disabled") === "true" ? "-" : "+"}`,
        ),
      );
    const row = await page.$eval("#number .field-lines > div", (r) => {
      const box = r.getBoundingClientRect();
      return { x: box.left + 2, y: box.top + 8 };
    });
    // A click below the last line lands on it.
    await page.keyboard.press("End");
    await page.mouse.click(row.x, row.y + 60);
    assert.deepEqual(await selection(), [0, 0, "forward"]);
    await page.keyboard.press("End");
    await page.mouse.click(row.x, row.y, { button: "right" });
    assert.deepEqual(await menu(), [
      "撤消(U)+",
      "剪切(T)-",
      "复制(C)-",
      "粘贴(P)+",
      "删除(D)-",
      "全选(A)+",
    ]);
    assert.equal(await page.$eval("#number .field-menu", (m) => m.hidden), false);
    // [the item, by its letter, the field after it, the clipboard after it]
    await setClipboard("9");
    for (const [letter, after, copied] of [
      ["a", "123", "9"],
      ["c", "123", "123"],
      ["d", "", "123"],
      ["u", "123", "123"],
      ["t", "", "123"],
      ["p", "123", "123"],
    ]) {
      if (await page.$eval("#number .field-menu", (m) => m.hidden)) await chord("Shift+F10");
      await page.keyboard.press(`Key${letter.toUpperCase()}`);
      await page.waitForFunction((n) => document.getElementById("number").value === n, {}, after);
      assert.equal(await clipboard(), copied, letter);
      assert.equal(await focused(), "number", letter);
    }
    assert.deepEqual(await selection(), [3, 3, "forward"]);
    await chord("Control+KeyA");
    await chord("Shift+F10");
    assert.deepEqual(await menu(), [
      "撤消(U)+",
      "剪切(T)+",
      "复制(C)+",
      "粘贴(P)+",
      "删除(D)+",
      "全选(A)-",
    ]);
    await page.mouse.click(5, 5);
    assert.equal(
      await page.$eval("#number .field-menu", (m) => m.hidden),
      true,
      "a click elsewhere closes it",
    );
  });

  it("takes its menu's keys as the window's menus do: a letter with Shift or Alt too, a greyed one closes it", async () => {
    await typeNumber("123");
    const open = () => page.$eval("#number .field-menu", (m) => !m.hidden);
    // [keys in the open menu, the menu open after them, the selection after them]
    for (const [keys, stillOpen, after] of [
      [["Shift+KeyA"], false, [0, 3]],
      [["Alt+KeyA"], false, [0, 3]],
      [["KeyT"], false, [3, 3]], // 剪切, greyed without a selection
      [["KeyQ"], true, [3, 3]], // no item has it
      [["End", "Enter"], false, [0, 3]],
      [["ArrowDown", "ArrowDown", "Space"], false, [3, 3]], // 复制, greyed
      [["Home", "ArrowUp", "Enter"], false, [0, 3]], // round to the last
    ]) {
      await page.keyboard.press("End");
      await chord("Shift+F10");
      for (const key of keys) await chord(key);
      const label = keys.join(" ");
      assert.equal(await open(), stillOpen, label);
      assert.deepEqual(await selection(), [...after, "forward"], label);
      if (stillOpen) await page.keyboard.press("Escape");
      assert.equal(await focused(), "number", label);
    }
    assert.equal(await value("number"), "123");
    assert.equal(await beeps(), 0);
  });

  it("places the caret with a tap on a phone, and scrolls with the finger", async () => {
    await page.setViewport({ width: 390, height: 844, isMobile: true, hasTouch: true });
    await setClipboard(digits(3000));
    await pasteWithKeys();
    await chord("Control+Home");
    await page.focus("#base"); // a tap brings the focus back
    const g = await geometry();
    const { x, y } = at(g, 3, 1);
    await page.touchscreen.tap(x, y);
    assert.equal(await focused(), "number");
    assert.deepEqual(await selection(), [g.columns + 3, g.columns + 3, "forward"]);
    // A swipe up scrolls the view and moves no caret.
    await page.touchscreen.touchStart(x, y + 60);
    await page.touchscreen.touchMove(x, y - 40);
    await page.touchscreen.touchEnd();
    await page.waitForFunction(() => document.querySelector("#number .field-view").scrollTop > 0);
    assert.deepEqual(await selection(), [g.columns + 3, g.columns + 3, "forward"]);
  });

  it("fits a phone's keyboard to the base", async () => {
    for (const [base, mode, capitals] of [
      [16, "text", "characters"],
      [62, "text", "off"],
      [2, "decimal", "off"],
    ]) {
      await selectBase(base);
      const input = await page.$eval("#number textarea", (t) => [
        t.inputMode,
        t.getAttribute("autocapitalize"),
      ]);
      assert.deepEqual(input, [mode, capitals], String(base));
    }
  });
});

describe("while a conversion runs", () => {
  it("takes the keys typed at once after a base pick, with an empty field or not", async () => {
    // [the field before, the keys typed after the pick, ms between them, what the field shows]
    const cases = [
      ["", "88", 0, "88"],
      ["255", "8.8", 0, convert(10, 9, ["255"])[0] + "8.8"],
      ["255", "8.8", 60, convert(10, 9, ["255"])[0] + "8.8"],
    ];
    for (const [before, typed, delay, after] of cases) {
      await page.reload();
      await page.waitForSelector("html[data-ready]");
      await page.keyboard.type(before);
      await alt("b");
      await page.keyboard.press("ArrowUp"); // base 9, converting when the field holds a number
      await shiftTab();
      await page.keyboard.type(typed, { delay });
      await idle();
      assert.equal(await value("number"), after, `${before} then ${typed}, ${delay} ms apart`);
      assert.equal(await value("base"), "9");
      assert.equal(await beeps(), 0);
    }
  });

  it("takes the keys typed at once after a click into the field, while a job runs or not", async () => {
    // [what starts a job (none: the click comes first thing), the keys, what the field shows]
    const cases = [
      [null, "1.5", "1.5"],
      ["pick", "88", convert(10, 9, ["255"])[0] + "88"],
      ["group", "7", "2 5557"],
    ];
    for (const [job, typed, after] of cases) {
      await page.reload();
      await page.waitForSelector("html[data-ready]");
      if (job) {
        await page.keyboard.type(job === "group" ? "2555" : "255");
        await slowWorker();
        if (job === "pick") await page.select("#base", "9");
        else await page.click("#group");
      }
      const row = await page.$eval("#number .field-view", (view) => {
        const box = view.getBoundingClientRect();
        return { x: box.left + 20, y: box.top + 10 };
      });
      await page.mouse.click(row.x, row.y);
      await page.keyboard.type(typed);
      await idle();
      assert.equal(await value("number"), after, `${job}: ${typed}`);
      assert.equal(await beeps(), 0);
    }
  });

  it("takes the keys typed at once after Ctrl+V of a long text, after the text", async () => {
    const number = decimalNumber(100_000, 5); // long enough for the field to take it a task later
    await setClipboard(number);
    await page.focus("#number");
    await page.keyboard.type("7");
    await pasteWithKeys();
    await page.keyboard.type("12");
    await idle();
    assertSameText(await value("number"), "7" + number + "12", "Ctrl+V, then 12");
    assert.equal(await beeps(), 0);
  });

  it("makes the keys typed meanwhile afterwards, in order, refusals beeping then", async () => {
    const number = decimalNumber(1_000_000, 11);
    await pasteNumber(number);
    await slowWorker();
    await page.select("#base", "2");
    await page.focus("#number");
    await page.keyboard.type("10");
    await page.keyboard.press("Backspace");
    await page.keyboard.type("12"); // "2" is no binary digit
    assert.ok(await busy(), "the keys went in while the conversion ran");
    assert.equal(await beeps(), 0, "nothing is judged before its turn");
    await idle();
    assertSameText(
      await value("number"),
      convert(10, 2, [number])[0] + "11",
      "the result and the keys",
    );
    assert.equal(await beeps(), 1);
  });

  it("takes base picks and grouping in order, each from where the last one left", async () => {
    await page.keyboard.type("255255");
    await slowWorker();
    await alt("b");
    for (let i = 0; i < 3; ++i) await page.keyboard.press("ArrowDown");
    await page.keyboard.press("Tab");
    await page.keyboard.press("Space");
    assert.ok(await busy(), "the keys went in while the first conversion ran");
    await idle();
    assert.equal(await value("number"), convert(10, 13, ["255255"], true)[0]);
    assert.equal(await shown("status-info"), "12进制数转13进制数");
    assert.equal(await value("base"), "13");
    assert.equal(await page.$eval("#group", (box) => box.checked), true);
  });

  it("runs Clear and Esc after the conversion", async () => {
    for (const clearBy of ["Escape", "#clear"]) {
      await page.reload();
      await page.waitForSelector("html[data-ready]");
      await pasteNumber(decimalNumber(100_000, 5));
      await slowWorker();
      await page.select("#base", "2");
      await page.focus("#number");
      if (clearBy === "Escape") await page.keyboard.press("Escape");
      else await page.click(clearBy);
      await page.focus("#number");
      await page.keyboard.type("101");
      assert.ok(await busy(), `${clearBy} while the conversion ran`);
      await idle();
      assert.equal(await value("number"), "101", clearBy);
      assert.deepEqual(await statusFields(), {
        group: "数字不分组显示",
        message: "",
        info: "清除数据",
      });
      assert.equal(await value("base"), "2", "the conversion ran first");
      assert.equal(await saveAvailable(), true);
    }
  });
});

describe("failures", () => {
  it("say what did not complete, leave the page as it was and take a new worker", async () => {
    // [what throws in the worker (onmessage: the worker's handler, which nothing catches), the
    //  error, the action, the message]
    const cases = [
      ["runConversion", ["TypeError", "a fault"], "changeBase", "程序出错，转换未完成"],
      [
        "runConversion",
        ["RangeError", "Array buffer allocation failed"],
        "changeBase",
        "内存不足，转换未完成",
      ],
      ["runConversion", ["TypeError", "a fault"], "grouping", "程序出错，分组未完成"],
      ["onmessage", ["Error", "the worker ends"], "changeBase", "程序出错，转换未完成"],
    ];
    for (const [failing, error, action, message] of cases) {
      await page.reload();
      await page.waitForSelector("html[data-ready]");
      await typeNumber("1234");
      await inWorker(
        (failing, [type, text]) => {
          const fail = () => {
            throw new self[type](text);
          };
          if (failing === "onmessage") self.onmessage = fail;
          else return engine.then((module) => (module[failing] = fail));
        },
        failing,
        error,
      );
      if (action === "changeBase") await page.select("#base", "16");
      else await page.click("#group");
      await idle();
      assert.equal(await shown("status-message"), message);
      assert.equal(await value("number"), "1234");
      assert.equal(await value("base"), "10");
      assert.equal(await page.$eval("#group", (box) => box.checked), false);
      assert.equal(await shown("status-info"), "");
      assert.equal(await saveAvailable(), false);
      assert.equal(await beeps(), 1);

      await selectBase(16);
      assert.equal(await value("number"), "4D2", "a new worker converts");
    }
  });

  it("let a worker whose memory has grown go after its job, and convert on a new one", async () => {
    await typeNumber("1234");
    const first = page.workers()[0];
    await inWorker(() => engine.then((module) => (module.heapBytes = () => 2 ** 31)));
    await selectBase(16);
    assert.equal(await value("number"), "4D2");
    for (let i = 0; i < 100 && page.workers().includes(first); ++i)
      await new Promise((resolve) => setTimeout(resolve, 50));
    assert.ok(!page.workers().includes(first), "the worker went");
    await selectBase(2);
    assert.equal(await value("number"), "10011010010", "the new worker converts");
    assert.equal(await shown("status-info"), "16进制数转2进制数");
  });

  it("empty the field and the message when the browser refuses to read the clipboard", async () => {
    const context = await browser.createBrowserContext();
    try {
      const refused = await context.newPage();
      await refused.goto(url);
      await refused.waitForSelector("html[data-ready]");
      const cdp = await refused.createCDPSession();
      await cdp.send("Browser.setPermission", {
        permission: { name: "clipboard-read" },
        setting: "denied",
        origin: new URL(url).origin,
        browserContextId: context.id,
      });
      await refused.keyboard.type("12");
      await refused.keyboard.down("Alt");
      await refused.keyboard.press("KeyE");
      await refused.keyboard.up("Alt");
      await refused.keyboard.press("KeyP");
      await refused.waitForFunction(() => document.getElementById("number").value === "");
      assert.equal(await refused.$eval("#status-message", (field) => field.textContent), "");
      assert.equal(await refused.$eval("#number", (field) => Number(field.dataset.beeps || 0)), 0);
    } finally {
      await context.close();
    }
  });
});

describe("accessibility", () => {
  async function tree() {
    const session = await page.createCDPSession();
    const { nodes } = await session.send("Accessibility.getFullAXTree");
    return nodes
      .filter((node) => !node.ignored)
      .map((node) => ({
        role: node.role?.value,
        name: node.name?.value,
        value: node.value?.value,
        ...Object.fromEntries((node.properties ?? []).map((p) => [p.name, p.value.value])),
      }));
  }
  const find = (nodes, role, name) =>
    nodes.find((node) => node.role === role && node.name === name);

  it("names every control and shows the menu bar's roles and the live status fields", async () => {
    await alt("e");
    const nodes = await tree();
    assert.ok(find(nodes, "menubar", "菜单"));
    for (const title of ["文件(F)", "帮助(H)"]) {
      assert.equal(find(nodes, "menuitem", title)?.expanded, false, title);
    }
    assert.equal(find(nodes, "menuitem", "编辑(E)")?.expanded, true);
    assert.ok(find(nodes, "menu", "编辑(E)"));
    assert.equal(find(nodes, "menuitem", "复制(C)")?.focused, true);
    assert.equal(find(nodes, "menuitem", "粘贴(P)")?.keyshortcuts, "Control+V");
    assert.equal(find(nodes, "textbox", "数字")?.multiline, true);
    assert.ok(find(nodes, "combobox", "选择进制(B)"));
    assert.ok(find(nodes, "checkbox", "数字分组"));
    assert.ok(find(nodes, "button", "清除"));
    for (const name of ["提示信息", "转换信息"]) {
      const status = find(nodes, "status", name);
      assert.deepEqual(
        [status?.live, status?.atomic, status?.focusable],
        ["polite", true, true],
        name,
      );
    }
    for (const name of ["日期时间", "分组状态"]) {
      const field = find(nodes, "textbox", name);
      assert.deepEqual([field?.readonly, field?.focusable], [true, true], name);
    }
  });

  it("reads the number field as a multi-line textbox named 数字: the lines in view and the caret", async () => {
    const number = Array.from({ length: 5000 }, (_, i) => String(i % 7)).join("");
    await setClipboard(number);
    await pasteWithKeys();
    await chord("Control+Home");
    for (let i = 0; i < 3; ++i) await page.keyboard.press("ArrowRight");
    await page.evaluate(
      () => new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve))),
    );
    const box = find(await tree(), "textbox", "数字");
    const rows = await page.$$eval("#number .field-lines > div", (all) =>
      all.map((row) => row.textContent),
    );
    assert.deepEqual(
      [box.multiline, box.focusable, box.focused, box.editable],
      [true, true, true, "plaintext"],
    );
    assert.equal(box.value, rows.join("\n"));
    assert.ok(
      rows.length > 2 && box.value.length < number.length,
      "the lines in view, not the whole number",
    );
    assert.ok(number.startsWith(rows.join("")));
    assert.deepEqual(
      await page.$eval("#number textarea", (t) => [t.selectionStart, t.selectionEnd]),
      [3, 3],
    );
  });

  it("announces a refusal in the live region each time, also when its message repeats", async () => {
    await page.evaluate(() => {
      window.announced = 0;
      new MutationObserver(() => ++window.announced).observe(
        document.getElementById("status-message"),
        {
          childList: true,
          characterData: true,
          subtree: true,
        },
      );
    });
    for (let i = 0; i < 2; ++i) {
      await setClipboard("1x");
      await pasteWithKeys();
      await page.waitForFunction((n) => window.announced === n, {}, i + 1);
    }
    assert.equal(await shown("status-message"), "请检查：粘贴数据有误！");
  });
});

describe("a web app people keep", () => {
  it("works offline after the first visit, and a new build replaces what it keeps", async () => {
    // A copy of the site, so that the test can make a new build of it.
    const copy = fs.mkdtempSync(path.join(os.tmpdir(), "quorvan-site-"));
    fs.cpSync(site, copy, { recursive: true });
    // Built an hour ago: the server tells a file's age to the second, and the new build below
    // comes within the same second on a fast machine.
    const builtBefore = new Date(Date.now() - 3600_000);
    for (const file of fs.readdirSync(copy))
      fs.utimesSync(path.join(copy, file), builtBefore, builtBefore);
    const served = await serveSite(copy);
    const context = await browser.createBrowserContext();
    try {
      const visitor = await context.newPage();
      visitor.on("dialog", (dialog) => dialog.accept());
      await visitor.goto(served.url);
      await visitor.waitForSelector("html[data-ready]");
      await visitor.waitForFunction(() => navigator.serviceWorker.controller !== null, {
        timeout: 20_000,
      });
      const cacheNames = () => visitor.evaluate(() => caches.keys());
      const [kept] = await cacheNames();
      assert.match(kept, /^quorvan-[0-9a-f]{16}$/);

      await visitor.setOfflineMode(true);
      await visitor.reload();
      await visitor.waitForSelector("html[data-ready]");
      await visitor.focus("#number");
      await visitor.keyboard.type("255");
      await visitor.select("#base", "16");
      await visitor.waitForFunction(() => document.getElementById("number").value === "FF");
      await visitor.setOfflineMode(false);

      // A new build: a file changes, and the service worker with it.
      fs.appendFileSync(path.join(copy, "style.css"), "\n/* a new build */\n");
      const worker = path.join(copy, "service_worker.js");
      fs.writeFileSync(
        worker,
        fs.readFileSync(worker, "utf8").replace(kept, "quorvan-0123456789abcdef"),
      );
      await visitor.reload();
      await visitor.waitForSelector("html[data-ready]");
      await visitor.waitForFunction(
        async () =>
          JSON.stringify(await caches.keys()) === JSON.stringify(["quorvan-0123456789abcdef"]),
        { timeout: 20_000 },
      );
      const style = await visitor.evaluate(async () => (await caches.match("style.css")).text());
      assert.match(style, /a new build/);
    } finally {
      await context.close();
      served.server.kill();
      fs.rmSync(copy, { recursive: true });
    }
  });
});

describe("layout", () => {
  // The window's frame on a desktop, and a phone held sideways, its whole screen and what its
  // browser's bars leave of it.
  const screens = [
    { width: 1000, height: 700 },
    { width: 1280, height: 757 },
    { width: 844, height: 390, isMobile: true, hasTouch: true },
    { width: 740, height: 280, isMobile: true, hasTouch: true },
  ];

  it("fits a desktop and a phone held sideways with no scroll bar, the number field giving up height", async () => {
    const du = 1.8;
    for (const screen of screens) {
      await page.setViewport(screen);
      const sizes = await page.evaluate(() => {
        const box = (id) => document.getElementById(id).getBoundingClientRect();
        const client = document.querySelector(".client").getBoundingClientRect();
        return {
          height: document.documentElement.scrollHeight,
          width: document.documentElement.scrollWidth,
          clientWidth: document.documentElement.clientWidth,
          number: box("number").height,
          below: ["clock", "status-group", "status-message", "status-info"].map(
            (id) => box(id).bottom,
          ),
          controls: document.querySelector(".controls").getBoundingClientRect().top - client.top,
          status: box("status-message").top - client.top,
          clientHeight: client.height,
        };
      });
      const label = `${screen.width}x${screen.height} ${JSON.stringify(sizes)}`;
      assert.ok(sizes.height <= screen.height && sizes.width <= screen.width, label);
      assert.equal(sizes.clientWidth, screen.width, `no scroll bar: ${label}`);
      assert.ok(
        sizes.below.every((bottom) => bottom <= screen.height),
        label,
      );
      assert.ok(sizes.number >= 3 * 16, `three lines at least: ${label}`);
      // Under the number field, each row keeps its place from the client area's bottom.
      const shorter = 143 * du - sizes.clientHeight;
      assert.ok(Math.abs(sizes.controls - (77 * du - shorter)) < 1.5, label);
      assert.ok(Math.abs(sizes.status - (126 * du + 1 - shorter)) < 1.5, label);
      if (screen.height >= 700) {
        assert.ok(
          Math.abs(shorter) < 0.5 && Math.abs(sizes.number - 73 * du) < 0.5,
          `the template's size: ${label}`,
        );
      }
    }
  });

  it("fits a phone's width", async () => {
    await page.setViewport({ width: 390, height: 844, isMobile: true, hasTouch: true });
    const sizes = await page.evaluate(() => ({
      page: document.documentElement.scrollWidth,
      number: document.getElementById("number").getBoundingClientRect().width,
      clear: document.getElementById("clear").getBoundingClientRect().right,
    }));
    assert.ok(sizes.page <= 390, JSON.stringify(sizes));
    assert.ok(sizes.number >= 360, JSON.stringify(sizes));
    assert.ok(sizes.clear <= 390, JSON.stringify(sizes));
  });
});

describe("a number of a million digits", () => {
  it("pastes, converts 10 -> 16 in the worker while the clock ticks, and stays editable", async () => {
    const number = decimalNumber(1_000_000, 7);
    await pasteNumber(number);

    // The page's thread stays free while the worker converts: a timer of 20 ms keeps running
    // until the result arrives (showing it then takes the page's thread for a moment).
    await page.evaluate(() => {
      window.longestGap = 0;
      window.jobStart = performance.now();
      let last = window.jobStart;
      window.gapTimer = setInterval(() => {
        const now = performance.now();
        window.longestGap = Math.max(window.longestGap, now - last);
        last = now;
      }, 20);
      new MutationObserver((records, observer) => {
        if (document.getElementById("window").getAttribute("aria-busy") !== "false") return;
        clearInterval(window.gapTimer);
        window.jobTime = performance.now() - window.jobStart;
        window.longestGap = Math.max(window.longestGap, performance.now() - last);
        observer.disconnect();
      }).observe(document.getElementById("window"), { attributes: true });
    });
    const started = Date.now();
    await page.select("#base", "16");
    const busyShown = await page
      .waitForSelector("#busy:not([hidden])", { timeout: 5000 })
      .then(() => true)
      .catch(() => false);
    await idle();
    await page.evaluate(
      () => new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve))),
    );
    const seconds = (Date.now() - started) / 1000;
    const { longestGap, jobTime } = await page.evaluate(() => ({
      longestGap: window.longestGap,
      jobTime: window.jobTime,
    }));
    const shown = await value("number");
    assertSameText(shown, convert(10, 16, [number])[0], "10^6 digits 10 -> 16");
    console.log(
      `# 10^6 digits 10 -> 16 shown after ${seconds.toFixed(2)} s; the page's thread paused ` +
        `at most ${Math.round(longestGap)} ms in the ${Math.round(jobTime)} ms that the worker took`,
    );
    // The indicator waits a quarter of a second before it shows.
    if (jobTime > 400) assert.ok(busyShown, "the busy indicator shows during a long conversion");
    // Converting on the page's thread would hold it for the whole job.
    assert.ok(
      longestGap < jobTime / 2,
      `the page's thread was held ${longestGap} of ${jobTime} ms`,
    );
    const clock = await value("clock");
    await page.waitForFunction(
      (first) => document.getElementById("clock").value !== first,
      { timeout: 3000 },
      clock,
    );

    await page.focus("#number");
    await page.keyboard.press("End");
    await page.keyboard.type("F");
    assert.equal((await value("number")).length, shown.length + 1);
    await page.keyboard.press("Backspace");
  });

  it("shows every line of a number taller than a browser lays out, and a click lands where it shows", async () => {
    // A field one digit wide: three million lines, 48 million pixels of them.
    await page.addStyleTag({ content: "#number { width: 34px !important; }" });
    const number = decimalNumber(3_000_000, 17);
    await pasteNumber(number);
    const drawn = () =>
      page.evaluate(() =>
        [...document.querySelectorAll("#number .field-lines > div")].map((row) => ({
          text: row.textContent,
          ...row.getBoundingClientRect().toJSON(),
        })),
      );
    const view = await page.$eval("#number .field-view", (element) => {
      const box = element.getBoundingClientRect();
      return {
        left: box.left,
        top: box.top + element.clientTop,
        bottom: box.top + element.clientTop + element.clientHeight,
      };
    });
    const caretTop = () =>
      page.$eval("#number .field-caret", (caret) => caret.getBoundingClientRect().top);
    // The line that a click in its middle puts the caret on is the one drawn there.
    const clickOn = async (row) => {
      await page.mouse.click(view.left + 4, (row.top + row.bottom) / 2);
      assert.ok(
        Math.abs((await caretTop()) - row.top) < 1,
        `caret at ${await caretTop()}, the line at ${row.top}`,
      );
      return page.$eval("#number", (field) => field.selectionStart);
    };

    await page.focus("#number");
    await chord("Control+End");
    let rows = await drawn();
    assert.equal(rows.at(-1).text, number.at(-1), "the last digit drawn last");
    assert.ok(
      rows.at(-1).bottom <= view.bottom + 1 && rows.at(-1).top >= view.top,
      "the last line in view",
    );
    assert.equal(await clickOn(rows.at(-2)), number.length - 2);

    // Halfway down with the scroll bar: the lines there, and the caret where the click lands.
    await page.$eval("#number .field-view", (element) => {
      element.scrollTop = (element.scrollHeight - element.clientHeight) / 2;
    });
    await page.waitForFunction(
      () => document.querySelector("#number .field-lines > div")?.getBoundingClientRect().top < 400,
    );
    rows = (await drawn()).filter((row) => row.top >= view.top && row.bottom <= view.bottom);
    const at = await clickOn(rows[1]);
    assert.ok(Math.abs(at - number.length / 2) < 1000, `the caret at ${at} of ${number.length}`);
    assert.equal(number[at], rows[1].text);
  });

  it("converts to 2 and back, grouped and ungrouped, as quorvan-convert does", async () => {
    // A decimal integer grouped as the window groups it: threes from the right.
    const groupedByThree = (digits) => {
      const groups = [];
      for (let end = digits.length; end > 0; end -= 3)
        groups.unshift(digits.slice(Math.max(0, end - 3), end));
      return groups.join(" ");
    };
    const number = decimalNumber(1_000_000, 3);
    await pasteNumber(number);
    const binary = convert(10, 2, [number])[0];
    // [the step, what the field shows after it]
    for (const [step, expected] of [
      [() => selectBase(2), binary],
      [() => page.click("#group").then(idle), convert(10, 2, [number], true)[0]],
      [() => selectBase(10), groupedByThree(number)],
      [() => page.click("#group").then(idle), number],
      [() => selectBase(16), convert(10, 16, [number])[0]],
      [() => selectBase(2), binary],
    ]) {
      await step();
      assertSameText(await value("number"), expected, `${expected.length} digits`);
    }
  });
});
