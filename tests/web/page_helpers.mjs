// What the page's browser tests share besides the harness: their command
// line, the page opened from disk and waited for, clicks and views as a user
// brings them into sight, views read back, axe-core, the run's timeline written
// out, and the native program's run with its dumps and tables read back.
import { spawnSync } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import { pathToFileURL } from "node:url";

// The test's options (--name value), each one needed present, else the test stops with status 2.
export function testArgs(need) {
  const argv = process.argv.slice(2);
  const args = Object.fromEntries(argv.reduce((pairs, a, i, all) => (a.startsWith("--") ? [...pairs, [a.slice(2), all[i + 1]]] : pairs), []));
  for (const name of need) {
    if (!args[name]) { console.error("missing --" + name); process.exit(2); }
  }
  return args;
}

export const pageUrlOf = (file) => pathToFileURL(path.resolve(file)).href;

// Waits for the page's mark of a finished start or recompute: puppeteer's own time limit, or timeout
// milliseconds (0: as long as the test may run).
export const whenReady = (page, timeout) => page.waitForFunction(() => document.documentElement.dataset.ready === "1", timeout === undefined ? {} : { timeout });

// Opens the page at a fragment, with its requests and errors kept. viewport:
// the size a page opens at (its width may be given to each page), or null for
// the browser's own; timeout 0: a loaded machine is slow, not wrong.
export function pageOpener(browser, pageUrl, { viewport = { width: 1280, height: 900 }, timeout = 20000 } = {}) {
  return async (fragment = "", width = undefined) => {
    const page = await browser.newPage();
    const requests = [];
    const errors = [];
    page.on("request", (r) => requests.push(r.url()));
    page.on("pageerror", (e) => errors.push(String(e)));
    if (viewport) await page.setViewport({ width: width || viewport.width, height: viewport.height });
    await page.goto(pageUrl + fragment, timeout === 0 ? { timeout: 0 } : {});
    await whenReady(page, timeout);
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

// Clicks as a user does: the element scrolled into view and drawn first, since
// the page's heavy views lay out only near the screen; the test looks at once.
export async function clickNow(page, selector) {
  await show(page, selector);
  await page.click(selector);
}

// The same, and the page's next frames drawn before the test looks.
export async function click(page, selector) {
  await clickNow(page, selector);
  await frames(page);
}

// A view's text as it stands.
export const text = (page, selector) => page.$eval(selector, (e) => e.textContent);

// The transcript pane read back into bytes: plain text as its UTF-8, every
// marked byte by the byte its title names. Also says whether any byte other
// than the newline was left as an invisible control character.
export const paneBytes = (page) => page.$eval("#transcript", (pre) => {
  const out = [];
  let invisible = false;
  const enc = new TextEncoder();
  // A mark names its bytes in its title; an element without one (the
  // isolated text of a line) holds text and marks of its own.
  const read = (parent) => {
    for (const node of parent.childNodes) {
      if (node.nodeType === Node.TEXT_NODE) {
        if (/[\u0000-\u0009\u000b-\u001f\u007f]/.test(node.data)) invisible = true;
        out.push(...enc.encode(node.data));
      } else if (node.title) {
        out.push(...node.title.replace(/^bytes? /, "").split(" ").map((h) => parseInt(h, 16)));
      } else {
        read(node);
      }
    }
  };
  read(pre);
  return { bytes: out, invisible };
});

// The page's timeline through the whole run, written out: the cycle's draws,
// then each stage as a whole followed by its positions in the pass's order;
// an encryption pass ends with its 2-bit turn, an inverse pass starts with it.
// Stage kinds in run order for a line the cipher takes.
const STAGE_KINDS = ["input", "keystream", "pass", "pass", "pass", "keystream", "keystream", "inverse", "inverse", "inverse", "keystream"];
export function placesOf(m, draws = 15) {
  const places = [];
  for (let d = 0; d < draws; ++d) places.push({ phase: "draw", stage: 0, draw: d });
  STAGE_KINDS.forEach((kind, stage) => {
    places.push({ phase: "stage", stage });
    if (kind === "input") return;
    const order = kind === "pass" ? [...Array(m).keys()] : [...Array(m).keys()].reverse();
    if (kind === "inverse") places.push({ phase: "turn", stage });
    for (const k of order) places.push({ phase: "position", stage, k });
    if (kind === "pass") places.push({ phase: "turn", stage });
  });
  return places;
}
// The 1-based step of a place, for a ring of m nibbles.
export const stepOf = (m, want) => 1 + placesOf(m).findIndex((p) => Object.entries(want).every(([n, v]) => p[n] === v));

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
