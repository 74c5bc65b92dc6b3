// The page's key search against nibring-keysearch: one Chromium worker
// against the tool's sse4 kernel on one thread, on the same pair and the same
// slice, A B A B; then every worker together, and the page's size and its
// ready time at 4x CPU throttling with the search in. With BASELINE=PAGE the
// baseline page runs each search too, in turn with this one (A B A B), so a
// kernel change is measured against the kernel before it. Every figure is
// printed with the load average (1, 5, 15 minutes) taken before it.
//
// usage: [BASELINE=PAGE] [PAIR=P:C] [READY_ONLY=1] [ROUNDS=N] node web/bench/search_bench.mjs TOOL PAGE [WORKERS...]
//        (see web/bench/search.sh)
import { spawnSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { createRequire } from "node:module";
import { fileURLToPath, pathToFileURL } from "node:url";

const here = path.dirname(fileURLToPath(import.meta.url));
const require = createRequire(path.join(here, "../../tests/web/package.json"));
const puppeteer = require("puppeteer-core");

const [tool, pagePath, ...workerCounts] = process.argv.slice(2);
// The README's run (key AAAAAAAAAA, "abcd"), or PAIR=PLAINHEX:CIPHERHEX: a
// longer line is the heavier search.
const PAIR = process.env.PAIR || "61626364:372d4137";
const ROUNDS = Number(process.env.ROUNDS || 2);
const load = () => os.loadavg().map((x) => x.toFixed(2)).join(" ");
const rate = (r) => r.toExponential(3);
const median = (xs) => { const s = [...xs].sort((a, b) => a - b); return s.length % 2 ? s[(s.length - 1) >> 1] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2; };

const profile = fs.mkdtempSync(path.join(os.tmpdir(), "nibring-search-bench-"));
const browser = await puppeteer.launch({
  executablePath: "/usr/bin/chromium", headless: false, userDataDir: profile,
  args: ["--headless", "--disable-gpu", "--no-first-run", "--disable-background-networking",
    "--disable-component-update", "--disable-sync",
    ...(process.getuid && process.getuid() === 0 ? ["--no-sandbox"] : [])],
});

// The tool's own figure: the rate it reports for the search (three digits),
// its start and its answer not counted, as the page's are not.
function nativeRate(part, kernel, threads) {
  const r = spawnSync(tool, ["--pair", PAIR, "--part", part, "--kernel", kernel, "--threads", String(threads)]);
  const m = /searched \d+ keys in [\d.]+ s \(([\d.e+]+) keys\/s\)/.exec(r.stderr.toString());
  if (!m) throw new Error("nibring-keysearch said: " + r.stderr);
  return Number(m[1]);
}

// The page's figure: a search of that part with that many workers, through
// its fields and its button; keys searched over the seconds the page counts
// while its workers run (the workers' start is not counted).
async function inPage(part, workers, file = pagePath) {
  const page = await browser.newPage();
  await page.goto(pathToFileURL(path.resolve(file)).href + "#pair=" + PAIR + "&part=" + part);
  await page.waitForFunction(() => document.documentElement.dataset.ready === "1");
  await page.$eval("#search-workers", (e, w) => { e.value = w; }, String(workers));
  // The longest gap between two frames while the search runs: the main thread's longest block.
  await page.evaluate(() => {
    window.longestFrame = 0;
    let last = performance.now();
    const tick = (now) => { window.longestFrame = Math.max(window.longestFrame, now - last); last = now; if (document.documentElement.dataset.search !== "done") requestAnimationFrame(tick); };
    requestAnimationFrame(tick);
  });
  await page.click("#search-start");
  await page.waitForFunction(() => document.documentElement.dataset.search === "done", { timeout: 0, polling: 100 });
  const d = await page.evaluate(() => ({ ...document.documentElement.dataset, frame: window.longestFrame }));
  await page.close();
  longestFrames.push(d.frame);
  longestWork.push(Math.max(Number(d.searchLongestMs), Number(d.searchLongestDrawMs)));
  return Number(d.searchDone) / Number(d.searchSeconds);
}
const longestFrames = [];
// This page, the baseline page when there is one, then the tool: one round.
const sides = ["page", ...(process.env.BASELINE ? ["baseline"] : []), "tool"];
const pageOf = (side) => (side === "baseline" ? process.env.BASELINE : pagePath);
const longestWork = []; // the page's own longest handler: a worker's answer or a redraw

console.log("page: " + pagePath + ", " + fs.statSync(pagePath).size + " bytes; pair " + PAIR);
console.log("cores (nproc): " + os.cpus().length + ", this process may use: " + (spawnSync("nproc").stdout.toString().trim()));

// One worker against the sse4 kernel on one thread: 2^28 keys each.
if (!process.env.READY_ONLY) {
console.log("\n== one worker against nibring-keysearch --kernel sse4 --threads 1, part 1234/4096 (2^28 keys)");
await inPage("1/65536", 1); // the browser's own start, not measured
for (let round = 1; round <= ROUNDS; ++round) {
  for (const side of sides) {
    const before = load();
    const r = side !== "tool" ? await inPage("1234/4096", 1, pageOf(side)) : nativeRate("1234/4096", "sse4", 1);
    console.log("round " + round + " " + side.padEnd(9) + rate(r) + " keys/s   load " + before);
  }
}

// Every worker together, against the tool on as many threads: 2^32 keys.
const counts = workerCounts.length ? workerCounts.map(Number) : [Number(spawnSync("nproc").stdout.toString().trim())];
for (const workers of counts) {
  console.log("\n== " + workers + " workers against nibring-keysearch --threads " + workers + " (best kernel), part 77/256 (2^32 keys)");
  for (let round = 1; round <= ROUNDS; ++round) {
    for (const side of sides) {
      const before = load();
      const r = side !== "tool" ? await inPage("77/256", workers, pageOf(side)) : nativeRate("77/256", "auto", workers);
      console.log("round " + round + " " + side.padEnd(9) + rate(r) + " keys/s, the whole window in " + (2 ** 40 / r / 60).toFixed(1) + " min   load " + before);
    }
  }
}
}

if (longestFrames.length) {
  console.log("\nlongest time between two frames during a search: " + Math.max(...longestFrames).toFixed(1) + " ms (includes the workers' start and the machine's other work)");
  console.log("longest the page's script took over a worker's answer or a redraw: " + Math.max(...longestWork).toFixed(2) + " ms");
}

// Ready with the search in, the CPU slowed 4 times as the page's target says;
// with BASELINE=PAGE (a page without the search) the two in turn, A B A B.
async function readyMs(file) {
  const ready = [];
  for (let i = 0; i < 10; ++i) {
    const page = await browser.newPage();
    const cdp = await page.createCDPSession();
    await cdp.send("Emulation.setCPUThrottlingRate", { rate: 4 });
    await page.goto(pathToFileURL(path.resolve(file)).href);
    await page.waitForFunction(() => document.documentElement.dataset.ready === "1");
    ready.push(await page.$eval("html", (h) => Number(h.dataset.readyMs)));
    await page.close();
  }
  return ready;
}
console.log("\n== navigation to ready at 4x CPU throttling, median of 10 loads");
const pages = [["this page", pagePath], ...(process.env.BASELINE ? [["baseline", process.env.BASELINE]] : [])];
for (const [name, file] of pages) console.log(name + ": " + file + ", " + fs.statSync(file).size + " bytes");
for (let round = 1; round <= ROUNDS; ++round) {
  for (const [name, file] of pages) {
    const before = load();
    const ready = await readyMs(file);
    console.log("round " + round + " " + name.padEnd(10) + median(ready).toFixed(1) + " ms (" + ready.map((x) => x.toFixed(0)).join(" ") + ")   load " + before);
  }
}

await browser.close();
fs.rmSync(profile, { recursive: true, force: true });
