// Browser tests of the page: the single HTML file opened from disk in the
// system's headless Chromium, driven through its own fields, buttons and keys,
// and held to the native program's standard output and exit status.
//
// usage: node browser_test.mjs --page build-web/nibring.html --native PATH/nibring
//                              --known tests/model/known [--seed N]
// Prints one line per test and then "N passed, N failed".
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { ringOf, rotateLeft, rotateRight, streamOf, substitution, unsubstitution } from "./definition.mjs";
import { CELLS, gridLayout } from "../../web/page/js/cellgrid.js";
import { COLOURS, byteCells, byteNames, cellGrid, nibbleCells, pairRegions, ringCells, ringNames, rotationName, rotationPairs, unlikePair } from "./cells.mjs";
import { ringGeometry } from "../../web/page/js/textring.js";
import { Failure, check, launchBrowser, runTests } from "./harness.mjs";
import {
  clickNow as click, dumpsOf, nativeRun, pageOpener, pageUrlOf, paneBytes, placesOf, scrollThrough, show, stdinOf, stepOf, tablesOf, testArgs, utf8,
  violationsInStates, whenReady,
} from "./page_helpers.mjs";

const args = testArgs(["page", "native", "known"]);
const pageUrl = pageUrlOf(args.page);
const SEED = Number(args.seed || 20261222);
const GENERATED = Number(args.generated || 240);

// ---- the native program -----------------------------------------------------

const native = (input) => nativeRun(args.native, input);
const typedLine = (bytes) => { const s = Buffer.from(bytes).toString("utf8"); return Buffer.from(s, "utf8").equals(Buffer.from(bytes)) && !/[\u0000-\u001f\u007f]/.test(s); };
const hexOf = (bytes) => bytes.map((b) => b.toString(16).padStart(2, "0")).join(" ");

// Play's speed: the slider runs from half a step a second (0) to sixty (100), evenly in the logarithm.
const setSpeed = (page, ms) => page.$eval("#speed", (e, v) => { e.value = String(v); e.dispatchEvent(new Event("input", { bubbles: true })); },
  Math.round((100 * Math.log(1000 / (0.5 * ms))) / Math.log(120)));

// ---- a fixed-seed generator ---------------------------------------------------

function generator(seed) {
  let s = BigInt(seed) & 0xffffffffffffffffn;
  const next = () => {
    s = (s * 6364136223846793005n + 1442695040888963407n) & 0xffffffffffffffffn;
    return Number(s >> 33n);
  };
  const below = (n) => next() % n;
  const chance = (p) => below(100) < p;
  const pick = (xs) => xs[below(xs.length)];
  return {
    key() {
      let k = chance(40) ? pick(["", "0x", "-", "+", " ", "\t0X", "-0x", "  +0x"]) : "";
      for (let i = below(chance(15) ? 40 : 13); i > 0; --i) k += pick([..."0123456789abcdefABCDEF"]);
      if (chance(12)) k += pick([" trailing words", "g", "\u00e9", "zz"]);
      if (chance(5)) k = pick(["xyz", "", "   ", "key", "\u20ac123"]);
      return k;
    },
    line() {
      const n = chance(40) ? pick([0, 1, 3, 4, 5, 16, 79, 80, 81, 95]) : below(90);
      let t = "";
      const alphabets = ["abcdefghijklmnopqrstuvwxyz ", "ÄÖÜäöüßé€", "\u{1F600}\u{1F680}", "0123456789!\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~"];
      for (let i = 0; i < n; ++i) t += pick([...pick(alphabets)]);
      return t;
    },
    bytes() {
      const n = chance(40) ? pick([0, 1, 2, 3, 4, 5, 80, 81, 100]) : below(90);
      return Array.from({ length: n }, () => (chance(10) ? pick([0, 10, 13, 255, 127, 27]) : below(256)));
    },
    below,
    chance,
  };
}

// ---- the browser --------------------------------------------------------------

const browser = await launchBrowser();

// The browser's own viewport, as a window opens.
const openPage = pageOpener(browser, pageUrl, { viewport: null });

// The page's address once the page has written its link (a task after the redraw).
async function urlOf(page) {
  await page.evaluate(() => new Promise((resolve) => setTimeout(resolve, 0)));
  return page.url();
}


// Sets fields in turn as typing or pasting into them does; each must leave
// the page's mark of a finished recompute behind it.
async function setFields(page, pairs) {
  const done = await page.evaluate((pairs) => pairs.every(([id, v]) => {
    const before = document.documentElement.dataset.computed;
    const e = document.getElementById(id);
    e.focus();
    e.value = v;
    e.dispatchEvent(new Event("input", { bubbles: true }));
    return document.documentElement.dataset.computed !== before;
  }), pairs);
  if (!done) {
    await whenReady(page);
    throw new Failure("the page did not recompute for " + JSON.stringify(pairs));
  }
}
const setField = (page, id, value) => setFields(page, [[id, value]]);

// The transcript as the download link hands it out.
const downloadBytes = (page) => page.evaluate(async () => {
  const r = await fetch(document.getElementById("download").href);
  return Array.from(new Uint8Array(await r.arrayBuffer()));
});


const exitStatus = (page) => page.$eval("#exit-status", (e) => Number(/Exit status (\d+)/.exec(e.textContent)[1]));
const messages = (page) => page.$$eval("#messages li", (ls) => ls.map((l) => l.textContent));
const announce = (page) => page.$eval("#announce", (e) => e.textContent);
// The stage's bytes and ring as a screen reader hears them, in order of position.
const stageBytes = async (page) => (await byteNames(page)).map((b, i) => (b.i === i ? parseInt(b.shown, 16) : NaN));
const ringValues = async (page) => (await ringNames(page)).map((c, k) => (c.k === k ? parseInt(c.shown, 16) : NaN));
const changedMarks = async (page) => (await ringNames(page)).flatMap((c, k) => (c.changed ? [k] : []));
const currentStage = (page) => page.$eval('#timeline button[aria-current="step"]', (b) => Number(b.dataset.stage));

// ---- the tests ----------------------------------------------------------------

const tests = [];
const test = (name, body) => tests.push({ name, body });
function sameBytes(got, want, what) {
  if (got.length !== want.length || got.some((b, i) => b !== want[i])) {
    throw new Failure(what + " differ\n  page:   " + hexOf(got) + "\n  native: " + hexOf(want));
  }
}

// Puts the input into the page's fields; a line is typed text when it is,
// else bytes through the hex field.
async function enter(page, key, lineBytes, viaHex) {
  await setFields(page, [["key", key], viaHex ? ["hex", hexOf(lineBytes)] : ["line", Buffer.from(lineBytes).toString("utf8")]]);
}

async function expectSameAsNative(page, key, lineBytes, label) {
  const want = native(stdinOf(key, lineBytes));
  const [got, status, err] = await page.evaluate(async () => {
    const r = await fetch(document.getElementById("download").href);
    const shown = /Exit status (\d+)/.exec(document.getElementById("exit-status").textContent);
    return [Array.from(new Uint8Array(await r.arrayBuffer())), Number(shown[1]), document.getElementById("stderr").textContent];
  });
  const wantErr = want.err === "" ? "(nothing)" : want.err.replace(/\n$/, "");
  check(err === wantErr, label + ": standard error " + JSON.stringify(err) + ", native " + JSON.stringify(want.err));
  sameBytes(got, want.bytes, label + ": transcript bytes");
  check(status === want.status, label + ": exit status " + status + ", native " + want.status);
  return want;
}

test("the page opens from disk with no network and no errors", async () => {
  const page = await openPage();
  const foreign = page.requests.filter((u) => !/^(file|data|blob):/.test(u));
  check(foreign.length === 0, "requests beyond the file: " + foreign.join(" "));
  check(page.errors.length === 0, "page errors: " + page.errors.join("; "));
  check((await page.$eval("#key-shown", (e) => e.textContent)).includes("key used is   10123456789"), "key used line");
  await page.close();
});

test("known transcripts through the fields equal their files and the native program", async () => {
  const page = await openPage();
  const names = fs.readdirSync(args.known).filter((f) => f.endsWith(".in")).sort();
  check(names.length >= 4, "known inputs found: " + names.length);
  for (const name of names) {
    const input = [...fs.readFileSync(path.join(args.known, name))];
    const cut = input.indexOf(10);
    const key = Buffer.from(input.slice(0, cut)).toString("utf8");
    const line = input.slice(cut + 1, input.length - 1);
    sameBytes(stdinOf(key, line), input, name + ": fields rebuild the input");
    const typed = Buffer.from(Buffer.from(line).toString("utf8"), "utf8").equals(Buffer.from(line));
    await enter(page, key, line, !typed);
    const want = await expectSameAsNative(page, key, line, name);
    const file = [...fs.readFileSync(path.join(args.known, name.replace(/\.in$/, ".out")))];
    sameBytes(want.bytes, file, name + ": native against the known file");
    const shown = await paneBytes(page);
    sameBytes(shown.bytes, file, name + ": the pane's visible text");
    check(!shown.invisible, name + ": a control byte in the pane is not shown visibly");
  }
  await page.close();
});

test(GENERATED + " generated inputs: transcript and status equal the native program's (seed " + SEED + ")", async () => {
  const g = generator(SEED);
  const page = await openPage();
  let viaHex = 0;
  for (let i = 0; i < GENERATED; ++i) {
    const key = g.key();
    const hex = i % 2 === 1;
    const line = hex ? g.bytes() : utf8(g.line());
    viaHex += hex ? 1 : 0;
    const label = "seed " + SEED + " case " + i + " key " + JSON.stringify(key) + " line " + hexOf(line);
    await enter(page, key, line, hex);
    await expectSameAsNative(page, key, line, label);
    if (i % 8 === 0) {
      const shown = await paneBytes(page);
      sameBytes(shown.bytes, native(stdinOf(key, line)).bytes, label + ": the pane's visible text");
      check(!shown.invisible, label + ": a control byte in the pane is not shown visibly");
    }
  }
  check(viaHex >= GENERATED / 2, "hex cases " + viaHex);
  await page.close();
});

test("every byte value passes through the hex field", async () => {
  const page = await openPage();
  for (let start = 0; start < 256; start += 64) {
    const line = Array.from({ length: 64 }, (_, i) => start + i).filter((b) => b !== 10);
    await enter(page, "c0ffee1234", line, true);
    await expectSameAsNative(page, "c0ffee1234", line, "bytes " + start + "..");
  }
  await page.close();
});

test("the cycle is built draw by draw: each draw shows the ring as far as it has placed it", async () => {
  const page = await openPage("#key=0123456789&line=abcd");
  // The known transcript's forward cycle for this key.
  const cycle = [2, 8, 12, 6, 10, 14, 9, 3, 7, 1, 5, 11, 15, 13, 4];
  for (let d = 0; d < 15; ++d) {
    await page.focus("#draws li:nth-child(" + (d + 1) + ")");
    const ring = await page.$$eval("#cycle-ring g[data-place]", (gs) => gs.map((g) => ({
      place: Number(g.dataset.place), value: parseInt(g.textContent, 16), shown: g.getAttribute("opacity") === "1",
      newest: g.firstChild.getAttribute("fill") === "#b8e0b0" })));
    const text = await page.$eval("#draws li:nth-child(" + (d + 1) + ")", (li) => li.textContent);
    check(text.endsWith("\u2192 " + cycle[d].toString(16)), "draw " + d + " chooses " + cycle[d].toString(16) + ": " + text);
    check(ring.every((g) => g.shown === (g.place <= d + 1)), "draw " + d + ": places shown " + ring.filter((g) => g.shown).map((g) => g.place));
    check(ring.filter((g) => g.newest).map((g) => g.value).join() === String(cycle[d]), "draw " + d + ": the newest place holds the chosen value");
  }
  await page.focus("#key");
  check(await page.$$eval("#cycle-ring g[data-place]", (gs) => gs.every((g) => g.getAttribute("opacity") === "1")), "the whole ring once no draw has the focus");
  await page.close();
});

test("stepping forward and back visits every stage in order, and the stages are the console's dumps", async () => {
  const page = await openPage("#key=0123456789&line=" + encodeURIComponent("Nibbles in a ring") + "&stage=0");
  const want = native(stdinOf("0123456789", utf8("Nibbles in a ring")));
  const dumps = dumpsOf(want.bytes);
  // before, after, pass 1..3, before, after(encrypted), encrypted, before, after, before, after, decrypted
  const stageOfDump = { 0: 0, 1: 1, 2: 2, 3: 3, 4: 4, 6: 5, 9: 6, 10: 9, 11: 10 };
  const seen = [];
  for (let i = 0; i <= 10; ++i) {
    if (i > 0) await click(page, "#next");
    check((await currentStage(page)) === i, "forward: current stage " + (await currentStage(page)) + ", expected " + i);
    check((await announce(page)).startsWith("Stage " + i + " of 10"), "announced: " + (await announce(page)));
    seen[i] = await stageBytes(page);
  }
  check(await page.$eval("#next", (b) => b.getAttribute("aria-disabled") === "true"), "Next is marked disabled at the last stage");
  for (const [d, s] of Object.entries(stageOfDump)) sameBytes(seen[s], dumps[d], "stage " + s + " against dump " + d);
  for (let i = 6; i <= 10; ++i) sameBytes(seen[i], seen[10 - i], "decryption stage " + i + " lines up with " + (10 - i));
  check((await page.$eval("#lineup", (e) => e.textContent)) === "Undoes stage 1 (encryption: after the keystream pass): ✓ equal to stage 0 (the line as read): the recovered line equals the original.", "recovered line said: " + (await page.$eval("#lineup", (e) => e.textContent)));
  await page.focus("#prev");
  for (let i = 9; i >= 0; --i) {
    await page.keyboard.press("ArrowLeft");
    check((await currentStage(page)) === i, "back: current stage " + (await currentStage(page)) + ", expected " + i);
    sameBytes(await stageBytes(page), seen[i], "stage " + i + " on the way back");
  }
  check(await page.$eval("#prev", (b) => b.getAttribute("aria-disabled") === "true"), "Previous is marked disabled at stage 0");
  await page.close();
});

test("one timeline: Step and Back cross the draws, every stage and the turns; the counter, the slider and the link follow", async () => {
  const key = "0123456789", line = "abcd";
  const out = native(stdinOf(key, utf8(line)));
  const cycle = [2, 8, 12, 6, 10, 14, 9, 3, 7, 1, 5, 11, 15, 13, 4]; // the known transcript's forward cycle for this key
  const places = placesOf(8);
  const dumps = dumpsOf(out.bytes);
  const page = await openPage("#key=" + key + "&line=" + line + "&step=1");
  await page.focus("#step-on");
  for (let i = 0; i < places.length; ++i) {
    if (i > 0) await page.keyboard.press(".");
    const p = places[i];
    const seen = await page.evaluate(async () => ({
      wait: await new Promise((resolve) => setTimeout(resolve, 0)), // the link is written a task after the redraw
      counter: document.getElementById("counter").textContent,
      scrub: document.getElementById("scrub").value,
      stage: Number(document.querySelector('#timeline [aria-current="step"]').dataset.stage),
      k: (document.querySelector('#ring button[aria-pressed="true"]') || { dataset: {} }).dataset.k,
      said: document.getElementById("place-said").textContent,
      draw: (document.querySelector('#draws li[aria-current="step"]') || { dataset: {} }).dataset.draw,
      url: location.hash,
    }));
    const label = "step " + (i + 1) + " " + JSON.stringify(p);
    check(seen.counter === "step " + (i + 1) + " of " + places.length && seen.scrub === String(i + 1), label + ": counter " + seen.counter + ", slider " + seen.scrub);
    check(seen.stage === p.stage && seen.k === (p.phase === "position" ? String(p.k) : undefined), label + ": stage " + seen.stage + ", position " + seen.k);
    check(seen.url.endsWith("&step=" + (i + 1)), label + ": link " + seen.url);
    if (p.phase === "draw") {
      check(seen.draw === String(p.draw) && seen.said.includes(": after " + (p.draw ? cycle[p.draw - 1] : 0).toString(16) + " comes " + cycle[p.draw].toString(16) + "."), label + ": " + seen.said);
    } else if (p.phase === "position") {
      check(seen.said.startsWith("Position " + p.k + " of 8 in "), label + ": " + seen.said);
    }
  }
  check((await page.$eval("#place-said", (e) => e.textContent)).includes("The run's last step: the line is recovered."), "the last step says the run ends");
  sameBytes(await stageBytes(page), dumps[11], "the last step shows the decrypted line");
  // Back goes the same way.
  for (let i = places.length - 2; i >= places.length - 12; --i) {
    await page.keyboard.press(",");
    check((await page.$eval("#counter", (e) => e.textContent)) === "step " + (i + 1) + " of " + places.length, "back to step " + (i + 1));
  }
  // The slider stands on any step; an old link with stage= and nibble= opens at the same place.
  await page.$eval("#scrub", (e, v) => { e.value = String(v); e.dispatchEvent(new Event("input", { bubbles: true })); }, stepOf(8, { phase: "position", stage: 8, k: 3 }));
  check((await currentStage(page)) === 8 && (await page.$eval('#ring button[aria-pressed="true"]', (b) => b.dataset.k)) === "3", "the slider goes to stage 8, position 3");
  for (const [fragment, want] of [["&stage=2&nibble=5", { phase: "position", stage: 2, k: 5 }], ["&stage=7", { phase: "stage", stage: 7 }], ["&stage=9&nibble=0", { phase: "position", stage: 9, k: 0 }], ["", { phase: "stage", stage: 0 }]]) {
    const old = await openPage("#key=" + key + "&line=" + line + fragment);
    check((await old.$eval("#counter", (e) => e.textContent)) === "step " + stepOf(8, want) + " of " + places.length && (await urlOf(old)).endsWith("&step=" + stepOf(8, want)), fragment + ": opens at " + (await old.$eval("#counter", (e) => e.textContent)));
    await old.close();
  }
  // Retyping the line keeps the place: a line too short for a moment does not lose it.
  await click(page, '#timeline button[data-stage="2"]');
  await click(page, '#ring button[data-k="5"]');
  const at = await page.$eval("#counter", (e) => e.textContent);
  await page.focus("#line");
  await page.$eval("#line", (e) => { e.select(); });
  await page.keyboard.type("wxyz");
  check((await page.$eval("#counter", (e) => e.textContent)) === at && (await currentStage(page)) === 2 && (await page.$eval('#ring button[aria-pressed="true"]', (b) => b.dataset.k)) === "5",
    "retyped, the page stands at stage 2, position 5 again: " + (await page.$eval("#counter", (e) => e.textContent)));
  await page.close();
});

