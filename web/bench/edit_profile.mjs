// Where the heavy edit's script goes: a CPU profile of 40 edits (V8's sampler
// at 50 us), each function's inclusive time an edit, the top 40.
//
//   node web/bench/edit_profile.mjs PAGE      (RATE=4 throttles the CPU)
import { closeBrowser, editMany, inclusiveMs, launchBrowser, loadAverage, openHeavy } from "./heavy.mjs";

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

console.log("load " + loadAverage() + "; ms an edit, inclusive:");
for (const [name, ms] of inclusiveMs(profile, EDITS).slice(0, 40)) console.log(ms.toFixed(2).padStart(7) + "  " + name);
