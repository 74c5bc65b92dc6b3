// The page's figures: the single file's size, the time from navigation to the
// page's ready mark in headless Chromium (median of 20 loads), and the time of
// one whole run in the module against the same run native and in process.
//
// usage: node web/bench/bench.mjs PAGE NATIVE_TIMER   (see web/bench/run.sh)
import { spawnSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { createRequire } from "node:module";
import { fileURLToPath, pathToFileURL } from "node:url";

const here = path.dirname(fileURLToPath(import.meta.url));
const require = createRequire(path.join(here, "../../tests/web/package.json"));
const puppeteer = require("puppeteer-core");

const [pagePath, timer] = process.argv.slice(2);
const LOADS = 20;
const RUNS = 2000;
const median = (xs) => { const s = [...xs].sort((a, b) => a - b); return s.length % 2 ? s[(s.length - 1) >> 1] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2; };

const inputs = {
  "4-byte line": "0123456789\nabcd\n",
  "80-byte line": "0123456789\n" + "The quick brown fox jumps over the lazy dog; the nibbles go round the ring. 0123\n",
};

console.log("page: " + pagePath + ", " + fs.statSync(pagePath).size + " bytes");
const profile = fs.mkdtempSync(path.join(os.tmpdir(), "nibring-bench-"));
const browser = await puppeteer.launch({
  executablePath: "/usr/bin/chromium", headless: false, userDataDir: profile,
  args: ["--headless", "--disable-gpu", "--no-first-run", "--disable-background-networking",
    "--disable-component-update", "--disable-sync",
    ...(process.getuid && process.getuid() === 0 ? ["--no-sandbox"] : [])],
});
const url = pathToFileURL(path.resolve(pagePath)).href;
const ready = [];
for (let i = 0; i < LOADS + 1; ++i) {
  const page = await browser.newPage();
  await page.goto(url);
  await page.waitForFunction(() => document.documentElement.dataset.ready === "1");
  const ms = await page.$eval("html", (h) => Number(h.dataset.readyMs));
  if (i > 0) ready.push(ms); // the first load also starts the browser's own workers
  await page.close();
}
console.log("ready after navigation: median " + median(ready).toFixed(1) + " ms of " + LOADS + " loads (min " + Math.min(...ready).toFixed(1) + ", max " + Math.max(...ready).toFixed(1) + ")");

const page = await browser.newPage();
await page.goto(url);
await page.waitForFunction(() => document.documentElement.dataset.ready === "1");
for (const [name, input] of Object.entries(inputs)) {
  const moduleUs = await page.evaluate((input, runs) => {
    const bytes = new TextEncoder().encode(input);
    const at = Module._malloc(bytes.length);
    Module.HEAPU8.set(bytes, at);
    Module._nibring_time_runs(at, bytes.length, 200); // warm up
    const times = [];
    for (let i = 0; i < 5; ++i) times.push(Module._nibring_time_runs(at, bytes.length, runs) / runs);
    Module._free(at);
    return times.sort((a, b) => a - b)[2];
  }, input, RUNS);
  const file = path.join(profile, "input.txt");
  fs.writeFileSync(file, input);
  const nativeTimes = [];
  for (let i = 0; i < 5; ++i) {
    const r = spawnSync(timer, [file, String(RUNS)], { encoding: "utf8" });
    if (r.status !== 0) throw new Error("native timer failed: " + r.stderr);
    nativeTimes.push(Number(r.stdout));
  }
  const nativeUs = median(nativeTimes);
  // The whole recompute as a user sees it: the input event to the redrawn page.
  const redrawMs = await page.evaluate((input) => {
    const line = input.split("\n")[1];
    const field = document.getElementById("line");
    const times = [];
    for (let i = 0; i < 21; ++i) {
      field.value = i % 2 ? line : line.slice(0, -1) + "!";
      const t0 = performance.now();
      field.dispatchEvent(new Event("input", { bubbles: true }));
      times.push(performance.now() - t0);
    }
    return times.sort((a, b) => a - b)[10];
  }, input);
  console.log(name + ": whole run in the module " + moduleUs.toFixed(2) + " us, native in process " + nativeUs.toFixed(2) +
    " us, ratio " + (moduleUs / nativeUs).toFixed(2) + "; input event to redrawn page (median of 21) " + redrawMs.toFixed(1) + " ms");
}
await browser.close();
fs.rmSync(profile, { recursive: true, force: true });