test("the marked nibbles are exactly those that differ from the stage before", async () => {
  const page = await openPage("#key=-42&hex=00ff10ef7f80aa55&stage=0");
  let before = null;
  for (let i = 0; i <= 10; ++i) {
    if (i > 0) await click(page, "#next");
    const ring = await ringValues(page);
    const bytes = await stageBytes(page);
    // The ring order: low nibble of byte i at 2i, its high nibble at 2i + 1.
    check(ring.every((v, k) => v === ((bytes[k >> 1] >> (4 * (k & 1))) & 15)), "stage " + i + ": ring against bytes");
    const marked = await changedMarks(page);
    const differ = before === null ? [] : ring.flatMap((v, k) => (v !== before[k] ? [k] : []));
    check(JSON.stringify(marked) === JSON.stringify(differ), "stage " + i + ": marked " + marked + " but differ " + differ);
    // As drawn: a changed nibble filled yellow under a triangle, the others plain; two cells alike exactly when their values and marks are.
    await show(page, "#ring");
    const drawn = await ringCells(await cellGrid(page, "#ring canvas", "ring", ring.length));
    const looks = drawn.flatMap((c, k) => (c.fill === (differ.includes(k) ? COLOURS.changed : COLOURS.white) && (c.triangle > 0) === differ.includes(k) ? [] : [k + ": " + c.fill + " " + c.triangle]));
    check(looks.length === 0, "stage " + i + ": drawn unlike their marks: " + looks.join(", "));
    const pair = unlikePair(drawn, ring.map((v, k) => v + (differ.includes(k) ? " changed" : "")));
    check(pair === null, "stage " + i + ": positions " + pair + " drawn " + (pair && drawn[pair[0]].value === drawn[pair[1]].value ? "alike" : "apart") + " against their values " + (pair && pair.map((k) => ring[k])));
    before = ring;
  }
  await page.close();
});

// The walk row's cells as drawn (cells.mjs), in sight.
const walkCells = async (page, n) => (await show(page, "#walk"), nibbleCells(await cellGrid(page, "#walk canvas.walkrow", "walk", n)));
// The names a screen reader hears for a list's items.
const itemNames = (page, selector) => page.$$eval(selector + " [role=listitem]", (items) => items.map((e) => document.getElementById(e.getAttribute("aria-labelledby")).textContent));

// The step panel's values by their names.
const stepValues = async (page) => (await show(page, "#walk"), page).$$eval("#walk dl.step dt", (dts) => Object.fromEntries(dts.map((dt) => [dt.textContent, dt.nextElementSibling.textContent])));
const first = (text) => parseInt(text, 16);

