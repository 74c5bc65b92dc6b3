// The page's figures: the single file's size; the time from navigation to the
// page's ready mark; every edit and every step in the lightest state and in
// the heaviest a learner meets (an 80-byte line, a stepped pass, a flipped
// bit, stage 2 and stage 8, in a window tall enough that every view is drawn,
// and scrolled to each view in turn), at full speed and with the CPU
// throttled four times, as on a school laptop; and one whole run in the
// module against the same run native and in process.
//
// usage: [READY_ONLY=1] node web/bench/bench.mjs NATIVE_TIMER PAGE [BASELINE_PAGE]   (see web/bench/run.sh)
// READY_ONLY=1 measures the page's start alone; BENCH_LOADS its loads a page (10).
//
// With a baseline page the two are measured in turn, A B A B, in one browser,
// so that a change of the machine's load falls on both alike (the loads of the
// ready figure alternate one by one); every round prints the load average
// beside its figures.
import { spawnSync } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import { pathToFileURL } from "node:url";
import { LONG, closeBrowser, launchBrowser, loadAverage as load } from "./heavy.mjs";

const [timer, pagePath, basePath] = process.argv.slice(2);
const LOADS = Number(process.env.BENCH_LOADS || 10);
const RUNS = 2000;
const ACTIONS = 15;
const ROUNDS = Number(process.env.BENCH_ROUNDS || 2);
const median = (xs) => { const s = [...xs].sort((a, b) => a - b); return s.length % 2 ? s[(s.length - 1) >> 1] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2; };

const inputs = {
  "4-byte line": "0123456789\nabcd\n",
  "80-byte line": "0123456789\n" + LONG + "\n",
};
// The states, each with its link (the older stage= and nibble= form, which both pages read), its window and where it is scrolled.
const heavy = (stage, k) => "#key=0123456789&line=" + encodeURIComponent(LONG) + "&stage=" + stage + "&nibble=" + k + "&flip=text:5";
// An edit retypes the state's own line, its last character changed and back.
const states = [
  { name: "light: 4-byte line, stage 0, 1280x900 at the top", fragment: "#key=0123456789&line=abcd", line: "abcd", height: 900, at: null },
  { name: "heavy: 80-byte line, pass 1 stepped, flip on, 1280x6000", fragment: heavy(2, 40), line: LONG, height: 6000, at: null },
  { name: "heavy: 80-byte line, stage 8 stepped, flip on, 1280x6000", fragment: heavy(8, 100), line: LONG, height: 6000, at: null },
  ...["walk", "rotation", "ring-drawn", "flip", "transcript"].map((id) => ({ name: "heavy: stage 8 stepped, flip on, 1280x900 scrolled to #" + id, fragment: heavy(8, 100), line: LONG, height: 900, at: id })),
];

const pages = basePath ? [["A (this page)", pagePath], ["B (baseline)", basePath]] : [["this page", pagePath]];
for (const [name, file] of pages) console.log(name + ": " + file + ", " + fs.statSync(file).size + " bytes");
const browser = await launchBrowser();

async function open(file, fragment = "", height = 900, throttle = 1) {
  const page = await browser.newPage();
  await page.setViewport({ width: 1280, height });
  const cdp = await page.createCDPSession();
  await cdp.send("Emulation.setCPUThrottlingRate", { rate: throttle });
  await page.goto(pathToFileURL(path.resolve(file)).href + fragment);
  await page.waitForFunction(() => document.documentElement.dataset.ready === "1" && !document.querySelector(".held"));
  return page;
}

// The ready mark, the first frame painted after it and every view drawn (a
// page that draws them all before its mark: the mark), ms from navigation.
function watchStart() {
  const now = () => performance.now();
  new MutationObserver(() => {
    const d = document.documentElement.dataset;
    if (d.ready === "1" && !window.benchReady) {
      window.benchReady = true;
      requestAnimationFrame(() => setTimeout(() => { window.benchPainted = now(); }, 0));
    }
    if (d.ready === "1" && !window.benchDrawn && !document.querySelector(".held")) window.benchDrawn = now();
  }).observe(document, { attributes: true, subtree: true, attributeFilter: ["data-ready", "data-drawn", "class"] });
}

