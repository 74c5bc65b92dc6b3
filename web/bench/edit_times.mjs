// The heavy edit timed in the page itself, page by page or CSS by CSS in turn:
// the input handler (event to return) and the layout it leaves (forced by the
// next read), medians of 30 edits, the load beside each. A CSS rule given
// (a view with display: none) shows that view's share; RATE=4 throttles the CPU.
//
//   node web/bench/edit_times.mjs PAGE [CSS ...]            (ROUNDS=2 RATE=1)
//   node web/bench/edit_times.mjs A.html FILE:B.html          A B A B
import path from "node:path";
import { LONG, closeBrowser, launchBrowser, loadAverage as load, openHeavy } from "./heavy.mjs";

const [first, ...others] = process.argv.slice(2);
const rate = Number(process.env.RATE || 1);
const rounds = Number(process.env.ROUNDS || 2);
const browser = await launchBrowser();

async function measure(file, css) {
  const page = await openHeavy(browser, file, { rate, css });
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
await closeBrowser(browser);