test("stepping a pass one position at a time shows what each step read and wrote, in encryption and decryption", async () => {
  const key = "0123456789";
  const line = "Nibbles in a ring!";
  const want = native(stdinOf(key, utf8(line)));
  const { F, B } = tablesOf(want.bytes);
  const dumps = dumpsOf(want.bytes);
  const page = await openPage("#key=" + key + "&line=" + encodeURIComponent(line) + "&stage=2");
  // Encryption's pass 1 reads the text after the first keystream pass (dump 1).
  const enc = substitution(ringOf(dumps[1]), F);
  sameBytes(rotateRight(enc.map((st) => st.out)), ringOf(dumps[2]), "pass 1 by its definition against the console's dump");
  await click(page, '#ring button[data-k="0"]');
  for (let k = 0; k < enc.length; ++k) {
    if (k > 0) await click(page, "#step-on");
    const v = await stepValues(page);
    const st = enc[k];
    const label = "encryption pass 1, position " + k;
    check(first(v["the nibble x"]) === st.x, label + ": nibble " + v["the nibble x"] + ", expected " + st.x.toString(16));
    check(first(v["its right neighbour r"]) === st.right, label + ": right " + v["its right neighbour r"]);
    check(first(v["the previous output l"]) === st.left, label + ": left " + v["the previous output l"]);
    check(first(v["the sum (r + (l XOR x)) mod 16"]) === st.index, label + ": sum " + v["the sum (r + (l XOR x)) mod 16"]);
    check(first(v["written into position " + k]) === st.out, label + ": result " + v["written into position " + k]);
    // The table entry used is the one marked, in the F row and the sum's column.
    const used = await page.$$eval("#tables td.used", (tds) => tds.map((td) => ({
      value: td.textContent, row: td.parentElement.firstChild.textContent,
      col: td.closest("table").rows[0].cells[td.cellIndex].textContent })));
    check(used.length === 1 && used[0].row === "F[x]" && first(used[0].col) === st.index && first(used[0].value) === st.out,
      label + ": marked entry " + JSON.stringify(used));
    // The walk row: the positions before k hold their new value, k is at work.
    await show(page, "#walk");
    const walk = await walkCells(page, enc.length);
    const shows = (j) => (j <= k ? enc[j].out : ringOf(dumps[1])[j]) + (j === k ? " at work" : j < k ? " done" : "");
    const unlike = unlikePair(walk, enc.map((_, j) => shows(j)));
    check(unlike === null, label + ": the walk row draws cells " + unlike + " alike or unlike, where they hold " + (unlike && unlike.map(shows)));
    check(walk.every((c, j) => c.fill === (j === k ? COLOURS.accent : j < k ? COLOURS.done : COLOURS.white)), label + ": done and at work by fill: " + walk.map((c) => c.fill).join(" "));
    const border = (j) => (j === (k + 1) % enc.length ? COLOURS.right : j === (k + enc.length - 1) % enc.length ? COLOURS.left : j === k ? COLOURS.ink : COLOURS.line);
    check(walk.every((c, j) => c.border === border(j)), label + ": the neighbours' borders on the walk row: " + walk.map((c) => c.border).join(" "));
  }
  // The step shown is part of the link, counted over the whole run.
  check((await urlOf(page)).endsWith("&step=" + stepOf(36, { phase: "position", stage: 2, k: 35 })), "step in the fragment: " + (await urlOf(page)));
  check(/The pass's last position\. Next: the whole ring turns right by 2 bits/.test(await page.$eval("#place-said", (e) => e.textContent)), "the pass's end says what comes next: " + (await page.$eval("#place-said", (e) => e.textContent)));
  const linked = await openPage((await urlOf(page)).slice((await urlOf(page)).indexOf("#")));
  check(JSON.stringify(await stepValues(linked)) === JSON.stringify(await stepValues(page)), "the link shows the same step");
  await linked.close();
  // Step goes on past the pass's end: the turn, then the next stage.
  await click(page, "#step-on");
  check((await page.$('#ring button[aria-pressed="true"]')) === null && /^Pass 1 is done at every position; now the whole ring turns right by 2 bits/.test(await page.$eval("#place-said", (e) => e.textContent)),
    "Step after the pass's last position turns the ring: " + (await page.$eval("#place-said", (e) => e.textContent)));
  await click(page, "#step-on");
  check((await currentStage(page)) === 3, "and then comes stage 3: " + (await currentStage(page)));
  // Decryption's inverse pass 1 turns the ring left, then walks down from the last position.
  await click(page, '#timeline button[data-stage="7"]');
  const rotated = rotateLeft(ringOf(dumps[9]));
  const dec = unsubstitution(rotated, B);
  sameBytes(dec.map((st) => st.out), ringOf(dumps[3]), "inverse pass 1 by its definition gives pass 2's text back");
  await click(page, "#step-on");
  check(/^Inverse pass 1 starts: first the whole ring turns left by 2 bits/.test(await page.$eval("#place-said", (e) => e.textContent)), "the inverse pass starts with its turn");
  await click(page, "#step-on");
  check((await page.$eval('#ring button[aria-pressed="true"]', (b) => b.dataset.k)) === String(dec.length - 1), "the inverse pass starts at the last position");
  for (const k of [dec.length - 1, dec.length - 2, 1, 0]) {
    await click(page, '#ring button[data-k="' + k + '"]');
    const v = await stepValues(page);
    const st = dec[k];
    const label = "decryption inverse pass 1, position " + k;
    check(first(v["the nibble y"]) === st.y, label + ": nibble " + v["the nibble y"]);
    check(first(v["the entry B[" + st.y.toString(16) + "]"]) === B[st.y], label + ": B entry " + JSON.stringify(v));
    check(first(v["its right neighbour r"]) === st.right, label + ": right " + v["its right neighbour r"]);
    check(first(v["its left neighbour l"]) === st.left, label + ": left " + v["its left neighbour l"]);
    check(first(v["l XOR ((B[y] − r) mod 16), restored into position " + k]) === st.out, label + ": restored");
    check((await page.$eval("#tables td.used", (td) => td.parentElement.firstChild.textContent)) === "B[x]", label + ": the B entry is marked");
  }
  await page.close();
});

// The step panel's rows: each value, and the flipped run's beside it, by the row's name.
const stepRows = async (page) => (await show(page, "#walk"), page).$$eval("#walk dl.step dt", (dts) => Object.fromEntries(dts.map((dt) => {
  const dd = dt.nextElementSibling;
  const flipped = dd.querySelector(".flipped");
  const own = Array.from(dd.childNodes).filter((n) => n !== flipped).map((n) => n.textContent).join("");
  return [dt.textContent, { value: own, flipped: flipped ? flipped.textContent : null }];
})));
const rowCopy = (page) => page.$eval("#walk table.row-copy", (t) => ({
  caption: t.caption.textContent,
  values: Array.from(t.rows[1].cells).slice(1).map((c) => parseInt(c.textContent, 16)),
  used: Array.from(t.rows[1].cells).slice(1).flatMap((c, x) => (c.classList.contains("used") ? [x] : [])),
}));

test("everything about the selected position in one place: the turn, the table's row, the stream, and the flipped run beside", async () => {
  const key = "0123456789", line = utf8("Nibbles!");
  const flippedLine = [...line];
  flippedLine[0] ^= 1 << 3; // text bit 3 is bit 3 of byte 0
  const plain = native(stdinOf(key, line)), other = native(stdinOf(key, flippedLine));
  const { F, B } = tablesOf(plain.bytes);
  const [d, e] = [dumpsOf(plain.bytes), dumpsOf(other.bytes)];
  const m = 16;
  const page = await openPage("#key=" + key + "&line=Nibbles!&step=" + stepOf(m, { phase: "stage", stage: 2 }) + "&flip=text:3");
  check((await page.$eval("#ring-shows", (x) => x.textContent)) === "stage 2, the text after pass 1 and its 2-bit turn", "the ring says which text it shows");
  // Encryption's pass 1 reads the text after the first keystream pass (dump 1); its stage is after the turn (dump 2).
  const [enc, encF] = [substitution(ringOf(d[1]), F), substitution(ringOf(e[1]), F)];
  const flippedSays = (row, v) => row.flipped === (v === first(row.value) ? "= " : "≠ ") + "flipped run: " + v.toString(16);
  for (const k of [0, 5, 15]) {
    await click(page, '#ring button[data-k="' + k + '"]');
    const rows = await stepRows(page);
    const label = "pass 1, position " + k;
    const written = rows["written into position " + k];
    const after = rows["after the 2-bit turn, position " + k + " holds"];
    check(first(written.value) === enc[k].out && /\(before the turn\)/.test(written.value), label + ": written " + JSON.stringify(written));
    check(first(after.value) === ringOf(d[2])[k], label + ": after the turn " + JSON.stringify(after) + ", the console's dump after pass 1 holds " + ringOf(d[2])[k].toString(16));
    check(after.value.includes("the high pair " + (enc[k].out >> 2).toString(2).padStart(2, "0") + " of " + enc[k].out.toString(16) + " moves down"), label + ": the turn explained: " + after.value);
    check(flippedSays(written, encF[k].out) && flippedSays(after, ringOf(e[2])[k]) && flippedSays(rows["the nibble x"], encF[k].x), label + ": the flipped run beside: " + JSON.stringify(rows));
    const row = await rowCopy(page);
    check(row.values.join() === F.join() && row.used.join() === String(enc[k].index) && row.caption.endsWith("F[" + enc[k].index.toString(16) + "] marked"), label + ": the row beside the step " + JSON.stringify(row));
  }
  // Inverse pass 1 reads the text after decryption's first keystream pass (dump 9), turned left.
  await click(page, '#timeline button[data-stage="7"]');
  const turned = rotateLeft(ringOf(d[9]));
  const [dec, decF] = [unsubstitution(turned, B), unsubstitution(rotateLeft(ringOf(e[9])), B)];
  for (const k of [15, 0]) {
    await click(page, '#ring button[data-k="' + k + '"]');
    const rows = await stepRows(page);
    const label = "inverse pass 1, position " + k;
    check(first(rows["before the 2-bit turn, position " + k + " held"].value) === ringOf(d[9])[k], label + ": before the turn " + JSON.stringify(rows));
    check(first(rows["the nibble y"].value) === turned[k] && flippedSays(rows["the nibble y"], rotateLeft(ringOf(e[9]))[k]), label + ": y " + JSON.stringify(rows["the nibble y"]));
    check(flippedSays(rows["l XOR ((B[y] − r) mod 16), restored into position " + k], decF[k].out), label + ": the flipped run's restored nibble");
    const row = await rowCopy(page);
    check(row.values.join() === B.join() && row.used.join() === String(turned[k]), label + ": the row of B " + JSON.stringify(row));
  }
  // The first keystream pass: the stream value, where it comes from, and the XOR.
  await click(page, '#timeline button[data-stage="1"]');
  const streamOf = (ring) => { let v = F[ring[0]] ^ F[F[ring[0]]]; const out = []; for (let k = m - 1; k >= 1; --k) { out[k] = v; v = F[v]; } return out; };
  const [stream, streamF] = [streamOf(ringOf(d[0])), streamOf(ringOf(e[0]))];
  for (const k of [15, 9, 1]) {
    await click(page, '#ring button[data-k="' + k + '"]');
    const rows = await stepRows(page);
    const label = "keystream, position " + k;
    const s = rows["the stream value s"];
    check(first(s.value) === stream[k] && flippedSays(s, streamF[k]), label + ": stream value " + JSON.stringify(s) + ", expected " + stream[k].toString(16));
    check(first(rows["the nibble XOR s, after the pass"].value) === ringOf(d[1])[k], label + ": after the pass " + JSON.stringify(rows));
    const row = await rowCopy(page);
    check(row.used.join() === String(k === m - 1 ? F[ringOf(d[0])[0]] : stream[k + 1]), label + ": the F entry the stream value came from " + JSON.stringify(row));
  }
  await page.close();
});

test("no view stays stale: an edit at the top redraws the views below the fold before they are seen, and none is empty to a screen reader", async () => {
  const key = "0123456789";
  const long = "The quick brown fox jumps over the lazy dog; the nibbles go round the ring. 0123";
  const page = await openPage("#key=" + key + "&line=" + encodeURIComponent(long) + "&stage=2&nibble=3&flip=text:5");
  await page.setViewport({ width: 1280, height: 700 });
  await page.evaluate(() => scrollTo(0, 0));
  // Typed at the top, far from the step panel; it is read without scrolling to it.
  for (const line of ["The quick brown fox", "Another line, typed over the first one"]) {
    await setField(page, "line", line);
    await page.evaluate(() => new Promise((resolve) => setTimeout(resolve, 700)));
    const want = native(stdinOf(key, utf8(line)));
    // The flip table, far below too, compares this line's run with its flipped run (bit 5: byte 0's bit 5).
    const flipped = utf8(line);
    flipped[0] ^= 1 << 5;
    const dumps = dumpsOf(want.bytes), other = dumpsOf(native(stdinOf(key, flipped)).bytes);
    const flipRows = await page.$$eval("#flip-table tr", (trs) => trs.slice(1).map((tr) => tr.cells[1].textContent));
    for (const [row, dump] of [[0, 0], [2, 2], [5, 6]]) {
      const a = ringOf(dumps[dump]), b = ringOf(other[dump]);
      const differ = a.flatMap((v, k) => (v !== b[k] ? [k] : []));
      check(flipRows[row] === differ.length + " of " + a.length + (differ.length ? ": " + differ.join(" ") : ""), JSON.stringify(line) + ": the flip table below the fold, stage " + row + ": " + flipRows[row]);
    }
    const enc = substitution(ringOf(dumpsOf(want.bytes)[1]), tablesOf(want.bytes).F);
    const rows = await page.$$eval("#walk dl.step dt", (dts) => Object.fromEntries(dts.map((dt) => [dt.textContent, dt.nextElementSibling.textContent])));
    check(first(rows["the nibble x"] || "") === enc[3].x && first(rows["written into position 3"] || "") === enc[3].out && first(rows["the sum (r + (l XOR x)) mod 16"] || "") === enc[3].index,
      JSON.stringify(line) + ": the step panel below the fold shows this run's step: " + JSON.stringify(rows));
    const named = rotationName((await itemNames(page, "#rotation .rotrow"))[0] || "");
    check(named && named.k === 2 * utf8(line).length - 1, JSON.stringify(line) + ": the rotation below the fold is this line's: it starts at position " + (named && named.k));
    const drawn = await cellGrid(page, "#rotation canvas", "rotation", 2 * utf8(line).length);
    check(drawn.canvasHeight === drawn.height, JSON.stringify(line) + ": the rotation's drawing holds this line's cells: " + drawn.canvasHeight + " device pixels high, " + drawn.height + " for " + drawn.rows + " rows");
    for (const id of ["walk", "rotation", "ring-drawn", "flip-table"]) {
      const tree = await page.accessibility.snapshot({ root: await page.$("#" + id), interestingOnly: false });
      const words = JSON.stringify(tree || {});
      check(tree && words.length > 200, JSON.stringify(line) + ": the accessibility tree holds #" + id + ": " + words.slice(0, 120));
    }
  }
  await page.close();
});

test("an edit redraws in place: the stage bar, the flip table, the ring, the stage's words and the inputs for print keep their nodes, and the rotation's, the stream's and the bytes' words are each item's name, the ring's each button's", async () => {
  const key = "0123456789";
  const long = "The quick brown fox jumps over the lazy dog; the nibbles go round the ring. 0123";
  const edited = utf8(long.slice(0, -1) + "!");
  const page = await openPage("#key=" + key + "&line=" + encodeURIComponent(long) + "&stage=8&nibble=100&flip=text:5");
  await page.setViewport({ width: 1280, height: 6000 });
  await page.evaluate(() => { window.keptNodes = Array.from(document.querySelectorAll("#timeline *, #flip-table *, #ring *, #rotation .rotrow *, #stage-text *, #lineup *, #inputs-print *")); window.keptFirst = document.getElementById("transcript").firstChild; });
  await setField(page, "line", Buffer.from(edited).toString("utf8"));
  const lost = await page.evaluate(() => window.keptNodes.filter((e) => !e.isConnected).map((e) => e.outerHTML.slice(0, 80)));
  check(lost.length === 0, "an edit of the last character kept every node of the stage bar, the flip table, the ring, the rotation, the stage's words and the inputs for print; lost " + lost.length + ": " + lost.slice(0, 3).join(" "));
  check(await page.evaluate(() => document.getElementById("transcript").firstChild === window.keptFirst), "the transcript's first text is changed in place, not made anew");
  // What the kept nodes show is the edited line's run: the flip table against two native runs, the ring against the dump.
  const base = native(stdinOf(key, edited)).bytes;
  const flippedLine = [...edited];
  flippedLine[0] ^= 1 << 5;
  const other = native(stdinOf(key, flippedLine)).bytes;
  const stagesOf = (bytes) => { const d = dumpsOf(bytes); return [d[0], d[1], d[2], d[3], d[4], d[6], d[9], d[3], d[2], d[10], d[11]]; };
  const mine = stagesOf(base), theirs = stagesOf(other);
  await show(page, "#flip-table"); // the table lies below the screen's fold: drawn as it comes into sight
  const rows = await page.$$eval("#flip-table tr", (trs) => trs.slice(1).map((tr) => tr.cells[1].textContent));
  for (let s = 0; s <= 10; ++s) {
    const a = ringOf(mine[s]), b = ringOf(theirs[s]);
    const differ = a.flatMap((v, k) => (v !== b[k] ? [k] : []));
    check(rows[s] === differ.length + " of " + a.length + (differ.length ? ": " + differ.join(" ") : ""), "after the edit, the flip table's stage " + s + ": " + rows[s]);
  }
  check(JSON.stringify(await ringValues(page)) === JSON.stringify(ringOf(mine[8])), "after the edit, the ring at stage 8 is the native dump after inverse pass 2");
  // The kept words are the edited run's: stage 8 gives back stage 2's text, and print names the edited line.
  const lineup = await page.$eval("#lineup", (e) => e.textContent);
  check(lineup.includes("✓ equal to stage 2"), "after the edit, the line-up says stage 8 equals stage 2: " + lineup);
  const printed = await page.$$eval("#inputs-print dd", (dds) => dds.map((d) => d.textContent));
  check(printed[1] === "“" + long.slice(0, -1) + "!”", "after the edit, print's text line is the edited line: " + printed[1]);
  // Inverse pass 2 turns stage 7's text left: each item's accessible name says which pair crosses into which position.
  const bits = (v) => v.toString(2).padStart(4, "0");
  const pairs = (v) => bits(v).slice(0, 2) + " " + bits(v).slice(2);
  const from = ringOf(mine[7]), to = rotateLeft(from), m = from.length;
  const names = async (selector) => ((await page.accessibility.snapshot({ root: await page.$(selector), interestingOnly: false })).children || []).map((c) => c.name);
  // What a screen reader hears of the stage's bytes and ring: each byte's item and each nibble's button by name, the edited run's dump.
  const hex2 = (v) => v.toString(16).padStart(2, "0");
  const heardBytes = await names("#stage-bytes .cell-names");
  const wantBytes = mine[8].map((v, i) => "byte " + i + ": " + hex2(v) + (v !== theirs[8][i] ? ", differs in the flipped run" : ""));
  check(JSON.stringify(heardBytes) === JSON.stringify(wantBytes), "the stage's bytes heard: " + heardBytes.slice(0, 3).join(" | ") + "; expected " + wantBytes.slice(0, 3).join(" | "));
  const tree = await page.accessibility.snapshot({ root: await page.$("#ring"), interestingOnly: false });
  const buttons = [];
  (function walk(n) { if (n.role === "button") buttons.push(n.name); for (const c of n.children || []) walk(c); })(tree);
  const r8 = ringOf(mine[8]), r8f = ringOf(theirs[8]), r7 = ringOf(mine[7]);
  const wantRing = r8.map((v, k) => v.toString(16) + ", position " + k + (v !== r7[k] ? ", changed" : "") + (v !== r8f[k] ? ", differs in the flipped run" : ""));
  check(JSON.stringify(buttons) === JSON.stringify(wantRing), "the ring's buttons heard: " + buttons.slice(0, 3).join(" | ") + "; expected " + wantRing.slice(0, 3).join(" | "));
  const said = await names("#rotation .rotrow");
  check(said.length === m, "the rotation's list holds " + said.length + " named items");
  for (const k of [0, 1, 77, m - 1]) {
    const wanted = "Position " + k + ": " + pairs(from[k]) + " becomes " + pairs(to[k]) + "; its high pair " + bits(from[k]).slice(0, 2) +
      (k === m - 1 ? " crosses the seam" : " crosses the nibble edge") + " into position " + ((k + 1) % m) + ".";
    check(said[m - 1 - k] === wanted, "the rotation's item " + k + " is named " + JSON.stringify(said[m - 1 - k]) + ", expected " + JSON.stringify(wanted));
  }
  check(await page.$$eval("#rotation .rot .sr", (ss) => ss.every((e) => e.getClientRects().length === 0)), "the rotation's words are not laid out");
  // Decryption's keystream pass (stage 6): each position's stream value and XOR, by name.
  await click(page, '#timeline button[data-stage="6"]');
  const F = tablesOf(base).F;
  const before = ringOf(mine[5]);
  const stream = streamOf(before, F);
  const cells = await names("#stream .cell-names");
  const h = (v) => v.toString(16);
  check(cells[0] === "position 0: no stream value", "the stream's position 0 is named " + JSON.stringify(cells[0]));
  for (const k of [1, 50, m - 1]) {
    check(cells[k] === "position " + k + ": stream value " + h(stream[k]) + ", " + h(before[k]) + " XOR " + h(stream[k]) + " = " + h(before[k] ^ stream[k]), "the stream's position " + k + " is named " + JSON.stringify(cells[k]));
  }
  await page.close();
});

test("the views drawn on a canvas are sharp at the screen's pixel ratio and wrap to the view's width as at one", async () => {
  const line = "Nibbles in a ring!";
  const m = 2 * utf8(line).length;
  for (const [fragment, views] of [["&stage=2&nibble=5", [["#rotation canvas", "rotation"], ["#walk canvas.walkrow", "walk"]]], ["&stage=1", [["#stream canvas", "walk"]]]]) {
    for (const [width, dpr] of [[390, 2], [320, 3], [1280, 1.5]]) {
      const page = await openPage("#key=0123456789&line=" + encodeURIComponent(line) + fragment);
      await page.setViewport({ width, height: 900, deviceScaleFactor: dpr });
      for (const [selector, form] of views) {
        await show(page, selector);
        await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
        const c = await page.$eval(selector, (e) => ({ device: e.width, css: e.getBoundingClientRect().width, rem: parseFloat(getComputedStyle(document.documentElement).fontSize) }));
        const where = selector + " at " + width + " px, " + dpr + " device pixels a pixel";
        check(Math.abs(c.device - c.css * dpr) <= 1, where + ": " + c.device + " device pixels for " + c.css + " px");
        const g = await cellGrid(page, selector, form, m);
        const atOne = gridLayout(m, Math.round(c.css), CELLS[form], c.rem, 1);
        check(g.cols === atOne.cols && g.canvasHeight === g.height, where + ": " + g.cols + " cells a row, " + atOne.cols + " at one device pixel a pixel");
      }
      await page.close();
    }
  }
  // The projector's larger type draws larger cells at once, the width unchanged.
  const page = await openPage("#key=0123456789&line=" + encodeURIComponent(line) + "&stage=2&nibble=5");
  await page.setViewport({ width: 1000, height: 900 });
  await click(page, "#projector");
  await show(page, "#rotation");
  const rem = await page.evaluate(() => parseFloat(getComputedStyle(document.documentElement).fontSize));
  const g = await cellGrid(page, "#rotation canvas", "rotation", m);
  check(rem === 24 && g.rects[0].w === Math.round(3.3 * 24) && g.canvasHeight === g.height, "the projector's cells: " + g.rects[0].w + " pixels wide, the canvas " + g.canvasHeight + " high for " + g.height + ", at a rem of " + rem);
  await page.close();
});

// A browser without OffscreenCanvas (Safari before 16.4) keeps the cells' pictures and words on canvases aside
// instead of bitmaps: the views are the same pixels either way.
test("without OffscreenCanvas the views are drawn the same, pixel for pixel", async () => {
  const link = "#key=0123456789&line=" + encodeURIComponent("Nibbles in a ring!") + "&stage=2&nibble=5&flip=text:3";
  const views = ["#ring canvas", "#stage-bytes canvas", "#walk canvas.walkrow", "#rotation canvas", "#text-ring"];
  const drawn = async (without) => {
    const page = await browser.newPage();
    await page.setViewport({ width: 1280, height: 900, deviceScaleFactor: 1 });
    if (without) await page.evaluateOnNewDocument(() => { delete window.OffscreenCanvas; });
    await page.goto(pageUrl + link);
    await whenReady(page);
    const out = { bitmaps: await page.evaluate(() => typeof OffscreenCanvas === "function") };
    for (const selector of views) {
      await show(page, selector);
      out[selector] = await page.$eval(selector, (c) => c.toDataURL());
    }
    await page.close();
    return out;
  };
  const [plain, without] = [await drawn(false), await drawn(true)];
  check(plain.bitmaps && !without.bitmaps, "one page with OffscreenCanvas, one without");
  for (const selector of views) check(plain[selector] === without[selector] && plain[selector].length > 2000, selector + ": the same pixels with and without OffscreenCanvas");
});

// A window moved to another screen changes the pixel ratio and not the canvases' CSS size. Headless
// emulation changes the ratio without telling the page's media queries, so the test keeps the page's
// queries of the ratio and tells them, as a browser does.
test("a change of the pixel ratio alone redraws every canvas sharp at the new ratio", async () => {
  const page = await browser.newPage();
  await page.setViewport({ width: 1280, height: 900, deviceScaleFactor: 1 });
  await page.evaluateOnNewDocument(() => {
    const real = window.matchMedia.bind(window);
    window.ratioQueries = [];
    window.matchMedia = (q) => { const m = real(q); if (/resolution/.test(q)) window.ratioQueries.push(m); return m; };
  });
  const line = "Nibbles in a ring!";
  await page.goto(pageUrl + "#key=0123456789&line=" + encodeURIComponent(line) + "&stage=2&nibble=5");
  await whenReady(page);
  const views = ["#rotation canvas", "#walk canvas.walkrow", "#ring canvas", "#stage-bytes canvas", "#text-ring"];
  const sizes = async () => {
    const out = [];
    for (const selector of views) {
      await show(page, selector);
      out.push(await page.$eval(selector, (e) => ({ device: e.width, css: e.getBoundingClientRect().width })));
    }
    return out;
  };
  for (const [ratio, told] of [[1, false], [2, true], [1.5, true]]) {
    if (ratio !== 1) await page.setViewport({ width: 1280, height: 900, deviceScaleFactor: ratio });
    if (told) await page.evaluate(() => window.ratioQueries[window.ratioQueries.length - 1].dispatchEvent(new Event("change")));
    (await sizes()).forEach((c, i) => check(Math.abs(c.device - c.css * ratio) <= 1, views[i] + " at ratio " + ratio + ": " + c.device + " device pixels for " + c.css + " px"));
  }
  const m = 2 * utf8(line).length;
  const g = await cellGrid(page, "#rotation canvas", "rotation", m);
  check(g.canvasHeight === g.height, "the rotation's cells at ratio 1.5: the canvas " + g.canvasHeight + " device pixels high for " + g.height);
  await page.close();
});

test("the rotation is drawn bit by bit, with the pairs that cross a nibble edge and the seam", async () => {
  const key = "-42";
  const bytes = [0x00, 0xff, 0x10, 0xef, 0x7f, 0x80, 0xaa, 0x55];
  const dumps = dumpsOf(native(stdinOf(key, bytes)).bytes);
  const { F } = tablesOf(native(stdinOf(key, bytes)).bytes);
  const page = await openPage("#key=" + key + "&hex=" + bytes.map((b) => b.toString(16).padStart(2, "0")).join("") + "&stage=3");
  await show(page, "#rotation");
  const m = 2 * bytes.length;
  // The values by ear: each item's name, highest position first; the marks by the drawing's pixels.
  const rows = (await itemNames(page, "#rotation .rotrow")).map(rotationName);
  check(rows.length === m && rows[0].k === m - 1 && rows[m - 1].k === 0, "the rotation lists positions from " + (m - 1) + " down to 0");
  // Pass 2 substitutes the text after pass 1 (dump 2); the rotation turns that result.
  const outs = substitution(ringOf(dumps[2]), F).map((st) => st.out);
  let g = await cellGrid(page, "#rotation canvas", "rotation", m);
  const marks = await rotationPairs(g);
  rows.forEach((r, j) => {
    check(r.before === outs[r.k], "position " + r.k + ": before the turn " + r.before + ", the substitution gave " + outs[r.k]);
    check(r.after === ringOf(dumps[3])[r.k], "position " + r.k + ": after the turn, against the console's dump after pass 2");
    // The low pair leaves its nibble; it arrives as the high pair one position down. Drawn highest position first.
    const [topHigh, topLow, bottomHigh, bottomLow] = marks[j];
    check(topLow === (r.k === 0 ? "seam" : "cross") && topHigh === "stay", "position " + r.k + ": the low pair is drawn as crossing: " + marks[j]);
    check(bottomHigh === (r.k === m - 1 ? "seam" : "cross") && bottomLow === "stay", "position " + r.k + ": the arriving pair is drawn marked: " + marks[j]);
  });
  check(/low pair of position 0 crosses the seam to position 15/.test(await page.$eval("#rotation", (e) => e.textContent)), "the seam said in words");
  // The selected position's cell is drawn with the accent's border, the others with the plain line.
  await click(page, '#ring button[data-k="3"]');
  const edges = await g.read(g.rects.map((r) => ({ x: r.x, y: r.y + (r.h >> 1), w: 1, h: 1 })));
  check(edges.every((e, j) => e.first === (m - 1 - j === 3 ? COLOURS.accent : COLOURS.line)), "the selected position 3 is marked: " + edges.map((e) => e.first).join(" "));
  await click(page, '#ring button[data-k="3"]');
  // Turned in motion: a few frames in, the arriving pairs still lie toward the nibble they left (the left one in a
  // right turn), the bits before the turn stand still, and once turned the picture is the still one again.
  const whole = [{ x: 0, y: 0, w: g.canvasWidth, h: g.canvasHeight }];
  // The first row's band of pairs before the turn, and after it.
  const bands = () => [0, 2].map((p) => ({ x: 0, y: pairRegions(g, 0)[p].y, w: g.canvasWidth, h: pairRegions(g, 0)[p].h }));
  const centre = (read) => { const n = read.count[COLOURS.cross] + read.count[COLOURS.seam]; return (read.sumX[COLOURS.cross] + read.sumX[COLOURS.seam]) / n; };
  const turnSeen = async (which) => {
    const still = await g.read([...bands(), ...whole]);
    const moving = await g.readAfter("#turn", 3, [...bands(), ...whole]);
    const isTurning = await page.$eval("#rotation", (e) => e.classList.contains("turning") + ":" + e.classList.contains("left"));
    await new Promise((r) => setTimeout(r, 1400));
    const after = await g.read(whole);
    check(moving[0].hash === still[0].hash, which + ": the bits before the turn stand still");
    check(after[0].hash === still[2].hash && moving[2].hash !== still[2].hash, which + ": the picture moves, and stands as it was once turned");
    return { shift: (centre(moving[1]) - centre(still[1])) / g.u, isTurning };
  };
  const right = await turnSeen("a right turn");
  check(right.shift < -0.3 && right.isTurning === "true:false", "a right turn slides the crossing pairs in from the left: " + JSON.stringify(right));
  await click(page, '#timeline button[data-stage="8"]');
  await show(page, "#rotation");
  g = await cellGrid(page, "#rotation canvas", "rotation", m);
  const left = await turnSeen("a left turn");
  check(left.shift > 0.3 && left.isTurning === "true:true", "a left turn slides them the other way: " + JSON.stringify(left));
  // Asked for less motion, the turn stands turned at once.
  await page.emulateMediaFeatures([{ name: "prefers-reduced-motion", value: "reduce" }]);
  const still = await g.read(whole);
  check((await g.readAfter("#turn", 1, whole))[0].hash === still[0].hash, "under reduced motion the turn is drawn turned at once");
  await page.close();
});

// What the views drawn from the run show, read as a user meets them: the canvases' pixels, the names a
// screen reader hears for the rotation's items, the step's values and the flip's table.
async function drawnViews(page, m) {
  const out = {};
  for (const [selector, form] of [["#rotation canvas", "rotation"], ["#walk canvas.walkrow", "walk"]]) {
    await show(page, selector);
    const g = await cellGrid(page, selector, form, m);
    out[form] = (await g.read([{ x: 0, y: 0, w: g.canvasWidth, h: g.canvasHeight }]))[0].hash;
  }
  await show(page, "#text-ring");
  out.ring = await page.$eval("#text-ring", (c) => c.toDataURL());
  out.names = (await itemNames(page, "#rotation .rotrow")).join("\n");
  out.step = JSON.stringify(await stepValues(page));
  await show(page, "#flip-table");
  out.flip = await page.$eval("#flip-table", (e) => e.textContent);
  return out;
}

test("an edit, an edit back and a step redraw every drawn view as a fresh page of the same link draws it", async () => {
  const key = "0123456789";
  const line = "The quick brown fox jumps over the lazy dog; the nibbles go round the ring. 0123";
  const m = 2 * utf8(line).length;
  const edited = line.slice(0, -1) + "!";
  const viewport = { width: 1280, height: 900 };
  const fresh = async (fragment) => {
    const page = await openPage(fragment);
    await page.setViewport(viewport);
    const views = await drawnViews(page, m);
    await page.close();
    return views;
  };
  const differing = (a, b) => Object.keys(a).filter((n) => a[n] !== b[n]).join(", ");
  // The line's last character typed anew, as a learner does at the field's end.
  const retypeLast = async (page, c) => {
    await show(page, "#line");
    await page.focus("#line");
    await page.keyboard.press("End");
    await page.keyboard.press("Backspace");
    await page.keyboard.type(c);
  };
  // A decryption pass with a flip on, and an encryption pass held to the console's dumps too.
  for (const place of ["&stage=8&nibble=100&flip=text:5", "&stage=3&nibble=100"]) {
    const link = (text) => "#key=" + key + "&line=" + encodeURIComponent(text) + place;
    const page = await openPage(link(line));
    await page.setViewport(viewport);
    const first = await drawnViews(page, m);
    await retypeLast(page, "!");
    const afterEdit = await drawnViews(page, m);
    check(afterEdit.walk !== first.walk && afterEdit.names !== first.names, place + ": the edit changed the walk row and the rotation");
    const want = await fresh(link(edited));
    check(!differing(afterEdit, want), place + ": after the edit these differ from a fresh page of the edited line: " + differing(afterEdit, want));
    if (place === "&stage=3&nibble=100") {
      // The rotation's items after the edit against the console: pass 2's outputs before the turn, its dump after.
      const bytes = native(stdinOf(key, utf8(edited))).bytes;
      const dumps = dumpsOf(bytes);
      const outs = substitution(ringOf(dumps[2]), tablesOf(bytes).F).map((st) => st.out);
      const rows = afterEdit.names.split("\n").map(rotationName);
      const wrong = rows.find((r) => r.before !== outs[r.k] || r.after !== ringOf(dumps[3])[r.k]);
      check(rows.length === m && !wrong, place + ": after the edit the rotation says " + JSON.stringify(wrong));
    }
    // Back to the first line: the page as it first was.
    await retypeLast(page, "3");
    const back = await drawnViews(page, m);
    check(!differing(back, first), place + ": after the edit back these differ from the page as it first was: " + differing(back, first));
    // A step moves a few cells: the page there as a fresh page of its link.
    await show(page, "#step-on");
    await page.click("#step-on");
    const stepped = await drawnViews(page, m);
    const there = await fresh(new URL(await urlOf(page)).hash);
    // The drawn ring redraws only the two nibbles a step leaves and reaches, clipped, and a clip blends a few
    // edge pixels apart from a whole drawing; a digit or a mark drawn wrong is a hundred pixels or more.
    const apart = await page.evaluate(async (a, b) => {
      const pixels = async (url) => {
        const img = new Image();
        img.src = url;
        await img.decode();
        const c = document.createElement("canvas");
        c.width = img.width;
        c.height = img.height;
        const ctx = c.getContext("2d");
        ctx.drawImage(img, 0, 0);
        return ctx.getImageData(0, 0, c.width, c.height).data;
      };
      const [x, y] = [await pixels(a), await pixels(b)];
      if (x.length !== y.length) return x.length;
      // Weighed by each pixel's alpha: a faint edge pixel's colour says little, and the image's own round trip rounds it.
      let apart = 0;
      for (let i = 0; i < x.length; i += 4) {
        for (let j = 0; j < 4; ++j) {
          const a = j === 3 ? 255 : x[i + 3], b = j === 3 ? 255 : y[i + 3];
          if (Math.abs(x[i + j] * a - y[i + j] * b) / 255 > 24) { ++apart; break; }
        }
      }
      return apart;
    }, stepped.ring, there.ring);
    check(apart <= 24, place + ": after a step " + apart + " pixels of the drawn ring are apart from a fresh page's");
    stepped.ring = there.ring;
    check(stepped.walk !== back.walk && !differing(stepped, there), place + ": after a step these differ from a fresh page of its link: " + differing(stepped, there));
    await page.close();
  }
});

test("a keystream stage shows the stream value at every position, as the forward table runs it", async () => {
  const key = "c0ffee1234";
  const line = "stream of nibbles";
  const out = native(stdinOf(key, utf8(line)));
  const { F } = tablesOf(out.bytes);
  const dumps = dumpsOf(out.bytes);
  const page = await openPage("#key=" + key + "&line=" + encodeURIComponent(line) + "&stage=1");
  await show(page, "#stream");
  // By ear, each position's stream value; drawn, the cells alike where the values are.
  const shown = (await itemNames(page, "#stream .cell-names")).map((n) => (/^position \d+: stream value ([0-9a-f])/.exec(n) || [, /no stream value/.test(n) ? "–" : n])[1]);
  const ring = ringOf(dumps[0]);
  const m = ring.length;
  // The stream starts at F[x] XOR F[F[x]] for position 0's nibble and runs down from the last position.
  let s = F[ring[0]] ^ F[F[ring[0]]];
  const stream = [];
  for (let k = m - 1; k >= 1; --k) { stream[k] = s; s = F[s]; }
  check(shown[0] === "–", "position 0 takes no stream value: " + shown[0]);
  for (let k = 1; k < m; ++k) check(first(shown[k]) === stream[k], "stream at position " + k + ": " + shown[k] + ", expected " + stream[k].toString(16));
  const drawn = await nibbleCells(await cellGrid(page, "#stream canvas", "walk", m));
  const unlike = unlikePair(drawn, Array.from({ length: m }, (_, k) => (k ? String(stream[k]) : "–")));
  check(unlike === null, "the stream's cells " + unlike + " are drawn alike or unlike, where they hold " + (unlike && unlike.map((k) => (k ? stream[k] : "–"))));
  check(drawn.every((c) => c.fill === COLOURS.stream), "the stream's cells are drawn on their own fill: " + drawn.map((c) => c.fill).join(" "));
  check(/the console's “Morv” lines/.test(await page.$eval("#stage-text", (e) => e.textContent)), "the paragraph names the console's label");
  await click(page, '#stage-text a[href="#g-morv"]');
  check(await page.evaluate(() => document.activeElement.id === "g-morv"), "the word's link moves to the glossary");
  check(/“Morv” is only the label the console prints/.test(await page.$eval("#g-morv + dd", (e) => e.textContent)), "the glossary says what Morv is");
  check((await urlOf(page)).endsWith("&step=" + stepOf(34, { phase: "stage", stage: 1 })), "a glossary link keeps the view in the fragment: " + (await urlOf(page)));
  await page.close();
});

test("a link opens the same view", async () => {
  const page = await openPage();
  await setField(page, "key", "0x9f3C5a0E17");
  await setField(page, "line", "Grüße, ring! ☺");
  await page.select("#view", "bin");
  for (let i = 0; i < 4; ++i) await click(page, "#next");
  const url = (await urlOf(page));
  check(url.endsWith("#key=0x9f3C5a0E17&line=Gr%C3%BC%C3%9Fe%2C%20ring!%20%E2%98%BA&step=" + stepOf(36, { phase: "stage", stage: 4 }) + "&view=bin"), "fragment: " + url);
  const shownOf = async (p) => (await byteNames(p)).map((b) => b.shown).join(" ");
  const view = await shownOf(page);
  const drawing = async (p) => (await show(p, "#stage-bytes"), (await byteCells(await cellGrid(p, "#stage-bytes canvas", "bytesBin", 18))).map((c) => c.value));
  const drawn = await drawing(page);
  const again = await openPage(url.slice(url.indexOf("#")));
  check((await again.$eval("#key", (e) => e.value)) === "0x9f3C5a0E17", "key field");
  check((await again.$eval("#line", (e) => e.value)) === "Grüße, ring! ☺", "line field");
  check((await currentStage(again)) === 4, "stage");
  check((await shownOf(again)) === view, "binary view of the same bytes");
  check(JSON.stringify(await drawing(again)) === JSON.stringify(drawn), "the bytes drawn as the page stepped there drew them");
  // Each byte as its high and its low nibble, apart, so that nibbles never run together; the console's stage 4.
  check(/^[01]{4}\u2009[01]{4}( [01]{4}\u2009[01]{4})*$/.test(view), "binary view: " + view.slice(0, 40));
  const bits = (b) => b.toString(2).padStart(8, "0");
  const want = dumpsOf(native(stdinOf("0x9f3C5a0E17", utf8("Grüße, ring! ☺"))).bytes)[4].map((b) => bits(b).slice(0, 4) + "\u2009" + bits(b).slice(4)).join(" ");
  check(view === want, "binary view, the console's dump after pass 2: " + view.slice(0, 40) + ", expected " + want.slice(0, 40));
  await again.close();
  // Any bytes go in the fragment as hex=.
  await setField(page, "hex", "00 0d 0a ff 41 42");
  check(/#key=0x9f3C5a0E17&hex=000d0aff4142&step=/.test((await urlOf(page))), "hex fragment: " + (await urlOf(page)));
  const third = await openPage("#key=0x9f3C5a0E17&hex=000d0aff4142");
  sameBytes(await downloadBytes(third), native(stdinOf("0x9f3C5a0E17", [0, 13, 10, 255, 65, 66])).bytes, "hex link");
  await third.close();
  await page.close();
});

test("bad input: the refusal, the cut, odd hex and a key with no digit are shown", async () => {
  const page = await openPage();
  const cases = [
    { key: "0123456789", line: "abc", want: /Refused by the console: this method for 4 or more characters only/ },
    { key: "0123456789", line: "a", want: /\(the line has 1 byte; exit status 1\)/ },
    { key: "0123456789", line: "", want: /text line is empty/ },
    { key: "0123456789", line: "x".repeat(85), want: /85 bytes: the console takes the first 80/ },
    { key: "xyz", line: "abcdef", want: /^The console says on standard error: nibring: the key line does not start with a hex digit, so the key is 0 and the rest of this line becomes the line to encrypt$/ },
  ];
  for (const c of cases) {
    await enter(page, c.key, utf8(c.line), false);
    const m = await messages(page);
    check(m.some((x) => c.want.test(x)), JSON.stringify(c.line.slice(0, 10)) + ": messages " + JSON.stringify(m));
    await expectSameAsNative(page, c.key, utf8(c.line), "bad input " + JSON.stringify(c.line.slice(0, 10)));
  }
  await setField(page, "key", "0123456789");
  await setField(page, "hex", "41 42 43 44 4");
  check((await messages(page)).some((x) => /odd number of digits/.test(x)), "odd hex message");
  sameBytes(await downloadBytes(page), native(stdinOf("0123456789", [0x41, 0x42, 0x43, 0x44])).bytes, "odd hex computes the whole bytes");
  check((await exitStatus(page)) === 0, "odd hex: the four whole bytes encrypt");
  await setField(page, "hex", "41 42");
  check((await page.$eval("#transcript", (e) => e.textContent)).endsWith(" this method for 4 or more characters only \n"), "the refusal in the transcript");
  check((await page.$$eval("#timeline button", (b) => b.length)) === 0, "no stages for a refused line");
  check(page.errors.length === 0, "page errors: " + page.errors.join("; "));
  await page.close();
});

test("keyboard alone: typing, tabbing to the controls, the arrow keys and the live region", async () => {
  const page = await openPage("#key=&line=&stage=0");
  await page.focus("#key");
  await page.keyboard.type("0a1b2c3d4e");
  await page.keyboard.press("Tab");
  await page.keyboard.type("Keyboard");
  check((await page.$eval("#key-shown", (e) => e.textContent)).includes("key entered is 0A1B2C3D4E"), "typed key shown");
  sameBytes(await downloadBytes(page), native(stdinOf("0a1b2c3d4e", utf8("Keyboard"))).bytes, "typed input");
  let presses = 0;
  while (!(await page.evaluate(() => document.activeElement.id === "next")) && presses < 80) {
    await page.keyboard.press("Tab");
    ++presses;
  }
  check(presses < 80, "Tab reaches the Next button");
  await page.keyboard.press("Enter");
  check((await currentStage(page)) === 1, "Enter on Next");
  await page.keyboard.press("ArrowRight");
  await page.keyboard.press("ArrowRight");
  check((await currentStage(page)) === 3, "arrow keys step");
  check(await page.$eval("#announce", (e) => e.getAttribute("aria-live") === "polite" && /^Stage 3 of 10: encryption: after pass 2/.test(e.textContent)), "live region");
  // Every control has a name a screen reader can say.
  const unnamed = await page.$$eval("input, select, button, a[href]", (els) => els.filter((e) => {
    const byLabel = e.id && document.querySelector('label[for="' + e.id + '"]');
    return !(byLabel || e.getAttribute("aria-label") || e.textContent.trim());
  }).map((e) => e.outerHTML.slice(0, 60)));
  check(unnamed.length === 0, "controls without a name: " + unnamed.join(" "));
  await page.close();
});

test("copy puts the transcript's visible text on the clipboard", async () => {
  const page = await openPage("#key=0123456789&hex=41420043440d7f");
  const session = await browser.target().createCDPSession();
  await session.send("Browser.grantPermissions", { permissions: ["clipboardReadWrite", "clipboardSanitizedWrite"] });
  await click(page, "#copy");
  await page.waitForFunction(() => document.getElementById("copied").textContent !== "");
  check((await page.$eval("#copied", (e) => e.textContent)) === "Copied the transcript's text.", "copy said so");
  const copied = await page.evaluate(() => navigator.clipboard.readText());
  const pane = await page.$eval("#transcript", (e) => e.textContent);
  check(copied === pane, "the clipboard holds the pane's text");
  check(copied.includes("A|B|\u2400|C|D|\u240d|\u2421|"), "control bytes copied as their pictures");
  await session.send("Browser.resetPermissions");
  await page.close();
});

test("download hands out the console's exact bytes, control bytes included", async () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), "nibring-download-"));
  const page = await openPage("#key=0123456789&hex=0001071b7f0d80ff4142");
  const session = await browser.target().createCDPSession();
  await session.send("Browser.setDownloadBehavior", { behavior: "allow", downloadPath: dir, eventsEnabled: true });
  const completed = new Promise((resolve) => session.on("Browser.downloadProgress", (e) => { if (e.state !== "inProgress") resolve(e.state); }));
  await click(page, "#download");
  check((await completed) === "completed", "the download completes");
  const file = path.join(dir, "nibring-transcript.txt");
  check(fs.existsSync(file), "downloaded file");
  sameBytes([...fs.readFileSync(file)], native(stdinOf("0123456789", [0, 1, 7, 0x1b, 0x7f, 13, 0x80, 0xff, 0x41, 0x42])).bytes, "downloaded bytes");
  const pane = await page.$eval("#transcript", (e) => e.textContent);
  check(pane.includes("\u2400|\u2401|\u2407|\u241b|\u2421|"), "control bytes shown as pictures in the pane");
  fs.rmSync(dir, { recursive: true, force: true });
  await page.close();
});

