// Where the heavy edit's script goes: a CPU profile of 40 edits (V8's sampler
// at 50 us), each function's inclusive time an edit, the top 40.
//
//   node web/bench/edit_profile.mjs PAGE      (RATE=4 throttles the CPU)
import path from "node:path";
import { closeBrowser, editMany, launchBrowser, loadAverage, openHeavy } from "./heavy.mjs";

const EDITS = 40;
const browser = await launchBrowser();
const page = await openHeavy(browser, process.argv[2], { rate: Number(process.env.RATE || 1) });
const cdp = page.cdp;
await cdp.send("Profiler.enable");
await cdp.send("Profiler.setSamplingInterval", { interval: 50 });
await cdp.send("Profiler.start");
await editMany(page, EDITS);
const { profile } = await cdp.send("Profiler.stop");
await closeBrowser(browser);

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
console.log("load " + loadAverage() + "; ms an edit, inclusive:");
for (const [name, us] of [...inclusive].sort((a, b) => b[1] - a[1]).slice(0, 40)) console.log((us / 1000 / EDITS).toFixed(2).padStart(7) + "  " + name);
