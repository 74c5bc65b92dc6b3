// An edit in the heavy state split into its parts, page A against page B in
// turn, A B A B: the input handler's and the forced layout's thread time
// (medians of a Chromium trace of N edits), the layout's dirty objects, and
// the load beside each round. CSS given is added to both pages (a view hidden
// with display: none shows its share).
//
//   node web/bench/edit_split.mjs A.html B.html [CSS]      (ROUNDS=2 N=30)
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { createRequire } from "node:module";
import { fileURLToPath } from "node:url";

const here = path.dirname(fileURLToPath(import.meta.url));
const require = createRequire(path.join(here, "../../tests/web/package.json"));
const puppeteer = require("puppeteer-core");
const LONG = "The quick brown fox jumps over the lazy dog; the nibbles go round the ring. 0123";
const fragment = "#key=0123456789&line=" + encodeURIComponent(LONG) + "&stage=8&nibble=100&flip=text:5";
const [a, b, css = ""] = process.argv.slice(2);
if (!a || !b) { console.error("usage: edit_split.mjs A.html B.html [CSS]"); process.exit(2); }
const N = Number(process.env.N || 30);
const ROUNDS = Number(process.env.ROUNDS || 2);
const traceFile = path.join(os.tmpdir(), "nibring-edit-split-" + process.pid + ".json");
const median = (xs) => { const s = [...xs].sort((x, y) => x - y); return s[s.length >> 1]; };
const browser = await puppeteer.launch({ executablePath: "/usr/bin/chromium", headless: true, args: ["--no-sandbox", "--disable-gpu"] });
for (let round = 1; round <= ROUNDS; ++round) {
  for (const [name, file] of [["A", a], ["B", b]]) {
    const load = os.loadavg()[0].toFixed(2);
    const page = await browser.newPage();
    await page.setViewport({ width: 1280, height: 6000 });
    await page.goto("file://" + path.resolve(file) + fragment);
    await page.waitForFunction(() => document.documentElement.dataset.drawn === "1");
    await page.evaluate((c) => { const s = document.createElement("style"); s.textContent = c; document.head.append(s); }, css);
    await new Promise((r) => setTimeout(r, 800));
    await page.tracing.start({ path: traceFile, categories: ["devtools.timeline", "blink"] });
    await page.evaluate(async (long, n) => {
      const field = document.getElementById("line");
      for (let i = 0; i < n; ++i) {
        field.value = i % 2 ? long : long.slice(0, -1) + "!";
        field.dispatchEvent(new Event("input", { bubbles: true }));
        void document.body.offsetHeight;
        await new Promise((r) => requestAnimationFrame(() => setTimeout(r, 0)));
      }
    }, LONG, N);
    await page.tracing.stop();
    const events = JSON.parse(fs.readFileSync(traceFile, "utf8"));
    const all = events.traceEvents || events;
    const layouts = all.filter((e) => e.name === "Layout" && e.ph === "X" && e.dur > 1000);
    const inputs = all.filter((e) => e.name === "EventDispatch" && e.ph === "X" && e.args && e.args.data && e.args.data.type === "input");
    const ms = (e) => (e.tdur || e.dur) / 1000;
    const begin = (e, k) => (e.args && e.args.beginData && e.args.beginData[k]) || 0;
    console.log(name + ", round " + round + " (load " + load + "): script " + median(inputs.map(ms)).toFixed(2) + " ms, layout " + median(layouts.map(ms)).toFixed(2) +
      " ms, dirty objects " + median(layouts.map((e) => begin(e, "dirtyObjects"))) + " of " + median(layouts.map((e) => begin(e, "totalObjects"))));
    await page.close();
  }
}
fs.rmSync(traceFile, { force: true });
await browser.close();
