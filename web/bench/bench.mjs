// The page's figures: the single file's size, the time from navigation to the
// page's ready mark in headless Chromium, the recompute from the input event
// to the redrawn page and to the next frame painted, and one whole run in the
// module against the same run native and in process.
//
// usage: node web/bench/bench.mjs NATIVE_TIMER PAGE [BASELINE_PAGE]   (see web/bench/run.sh)
//
// With a baseline page the two are measured in turn, A B A B, in one browser,
// so that a change of the machine's load falls on both alike; every round
// prints the load average beside its figures.
import { spawnSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { createRequire } from "node:module";
import { fileURLToPath, pathToFileURL } from "node:url";

const here = path.dirname(fileURLToPath(import.meta.url));
const require = createRequire(path.join(here, "../../tests/web/package.json"));
const puppeteer = require("puppeteer-core");

const [timer, pagePath, basePath] = process.argv.slice(2);
const LOADS = 10;
const RUNS = 2000;
const EDITS = 21;
const median = (xs) => { const s = [...xs].sort((a, b) => a - b); return s.length % 2 ? s[(s.length - 1) >> 1] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2; };
const load = () => os.loadavg().map((x) => x.toFixed(2)).join(" ");

const inputs = {
  "4-byte line": "0123456789\nabcd\n",
  "80-byte line": "0123456789\n" + "The quick brown fox jumps over the lazy dog; the nibbles go round the ring. 0123\n",
};

const pages = basePath ? [["A (this page)", pagePath], ["B (baseline)", basePath]] : [["this page", pagePath]];
for (const [name, file] of pages) console.log(name + ": " + file + ", " + fs.statSync(file).size + " bytes");
const profile = fs.mkdtempSync(path.join(os.tmpdir(), "nibring-bench-"));
const browser = await puppeteer.launch({
  executablePath: "/usr/bin/chromium", headless: false, userDataDir: profile,
  args: ["--headless", "--disable-gpu", "--no-first-run", "--disable-background-networking",
    "--disable-component-update", "--disable-sync",
    ...(process.getuid && process.getuid() === 0 ? ["--no-sandbox"] : [])],
});

async function open(file) {
  const page = await browser.newPage();
  await page.setViewport({ width: 1280, height: 900 });
  await page.goto(pathToFileURL(path.resolve(file)).href);
  await page.waitForFunction(() => document.documentElement.dataset.ready === "1");
  return page;
}

async function readyMs(file) {
  const ready = [];
  for (let i = 0; i < LOADS; ++i) {
    const page = await open(file);
    ready.push(await page.$eval("html", (h) => Number(h.dataset.readyMs)));
    await page.close();
  }
  return ready;
}

// The recompute as a user sees it: from the input event to the handler's end
// (the page redrawn, layout forced), and to the next frame painted after it.
async function recomputeMs(page, input) {
  return page.evaluate(async (input, edits) => {
    const line = input.split("\n")[1];
    const field = document.getElementById("line");
    const key = document.getElementById("key");
    key.value = input.split("\n")[0];
    key.dispatchEvent(new Event("input", { bubbles: true }));
    const redraw = [];
    const frame = [];
    for (let i = 0; i < edits; ++i) {
      field.value = i % 2 ? line : line.slice(0, -1) + "!";
      const t0 = performance.now();
      field.dispatchEvent(new Event("input", { bubbles: true }));
      void document.body.offsetHeight;
      redraw.push(performance.now() - t0);
      await new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0)));
      frame.push(performance.now() - t0);
    }
    const mid = (xs) => xs.sort((a, b) => a - b)[xs.length >> 1];
    return [mid(redraw), mid(frame)];
  }, input, EDITS);
}

await readyMs(pagePath); // the first loads also start the browser's own workers
for (let round = 0; round < 2; ++round) {
  for (const [name, file] of pages) {
    const ready = await readyMs(file);
    const page = await open(file);
    let line = name + ", round " + (round + 1) + " (load average " + load() + "): ready median " + median(ready).toFixed(1) +
      " ms of " + LOADS + " (min " + Math.min(...ready).toFixed(1) + ", max " + Math.max(...ready).toFixed(1) + ")";
    for (const [label, input] of Object.entries(inputs)) {
      const [redraw, frame] = await recomputeMs(page, input);
      line += "; " + label + " input event to redrawn page " + redraw.toFixed(1) + " ms, to the next frame " + frame.toFixed(1) + " ms";
    }
    // The same with the stages on the screen instead of the fields, every view of the stage drawn at once.
    await page.evaluate(async () => {
      document.getElementById("ring").scrollIntoView({ block: "start" });
      await new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
    });
    const [redraw, frame] = await recomputeMs(page, inputs["80-byte line"]);
    line += "; 80-byte line with the stages on screen " + redraw.toFixed(1) + " ms, to the next frame " + frame.toFixed(1) + " ms";
    console.log(line + " (medians of " + EDITS + ")");
    await page.close();
  }
}

const page = await open(pagePath);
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
  console.log(name + " (load average " + load() + "): whole run in the module " + moduleUs.toFixed(2) + " us, native in process " + nativeUs.toFixed(2) +
    " us, ratio " + (moduleUs / nativeUs).toFixed(2));
}
await browser.close();
fs.rmSync(profile, { recursive: true, force: true });
