// Where the heavy edit's script goes: a CPU profile of 40 edits (V8's sampler
// at 50 us), each function's inclusive time an edit, the top 40.
//
//   node web/bench/edit_profile.mjs PAGE
import fs from "node:fs";
import path from "node:path";
import { createRequire } from "node:module";
import { fileURLToPath, pathToFileURL } from "node:url";

const here = path.dirname(fileURLToPath(import.meta.url));
const puppeteer = createRequire(path.join(here, "../../tests/web/package.json"))("puppeteer-core");
const LONG = "The quick brown fox jumps over the lazy dog; the nibbles go round the ring. 0123";
const FRAGMENT = "#key=0123456789&line=" + encodeURIComponent(LONG) + "&stage=8&nibble=100&flip=text:5";
const EDITS = 40;
const browser = await puppeteer.launch({
  executablePath: "/usr/bin/chromium", headless: true,
  args: ["--disable-gpu", ...(process.getuid && process.getuid() === 0 ? ["--no-sandbox"] : [])],
});
const page = await browser.newPage();
await page.setViewport({ width: 1280, height: 6000 });
await page.goto(pathToFileURL(path.resolve(process.argv[2])).href + FRAGMENT);
await page.waitForFunction(() => document.documentElement.dataset.ready === "1" && !document.querySelector(".held"));
await new Promise((r) => setTimeout(r, 800));
const cdp = await page.createCDPSession();
await cdp.send("Profiler.enable");
await cdp.send("Profiler.setSamplingInterval", { interval: 50 });
await cdp.send("Profiler.start");
await page.evaluate(async (long, edits) => {
  const field = document.getElementById("line");
  for (let i = 0; i < edits; ++i) {
    field.value = i % 2 ? long : long.slice(0, -1) + "!";
    field.dispatchEvent(new Event("input", { bubbles: true }));
    void document.body.offsetHeight;
    await new Promise((r) => requestAnimationFrame(() => setTimeout(r, 0)));
  }
}, LONG, EDITS);
const { profile } = await cdp.send("Profiler.stop");
await browser.close();

// A sample's time goes to its function and to every function above it, once each.
const byId = new Map(profile.nodes.map((n) => [n.id, n]));
const parent = new Map();
for (const n of profile.nodes) for (const c of n.children || []) parent.set(c, n.id);
const self = new Map();
profile.samples.forEach((id, i) => self.set(id, (self.get(id) || 0) + (profile.timeDeltas[i] || 0)));
const inclusive = new Map();
for (const [id, us] of self) {
  const seen = new Set();
  for (let at = id; at !== undefined; at = parent.get(at)) {
    const f = byId.get(at).callFrame;
    const name = (f.functionName || "(anonymous)") + " " + path.basename(f.url || "") + ":" + (f.lineNumber + 1);
    if (seen.has(name)) continue;
    seen.add(name);
    inclusive.set(name, (inclusive.get(name) || 0) + us);
  }
}
console.log("load " + fs.readFileSync("/proc/loadavg", "utf8").split(" ")[0] + "; ms an edit, inclusive:");
for (const [name, us] of [...inclusive].sort((a, b) => b[1] - a[1]).slice(0, 40)) console.log((us / 1000 / EDITS).toFixed(2).padStart(7) + "  " + name);