// Each file's ready, its first frame painted and every view drawn, over
// LOADS fresh loads of each, the files' loads taken in turn (A B A B ...):
// at 4x the machine's moves within a second are larger than a change of the
// page, and fall on every file alike this way.
async function readyLoads(files, throttle) {
  const times = files.map(() => ({ ready: [], painted: [], drawn: [] }));
  for (let i = 0; i < LOADS; ++i) {
    for (const [f, file] of files.entries()) {
      const page = await browser.newPage();
      await page.setViewport({ width: 1280, height: 900 });
      const cdp = await page.createCDPSession();
      await cdp.send("Emulation.setCPUThrottlingRate", { rate: throttle });
      await page.evaluateOnNewDocument(watchStart);
      await page.goto(pathToFileURL(path.resolve(file)).href);
      await page.waitForFunction(() => window.benchPainted && window.benchDrawn);
      times[f].ready.push(await page.$eval("html", (h) => Number(h.dataset.readyMs)));
      times[f].painted.push(await page.evaluate(() => window.benchPainted));
      times[f].drawn.push(await page.evaluate(() => window.benchDrawn));
      await page.close();
    }
  }
  const ms = (xs) => median(xs).toFixed(1);
  return times.map((t) => ms(t.ready) + " ms (first frame after it " + ms(t.painted) + " ms, every view drawn " + ms(t.drawn) + " ms)");
}

// One kind of action, repeated: from the event to the page redrawn with its
// layout forced, and to the next frame painted after it; medians.
async function actionMs(page, kind, line) {
  return page.evaluate(async (kind, count, long) => {
    const frame = () => new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0)));
    const redraw = [], painted = [];
    const field = document.getElementById("line");
    for (let i = 0; i < count; ++i) {
      const t0 = performance.now();
      if (kind === "edit") {
        field.value = i % 2 ? long : long.slice(0, -1) + "!";
        field.dispatchEvent(new Event("input", { bubbles: true }));
      } else {
        document.body.dispatchEvent(new KeyboardEvent("keydown", { key: i % 2 ? "," : ".", bubbles: true }));
      }
      void document.body.offsetHeight;
      redraw.push(performance.now() - t0);
      await frame();
      painted.push(performance.now() - t0);
    }
    const mid = (xs) => xs.sort((a, b) => a - b)[xs.length >> 1];
    return [mid(redraw), mid(painted)];
  }, kind, ACTIONS, line);
}

async function measureState(file, state, throttle) {
  const page = await open(file, state.fragment, state.height, throttle);
  await page.evaluate(async (at) => {
    const frame = () => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
    if (at) document.getElementById(at).scrollIntoView({ block: "start" });
    await frame();
  }, state.at);
  const step = await actionMs(page, "step", state.line);
  const edit = await actionMs(page, "edit", state.line);
  await page.close();
  return { edit, step };
}

const f = (x) => x.toFixed(1);
await readyLoads([pagePath], 1); // the first loads also start the browser's own workers
for (let round = 1; round <= ROUNDS; ++round) {
  for (const throttle of [1, 4]) {
    const loadBefore = load();
    const ready = await readyLoads(pages.map(([, file]) => file), throttle);
    pages.forEach(([name], i) => console.log(name + ", round " + round + ", CPU " + throttle + "x (load " + loadBefore + " to " + load() + "): ready " + ready[i] + ", medians of " + LOADS + " loads, taken in turn"));
    for (const [name, file] of pages) {
      for (const state of process.env.READY_ONLY ? [] : states) {
        const { edit, step } = await measureState(file, state, throttle);
        console.log("  " + name + ", " + state.name + " (load " + load() + "): edit " + f(edit[0]) + " ms, painted " + f(edit[1]) + " ms; step " + f(step[0]) + " ms, painted " + f(step[1]) + " ms");
      }
    }
  }
}

const page = await open(pagePath);
for (const [name, input] of Object.entries(process.env.READY_ONLY ? {} : inputs)) {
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
  const file = path.join(browser.profile, "input.txt");
  fs.writeFileSync(file, input);
  const nativeTimes = [];
  for (let i = 0; i < 5; ++i) {
    const r = spawnSync(timer, [file, String(RUNS)], { encoding: "utf8" });
    if (r.status !== 0) throw new Error("native timer failed: " + r.stderr);
    nativeTimes.push(Number(r.stdout));
  }
  const nativeUs = median(nativeTimes);
  console.log(name + " (load " + load() + "): whole run in the module " + moduleUs.toFixed(2) + " us, native in process " + nativeUs.toFixed(2) +
    " us, ratio " + (moduleUs / nativeUs).toFixed(2));
}
await closeBrowser(browser);
