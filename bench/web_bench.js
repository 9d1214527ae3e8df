"use strict";
// The web edition's conversion times as a user sees them: a number pasted into the page in
// Chromium, the target base picked, the time until the field shows the result. The anchor is the
// native quorvan-convert converting the same number as a whole process, in the same run.
//   node bench/web_bench.js [SITE [CONVERT [OTHER_SITE]]]
//                     (after scripts/test.sh: build-wasm/site, build/quorvan-convert)
//   DIGITS=10000,100000,1000000 PAIRS=10:16,16:10 ROUNDS=3 node bench/web_bench.js
// With OTHER_SITE (another build of the site: before a change, say), each round converts the same
// number in both pages, one after the other in alternating order, and the table adds the other
// page's time and the median of the rounds' ratios of the two: a change's effect, measured on the
// same machine at the same time.
const { createRequire } = require("node:module");
const { execFileSync } = require("node:child_process");
const path = require("node:path");

const root = path.resolve(__dirname, "..");
const puppeteer = createRequire(path.join(root, "tests/web/package.json"))("puppeteer-core");
const { serveSite } = require(path.join(root, "tests/web/static_server"));
const site = path.resolve(process.argv[2] || path.join(root, "build-wasm/site"));
const convertProgram = path.resolve(process.argv[3] || path.join(root, "build/quorvan-convert"));
const otherSite = process.argv[4] && path.resolve(process.argv[4]);
const sizes = (process.env.DIGITS || "10000,100000,1000000").split(",").map(Number);
const pairs = (process.env.PAIRS || "10:16,16:10,10:2,2:10,62:7,7:62").split(",").map((p) => p.split(":").map(Number));
const rounds = Number(process.env.ROUNDS || 3);

const alphabet = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
function randomNumber(base, digits) {
  let text = alphabet[1 + Math.floor(Math.random() * (base - 1))];
  for (let i = 1; i < digits; ++i) text += alphabet[Math.floor(Math.random() * base)];
  return text;
}

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

function nativeSeconds(from, to, number) {
  const started = process.hrtime.bigint();
  execFileSync(convertProgram, [String(from), String(to)], { input: number + "\n", maxBuffer: 64 << 20 });
  return Number(process.hrtime.bigint() - started) / 1e9;
}

async function pageSeconds(page, from, to, number) {
  await page.select("#base", String(from));
  await page.waitForFunction(() => document.getElementById("window").getAttribute("aria-busy") === "false");
  await page.evaluate((text) => navigator.clipboard.writeText(text), number);
  await page.click("#menu-edit");
  await page.click("#paste");
  await page.waitForFunction((n) => document.getElementById("number").value.length === n, {}, number.length);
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
  page.on("dialog", (dialog) => dialog.accept());
  await page.goto(url);
  await page.waitForSelector("html[data-ready]");
  return page;
}

(async () => {
  const servers = await Promise.all([site, ...(otherSite ? [otherSite] : [])].map(serveSite));
  const browser = await puppeteer.launch({ executablePath: process.env.CHROMIUM || "/usr/bin/chromium", headless: true, args: ["--no-sandbox"] });
  for (const { url } of servers) {
    await browser.defaultBrowserContext().overridePermissions(new URL(url).origin, ["clipboard-read", "clipboard-write", "clipboard-sanitized-write"]);
  }
  try {
    console.log(`web page in Chromium against native quorvan-convert (whole process), medians of ${rounds}` +
      (otherSite ? `; the other page: ${otherSite}` : ""));
    console.log("| digits | pair | page s | native s | page / native |" + (otherSite ? " other s | page / other |" : ""));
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
        const other = otherSite ? ` ${median(web[1]).toFixed(3)} | ${median(ratios).toFixed(2)} |` : "";
        console.log(`| ${digits} | ${from}->${to} | ${w.toFixed(3)} | ${n.toFixed(3)} | ${(w / n).toFixed(1)} |${other}`);
      }
    }
  } finally {
    await browser.close();
    for (const { server } of servers) server.kill();
  }
})();
