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
import { closeBrowser, editMany, launchBrowser, loadAverage, openHeavy } from "./heavy.mjs";

const [a, b, css = ""] = process.argv.slice(2);
if (!a || !b) { console.error("usage: edit_split.mjs A.html B.html [CSS]"); process.exit(2); }
const N = Number(process.env.N || 30);
const ROUNDS = Number(process.env.ROUNDS || 2);
const traceFile = path.join(os.tmpdir(), "nibring-edit-split-" + process.pid + ".json");
const median = (xs) => { const s = [...xs].sort((x, y) => x - y); return s[s.length >> 1]; };
const browser = await launchBrowser();
for (let round = 1; round <= ROUNDS; ++round) {
  for (const [name, file] of [["A", a], ["B", b]]) {
    const load = loadAverage();
    const page = await openHeavy(browser, file, { css });
    await page.tracing.start({ path: traceFile, categories: ["devtools.timeline", "blink"] });
    await editMany(page, N);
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
await closeBrowser(browser);
