// Where the page's start goes, load by load: marks put between the page's own
// script elements of a copy of it (no script of the page is changed), and a
// CPU profile of its start function. Medians over the loads of each phase, ms:
//   head     navigation to the head's first script (the browser's own start, the style, the module's bytes)
//   load.js  the head's script: the module's bytes decoded and inflated
//   compiled from the head's script to the module compiled
//   waited   how long the module's JavaScript waited for the compile: 0 when it was done before
//   body     the body parsed, to the page's script
//   script   the page's script parsed, compiled and run
//   glue     the module's JavaScript, the instance, start and its views: to the ready mark
// then, from as many loads again under V8's sampler (which slows them, so
// apart), the functions under start, inclusive ms a load.
//
//   node web/bench/start_phases.mjs PAGE      (RATE=4 throttles the CPU; N loads, 10)
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { pathToFileURL } from "node:url";
import { closeBrowser, inclusiveMs, launchBrowser, loadAverage } from "./heavy.mjs";

const file = process.argv[2];
if (!file) { console.error("usage: node web/bench/start_phases.mjs PAGE"); process.exit(2); }
const rate = Number(process.env.RATE || 1);
const loads = Number(process.env.N || 10);

// The copy: a mark before and after each script element of the page that starts it.
const mark = (name) => '<script>performance.mark("' + name + '")</script>';
let page = fs.readFileSync(file, "utf8");
const put = (before, text) => {
  const at = page.indexOf(before);
  if (at < 0) { console.error("start_phases: the page has no " + JSON.stringify(before)); process.exit(1); }
  page = page.slice(0, at) + text + page.slice(at);
};
put("<script>\nwindow.nibringWasm", mark("head"));
put("</head>", mark("load.js") + '<script>window.nibringWasm.then(() => performance.mark("compiled"))</script>');
put('<script>\n"use strict";', mark("body"));
put('<script id="module-glue">', mark("script"));
const dir = fs.mkdtempSync(path.join(os.tmpdir(), "nibring-start-"));
const copy = path.join(dir, "nibring.html");
fs.writeFileSync(copy, page);

const browser = await launchBrowser();
const phases = { head: [], "load.js": [], compiled: [], waited: [], body: [], script: [], glue: [] };
const profiles = [];
for (let i = 0; i <= 2 * loads; ++i) {
  const profiled = i > loads;
  const tab = await browser.newPage();
  await tab.setViewport({ width: 1280, height: 900 });
  const cdp = await tab.createCDPSession();
  await cdp.send("Emulation.setCPUThrottlingRate", { rate });
  if (profiled) {
    await cdp.send("Profiler.enable");
    await cdp.send("Profiler.setSamplingInterval", { interval: 50 });
    await cdp.send("Profiler.start");
  }
  await tab.goto(pathToFileURL(copy).href);
  await tab.waitForFunction(() => document.documentElement.dataset.drawn === "1");
  if (profiled) profiles.push((await cdp.send("Profiler.stop")).profile);
  const at = await tab.evaluate(() => {
    const t = Object.fromEntries(performance.getEntriesByType("mark").map((m) => [m.name, m.startTime]));
    t.ready = Number(document.documentElement.dataset.readyMs);
    return t;
  });
  await tab.close();
  if (i === 0 || profiled) continue; // the first load also starts the browser's own workers
  phases.head.push(at.head);
  phases["load.js"].push(at["load.js"] - at.head);
  phases.compiled.push(at.compiled - at.head);
  phases.waited.push(Math.max(0, at.compiled - at.script));
  phases.body.push(at.body - at["load.js"]);
  phases.script.push(at.script - at.body);
  phases.glue.push(at.ready - at.script);
}
await closeBrowser(browser);
fs.rmSync(dir, { recursive: true, force: true });

const median = (xs) => [...xs].sort((a, b) => a - b)[xs.length >> 1];
console.log(rate + "x, " + loads + " loads (load " + loadAverage() + "), medians, ms:");
for (const [name, xs] of Object.entries(phases)) console.log("  " + name.padEnd(9) + median(xs).toFixed(1).padStart(7));
const under = new Map();
for (const p of profiles) for (const [name, ms] of inclusiveMs(p, loads, "start")) under.set(name, (under.get(name) || 0) + ms);
console.log("under start, inclusive ms a load:");
for (const [name, ms] of [...under].sort((a, b) => b[1] - a[1]).slice(0, 25)) console.log(ms.toFixed(2).padStart(7) + "  " + name);
