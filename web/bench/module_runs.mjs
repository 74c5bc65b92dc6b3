// One whole run in the module of each page given, 80-byte line, median of five
// rounds of 2,000 runs, the pages in turn A B A B with the load average
// beside each figure: for a change of the module's build against an older page.
//
// usage: node web/bench/module_runs.mjs PAGE_A PAGE_B   (after (cd tests/web && npm ci))
import { launchBrowser } from "../../tests/web/harness.mjs";
import os from "node:os";
import path from "node:path";
import { pathToFileURL } from "node:url";
const browser = await launchBrowser();
const input = "0123456789\n" + "The quick brown fox jumps over the lazy dog; the nibbles go round the ring. 0123\n";
const pages = {};
for (const f of process.argv.slice(2)) {
  const p = await browser.newPage();
  await p.goto(pathToFileURL(path.resolve(f)).href);
  await p.waitForFunction(() => document.documentElement.dataset.ready === "1");
  pages[f] = p;
}
for (let round = 0; round < 2; ++round) for (const [f, p] of Object.entries(pages)) {
  await p.bringToFront();
  const us = await p.evaluate((input) => {
    const bytes = new TextEncoder().encode(input);
    const at = Module._malloc(bytes.length); Module.HEAPU8.set(bytes, at);
    Module._nibring_time_runs(at, bytes.length, 200);
    const t = []; for (let i = 0; i < 5; ++i) t.push(Module._nibring_time_runs(at, bytes.length, 2000) / 2000);
    Module._free(at); t.sort((a, b) => a - b); return t[2];
  }, input);
  console.log(f.replace(/.*\//, ""), "round", round + 1, "whole run", us.toFixed(1), "us, load", os.loadavg().map((x) => x.toFixed(2)).join(" "));
}
await browser.close();