test("the print stylesheet prints the schedule and every stage", async () => {
  const page = await openPage("#key=0123456789&line=abcd");
  await page.evaluate(() => window.dispatchEvent(new Event("beforeprint")));
  await page.emulateMediaType("print");
  const shown = await page.evaluate(() => {
    const visible = (id) => getComputedStyle(document.getElementById(id)).display !== "none";
    return { schedule: visible("schedule"), stages: visible("print-stages"), rows: document.querySelectorAll("#print-stages th[scope=row]").length, controls: visible("timeline") };
  });
  check(shown.schedule && shown.stages && !shown.controls, "print view " + JSON.stringify(shown));
  check(shown.rows === 11, "printed stages: " + shown.rows);
  await page.close();
});

// A string line of the console: phase 4 and the two closing lines quote the text.
const stringLines = (bytes) => [...Buffer.from(bytes).toString("utf8").matchAll(/ string is (\d+) "(.*)" ?\n/g)].map((m) => m[2]);
const keyEnteredOf = (bytes) => / key entered is ([0-9A-F]{10}) /.exec(Buffer.from(bytes).toString("latin1"))[1];

test("links with values the page cannot take say so, and the page still draws", async () => {
  // The ciphertext of abcd under the key 0123456789, as the console encrypts it: the page decrypts it back to abcd.
  const cipher = dumpsOf(native(stdinOf("0123456789", utf8("abcd"))).bytes)[7].map((b) => b.toString(16).padStart(2, "0")).join("");
  const cases = [
    { fragment: "#key=0123456789&line=abcd&stage=2&nibble=-1", want: /nibble=-1 is no ring position \(0 to 7\): no nibble is selected/, key: "0123456789", line: utf8("abcd") },
    { fragment: "#key=0123456789&line=abcd&stage=7&nibble=8", want: /nibble=8 is no ring position \(0 to 7\)/, key: "0123456789", line: utf8("abcd") },
    { fragment: "#key=0123456789&line=abcd&nibble=x", want: /nibble=x is no ring position/, key: "0123456789", line: utf8("abcd") },
    { fragment: "#key=0123456789&line=abcd&nibble=", want: /nibble= is no ring position/, key: "0123456789", line: utf8("abcd") },
    { fragment: "#key=0123456789&line=abcd&stage=11", want: /stage=11 is no stage \(0 to 10\)/, key: "0123456789", line: utf8("abcd") },
    { fragment: "#key=0123456789&line=abcd&view=octal", want: /view=octal is no view/, key: "0123456789", line: utf8("abcd") },
    { fragment: "#key=0123456789&hex=414243444", want: /odd number of digits: the last digit waits for its pair and is left out/, key: "0123456789", line: [0x41, 0x42, 0x43, 0x44] },
    { fragment: "#key=0123456789&hex=41zz4243%2044", want: /Not hex digits, left out: z/, key: "0123456789", line: [0x41, 0x42, 0x43, 0x44] },
    { fragment: "#key=0123456789&line=ab%E0%A4cd", want: /line= has a broken percent-encoding \(“ab%E0%A4cd”\): the page takes it as written/, key: "0123456789", line: utf8("ab%E0%A4cd") },
    { fragment: "#key=12%0A34&line=abcdef", want: /key holds a line break: a key line ends there, so the key line is “12” and what followed it \(“⏎34”\) is left out/, key: "12", line: utf8("abcdef") },
    { fragment: "#key=0123456789&line=abcd&flip=bit7", want: /flip=bit7 is no bit to flip/, key: "0123456789", line: utf8("abcd"), gone: "flip=" },
    // Numbers are decimal digits as the page writes them, nothing that only converts to one.
    { fragment: "#key=0123456789&line=abcd&stage=0x3", want: /stage=0x3 is no stage \(0 to 10\)/, key: "0123456789", line: utf8("abcd") },
    { fragment: "#key=0123456789&line=abcd&stage=1e1", want: /stage=1e1 is no stage \(0 to 10\)/, key: "0123456789", line: utf8("abcd") },
    { fragment: "#key=0123456789&line=abcd&stage=%203", want: /stage= 3 is no stage/, key: "0123456789", line: utf8("abcd") },
    { fragment: "#key=0123456789&line=abcd&step=0", want: /step=0 is no step of this run \(1 to 112\)/, key: "0123456789", line: utf8("abcd") },
    { fragment: "#key=0123456789&line=abcd&step=113", want: /step=113 is no step of this run \(1 to 112\)/, key: "0123456789", line: utf8("abcd") },
    { fragment: "#key=0123456789&line=abcd&step=2&stage=3", want: /holds step= and stage=: step= gives the place, and stage=3 is left out/, key: "0123456789", line: utf8("abcd") },
    { fragment: "#key=0123456789&line=abcd&hex=41424344", want: /both line= and hex=: the page takes the bytes of hex= and leaves line= \(“abcd”\) out/, key: "0123456789", line: utf8("ABCD") },
    { fragment: "#key=0123456789&line=wxyz&cipher=" + cipher, want: /both line= and cipher=: the page takes the bytes of cipher= and leaves line= \(“wxyz”\) out/, key: "0123456789", line: utf8("abcd") },
    { fragment: "#key=0123456789&hex=41424344&cipher=" + cipher, want: /both hex= and cipher=: the page takes the bytes of cipher= and leaves hex= \(“41424344”\) out/, key: "0123456789", line: utf8("abcd") },
    { fragment: "#key=0123456789&line=abcd&flip=text:32", want: /flip=text:32 is out of range: the text has bits 0 to 31: nothing is flipped/, key: "0123456789", line: utf8("abcd"), gone: "flip=" },
    { fragment: "#key=0123456789&line=abcd&flip=key:40", want: /flip=key:40 is out of range: the key entered has bits 0 to 39/, key: "0123456789", line: utf8("abcd"), gone: "flip=" },
    { fragment: "#key=0123456789&line=abcd&nibbel=3", want: /“nibbel=3” is no value the page knows/, key: "0123456789", line: utf8("abcd") },
    // A carriage return before the digits is white space to the key read, as the console reads it.
    { fragment: "#key=%0D12&line=abcdef", want: null, key: "\r12", field: "12", entered: "0000000012", line: utf8("abcdef") },
  ];
  for (const c of cases) {
    const page = await openPage(c.fragment);
    check(page.errors.length === 0, c.fragment + ": page errors " + page.errors.join("; "));
    check((await page.$eval("#loading", (e) => e.textContent)) === "Ready.", c.fragment + ": the page is ready");
    const m = await messages(page);
    if (c.want) check(m.some((x) => c.want.test(x)), c.fragment + ": messages " + JSON.stringify(m));
    // A value not taken is not written back into the link either.
    if (c.gone) {
      await page.evaluate(() => new Promise((r) => setTimeout(r, 50)));
      check(!(await page.evaluate(() => location.hash)).includes(c.gone), c.fragment + ": the link drops it: " + (await page.evaluate(() => location.hash)));
    }
    check((await page.$eval("#key", (e) => e.value)) === (c.field || c.key), c.fragment + ": the key field shows the key line run");
    const want = await expectSameAsNative(page, c.key, c.line, c.fragment);
    if (c.entered) {
      check(keyEnteredOf(want.bytes) === c.entered && (await page.$eval("#key-shown", (e) => e.textContent)).includes("key entered is " + c.entered), c.fragment + ": key entered " + (await page.$eval("#key-shown", (e) => e.textContent)));
    }
    await page.close();
  }
});

