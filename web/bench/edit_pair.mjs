// The heavy edit in two pages at one moment: A and B side by side in two
// frames of one page (one renderer, one CPU throttle), an edit in each in
// turn, so that the machine's speed, which moves by half within minutes on a
// shared machine, moves both alike. Medians of the edits' script (event to
// return) and layout (forced by the next read), the load beside them.
//
//   node web/bench/edit_pair.mjs A.html B.html     (RATE=4 throttles; N edits each, 30;
//                                                 AT=id scrolls both to a view; H the frames' height, 6000)
import fs from "node:fs";
import path from "node:path";
import { pathToFileURL } from "node:url";
import { FRAGMENT, LONG, closeBrowser, launchBrowser, loadAverage as load } from "./heavy.mjs";

const [a, b] = process.argv.slice(2).map((f) => path.resolve(f));
if (!a || !b) { console.error("usage: node web/bench/edit_pair.mjs A.html B.html"); process.exit(2); }
const rate = Number(process.env.RATE || 1);
const edits = Number(process.env.N || 30);
const height = Number(process.env.H || 6000);

const frame = (file) => '<iframe style="border:0;width:1280px;height:' + height + 'px" src="' + pathToFileURL(file).href + FRAGMENT + '"></iframe>';
const host = path.join(fs.mkdtempSync(path.join(fs.realpathSync(process.env.TMPDIR || "/tmp"), "nibring-pair-")), "pair.html");
fs.writeFileSync(host, '<!doctype html><body style="margin:0;display:flex">' + frame(a) + frame(b) + "</body>");
// Pages from file:// are each their own origin: the host reads its frames only with file access allowed.
const browser = await launchBrowser(["--allow-file-access-from-files"]);
const page = await browser.newPage();
await page.setViewport({ width: 2560, height });
const cdp = await page.createCDPSession();
await cdp.send("Emulation.setCPUThrottlingRate", { rate });
await page.goto(pathToFileURL(host).href);
await page.waitForFunction(() => [...document.querySelectorAll("iframe")].every((f) => {
  const d = f.contentDocument;
  return d && d.documentElement.dataset.ready === "1" && !d.querySelector(".held");
}), { timeout: 60000 });
await new Promise((r) => setTimeout(r, 800));
const [ma, mb] = await page.evaluate(async (long, n, at) => {
  const next = () => new Promise((r) => requestAnimationFrame(() => setTimeout(r, 0)));
  const frames = [...document.querySelectorAll("iframe")].map((f) => f.contentWindow);
  if (at) for (const w of frames) w.document.getElementById(at).scrollIntoView({ block: "start" });
  await next();
  const times = frames.map(() => ({ script: [], layout: [] }));
  // The first edits warm the script's compiler up; each round starts with the other page.
  for (let i = 0; i < n + 6; ++i) {
    for (const j of i % 2 ? [0, 1] : [1, 0]) {
      const w = frames[j], field = w.document.getElementById("line");
      const t0 = w.performance.now();
      field.value = i % 2 ? long : long.slice(0, -1) + "!";
      field.dispatchEvent(new w.Event("input", { bubbles: true }));
      const t1 = w.performance.now();
      void w.document.body.offsetHeight;
      const t2 = w.performance.now();
      if (i >= 6) { times[j].script.push(t1 - t0); times[j].layout.push(t2 - t1); }
      await next();
    }
  }
  const mid = (xs) => xs.sort((x, y) => x - y)[xs.length >> 1];
  return times.map((t) => [mid(t.script), mid(t.layout)]);
}, LONG, edits, process.env.AT || "");
const say = (file, [script, layout]) => console.log(rate + "x, " + path.basename(file) + ": script " + script.toFixed(1) + " ms, layout " + layout.toFixed(1) +
  " ms, together " + (script + layout).toFixed(1) + " ms (load " + load() + ")");
say(a, ma);
say(b, mb);
await closeBrowser(browser);
fs.rmSync(path.dirname(host), { recursive: true, force: true });
