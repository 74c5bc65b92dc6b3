// What the heavy edit's benches share: the heavy state's link (an 80-byte
// line, stage 8 stepped, a bit flipped), the tests' own Chromium, a page
// opened in that state and settled, and edits that change the line's last
// character back and forth.
import fs from "node:fs";
import path from "node:path";
import { pathToFileURL } from "node:url";
import { closeBrowser, launchBrowser } from "../../tests/web/harness.mjs";

export { closeBrowser, launchBrowser };
export const LONG = "The quick brown fox jumps over the lazy dog; the nibbles go round the ring. 0123";
export const FRAGMENT = "#key=0123456789&line=" + encodeURIComponent(LONG) + "&stage=8&nibble=100&flip=text:5";
export const loadAverage = () => fs.readFileSync("/proc/loadavg", "utf8").split(" ")[0];

// The page of file in the heavy state, every view drawn, css added, the CPU throttled rate times; its
// DevTools session is page.cdp.
export async function openHeavy(browser, file, { height = 6000, rate = 1, css = "" } = {}) {
  const page = await browser.newPage();
  await page.setViewport({ width: 1280, height });
  page.cdp = await page.createCDPSession();
  await page.cdp.send("Emulation.setCPUThrottlingRate", { rate });
  await page.goto(pathToFileURL(path.resolve(file)).href + FRAGMENT);
  await page.waitForFunction(() => document.documentElement.dataset.drawn === "1");
  if (css) await page.evaluate((c) => { const s = document.createElement("style"); s.textContent = c; document.head.append(s); }, css);
  await new Promise((r) => setTimeout(r, 800));
  return page;
}

// n edits, each with its layout forced and a frame after it, for a trace or a profile to watch.
export const editMany = (page, n) => page.evaluate(async (long, count) => {
  const field = document.getElementById("line");
  for (let i = 0; i < count; ++i) {
    field.value = i % 2 ? long : long.slice(0, -1) + "!";
    field.dispatchEvent(new Event("input", { bubbles: true }));
    void document.body.offsetHeight;
    await new Promise((r) => requestAnimationFrame(() => setTimeout(r, 0)));
  }
}, LONG, n);

// A CPU profile's time an iteration, by function, each sample's time counted to its function and to every
// function above it, once each; under, when given, counts only the samples below a function of that name.
export function inclusiveMs(profile, iterations, under = null) {
  const byId = new Map(profile.nodes.map((n) => [n.id, n]));
  const parent = new Map();
  for (const n of profile.nodes) for (const c of n.children || []) parent.set(c, n.id);
  const self = new Map();
  profile.samples.forEach((id, i) => self.set(id, (self.get(id) || 0) + (profile.timeDeltas[i] || 0)));
  const inclusive = new Map();
  for (const [id, us] of self) {
    const names = [];
    for (let at = id; at !== undefined; at = parent.get(at)) {
      const f = byId.get(at).callFrame;
      names.push([f.functionName, (f.functionName || "(anonymous)") + " " + path.basename(f.url || "") + ":" + (f.lineNumber + 1)]);
    }
    if (under && !names.some(([fn]) => fn === under)) continue;
    for (const name of new Set(names.map(([, n]) => n))) inclusive.set(name, (inclusive.get(name) || 0) + us / 1000 / iterations);
  }
  return [...inclusive].sort((a, b) => b[1] - a[1]);
}