test("a key line that is blank, a sign alone or no number gets the console's own reading in words", async () => {
  // The key read skips white space (newlines too) and a sign, then needs a hex digit.
  const cases = [
    { key: "+", line: "abcd", want: /only a sign \(\+\): .*keeps the key at 0 .* reads the line to encrypt from the next line, the text line/, read: "abcd" },
    { key: "  -", line: "Nibbles", want: /only a sign \(-\)/, read: "Nibbles" },
    { key: "- abcd", line: "Nibbles", want: /after the white space and the sign - comes a blank\. .*from that character on, “ abcd”, becomes the line to encrypt; the text line is never read/, read: " abcd" },
    { key: "  g123", line: "Nibbles", want: /comes “g”\. .*“g123”, becomes the line to encrypt/, read: "g123" },
    { key: "", line: "Nibbles!", want: /key line is blank: .* reads the key from the next line, the text line\. That line has no hex digit .* it becomes the line to encrypt/, read: "Nibbles!" },
    { key: " \t ", line: "abcd1234", want: /key line is blank: .*The text line gives the key/, entered: "00ABCD1234" },
  ];
  const page = await openPage();
  for (const c of cases) {
    await enter(page, c.key, utf8(c.line), false);
    const m = await messages(page);
    check(m.some((x) => c.want.test(x)), JSON.stringify(c.key) + ": messages " + JSON.stringify(m));
    const want = await expectSameAsNative(page, c.key, utf8(c.line), "key " + JSON.stringify(c.key));
    // What the message says the console reads is what the console reads.
    if (c.read !== undefined) check(stringLines(want.bytes)[0] === c.read, JSON.stringify(c.key) + ": the console read " + JSON.stringify(stringLines(want.bytes)[0]));
    if (c.entered) check(keyEnteredOf(want.bytes) === c.entered, JSON.stringify(c.key) + ": key entered " + keyEnteredOf(want.bytes));
  }
  await page.close();
});

test("UTF-8 text appears as itself in the pane, and Copy gives the native program's bytes back", async () => {
  const g = generator(SEED + 7);
  const page = await openPage();
  const session = await browser.target().createCDPSession();
  await session.send("Browser.grantPermissions", { permissions: ["clipboardReadWrite", "clipboardSanitizedWrite"] });
  const lines = ["Grüße, ring! ☺", "naïve café €42", "\u{1F600} emoji \u{1F680}"];
  for (let i = 0; i < 6; ++i) lines.push(g.line().slice(0, 30) + "é");
  for (const line of lines) {
    const key = g.key();
    await enter(page, key, utf8(line), false);
    const want = await expectSameAsNative(page, key, utf8(line), "UTF-8 line " + JSON.stringify(line));
    const pane = await page.$eval("#transcript", (e) => e.textContent);
    const read = stringLines(want.bytes)[0];
    if (read !== undefined && !/[\u0000-\u001f\ufffd]/.test(read)) check(pane.includes(' string is ' + Buffer.from(read).length + ' "' + read + '"'), JSON.stringify(line) + ": the pane shows the line read as text");
    await page.$eval("#copied", (e) => { e.textContent = ""; });
    await click(page, "#copy");
    await page.waitForFunction(() => document.getElementById("copied").textContent !== "");
    const copied = await page.evaluate(() => navigator.clipboard.readText());
    // Back to bytes: a control picture is its byte, ⟨xx⟩ the byte xx, <U+XXXX> that
    // character's UTF-8, all else its UTF-8.
    const back = [];
    for (const part of copied.split(/(\u27e8[0-9a-f]{2}\u27e9|<U\+[0-9A-F]{4,6}>)/u)) {
      if (/^\u27e8/.test(part)) { back.push(parseInt(part.slice(1, 3), 16)); continue; }
      if (/^<U\+/.test(part)) { back.push(...utf8(String.fromCodePoint(parseInt(part.slice(3, -1), 16)))); continue; }
      for (const ch of part) {
        const c = ch.codePointAt(0);
        if (c >= 0x2400 && c < 0x2420) back.push(c - 0x2400);
        else if (c === 0x2421) back.push(0x7f);
        else back.push(...utf8(ch));
      }
    }
    sameBytes(back, want.bytes, JSON.stringify(line) + ": the copied text read back");
  }
  await session.send("Browser.resetPermissions");
  await page.close();
});

// Elements wider than the window, or cut inside a box that scrolls or clips.
const overflow = (page) => page.evaluate(() => {
  const bad = [];
  const W = document.documentElement.clientWidth;
  if (document.documentElement.scrollWidth > W) bad.push("the page is " + document.documentElement.scrollWidth + " px wide in a " + W + " px window");
  for (const e of document.querySelectorAll("main *, header *")) {
    // A text field scrolls its own text; that is no layout fault.
    if (e.closest(".sr") || e.tagName === "INPUT" || (e.closest("#transcript-box") && e.id !== "transcript")) continue;
    const style = getComputedStyle(e);
    if (style.display === "none" || style.position === "absolute") continue;
    if (style.overflowX !== "visible" && e.scrollWidth > e.clientWidth + 1) bad.push((e.id || e.tagName) + " is clipped: " + e.scrollWidth + " > " + e.clientWidth);
    const r = e.getBoundingClientRect();
    if (r.width > 0 && r.right > W + 1) bad.push((e.id || e.tagName + "." + e.className) + " reaches " + Math.round(r.right) + " px");
  }
  return bad.slice(0, 8);
});

test("no sideways scrolling from 320 px up and nothing clipped from 1024 to 1920 px", async () => {
  const long = encodeURIComponent("The quick brown fox jumps over the lazy dog; the nibbles go round the ring. 0123");
  const states = [
    "#key=0123456789&line=" + long + "&stage=2&nibble=40",
    "#key=0123456789&line=" + long + "&stage=7&nibble=159&view=bin&flip=text:5",
    "#key=-0x9f3C5a0E17ffff&hex=00ff10ef7f80aa5500ff10ef7f80aa5500ff10ef7f80aa55&stage=1&nibble=3&view=char",
    "#key=0123456789&line=abc",
  ];
  const page = await browser.newPage();
  for (const width of [320, 390, 1024, 1280, 1920]) {
    await page.setViewport({ width, height: 900 });
    for (const fragment of states) {
      await page.goto(pageUrl + fragment);
      await whenReady(page);
      await scrollThrough(page);
      const bad = await overflow(page);
      check(bad.length === 0, width + " px, " + fragment.slice(0, 50) + ": " + bad.join("; "));
      // A stage's name breaks between words or at its soft hyphen, never inside a word ("encrypt ed").
      const broken = await page.$$eval("#timeline button .w", (ws) => ws.flatMap((w) => {
        const text = w.firstChild;
        const parts = [];
        let from = 0;
        for (const m of text.data.matchAll(/[ \u00ad]|$/g)) { if (m.index > from) parts.push([from, m.index]); from = m.index + 1; }
        return parts.filter(([a, b]) => {
          const r = document.createRange();
          r.setStart(text, a);
          r.setEnd(text, b);
          return new Set(Array.from(r.getClientRects(), (x) => Math.round(x.top))).size > 1;
        }).map(([a, b]) => text.data.slice(a, b));
      }));
      check(broken.length === 0, width + " px: stage names broken inside a word: " + broken.join(" "));
    }
  }
  await page.close();
});

// The drawn ring read back from its canvas: for each nibble, where its geometry puts it, the colour most of
// its disc has (its fill) and how much of the disc differs from that fill (the ink of its value, in the
// drawing's square units, the same at any scale); along the seam, the colours it crosses.
const ringDrawing = (page, g) => page.$eval("#text-ring", (cv, g) => {
  const s = cv.width / g.side;
  const img = cv.getContext("2d").getImageData(0, 0, cv.width, cv.height).data;
  const at = (px, py) => { const i = 4 * (py * cv.width + px); return [img[i], img[i + 1], img[i + 2], img[i + 3]]; };
  const nibbles = g.nibbles.map(([x0, y0]) => {
    // Inside the border: 0.8 of the radius.
    const x = x0 * s, y = y0 * s, r = 0.8 * g.radius * s;
    const counts = new Map(), all = [];
    for (let py = Math.floor(y - r); py <= y + r; ++py) for (let px = Math.floor(x - r); px <= x + r; ++px) {
      if ((px + 0.5 - x) ** 2 + (py + 0.5 - y) ** 2 > r * r) continue;
      const c = at(px, py);
      all.push(c);
      counts.set(c.join(","), (counts.get(c.join(",")) || 0) + 1);
    }
    const fill = [...counts].sort((p, q) => q[1] - p[1])[0][0];
    const f = fill.split(",").map(Number);
    return { fill, ink: all.reduce((t, c) => t + (Math.abs(c[0] - f[0]) + Math.abs(c[1] - f[1]) + Math.abs(c[2] - f[2])) / 765, 0) / (s * s) };
  });
  const [[x0, y0], [x1, y1]] = g.seam;
  const seam = Array.from({ length: 200 }, (_, i) => at(Math.round((x0 + ((x1 - x0) * i) / 199) * s), Math.round((y0 + ((y1 - y0) * i) / 199) * s)));
  const colour = (name) => { const h = getComputedStyle(document.documentElement).getPropertyValue(name).trim().slice(1); return [0, 2, 4].map((i) => parseInt(h.slice(i, i + 2), 16)).join(",") + ",255"; };
  return { nibbles, seam, width: cv.width, height: cv.height, css: cv.getBoundingClientRect().width, cssHeight: cv.getBoundingClientRect().height, ratio: devicePixelRatio,
    room: cv.parentElement.getBoundingClientRect().width,
    looks: { plain: "255,255,255,255", changed: colour("--changed"), differs: colour("--differs"), selected: colour("--accent") } };
}, {
  side: g.side, radius: g.radius, nibbles: Array.from({ length: g.m }, (_, k) => [g.nibble(k).x, g.nibble(k).y]),
  // The seam's middle part, clear of the nibbles at its ends.
  seam: [0.25, 0.75].map((t) => [g.nibble(g.m - 1).x + t * (g.nibble(0).x - g.nibble(g.m - 1).x), g.nibble(g.m - 1).y + t * (g.nibble(0).y - g.nibble(g.m - 1).y)]),
});

