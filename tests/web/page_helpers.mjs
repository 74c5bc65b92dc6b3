// What the page's browser tests share besides the harness: the page opened
// from disk and waited for, clicks and views as a user brings them into
// sight, and the native program's run with its dumps and tables read back.
import { spawnSync } from "node:child_process";
import fs from "node:fs";
import path from "node:path";

// Opens the page at a fragment, with its requests and errors kept.
export function pageOpener(browser, pageUrl) {
  return async (fragment = "", width = 1280) => {
    const page = await browser.newPage();
    const requests = [];
    const errors = [];
    page.on("request", (r) => requests.push(r.url()));
    page.on("pageerror", (e) => errors.push(String(e)));
    await page.setViewport({ width, height: 900 });
    await page.goto(pageUrl + fragment);
    await page.waitForFunction(() => document.documentElement.dataset.drawn === "1", { timeout: 20000 });
    page.requests = requests;
    page.errors = errors;
    return page;
  };
}

const frames = (page) => page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));

// Brings a view near the screen, as scrolling to it does, and lets the page draw it.
export async function show(page, selector) {
  await page.bringToFront(); // a tab behind another draws no frames
  await page.$eval(selector, (e) => e.scrollIntoView({ block: "center" }));
  await frames(page);
}

// Clicks as a user does: the element scrolled into view and drawn first.
export async function click(page, selector) {
  await show(page, selector);
  await page.click(selector);
  await frames(page);
}

// The native program's standard output, status and standard error for an input.
export function nativeRun(binary, input) {
  const r = spawnSync(binary, [], { input: Buffer.from(input), maxBuffer: 1 << 24 });
  if (r.error) throw r.error;
  return { bytes: [...r.stdout], status: r.status, err: r.stderr.toString("utf8") };
}

export const utf8 = (s) => [...Buffer.from(s, "utf8")];
export const stdinOf = (key, lineBytes) => [...utf8(key), 10, ...lineBytes, 10];

// The hex dumps of a transcript, in order, as byte arrays.
export function dumpsOf(bytes) {
  const text = Buffer.from(bytes).toString("latin1");
  const dumps = [];
  for (const m of text.matchAll(/(?:before Morv |after  Morv |after pass \d|  encrypted |  decrypted )(\|(?:[0-9a-f]{2}\|)+)\n/g)) {
    dumps.push(m[1].slice(1, -1).split("|").map((h) => parseInt(h, 16)));
  }
  return dumps;
}

// The forward and backward tables from the transcript's two cycle lines, and
// the forward cycle itself: each line lists the successors of 0 along its table.
export function tablesOf(bytes) {
  const text = Buffer.from(bytes).toString("latin1");
  const cycle = (title) => new RegExp(title + "\\n((?: [0-9a-f])+)\\n").exec(text)[1].trim().split(" ").map((h) => parseInt(h, 16));
  const table = (c) => { const t = []; let v = 0; for (const next of c) { t[v] = next; v = next; } return t; };
  return { F: table(cycle("THE FORWARD TABLE")), B: table(cycle("THE BACKWARD TABLE")), cycle: cycle("THE FORWARD TABLE") };
}

// Scrolls through the whole page once, as a reader would, so that every view has been drawn.
export const scrollThrough = async (page) => (await page.bringToFront(), page).evaluate(async () => {
  const frame = () => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
  for (let y = 0; y < document.documentElement.scrollHeight; y += innerHeight / 2) { scrollTo(0, y); await frame(); }
  scrollTo(0, 0);
  await frame();
});

// axe-core's serious and critical violations on the page as it stands, every view drawn.
const axeSource = fs.readFileSync(path.join(path.dirname(new URL(import.meta.url).pathname), "node_modules/axe-core/axe.min.js"), "utf8");
export async function seriousViolations(page) {
  await scrollThrough(page);
  if (!(await page.evaluate(() => typeof window.axe !== "undefined"))) await page.addScriptTag({ content: axeSource });
  return page.evaluate(async () => {
    const r = await window.axe.run(document, { resultTypes: ["violations"] });
    return r.violations.filter((v) => v.impact === "serious" || v.impact === "critical").map((v) => v.id + " (" + v.impact + ", " + v.nodes.length + "): " + v.nodes.slice(0, 2).map((n) => n.target.join(" ")).join(", "));
  });
}

// Each state ({ fragment, act }) opened, acted on as a user does, and held
// to axe-core at a phone's and a desk's width: what it found, in words.
export async function violationsInStates(openPage, states) {
  const found = [];
  for (const st of states) {
    const page = await openPage(st.fragment);
    if (st.act) await st.act(page);
    for (const width of [390, 1280]) {
      await page.setViewport({ width, height: 900 });
      const bad = await seriousViolations(page);
      if (bad.length) found.push(st.fragment + " at " + width + " px: " + bad.join("; "));
    }
    if (page.errors.length) found.push(st.fragment + ": " + page.errors.join("; "));
    await page.close();
  }
  return found;
}
