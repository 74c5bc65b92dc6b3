// The page's start: what stands at the ready mark and what comes right after
// it. The views of the first screen are drawn at the mark; the views below
// it follow in short tasks, and until then they are neither seen nor in the
// accessibility tree, so that no view is ever met empty or stale, even by an
// edit made at the very moment of ready. The expected tables come from the
// native program's transcript.
//
// usage: node tests/web/start_test.mjs --page build-web/nibring.html --native NIBRING
import path from "node:path";
import { pathToFileURL } from "node:url";
import { check, launchBrowser, runTests } from "./harness.mjs";
import { nativeRun, stdinOf, tablesOf, utf8 } from "./page_helpers.mjs";

const args = Object.fromEntries(
  process.argv.slice(2).map((a, i, all) => (a.startsWith("--") ? [a.slice(2), all[i + 1]] : null)).filter(Boolean));
for (const need of ["page", "native"]) {
  if (!args[need]) { console.error("start_test: missing --" + need); process.exit(2); }
}
const pageUrl = pathToFileURL(path.resolve(args.page)).href;

// Each view's element, as a learner meets it once the page is drawn: none of them is empty.
const VIEWS = ["key-shown", "messages", "stdin-shown", "digits", "draws", "cycle-caption", "tables", "timeline", "counter",
  "place-said", "stage-text", "stage-bytes", "ring", "text-ring-title", "transcript", "exit-status"];

// The page opened with a hook that looks at every view in the microtask right
// after the ready mark, before any later task, and may type a key line there.
async function openAtReady(browser, fragment, width, typed, old = false) {
  const page = await browser.newPage();
  // A browser from before Uint8Array.fromBase64 (2025) decodes the module's bytes through atob.
  if (old) await page.evaluateOnNewDocument(() => { delete Uint8Array.fromBase64; });
  const errors = [];
  page.on("pageerror", (e) => errors.push(String(e)));
  await page.setViewport({ width, height: 900 });
  await page.evaluateOnNewDocument((ids, typed) => {
    new MutationObserver((_, observer) => {
      if (document.documentElement.dataset.ready !== "1") return;
      observer.disconnect();
      window.atReady = ids.map((id) => {
        const e = document.getElementById(id);
        // Empty: no text and no element named by its aria-label (the ring's buttons hold their value there alone).
        const named = Array.from(e.querySelectorAll("[aria-label]")).some((x) => x.getAttribute("aria-label").trim() !== "");
        return { id, seen: e.checkVisibility({ visibilityProperty: true }), empty: e.textContent.trim() === "" && !named };
      });
      window.drawnAtReady = document.documentElement.dataset.drawn === "1";
      if (typed !== null) {
        const key = document.getElementById("key");
        key.value = typed;
        key.dispatchEvent(new Event("input", { bubbles: true }));
      }
    }).observe(document, { attributes: true, subtree: true, attributeFilter: ["data-ready"] });
  }, VIEWS, typed);
  await page.goto(pageUrl + fragment);
  await page.waitForFunction(() => document.documentElement.dataset.drawn === "1", { timeout: 20000 });
  page.errors = errors;
  return page;
}

const forwardShown = (page) => page.$$eval("#tables table", (tables) => {
  const F = [];
  for (const t of tables) {
    const xs = Array.from(t.rows[0].cells).slice(1).map((c) => parseInt(c.textContent, 16));
    const row = Array.from(t.rows).find((r) => r.cells[0].textContent === "F[x]");
    xs.forEach((x, j) => { F[x] = parseInt(row.cells[j + 1].textContent, 16); });
  }
  return F;
});

const views = (page) => page.evaluate((ids) => ids.map((id) => {
  const e = document.getElementById(id);
  const named = Array.from(e.querySelectorAll("[aria-label]")).some((x) => x.getAttribute("aria-label").trim() !== "");
  return { id, seen: e.checkVisibility({ visibilityProperty: true }), empty: e.textContent.trim() === "" && !named };
}), VIEWS);

const browser = await launchBrowser();
const tests = [];

// The page's start at a phone's and a desk's width, opened plainly and at a link.
const CASES = [
  { fragment: "", width: 390 },
  { fragment: "", width: 1280 },
  { fragment: "#key=-42&hex=00ff10ef7f80aa55&step=122&flip=text:3", width: 1280 },
  { fragment: "", width: 1280, old: true },
];
for (const c of CASES) {
  tests.push({ name: "at the ready mark no view is seen or read empty, then every view is drawn: " + (c.fragment || "(no link)") + " at " + c.width + " px" + (c.old ? ", without Uint8Array.fromBase64" : ""), async body() {
    const page = await openAtReady(browser, c.fragment, c.width, null, c.old);
    const atReady = await page.evaluate(() => window.atReady);
    const emptySeen = atReady.filter((v) => v.seen && v.empty).map((v) => v.id);
    check(emptySeen.length === 0, "seen and empty at the ready mark: " + emptySeen.join(" "));
    // The first screen's input views are drawn at the mark itself.
    for (const id of ["key-shown", "stdin-shown", "transcript"]) {
      const v = atReady.find((x) => x.id === id);
      check(v.seen && !v.empty, "#" + id + " at the ready mark: " + JSON.stringify(v));
    }
    const after = await views(page);
    const bad = after.filter((v) => !v.seen || v.empty).map((v) => v.id + (v.seen ? " empty" : " not seen"));
    check(bad.length === 0, "once drawn: " + bad.join(", "));
    // Nothing in the accessibility tree is an empty view: every region the tree holds has a name and content.
    const tree = await page.accessibility.snapshot({ interestingOnly: false });
    const names = [];
    (function walk(n) { if (n.name) names.push(n.name); for (const k of n.children || []) walk(k); })(tree);
    for (const title of ["Key schedule", "The text, stage by stage", "Console transcript"]) check(names.includes(title), "the tree holds " + title);
    check(page.errors.length === 0, "errors: " + page.errors.join("; "));
    await page.close();
  } });
}

tests.push({ name: "a key line typed at the very moment of ready reaches the views drawn after it: the tables are the new key's", async body() {
  const typed = "fedcba9876";
  const page = await openAtReady(browser, "#key=0123456789&line=Nibbles!", 1280, typed);
  check(!(await page.evaluate(() => window.drawnAtReady)), "the views below the first screen wait at the ready mark");
  const want = tablesOf(nativeRun(args.native, stdinOf(typed, utf8("Nibbles!"))).bytes).F;
  const shown = await forwardShown(page);
  check(JSON.stringify(shown) === JSON.stringify(want), "F shown " + shown.map((v) => v.toString(16)).join("") + ", the console's for key " + typed + ": " + want.map((v) => v.toString(16)).join(""));
  const keyShown = await page.$eval("#key-shown", (e) => e.textContent);
  check(/key entered is FEDCBA9876/i.test(keyShown), "the key shown: " + keyShown);
  check(page.errors.length === 0, "errors: " + page.errors.join("; "));
  await page.close();
} });

tests.push({ name: "a lesson's link brings its view into sight at once: its page is drawn whole at the ready mark", async body() {
  const page = await openAtReady(browser, "#lesson=seam", 1280, null);
  check(await page.evaluate(() => window.drawnAtReady), "the lesson's page is drawn whole at the ready mark");
  const atReady = await page.evaluate(() => window.atReady);
  const bad = atReady.filter((v) => !v.seen || v.empty).map((v) => v.id);
  check(bad.length === 0, "not drawn at the ready mark: " + bad.join(" "));
  await page.close();
} });

await runTests(browser, tests);