test("a ring of 160 nibbles stays legible: no two nibbles overlap and every label is readable; each nibble's look and value are drawn where its geometry puts it, sharp at any width", async () => {
  const long = "The quick brown fox jumps over the lazy dog; the nibbles go round the ring. 0123";
  const key = "0123456789";
  const base = native(stdinOf(key, utf8(long)));
  // The stages as the dumps give them, and the flipped run's: bit 5 of the line's first byte.
  const stagesOf = (bytes) => { const d = dumpsOf(bytes); return [d[0], d[1], d[2], d[3], d[4], d[6], d[9], d[3], d[2], d[10], d[11]].map(ringOf); };
  const flippedLine = utf8(long);
  flippedLine[0] ^= 1 << 5;
  const plainRun = stagesOf(base.bytes), flippedRun = stagesOf(native(stdinOf(key, flippedLine)).bytes);
  const cases = [
    { fragment: "&stage=8&nibble=100&flip=text:5", stage: 8, k: 100, flip: true, width: 1280, ratio: 1 },
    { fragment: "&stage=3", stage: 3, k: null, flip: false, width: 1280, ratio: 2 },
    { fragment: "&stage=2&nibble=7&flip=text:5", stage: 2, k: 7, flip: true, width: 320, ratio: 2 },
    { fragment: "&stage=9&nibble=159", stage: 9, k: 159, flip: false, width: 390, ratio: 3 },
  ];
  const g = ringGeometry(160);
  const seen = new Set();
  for (const c of cases) {
    const label = c.fragment + " at " + c.width + " px, ratio " + c.ratio;
    const page = await openPage("#key=" + key + "&line=" + encodeURIComponent(long) + c.fragment);
    await page.setViewport({ width: c.width, height: 900, deviceScaleFactor: c.ratio });
    await show(page, "#text-ring");
    const d = await ringDrawing(page, g);
    // Sharp: one canvas pixel to a device pixel, square, at its own width unless the page is narrower.
    check(Math.abs(d.width - d.css * d.ratio) <= 1 && d.width === d.height && Math.abs(d.css - d.cssHeight) < 1, label + ": " + d.width + "x" + d.height + " pixels shown " + d.css + "x" + d.cssHeight);
    check(Math.abs(d.css - Math.min(g.width, d.room)) < 1, label + ": shown " + d.css + " px wide in " + d.room);
    if (c.width >= 700) check(g.valueFont * (d.css / g.side) >= 8 && g.labelFont * (d.css / g.side) >= 8, label + ": smallest text " + (Math.min(g.valueFont, g.labelFont) * (d.css / g.side)).toFixed(1) + " px");
    const ring = plainRun[c.stage], before = plainRun[c.stage - 1], other = flippedRun[c.stage];
    // Selected over differing over changed.
    const want = ring.map((v, k) => (k === c.k ? "selected" : c.flip && other[k] !== v ? "differs" : v !== before[k] ? "changed" : "plain"));
    const wrong = want.flatMap((look, k) => (d.nibbles[k].fill === d.looks[look] ? [] : [k + " " + look + " drawn " + d.nibbles[k].fill]));
    check(wrong.length === 0, label + ": nibbles drawn with the wrong look: " + wrong.slice(0, 4).join("; "));
    for (const look of want) seen.add(look);
    // A value's ink is its digit's: nibbles of one value and look carry the same, so each value is drawn at its own position.
    const groups = new Map();
    want.forEach((look, k) => { const id = look + " " + ring[k] + (look === "selected" ? "" : " " + (ring[k] !== before[k])); groups.set(id, [...(groups.get(id) || []), k]); });
    for (const [id, ks] of groups) {
      const inks = ks.map((k) => d.nibbles[k].ink);
      check(Math.max(...inks) <= 1.06 * Math.min(...inks) && Math.min(...inks) > 2, label + ": the nibbles " + ks.join(" ") + " (" + id + ") carry different ink: " + inks.map((x) => x.toFixed(1)).join(" "));
    }
    // The seam: dashed red, red and not red in turn along it.
    const red = d.seam.map(([r, gr, b, a]) => a > 200 && r > 120 && gr < 80 && b < 80);
    // Dashes of 4 and gaps of 3 make some 4 in 7 red, less where the seam crosses a round; drawn whole it is 3 in 4 and more.
    const share = red.filter(Boolean).length;
    check(share > 40 && share < 140, label + ": the seam's middle is " + share + " of 200 samples red");
    await page.close();
  }
  check(seen.size === 4, "the cases show every look: " + [...seen].join(" "));
});

// The drawn ring's pixels, as the canvas holds them.
const ringPixels = (page) => page.$eval("#text-ring", (cv) => {
  const data = cv.getContext("2d").getImageData(0, 0, cv.width, cv.height).data;
  let s = "";
  for (let i = 0; i < data.length; i += 0x8000) s += String.fromCharCode(...data.subarray(i, i + 0x8000));
  return { width: cv.width, height: cv.height, data: btoa(s) };
});

test("a step redraws the drawn ring as a link to the step's place draws it: the selection and its label move, nothing else changes", async () => {
  const long = "The quick brown fox jumps over the lazy dog; the nibbles go round the ring. 0123";
  const link = (k) => "#key=0123456789&line=" + encodeURIComponent(long) + "&stage=8&nibble=" + k + "&flip=text:5";
  const page = await openPage(link(100));
  await page.setViewport({ width: 1280, height: 900, deviceScaleFactor: 1 });
  const apart = async (k) => {
    const fresh = await openPage(link(k));
    await fresh.setViewport({ width: 1280, height: 900, deviceScaleFactor: 1 });
    await show(fresh, "#text-ring");
    const want = await ringPixels(fresh);
    await fresh.close();
    await show(page, "#text-ring");
    const got = await ringPixels(page);
    const a = Buffer.from(got.data, "base64"), b = Buffer.from(want.data, "base64");
    // Over the page's white, as the eye gets it: a nearly clear pixel's colour counts for its alpha alone. A
    // glyph's edge drawn within a clip may round a few levels apart; a mark left behind or missing is far more.
    const seen = (d, i) => [0, 1, 2].map((c) => 255 - ((255 - d[i + c]) * d[i + 3]) / 255);
    let off = 0;
    for (let i = 0; i < a.length; i += 4) { const p = seen(a, i), q = seen(b, i); if (p.some((v, c) => Math.abs(v - q[c]) > 40)) ++off; }
    return got.width === want.width && got.height === want.height && a.length === b.length ? off : Infinity;
  };
  // Stage 8 walks down: Step goes from 100 (its label drawn for the selection alone) to 96 (a label every 8 positions), then the ring's arrow to 95.
  await show(page, "#step-on");
  for (let i = 0; i < 4; ++i) await page.click("#step-on");
  check((await apart(96)) === 0, "four steps from position 100 drawn as the link to 96 draws it: " + (await apart(96)) + " pixels differ");
  await page.focus('#ring button[data-k="96"]');
  await page.keyboard.press("ArrowLeft");
  check((await apart(95)) === 0, "the ring's arrow to 95 drawn as the link to 95 draws it: " + (await apart(95)) + " pixels differ");
  await page.close();
});

test("Predict: the drawn ring hides what the question asks, every value a question mark and no nibble marked changed or differing", async () => {
  const long = "The quick brown fox jumps over the lazy dog; the nibbles go round the ring. 0123";
  const page = await openPage("#key=0123456789&line=" + encodeURIComponent(long) + "&stage=3&nibble=5&flip=text:5");
  await show(page, "#text-ring");
  const g = ringGeometry(160);
  const shown = await ringDrawing(page, g);
  await click(page, "#predict");
  // Predicting, the ring is out of sight: it is drawn in the next idle moment (within 300 ms) or on coming near.
  const idle = () => page.evaluate(() => new Promise((resolve) => setTimeout(resolve, 700)));
  await idle();
  const d = await ringDrawing(page, g);
  const others = d.nibbles.filter((_, k) => k !== 5);
  check(others.every((n) => n.fill === d.looks.plain) && d.nibbles[5].fill === d.looks.selected, "predicting, every nibble but the selected one is plain: " + others.filter((n) => n.fill !== d.looks.plain).length + " are not");
  // One mark everywhere: the same ink at every plain nibble, where the values' ink differs from digit to digit.
  const inks = others.map((n) => n.ink), before = shown.nibbles.map((n) => n.ink);
  check(Math.max(...inks) <= 1.04 * Math.min(...inks), "predicting, every nibble carries one mark: ink " + Math.min(...inks).toFixed(1) + " to " + Math.max(...inks).toFixed(1));
  check(Math.max(...before) > 1.2 * Math.min(...before), "the values before carried their digits' ink: " + Math.min(...before).toFixed(1) + " to " + Math.max(...before).toFixed(1));
  await click(page, "#predict");
  await show(page, "#text-ring");
  await idle();
  const after = await ringDrawing(page, g);
  check(after.nibbles.every((n, k) => n.fill === shown.nibbles[k].fill && Math.abs(n.ink - shown.nibbles[k].ink) < 0.05 * n.ink), "Predict off: the ring is drawn as before");
  await page.close();
});

const focused = (page) => page.evaluate(() => {
  const e = document.activeElement;
  return { id: e.id, k: e.dataset.k, stage: e.dataset.stage, pressed: e.getAttribute("aria-pressed"), inRing: Boolean(e.closest("#ring")), inTimeline: Boolean(e.closest("#timeline")), inDraws: Boolean(e.closest("#draws")) };
});

test("keyboard: one tab stop each for the timeline and the ring, arrows, Home and End move focus and selection, Enter keeps the focus", async () => {
  const long = "The quick brown fox jumps over the lazy dog; the nibbles go round the ring. 0123";
  const page = await openPage("#key=0123456789&line=" + encodeURIComponent(long) + "&stage=0");
  // Tab from the key field to Copy passes each group once, whatever the line's length.
  await page.focus("#key");
  let presses = 0;
  const stops = [];
  while (!(await page.evaluate(() => document.activeElement.id === "copy")) && presses < 60) {
    await page.keyboard.press("Tab");
    ++presses;
    stops.push(await focused(page));
  }
  check(presses < 60, "Copy is reached within 60 Tab presses from the key field");
  check(stops.filter((f) => f.inRing).length === 1, "the ring is one tab stop: " + stops.filter((f) => f.inRing).length);
  check(stops.filter((f) => f.inTimeline).length === 1, "the timeline is one tab stop: " + stops.filter((f) => f.inTimeline).length);
  check(stops.filter((f) => f.inDraws).length === 1, "the fifteen draws are one tab stop: " + stops.filter((f) => f.inDraws).length);
  // On the draws the arrows go from draw to draw, and the run stands on the draw.
  await page.focus('#draws li[tabindex="0"]');
  for (const [key, draw] of [["ArrowDown", 1], ["ArrowDown", 2], ["ArrowUp", 1], ["End", 14], ["Home", 0]]) {
    await page.keyboard.press(key);
    const f = await page.evaluate(() => document.activeElement.dataset.draw);
    check(f === String(draw) && (await page.$eval("#counter", (e) => e.textContent)).startsWith("step " + (draw + 1) + " of "), "draws " + key + ": focus on draw " + f + ", expected " + draw);
  }
  // The timeline: the arrows move focus and stage together; Home and End jump. The run stands on draw 0 here.
  await page.focus('#timeline button[data-stage="0"]');
  const keys = [
    ["ArrowRight", 0], ["ArrowRight", 1], ["ArrowRight", 2], ["End", 10], ["ArrowLeft", 9], ["Home", 0], ["ArrowLeft", 0], ["ArrowRight", 0], ["ArrowRight", 1], ["ArrowDown", 2], ["ArrowRight", 3], ["ArrowRight", 4], ["ArrowRight", 5], ["ArrowRight", 6],
  ];
  // The arrows move in the run's order, as everywhere else (5 to 6, though 6 stands at the end of its row);
  // End is the run's last step and Home its first, a draw of the cycle, from which → goes to stage 0.
  const total = placesOf(160).length;
  for (const [key, stage] of keys) {
    await page.keyboard.press(key);
    const f = await focused(page);
    check(f.inTimeline && Number(f.stage) === stage && (await currentStage(page)) === stage, "timeline " + key + ": focus on " + f.stage + ", stage " + (await currentStage(page)) + ", expected " + stage);
    const counter = await page.$eval("#counter", (e) => e.textContent);
    const want = key === "End" ? total : key === "Home" || (key === "ArrowLeft" && stage === 0) ? 1 : stepOf(160, { phase: "stage", stage });
    check(counter === "step " + want.toLocaleString("en") + " of " + total.toLocaleString("en"), "timeline " + key + ": counter " + counter + ", expected step " + want);
  }
  await page.keyboard.press("Home");
  await page.keyboard.press("ArrowRight");
  await page.keyboard.press("ArrowRight");
  await page.keyboard.press("ArrowRight");
  // The ring at stage 2: arrows, Home and End; the selection follows the focus.
  await page.focus('#ring button[data-k="0"]');
  await page.keyboard.press("Enter");
  for (const [key, k] of [["ArrowRight", 1], ["ArrowDown", 2], ["ArrowLeft", 1], ["End", 159], ["ArrowRight", 159], ["Home", 0], ["Enter", 0]]) {
    await page.keyboard.press(key);
    const f = await focused(page);
    check(f.inRing && Number(f.k) === k && f.pressed === "true", "ring " + key + ": focus " + JSON.stringify(f) + ", expected position " + k + " focused and selected");
    const selected = await page.$$eval('#ring button[aria-pressed="true"]', (b) => b.map((x) => x.dataset.k));
    check(selected.join() === String(k), "ring " + key + ": one selected nibble, " + selected.join());
    await show(page, "#walk");
    check(/position \d+/.test(await page.$eval("#walk", (e) => e.textContent)) && (await page.$eval("#walk h3", (e) => e.textContent)).endsWith("position " + k), "ring " + key + ": the step of position " + k + " is shown");
  }
  // Next at stage 9, pressed by Enter, leaves the focus on Next.
  await click(page, '#timeline button[data-stage="9"]');
  await page.focus("#next");
  await page.keyboard.press("Enter");
  check((await currentStage(page)) === 10 && (await focused(page)).id === "next", "Enter on Next at stage 9: stage " + (await currentStage(page)) + ", focus on " + (await focused(page)).id);
  await page.keyboard.press("Enter");
  check((await currentStage(page)) === 10 && (await focused(page)).id === "next", "Next at the last stage does nothing and keeps the focus");
  // The skip link jumps past the nibbles.
  await page.focus('#ring button[data-k="0"]');
  await page.keyboard.down("Shift");
  await page.keyboard.press("Tab");
  await page.keyboard.up("Shift");
  check((await page.evaluate(() => document.activeElement.textContent)) === "Skip past the nibbles", "the skip link stands before the ring: " + (await page.evaluate(() => document.activeElement.textContent)));
  await page.keyboard.press("Enter");
  check((await focused(page)).id === "after-ring", "the skip link moves the focus past the ring: " + (await focused(page)).id);
  await page.close();
});

