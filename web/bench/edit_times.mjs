// The heavy edit timed in the page itself, page by page or CSS by CSS in turn:
// the input handler (event to return) and the layout it leaves (forced by the
// next read), medians of 30 edits, the load beside each. A CSS rule given
// (a view with display: none) shows that view's share; RATE=4 throttles the CPU.
//
//   node web/bench/edit_times.mjs PAGE [CSS ...]            (ROUNDS=2 RATE=1)
//   node web/bench/edit_times.mjs A.html FILE:B.html          A B A B
import fs from "node:fs";
import path from "node:path";
import { createRequire } from "node:module";
import { fileURLToPath, pathToFileURL } from "node:url";

const here = path.dirname(fileURLToPath(import.meta.url));
const puppeteer = createRequire(path.join(here, "../../tests/web/package.json"))("puppeteer-core");
const LONG = "The quick brown fox jumps over the lazy dog; the nibbles go round the ring. 0123";
const FRAGMENT = "#key=0123456789&line=" + encodeURIComponent(LONG) + "&stage=8&nibble=100&flip=text:5";
const [first, ...others] = process.argv.slice(2);
const rate = Number(process.env.RATE || 1);
const rounds = Number(process.env.ROUNDS || 2);
const load = () => fs.readFileSync("/proc/loadavg", "utf8").split(" ")[0];
const browser = await puppeteer.launch({
  executablePath: "/usr/bin/chromium", headless: true,
  args: ["--disable-gpu", ...(process.getuid && process.getuid() === 0 ? ["--no-sandbox"] : [])],
});

async function measure(file, css) {
  const page = await browser.newPage();
  await page.setViewport({ width: 1280, height: 6000 });
  const cdp = await page.createCDPSession();
  await cdp.send("Emulation.setCPUThrottlingRate", { rate });
  await page.goto(pathToFileURL(path.resolve(file)).href + FRAGMENT);
  await page.waitForFunction(() => document.documentElement.dataset.ready === "1" && !document.querySelector(".held"));
  await page.evaluate((c) => { const s = document.createElement("style"); s.textContent = c; document.head.append(s); }, css);
  await new Promise((r) => setTimeout(r, 800));
  const times = await page.evaluate(async (long) => {
    const field = document.getElementById("line");
    const script = [], layout = [];
    for (let i = 0; i < 30; ++i) {
      const t0 = performance.now();
      field.value = i % 2 ? long : long.slice(0, -1) + "!";
      field.dispatchEvent(new Event("input", { bubbles: true }));
      const t1 = performance.now();
      void document.body.offsetHeight;
      script.push(t1 - t0);
      layout.push(performance.now() - t1);
      await new Promise((r) => requestAnimationFrame(() => setTimeout(r, 0)));
    }
    const mid = (xs) => xs.sort((a, b) => a - b)[xs.length >> 1];
    return [mid(script), mid(layout)];
  }, LONG);
  await page.close();
  return times;
}

// Each run: a page and the CSS added to it.
const runs = [[first, ""], ...others.map((o) => (o.startsWith("FILE:") ? [o.slice(5), ""] : [first, o]))];
for (let round = 1; round <= rounds; ++round) {
  for (const [file, css] of runs) {
    const [script, layout] = await measure(file, css);
    console.log("round " + round + ", " + rate + "x, " + path.basename(file) + (css ? " with " + css : "") + ": script " + script.toFixed(1) + " ms, layout " +
      layout.toFixed(1) + " ms, together " + (script + layout).toFixed(1) + " ms (load " + load() + ")");
  }
}
await browser.close();
