// What a changed value costs to lay out again, by what holds it: 160 cells of the ring's size in a page of their
// own, every value changed, then a forced layout; medians of 30, two rounds.
//
//   node web/bench/cell_forms.mjs
import os from "node:os";
import path from "node:path";
import { createRequire } from "node:module";
import { fileURLToPath } from "node:url";

const here = path.dirname(fileURLToPath(import.meta.url));
const require = createRequire(path.join(here, "../../tests/web/package.json"));
const puppeteer = require("puppeteer-core");
const browser = await puppeteer.launch({ executablePath: "/usr/bin/chromium", headless: true, args: ["--no-sandbox","--disable-gpu"] });
// The forms: the ring's (a block button's text), that button positioned absolutely, the text in a span
// under an empty button, the button or the positioned one with contain: strict, the value as
// content: attr(), the text in a span inside the button.
const forms = {
  button: (k) => `<span class="cell"><button type="button" data-k="${k}">0</button><span class="pos">${k}</span></span>`,
  buttonAbs: (k) => `<span class="cell"><button type="button" class="abs" data-k="${k}">0</button><span class="pos">${k}</span></span>`,
  spanUnder: (k) => `<span class="cell"><span class="v">0</span><button type="button" class="over" data-k="${k}"></button><span class="pos">${k}</span></span>`,
  buttonStrict: (k) => `<span class="cell"><button type="button" class="strict" data-k="${k}">0</button><span class="pos">${k}</span></span>`,
  absStrict: (k) => `<span class="cell"><button type="button" class="abs strict" data-k="${k}">0</button><span class="pos">${k}</span></span>`,
  attr: (k) => `<span class="cell"><button type="button" class="abs at" data-k="${k}" data-v="0"></button><span class="pos">${k}</span></span>`,
  buttonSpan: (k) => `<span class="cell"><button type="button" data-k="${k}"><span class="v">0</span></button><span class="pos">${k}</span></span>`,
};
const css = `body{font-family:monospace} .cell{display:inline-block;vertical-align:top;text-align:center;position:relative;width:2.1rem;height:2.15rem;margin:.35rem 2px 0 0;contain:size layout style}
button{font:inherit;width:100%;height:1.5rem;padding:0;border:1px solid #999;background:#fff} .pos{display:block;font-size:.6rem}
button.abs{position:absolute;left:0;top:0;width:100%} .v{position:absolute;left:0;top:0;width:100%;height:1.5rem;line-height:1.5rem;contain:strict} button.over{position:absolute;left:0;top:0;background:transparent}
.nibbles{contain:layout style} button.strict{contain:strict} button.at::before{content:attr(data-v)}`;
const med = (a) => { a = [...a].sort((x,y)=>x-y); return a[a.length>>1]; };
for (let round = 0; round < 2; ++round) for (const [name, make] of Object.entries(forms)) {
  const page = await browser.newPage();
  await page.setViewport({ width: 1280, height: 2000 });
  let html = ""; for (let k = 0; k < 160; ++k) html += make(k);
  await page.setContent(`<style>${css}</style><p>x</p><div class="nibbles" id="ring">${html}</div><p>after</p>`);
  const t = await page.evaluate(async () => {
    const cells = [...document.getElementById("ring").children];
    const texts = cells.map((c) => { const v = c.querySelector(".v") || c.querySelector("button"); return v.firstChild || v; });
    const out = [];
    for (let i = 0; i < 30; ++i) {
      const t0 = performance.now();
      if (cells[0].querySelector(".at")) cells.forEach((c, k) => c.firstChild.setAttribute("data-v", ((k * 7 + i) % 16).toString(16))); else texts.forEach((n, k) => { n.nodeValue = ((k * 7 + i) % 16).toString(16); });
      const t1 = performance.now();
      void document.body.offsetHeight;
      out.push([t1 - t0, performance.now() - t1]);
      await new Promise(r => requestAnimationFrame(() => setTimeout(r, 0)));
    }
    return out;
  });
  console.log("round " + (round + 1) + " (load " + os.loadavg()[0].toFixed(2) + "):", name, "script", med(t.map(x=>x[0])).toFixed(2), "layout", med(t.map(x=>x[1])).toFixed(2));
  await page.close();
}
await browser.close();