test("the ring's buttons lie over their drawn cells at 320, 390 and 1280 px, pixel ratios 1 and 2 and in projector mode, and a resize, a step or an edit draws the ring and the bytes as a link there does", async () => {
  const long = "The quick brown fox jumps over the lazy dog; the nibbles go round the ring. 0123";
  const at = (line, k, more = "") => "#key=0123456789&line=" + encodeURIComponent(line) + "&stage=8&nibble=" + k + "&flip=text:5" + more;
  // Each button's box against its cell's, from the grid's geometry, in CSS pixels; and the bitmap one device pixel a pixel.
  const misplaced = async (page, where) => {
    await show(page, "#ring");
    const c = await page.$eval("#ring canvas", (e) => { const r = e.getBoundingClientRect(); return { left: r.left, top: r.top, width: r.width, height: r.height }; });
    const g = await cellGrid(page, "#ring canvas", "ring", 160);
    check(Math.abs(g.canvasWidth - c.width * g.dpr) <= 1 && Math.abs(g.canvasHeight - c.height * g.dpr) <= 1, where + ": the ring's bitmap is " + g.canvasWidth + "×" + g.canvasHeight + " for " + c.width + "×" + c.height + " CSS px at " + g.dpr);
    const boxes = await page.$$eval("#ring button", (bs) => bs.map((b) => { const r = b.getBoundingClientRect(); return [r.left, r.top, r.width, r.height]; }));
    check(boxes.length === 160, where + ": " + boxes.length + " buttons");
    return boxes.flatMap((b, k) => {
      const r = g.rects[k];
      const want = [c.left + r.x / g.dpr, c.top + r.y / g.dpr, r.w / g.dpr, r.h / g.dpr];
      return b.some((v, i) => Math.abs(v - want[i]) > 0.5) ? [k + ": " + b.map((v) => v.toFixed(1)) + " for " + want.map((v) => v.toFixed(1))] : [];
    });
  };
  const digest = async (page, selector, form, n) => {
    await show(page, selector);
    const g = await cellGrid(page, selector, form, n);
    return (await g.read([{ x: 0, y: 0, w: g.canvasWidth, h: g.canvasHeight }]))[0].hash;
  };
  const drawings = async (page) => [await digest(page, "#ring canvas", "ring", 160), await digest(page, "#ring canvas.positions", "ring", 160),
    await digest(page, "#stage-bytes canvas", "bytes", 80), await digest(page, "#stage-bytes canvas.positions", "bytes", 80),
    // and the buttons' names, presses and tab stops, which a step writes only where it leaves and reaches
    await page.$$eval("#ring button", (bs) => bs.map((b) => [b.getAttribute("aria-label"), b.getAttribute("aria-pressed"), b.tabIndex].join()).join("|"))];
  // A page opened at the link, in the same viewport: what the page moved there must draw.
  const fresh = async (fragment, viewport) => {
    const p = await browser.newPage();
    await p.setViewport(viewport);
    await p.goto(pageUrl + fragment);
    await whenReady(p);
    const d = await drawings(p);
    await p.close();
    return d;
  };
  const page = await openPage(at(long, 100));
  // Each new viewport a new width, which the page's resize observer sees (a headless ratio alone sends it nothing).
  for (const [width, dpr] of [[320, 1], [1280, 2], [390, 2], [1280, 1]]) {
    const viewport = { width, height: 900, deviceScaleFactor: dpr };
    await page.setViewport(viewport);
    const off = await misplaced(page, width + " px at " + dpr);
    check(off.length === 0, width + " px at " + dpr + ": buttons off their cells: " + off.slice(0, 3).join("; "));
    // Each cell's position drawn under it, on the canvas above the cells: no two cells' positions alike.
    const g = await cellGrid(page, "#ring canvas.positions", "ring", 160);
    const bh = Math.round(1.35 * g.u);
    const under = (await g.read(g.rects.map((r) => ({ x: r.x, y: r.y + bh + g.one * 3, w: r.w, h: r.h - bh - 3 * g.one })))).map((c) => ({ value: c.hash }));
    const pair = unlikePair(under, g.rects.map((_, k) => k));
    check(pair === null, width + " px at " + dpr + ": positions " + pair + " drawn alike");
    check(JSON.stringify(await drawings(page)) === JSON.stringify(await fresh(at(long, 100), viewport)), width + " px at " + dpr + ": the ring and the bytes drawn after the resize as the link draws them");
  }
  // A step by the ring's arrow, then an edit, each against the link that opens there.
  const viewport = { width: 1280, height: 900, deviceScaleFactor: 1 };
  await page.setViewport(viewport);
  await page.focus('#ring button[data-k="100"]');
  await page.keyboard.press("ArrowLeft");
  check(JSON.stringify(await drawings(page)) === JSON.stringify(await fresh(at(long, 99), viewport)), "a step from 100 to 99 draws and names the ring as the link to 99 does");
  const edited = long.slice(0, -1) + "!";
  await setField(page, "line", edited);
  check(JSON.stringify(await drawings(page)) === JSON.stringify(await fresh(at(edited, 99), viewport)), "an edit of the last character draws the ring and the bytes and names the ring as the edited line's link does");
  await page.close();
  // The projector's larger type: larger cells, the buttons still over them.
  const big = await openPage(at(long, 100, "&projector=1"));
  await big.setViewport({ width: 1280, height: 900, deviceScaleFactor: 1 });
  const off = await misplaced(big, "projector");
  check(off.length === 0, "projector mode: buttons off their cells: " + off.slice(0, 3).join("; "));
  const g = await cellGrid(big, "#ring canvas", "ring", 160);
  check(g.u > 16, "projector mode draws the cells in its larger type: a rem of " + g.u + " px");
  await big.close();
});

test("focus and selection look different, and changed or differing nibbles carry a mark besides colour", async () => {
  // At stage 1 the flip of the last bit differs at the last position alone, and the pass changed most of the others.
  const page = await openPage("#key=0123456789&line=abcdefgh&stage=1&nibble=3&flip=text:63");
  await page.focus('#ring button[data-k="3"]');
  await page.keyboard.press("ArrowRight");
  await page.keyboard.press("ArrowLeft"); // position 3 selected and focused, now move focus alone
  await page.evaluate(() => document.querySelector('#ring button[data-k="5"]').focus());
  const look = await page.evaluate(() => {
    const style = (sel) => getComputedStyle(document.querySelector(sel));
    return { selOutline: style('#ring button[data-k="3"]').outlineStyle, focOutline: style('#ring button[data-k="5"]').outlineStyle,
      focSelected: document.querySelector('#ring button[data-k="5"]').getAttribute("aria-pressed") };
  });
  check(look.focSelected === "false", "focus alone does not select");
  check(look.focOutline !== "none" && look.selOutline === "none", "the focus has an outline, the selection none: " + JSON.stringify(look));
  // As drawn, at the places the grid's geometry gives: the selection filled with a bar under it, the focus not;
  // a changed nibble a triangle and a heavy dark border, a differing one ≠ and a dashed border.
  const names = await ringNames(page);
  await show(page, "#ring");
  const drawn = await ringCells(await cellGrid(page, "#ring canvas", "ring", names.length));
  check(drawn[3].fill === COLOURS.accent && drawn[3].bar === COLOURS.ink, "the selection is filled, with a bar under it: " + JSON.stringify(drawn[3]));
  check(drawn[5].fill !== COLOURS.accent && drawn[5].bar !== COLOURS.ink, "the focus alone is not filled: " + JSON.stringify(drawn[5]));
  const changed = names.filter((c) => c.changed && !c.differs && !c.pressed).map((c) => c.k);
  const differs = names.filter((c) => c.differs && !c.pressed).map((c) => c.k);
  check(changed.length > 0 && differs.length > 0, "the stage has changed and differing nibbles: " + changed + " / " + differs);
  for (const k of changed) check(drawn[k].triangle > 0 && drawn[k].corner === COLOURS.ink && drawn[k].unequal === 0, "changed nibble " + k + " drawn with a triangle and a dark border: " + JSON.stringify(drawn[k]));
  for (const k of differs) check(drawn[k].unequal > 0 && drawn[k].dashed > 0.2 && drawn[k].dashed < 0.8, "differing nibble " + k + " drawn with ≠ and a dashed border: " + JSON.stringify(drawn[k]));
  for (const c of names.filter((c) => !c.changed && !c.differs)) check(drawn[c.k].triangle === 0 && drawn[c.k].unequal === 0, "unmarked nibble " + c.k + " drawn without a mark");
  const triangles = drawn.flatMap((c, k) => (c.triangle > 0 ? [k] : []));
  check(triangles.join() === names.filter((c) => c.changed).map((c) => c.k).join(), "the nibbles drawn with a triangle are those whose names say changed: " + triangles);
  await page.close();
});

// A step by the keyboard is said as the step panel says it: the counter, then the step's own sentence.
test("each step is announced with its counter and the step's sentence, at a draw, a position and a turn", async () => {
  const m = 16;
  for (const place of [{ phase: "draw", draw: 3 }, { phase: "position", stage: 2, k: 5 }, { phase: "turn", stage: 3 }]) {
    const at = stepOf(m, place);
    const page = await openPage("#key=0123456789&line=Nibbles!&step=" + (at - 1));
    await page.keyboard.press(".");
    const said = await announce(page), sentence = await page.$eval("#place-said", (e) => e.textContent), counter = await page.$eval("#counter", (e) => e.textContent);
    check(counter === "step " + at + " of " + placesOf(m).length, place.phase + ": " + counter);
    check(said.includes("Step " + at + " of " + placesOf(m).length + ". ") && said.endsWith(" " + sentence), place.phase + ": said " + JSON.stringify(said) + " for " + JSON.stringify(sentence));
    // The draws come before every stage: no stage is named there.
    check(place.phase !== "draw" || said.startsWith("Step "), "at a draw no stage is said first: " + said);
    await page.close();
  }
});

// The cycle's draws stand before stage 0: a stage move forward from them goes to stage 0, and the steps say where the run ends.
test("from a draw the next stage is stage 0, the step buttons are marked at the run's ends, and Home and End work from a checkbox", async () => {
  const m = 16, last = placesOf(m).length;
  const cases = [
    ["click Next stage at a draw", 5, (page) => click(page, "#next"), stepOf(m, { phase: "stage", stage: 0 })],
    ["→ at a draw", 5, (page) => page.keyboard.press("ArrowRight"), stepOf(m, { phase: "stage", stage: 0 })],
    ["→ on stage 0", stepOf(m, { phase: "stage", stage: 0 }), (page) => page.keyboard.press("ArrowRight"), stepOf(m, { phase: "stage", stage: 1 })],
    ["Step at the last step", last, (page) => click(page, "#step-on"), last],
    ["Step back at the first", 1, (page) => click(page, "#step-back"), 1],
    ["End with the Predict box focused", 40, async (page) => { await page.focus("#predict"); await page.keyboard.press("End"); }, last],
    ["Home with the projector box focused", 40, async (page) => { await page.focus("#projector"); await page.keyboard.press("Home"); }, 1],
  ];
  for (const [what, from, act, to] of cases) {
    const page = await openPage("#key=0123456789&line=Nibbles!&step=" + from);
    await act(page);
    const counter = await page.$eval("#counter", (e) => e.textContent);
    check(counter === "step " + to + " of " + last, what + ": " + counter);
    const marked = await page.$$eval("#step-back, #step-on", (bs) => bs.map((b) => b.getAttribute("aria-disabled")));
    check(JSON.stringify(marked) === JSON.stringify([String(to === 1), String(to === last)]), what + ": the steps marked disabled " + marked);
    await page.close();
  }
});

test("a refused line's last step, the cycle's last draw, says the run ends there", async () => {
  check(native(stdinOf("0123456789", utf8("abc"))).status === 1, "the console refuses a 3-byte line");
  const page = await openPage("#key=0123456789&line=abc&step=15");
  const said = await page.$eval("#place-said", (e) => e.textContent);
  check(/^Draw 15 of 15 of the cycle: .* The run's last step: the console refused the line, so no stage follows\.$/.test(said), said);
  check((await page.$eval("#counter", (e) => e.textContent)) === "step 15 of 15", "the draws are the whole run");
  await page.close();
});

test("live regions speak once the input has settled, not at every keystroke", async () => {
  const page = await openPage("#key=0123456789&line=abcd&stage=3");
  const before = await announce(page);
  await page.focus("#line");
  await page.keyboard.type("efgh", { delay: 20 });
  check((await announce(page)) === before, "the stage announcement waits while typing: " + (await announce(page)));
  check((await page.$eval("#messages-said", (e) => e.textContent)) === "", "the messages wait while typing");
  await page.waitForFunction(() => document.getElementById("announce").textContent.includes("16 nibbles"), { timeout: 3000 });
  const settled = /^Stage 3 of 10: encryption: after pass 2; \d+ of 16 nibbles changed\. Step (\d+) of (\d+)\. Next: .+\.$/.exec(await announce(page));
  check(settled && "step " + settled[1] + " of " + settled[2] === (await page.$eval("#counter", (e) => e.textContent)), "settled announcement, with the counter: " + (await announce(page)));
  await page.keyboard.press("Backspace");
  await page.keyboard.press("Backspace");
  await page.keyboard.press("Backspace");
  await page.keyboard.press("Backspace");
  await page.keyboard.press("Backspace");
  await page.waitForFunction(() => /message/.test(document.getElementById("messages-said").textContent), { timeout: 3000 });
  check(/^1 message: Refused by the console: this method for 4 or more characters only \(the line has 3 bytes; exit status 1\)\.$/.test(await page.$eval("#messages-said", (e) => e.textContent)),
    "the settled message: " + (await page.$eval("#messages-said", (e) => e.textContent)));
  await page.close();
});

// axe-core, from the pinned package, on the page as it stands.
test("axe-core finds no serious or critical violation in any state visited", async () => {
  const long = encodeURIComponent("The quick brown fox jumps over the lazy dog; the nibbles go round the ring. 0123");
  // Each state: a link, then key presses or clicks on what a user touches.
  const states = [
    { fragment: "#key=0123456789&line=Nibbles!" },
    { fragment: "#key=0123456789&line=" + long + "&stage=2&nibble=5&view=bin" },
    { fragment: "#key=0123456789&line=" + long + "&stage=7&nibble=150&flip=key:3" },
    { fragment: "#key=0123456789&line=abcdef&stage=1&nibble=4&view=char" },
    { fragment: "#key=0123456789&line=abc" },
    { fragment: "#key=-%20abcd&hex=0d0a41&nibble=-1" },
    { fragment: "#key=0123456789&line=abcdef&stage=2", act: async (page) => { await click(page, "#predict"); await click(page, "#step-on"); } },
    { fragment: "#key=0123456789&line=abcdef&stage=4", act: async (page) => { await page.focus("#draws li:nth-child(4)"); await click(page, "#play"); } },
  ];
  const found = await violationsInStates(openPage, states);
  check(found.length === 0, found.join("\n"));
});

test("a flipped bit: every stage marks the nibbles that differ and the share of changed bits, as two native runs give them", async () => {
  const g = generator(SEED + 11);
  const page = await openPage();
  // The dump of every stage: decryption's inverse passes give back pass 2's and pass 1's texts.
  const stagesOf = (bytes) => { const d = dumpsOf(bytes); return [d[0], d[1], d[2], d[3], d[4], d[6], d[9], d[3], d[2], d[10], d[11]]; };
  const cases = [
    { key: "0123456789", line: utf8("Nibbles!"), what: "text", bit: 0 },
    { key: "0123456789", line: utf8("Nibbles!"), what: "key", bit: 39 },
    { key: "-42", line: [0x00, 0xff, 0x10, 0xef, 0x7f, 0x80], what: "text", bit: 47 },
  ];
  for (let i = 0; i < 5; ++i) {
    const line = utf8(g.line().slice(0, 40).padEnd(6, "x"));
    cases.push({ key: g.key(), line, what: i % 2 ? "key" : "text", bit: g.below(i % 2 ? 40 : 8 * Math.min(line.length, 80)) });
  }
  for (const c of cases) {
    await enter(page, c.key, c.line, !typedLine(c.line));
    const base = native(stdinOf(c.key, c.line));
    if (base.status !== 0) continue; // a refused line has no stages to compare
    const read = stagesOf(base.bytes)[0];
    // The flipped run: the same key entered and line read, one bit flipped.
    const entered = BigInt("0x" + keyEnteredOf(base.bytes));
    const flippedKey = (c.what === "key" ? entered ^ (1n << BigInt(c.bit)) : entered).toString(16).toUpperCase().padStart(10, "0");
    const flippedLine = [...read];
    if (c.what === "text") flippedLine[c.bit >> 3] ^= 1 << (c.bit & 7);
    const label = JSON.stringify(c.key) + " " + hexOf(c.line).slice(0, 30) + " flip " + c.what + ":" + c.bit;
    if (flippedLine.includes(10) || flippedLine[flippedLine.length - 1] === 13) continue; // a line end: the page refuses that flip
    await page.select("#flip-what", c.what);
    await page.$eval("#flip-bit", (e, bit) => { e.value = String(bit); e.dispatchEvent(new Event("input", { bubbles: true })); }, c.bit);
    const other = native(stdinOf(flippedKey, flippedLine));
    const mine = stagesOf(base.bytes), theirs = stagesOf(other.bytes);
    await show(page, "#flip-table");
    const rows = await page.$$eval("#flip-table tr", (trs) => trs.slice(1).map((tr) => [tr.cells[1].textContent, tr.cells[2].textContent]));
    check(rows.length === 11, label + ": " + rows.length + " rows");
    for (let s = 0; s <= 10; ++s) {
      const a = ringOf(mine[s]), b = ringOf(theirs[s]);
      const differ = a.flatMap((v, k) => (v !== b[k] ? [k] : []));
      let bits = 0;
      mine[s].forEach((x, j) => { for (let v = x ^ theirs[s][j]; v; v &= v - 1) ++bits; });
      const want = differ.length + " of " + a.length + (differ.length ? ": " + differ.join(" ") : "");
      check(rows[s][0] === want, label + ", stage " + s + ": " + rows[s][0] + ", expected " + want);
      check(rows[s][1].startsWith((100 * bits / (8 * mine[s].length)).toFixed(1) + "%"), label + ", stage " + s + ": share " + rows[s][1]);
    }
    // The ring of the stage shown marks the same nibbles.
    await click(page, '#timeline button[data-stage="3"]');
    const marked = (await ringNames(page)).flatMap((c, k) => (c.differs ? [k] : []));
    const a = ringOf(mine[3]), b = ringOf(theirs[3]);
    const want = a.flatMap((v, k) => (v !== b[k] ? [k] : [])).join();
    check(marked.join() === want, label + ": the ring at stage 3 names " + marked.join() + " differing, expected " + want);
    await show(page, "#ring");
    const drawn = (await ringCells(await cellGrid(page, "#ring canvas", "ring", a.length))).flatMap((c, k) => (c.unequal > 0 ? [k] : []));
    check(drawn.join() === want, label + ": the ring at stage 3 draws ≠ at " + drawn.join() + ", expected " + want);
    // The bytes mark each byte that holds a differing nibble, by name and by a dashed border.
    const wantBytes = mine[3].flatMap((x, j) => (x !== theirs[3][j] ? [j] : [])).join();
    const named = (await byteNames(page)).flatMap((e) => (e.differs ? [e.i] : [])).join();
    check(named === wantBytes, label + ": the bytes at stage 3 name " + named + " differing, expected " + wantBytes);
    await show(page, "#stage-bytes");
    const dashed = (await byteCells(await cellGrid(page, "#stage-bytes canvas", "bytes", mine[3].length))).flatMap((c, j) => (c.inked > 0.2 && c.inked < 0.8 ? [j] : [])).join();
    check(dashed === wantBytes, label + ": the bytes at stage 3 drawn dashed at " + dashed + ", expected " + wantBytes);
  }
  // A flip that would make a line end is refused in words.
  await enter(page, "0123456789", [0x41, 0x42, 0x43, 0x44, 0x0b, 0x46], true);
  await page.select("#flip-what", "text");
  await page.$eval("#flip-bit", (e) => { e.value = "32"; e.dispatchEvent(new Event("input", { bubbles: true })); });
  await show(page, "#flip-said");
  // Bit 32 is bit 0 of byte 4: 0b becomes 0a, which ends a line.
  check(/makes a byte the console reads as a line end/.test(await page.$eval("#flip-said", (e) => e.textContent)), "0b to 0a: " + (await page.$eval("#flip-said", (e) => e.textContent)));
  check(await page.$eval("#flip-table", (t) => t.hidden), "no comparison for a flip the console would read as another line");
  // The installed page (share/nibring/) finds the picture among the installed documents, the built one in the source tree.
  const links = await page.$$eval("#flip a", (as) => as.map((a) => a.getAttribute("href")));
  check(links.includes("../doc/nibring/diffusion.md") && links.includes("../docs/diffusion.md"), "links to the diffusion picture: " + links.join(" "));
  await page.close();
});

test("play walks the pass position by position and on through the stages; pause holds it", async () => {
  const page = await openPage("#key=0123456789&line=abcd&stage=1");
  await setSpeed(page, 600); // slow enough that no position passes between two looks
  await click(page, "#play");
  check((await page.$eval("#play", (b) => b.getAttribute("aria-pressed"))) === "true", "Play is pressed");
  // The keystream stage walks from position 7 down to 0, then pass 1 from 0 up.
  const seen = [];
  const deadline = Date.now() + 15000;
  while (Date.now() < deadline && !(seen.length && seen[seen.length - 1] === "2:2")) {
    const at = await page.evaluate(() => { const b = document.querySelector('#ring button[aria-pressed="true"]'); return document.querySelector('#timeline [aria-current="step"]').dataset.stage + ":" + (b ? b.dataset.k : "-"); });
    if (seen[seen.length - 1] !== at) seen.push(at);
    await new Promise((r) => setTimeout(r, 40));
  }
  const walked = seen.filter((x) => !x.endsWith(":-"));
  check(walked.join(" ") === "1:7 1:6 1:5 1:4 1:3 1:2 1:1 1:0 2:0 2:1 2:2", "the positions played: " + seen.join(" "));
  await click(page, "#play");
  check((await page.$eval("#play", (b) => b.textContent)) === "▶ Play" && (await page.$eval("#play", (b) => b.getAttribute("aria-pressed"))) === "false", "Pause stops it");
  const held = await page.$eval('#ring button[aria-pressed="true"]', (b) => b.dataset.k);
  await new Promise((r) => setTimeout(r, 600));
  check((await page.$eval('#ring button[aria-pressed="true"]', (b) => b.dataset.k)) === held && (await currentStage(page)) === 2, "paused, it holds");
  const paused = /^Stage 2 of 10: encryption: after pass 1; \d+ of 8 nibbles changed\. Step \d+ of \d+\. Position (\d) of 8 in pass 1 \(stage 2\)\. Next: /.exec(await announce(page));
  check(paused && paused[1] === held, "the pause is announced at position " + held + ": " + (await announce(page)));
  // Played to the end, it stops by itself.
  await setSpeed(page, 50);
  await click(page, '#timeline button[data-stage="10"]');
  await click(page, "#play");
  await page.waitForFunction(() => document.getElementById("play").getAttribute("aria-pressed") === "false", { timeout: 10000 });
  check((await currentStage(page)) === 10 && (await page.$eval("#counter", (e) => e.textContent)) === "step " + placesOf(8).length + " of " + placesOf(8).length, "play stops at the run's last step");
  check((await announce(page)) === "The run is over: step " + placesOf(8).length + " of " + placesOf(8).length + ", the recovered line equals the line read. Play starts it again.", "the end is said: " + (await announce(page)));
  // Played again from there, it starts from the first draw of the cycle.
  await setSpeed(page, 1500);
  await click(page, "#play");
  await new Promise((r) => setTimeout(r, 100));
  check((await page.$eval("#counter", (e) => e.textContent)) === "step 1 of " + placesOf(8).length, "Play at the end starts again: " + (await page.$eval("#counter", (e) => e.textContent)));
  await click(page, "#play");
  await page.close();
});

test("playing an encryption pass turns the ring after its last position, before the next stage", async () => {
  const page = await openPage("#key=0123456789&line=abcd&stage=2&nibble=6");
  await setSpeed(page, 600);
  await show(page, "#rotation");
  await click(page, "#play");
  // Position 7 is the pass's last; the turn comes next, then stage 3 from position 0.
  const seen = [];
  const deadline = Date.now() + 10000;
  while (Date.now() < deadline && !seen.some((x) => x.startsWith("3:0"))) {
    const at = await page.evaluate(() => { const b = document.querySelector('#ring button[aria-pressed="true"]');
      return document.querySelector('#timeline [aria-current="step"]').dataset.stage + ":" + (b ? b.dataset.k : "-") + (document.getElementById("rotation").classList.contains("turning") ? " turning" : ""); });
    if (seen[seen.length - 1] !== at) seen.push(at);
    await new Promise((r) => setTimeout(r, 30));
  }
  await click(page, "#play");
  // The turn is a step of its own, after the last position and with none selected.
  const turned = seen.indexOf("2:- turning");
  check(turned > 0 && seen[turned - 1] === "2:7" && seen.slice(turned + 1).every((x) => x.startsWith("3:") && !x.includes("turning")) && seen.length > turned + 1,
    "the turn between the last position and stage 3, and a still picture after it: " + seen.join(", "));
  await page.close();
});

test("predict: the result stays hidden until the learner types it, and the score counts the visit", async () => {
  const key = "0123456789", line = "abcdef";
  const dumps = dumpsOf(native(stdinOf(key, utf8(line))).bytes);
  const { F } = tablesOf(native(stdinOf(key, utf8(line))).bytes);
  const outs = substitution(ringOf(dumps[1]), F).map((st) => st.out);
  const page = await openPage("#key=" + key + "&line=" + line + "&stage=2");
  await click(page, "#predict");
  await page.select("#training-kind", "entry");
  check(await page.$eval("#ring", (e) => e.offsetParent === null), "the stage's result is hidden while predicting");
  await click(page, "#step-on");
  // The nibble at work is drawn as one mark whatever it hides, and as its value once answered.
  const atWork = async (k) => (await walkCells(page, outs.length))[k].value;
  const hidden = await atWork(0);
  const said = () => page.$eval("#training-said", (e) => e.textContent);
  const score = () => page.$eval("#score", (e) => e.textContent);
  const wrong = ((outs[0] + 1) % 16).toString(16);
  await page.type("#training-answer", wrong);
  await page.keyboard.press("Enter");
  check((await said()).startsWith("Not quite: the answer is " + outs[0].toString(16) + ". "), "a wrong answer: " + (await said()));
  check((await score()) === "Score for this visit: 0 of 1 right.", "the score after a wrong answer: " + (await score()));
  const answered = await atWork(0);
  check(answered !== hidden, "the answer is shown after the guess");
  await click(page, "#step-on");
  check((await atWork(1)) === hidden, "the next nibble at work is hidden by the same mark");
  await show(page, "#walk");
  await page.type("#training-answer", outs[1].toString(16));
  await click(page, "#training-check");
  check((await said()).startsWith("Right: "), "a right answer: " + (await said()));
  check((await score()) === "Score for this visit: 1 of 2 right.", "the score after a right answer: " + (await score()));
  check(await page.$eval("#training-answer-row", (e) => e.hidden), "no answer field once the position is answered");
  check(await page.$eval("#training-answer", (e) => e.offsetParent === null), "and it is out of sight");
  await click(page, "#predict");
  check(await page.$eval("#ring", (e) => e.offsetParent !== null), "the result shows again once predict is off");
  await page.close();
});

test("print holds the inputs, every table whole and every stage", async () => {
  const long = "The quick brown fox jumps over the lazy dog; the nibbles go round the ring. 0123";
  const page = await openPage("#key=0x9f3C5a0E17&line=" + encodeURIComponent(long) + "&stage=2&nibble=5&flip=text:9");
  await page.setViewport({ width: 700, height: 900 }); // about a portrait sheet's width
  await page.evaluate(() => window.dispatchEvent(new Event("beforeprint")));
  await page.emulateMediaType("print");
  const shown = await page.evaluate(() => {
    const visible = (e) => e && getComputedStyle(e).display !== "none" && e.offsetParent !== null;
    const width = document.body.clientWidth;
    const cut = Array.from(document.querySelectorAll("#schedule *, #print-stages *, #inputs-print *, #transcript")).filter((e) => {
      if (e.closest(".sr")) return false;
      const r = e.getBoundingClientRect();
      return r.width > 0 && (r.right > width + 1 || e.scrollWidth > e.clientWidth + 1 && getComputedStyle(e).overflowX !== "visible");
    }).map((e) => e.tagName + "." + e.className + "#" + e.id);
    return {
      inputs: document.getElementById("inputs-print").textContent,
      digits: Array.from(document.querySelectorAll("#digits li")).filter(visible).length,
      draws: Array.from(document.querySelectorAll("#draws li")).filter(visible).length,
      tableCells: Array.from(document.querySelectorAll("#tables td")).filter(visible).length,
      stages: Array.from(document.querySelectorAll("#print-stages th[scope=row]")).filter(visible).length,
      transcript: visible(document.getElementById("transcript")),
      text: document.body.innerText,
      step: Object.fromEntries(Array.from(document.querySelectorAll("#walk dl.step dt")).filter(visible).map((dt) => [dt.textContent, dt.nextElementSibling.textContent])),
      flipRows: Array.from(document.querySelectorAll("#flip-table th[scope=row]")).filter(visible).length,
      controls: ["timeline", "prev", "play", "key", "ring"].filter((id) => visible(document.getElementById(id))),
      cut,
    };
  });
  check(shown.inputs.includes("Key line“0x9f3C5a0E17”") && shown.inputs.includes(long), "the inputs are printed: " + shown.inputs.slice(0, 120));
  check(shown.digits === 16 && shown.draws === 15 && shown.tableCells === 32, "every digit, draw and table entry: " + JSON.stringify(shown));
  check(shown.stages === 11 && shown.transcript, "every stage and the transcript: " + JSON.stringify(shown));
  check(shown.controls.length === 0, "controls left out of print: " + shown.controls);
  // Every view that is on prints, once: the step shown (against the definition on the console's dumps) and the flipped bit's table.
  const want = native(stdinOf("0x9f3C5a0E17", utf8(long)));
  const enc = substitution(ringOf(dumpsOf(want.bytes)[1]), tablesOf(want.bytes).F);
  check(first(shown.step["written into position 5"] || "") === enc[5].out && first(shown.step["the nibble x"] || "") === enc[5].x, "the step at position 5 is printed: " + JSON.stringify(shown.step));
  check(shown.flipRows === 11, "the flipped bit's table is printed: " + shown.flipRows + " rows");
  for (const once of ["Standard input sent", "What differs from the flipped run", "The pass at position 5"]) {
    check(shown.text.split(once).length === 2, "printed once: " + once + ", " + (shown.text.split(once).length - 1) + " times");
  }
  check(shown.cut.length === 0, "cut in print: " + shown.cut.slice(0, 5).join(" "));
  await page.close();
});

test("print holds the transcript in projector mode too, as the console wrote it", async () => {
  const page = await openPage("#key=0123456789&line=Nibbles!&projector=1");
  check(await page.$eval("#transcript-box", (e) => getComputedStyle(e).display === "none"), "the projector hides the transcript on screen");
  await page.evaluate(() => window.dispatchEvent(new Event("beforeprint")));
  await page.emulateMediaType("print");
  const printed = await page.$eval("#transcript", (e) => (e.offsetParent !== null ? e.innerText : null));
  const want = Buffer.from(native(stdinOf("0123456789", utf8("Nibbles!"))).bytes).toString("latin1");
  check(printed !== null && printed.includes(want.split("\n").find((l) => l.includes("encrypted |")).trim()), "the transcript prints with the encrypted line: " + JSON.stringify(printed && printed.slice(0, 80)));
  await page.close();
});

// At a pass's turn the step shown is the turn: print holds the walk's row, all
// of it written, and the rotation's bits before and after, once; at a position
// the rotation stays off the sheet.
test("print at a pass's turn holds the walk's row and the turn's bits, once", async () => {
  const key = "0123456789", line = "Nibbles!";
  const out = native(stdinOf(key, utf8(line))).bytes;
  const outs = substitution(ringOf(dumpsOf(out)[1]), tablesOf(out).F).map((st) => st.out);
  const m = outs.length;
  const turned = rotateRight(outs);
  const pairs = (v) => v.toString(2).padStart(4, "0").replace(/^(..)/, "$1 ");
  const printed = async (step) => {
    const page = await openPage("#key=" + key + "&line=" + line + "&step=" + step);
    await page.evaluate(() => window.dispatchEvent(new Event("beforeprint")));
    await page.emulateMediaType("print");
    const shown = await page.evaluate(() => {
      const visible = (e) => e && getComputedStyle(e).display !== "none" && e.offsetParent !== null;
      return {
        row: visible(document.querySelector("#walk canvas.walkrow")),
        rotDrawn: visible(document.querySelector("#rotation canvas")),
        rot: visible(document.querySelector("#rotation canvas")) ? Array.from(document.querySelectorAll("#rotation .rot .sr"), (e) => e.textContent) : [],
        button: visible(document.getElementById("turn")),
        text: document.body.innerText,
      };
    });
    // The walk row as printed: a canvas prints its drawing, all of it written at the turn.
    shown.cells = shown.row ? await nibbleCells(await cellGrid(page, "#walk canvas.walkrow", "walk", m)) : [];
    await page.close();
    return shown;
  };
  const atTurn = await printed(stepOf(m, { phase: "turn", stage: 2 }));
  const unlike = unlikePair(atTurn.cells, outs.map(String));
  check(atTurn.row && unlike === null && atTurn.cells.every((c) => c.fill === COLOURS.done), "the walk's row at the turn, every cell done with its new value: cells " + unlike + " " + JSON.stringify(atTurn.cells.map((c) => c.fill)));
  const wanted = Array.from({ length: m }, (_, j) => [pairs(outs[m - 1 - j]), pairs(turned[m - 1 - j])]);
  const printedBits = atTurn.rot.map(rotationName).map((r) => [pairs(r.before), pairs(r.after)]);
  check(atTurn.rotDrawn && JSON.stringify(printedBits) === JSON.stringify(wanted), "the turn's bits, highest position first: " + JSON.stringify(printedBits));
  check(!atTurn.button, "the turn's button is left out of print");
  for (const once of ["now the whole ring turns right by 2 bits, and that is stage 2's text", "The 2-bit right rotation"]) {
    check(atTurn.text.split(once).length === 2, "printed once at the turn: " + once + ", " + (atTurn.text.split(once).length - 1) + " times");
  }
  const atPosition = await printed(stepOf(m, { phase: "position", stage: 2, k: 5 }));
  check(atPosition.rot.length === 0 && !atPosition.text.includes("The 2-bit right rotation"), "the rotation is off the sheet at a position: " + atPosition.rot.length + " rows");
});

await runTests(browser, tests);
