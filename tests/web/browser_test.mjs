// Browser tests of the page: the single HTML file opened from disk in the
// system's headless Chromium, driven through its own fields, buttons and keys,
// and held to the native program's standard output and exit status.
//
// usage: node browser_test.mjs --page build-web/nibring.html --native PATH/nibring
//                              --known tests/model/known [--seed N]
// Prints one line per test and then "N passed, N failed".
import { spawnSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { pathToFileURL } from "node:url";
import { Failure, check, launchBrowser, runTests } from "./harness.mjs";

const args = Object.fromEntries(
  process.argv.slice(2).reduce((pairs, a, i, all) => (a.startsWith("--") ? [...pairs, [a.slice(2), all[i + 1]]] : pairs), []));
for (const need of ["page", "native", "known"]) {
  if (!args[need]) { console.error("missing --" + need); process.exit(2); }
}
const pageUrl = pathToFileURL(path.resolve(args.page)).href;
const SEED = Number(args.seed || 20261222);
const GENERATED = Number(args.generated || 240);

// ---- the native program -----------------------------------------------------

function native(input) {
  const r = spawnSync(args.native, [], { input: Buffer.from(input), maxBuffer: 1 << 24 });
  if (r.error) throw r.error;
  return { bytes: [...r.stdout], status: r.status, err: r.stderr.toString("utf8") };
}

const utf8 = (s) => [...Buffer.from(s, "utf8")];
const stdinOf = (key, lineBytes) => [...utf8(key), 10, ...lineBytes, 10];
const hexOf = (bytes) => bytes.map((b) => b.toString(16).padStart(2, "0")).join(" ");

// The hex dumps of a transcript, in order, as byte arrays.
function dumpsOf(bytes) {
  const text = Buffer.from(bytes).toString("latin1");
  const dumps = [];
  for (const m of text.matchAll(/(?:before Morv |after  Morv |after pass \d|  encrypted |  decrypted )(\|(?:[0-9a-f]{2}\|)+)\n/g)) {
    dumps.push(m[1].slice(1, -1).split("|").map((h) => parseInt(h, 16)));
  }
  return dumps;
}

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

async function openPage(fragment = "") {
  const page = await browser.newPage();
  const requests = [];
  const errors = [];
  page.on("request", (r) => requests.push(r.url()));
  page.on("pageerror", (e) => errors.push(String(e)));
  await page.goto(pageUrl + fragment);
  await page.waitForFunction(() => document.documentElement.dataset.ready === "1", { timeout: 20000 });
  page.requests = requests;
  page.errors = errors;
  return page;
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
    await page.waitForFunction(() => document.documentElement.dataset.ready === "1");
    throw new Failure("the page did not recompute for " + JSON.stringify(pairs));
  }
}
const setField = (page, id, value) => setFields(page, [[id, value]]);

// The transcript as the download link hands it out.
const downloadBytes = (page) => page.evaluate(async () => {
  const r = await fetch(document.getElementById("download").href);
  return Array.from(new Uint8Array(await r.arrayBuffer()));
});

// The transcript pane read back into bytes: plain text as its UTF-8, every
// marked byte by the byte its title names. Also says whether any byte other
// than the newline was left as an invisible control character.
const paneBytes = (page) => page.$eval("#transcript", (pre) => {
  const out = [];
  let invisible = false;
  const enc = new TextEncoder();
  for (const node of pre.childNodes) {
    if (node.nodeType === Node.TEXT_NODE) {
      if (/[\u0000-\u0009\u000b-\u001f\u007f]/.test(node.data)) invisible = true;
      out.push(...enc.encode(node.data));
    } else {
      out.push(...node.title.replace(/^byte /, "").split(" ").map((h) => parseInt(h, 16)));
    }
  }
  return { bytes: out, invisible };
});

const exitStatus = (page) => page.$eval("#exit-status", (e) => Number(/Exit status (\d+)/.exec(e.textContent)[1]));
const messages = (page) => page.$$eval("#messages li", (ls) => ls.map((l) => l.textContent));
const announce = (page) => page.$eval("#announce", (e) => e.textContent);
const stageBytes = (page) => page.$$eval("#stage-bytes span", (s) => s.map((x) => parseInt(x.textContent, 16)));
const ringValues = (page) => page.$$eval("#ring button", (b) => b.map((x) => parseInt(x.textContent, 16)));
const changedMarks = (page) => page.$$eval("#ring button", (b) => b.flatMap((x, k) => (x.classList.contains("changed") ? [k] : [])));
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
    if (i > 0) await page.click("#next");
    check((await currentStage(page)) === i, "forward: current stage " + (await currentStage(page)) + ", expected " + i);
    check((await announce(page)).startsWith("Stage " + i + " of 10"), "announced: " + (await announce(page)));
    seen[i] = await stageBytes(page);
  }
  check(await page.$eval("#next", (b) => b.disabled), "Next is disabled at the last stage");
  for (const [d, s] of Object.entries(stageOfDump)) sameBytes(seen[s], dumps[d], "stage " + s + " against dump " + d);
  for (let i = 6; i <= 10; ++i) sameBytes(seen[i], seen[10 - i], "decryption stage " + i + " lines up with " + (10 - i));
  check((await page.$eval("#lineup", (e) => e.textContent)) === "Undoes stage 1 (encryption: after the keystream pass): ✓ equal to stage 0 (the line as read): the recovered line equals the original.", "recovered line said: " + (await page.$eval("#lineup", (e) => e.textContent)));
  await page.focus("#prev");
  for (let i = 9; i >= 0; --i) {
    await page.keyboard.press("ArrowLeft");
    check((await currentStage(page)) === i, "back: current stage " + (await currentStage(page)) + ", expected " + i);
    sameBytes(await stageBytes(page), seen[i], "stage " + i + " on the way back");
  }
  check(await page.$eval("#prev", (b) => b.disabled), "Previous is disabled at stage 0");
  await page.close();
});

test("the marked nibbles are exactly those that differ from the stage before", async () => {
  const page = await openPage("#key=-42&hex=00ff10ef7f80aa55&stage=0");
  let before = null;
  for (let i = 0; i <= 10; ++i) {
    if (i > 0) await page.click("#next");
    const ring = await ringValues(page);
    const bytes = await stageBytes(page);
    // The ring order: low nibble of byte i at 2i, its high nibble at 2i + 1.
    check(ring.every((v, k) => v === ((bytes[k >> 1] >> (4 * (k & 1))) & 15)), "stage " + i + ": ring against bytes");
    const marked = await changedMarks(page);
    const differ = before === null ? [] : ring.flatMap((v, k) => (v !== before[k] ? [k] : []));
    check(JSON.stringify(marked) === JSON.stringify(differ), "stage " + i + ": marked " + marked + " but differ " + differ);
    before = ring;
  }
  await page.close();
});

test("a nibble of a substitution pass shows its step", async () => {
  const page = await openPage("#key=0123456789&line=abcd&stage=1");
  const inRing = await ringValues(page);
  await page.click("#next"); // pass 1
  const subst = await page.$$eval("#subst button", (b) => b.map((x) => parseInt(x.textContent, 16)));
  check(subst.length === 8, "the substitution row has 2n nibbles");
  for (const k of [0, 3, 7]) {
    await page.click('#subst button[data-k="' + k + '"]');
    const text = await page.$eval("#step", (e) => e.textContent);
    const m = /position (\d+): left neighbour (\w), right neighbour (\w), the nibble (\w); the sum .* = (\w); the table entry F\[(\w)\] = (\w) is the new nibble (\w)/.exec(text);
    check(m, "step text: " + text);
    const [, pos, left, right, nib, , , entry, out] = m.map((x, i) => (i === 0 ? x : parseInt(x, 16)));
    check(pos === k, "position " + pos);
    check(nib === inRing[k], "the nibble is the ring's before the pass");
    check(out === subst[k] && entry === out, "the new nibble is the substitution row's");
    check(left === (k === 0 ? inRing[7] : subst[k - 1]), "left neighbour as the walk sees it");
    check(right === (k === 7 ? subst[0] : inRing[k + 1]), "right neighbour as the walk sees it");
  }
  // The step shown is part of the link.
  check(/&stage=2&nibble=7$/.test(page.url()), "nibble in the fragment: " + page.url());
  const stepText = await page.$eval("#step", (e) => e.textContent);
  const linked = await openPage(page.url().slice(page.url().indexOf("#")));
  check((await linked.$eval("#step", (e) => e.textContent)) === stepText, "the link shows the same step");
  await linked.close();
  // Decryption's inverse passes explain their nibbles in the ring itself.
  for (let i = 2; i < 7; ++i) await page.click("#next");
  await page.click('#ring button[data-k="2"]');
  check(/Decryption inverse pass 1, position 2: the nibble \w, the table entry B\[\w\] = \w/.test(await page.$eval("#step", (e) => e.textContent)), "inverse step shown");
  await page.close();
});

test("a link opens the same view", async () => {
  const page = await openPage();
  await setField(page, "key", "0x9f3C5a0E17");
  await setField(page, "line", "Grüße, ring! ☺");
  await page.select("#view", "bin");
  for (let i = 0; i < 4; ++i) await page.click("#next");
  const url = page.url();
  check(/#key=0x9f3C5a0E17&line=Gr%C3%BC%C3%9Fe%2C%20ring!%20%E2%98%BA&stage=4&view=bin$/.test(url), "fragment: " + url);
  const view = await page.$$eval("#stage-bytes span", (s) => s.map((x) => x.textContent).join(" "));
  const again = await openPage(url.slice(url.indexOf("#")));
  check((await again.$eval("#key", (e) => e.value)) === "0x9f3C5a0E17", "key field");
  check((await again.$eval("#line", (e) => e.value)) === "Grüße, ring! ☺", "line field");
  check((await currentStage(again)) === 4, "stage");
  check((await again.$$eval("#stage-bytes span", (s) => s.map((x) => x.textContent).join(" "))) === view, "binary view of the same bytes");
  check(/^[01]{8}( [01]{8})*$/.test(view), "binary view: " + view.slice(0, 40));
  await again.close();
  // Any bytes go in the fragment as hex=.
  await setField(page, "hex", "00 0d 0a ff 41 42");
  check(/#key=0x9f3C5a0E17&hex=000d0aff4142&stage=/.test(page.url()), "hex fragment: " + page.url());
  const third = await openPage("#key=0x9f3C5a0E17&hex=000d0aff4142");
  sameBytes(await downloadBytes(third), native(stdinOf("0x9f3C5a0E17", [0, 13, 10, 255, 65, 66])).bytes, "hex link");
  await third.close();
  await page.close();
});

test("bad input: the refusal, the cut, odd hex and a key with no digit are shown", async () => {
  const page = await openPage();
  const cases = [
    { key: "0123456789", line: "abc", want: /Refused by the console: this method for 4 or more characters only/ },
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
  await page.click("#copy");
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
  await page.click("#download");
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
  await page.emulateMediaType("print");
  const shown = await page.evaluate(() => {
    const visible = (id) => getComputedStyle(document.getElementById(id)).display !== "none";
    return { schedule: visible("schedule"), stages: visible("print-stages"), rows: document.querySelectorAll("#print-stages tr").length, controls: visible("timeline") };
  });
  check(shown.schedule && shown.stages && !shown.controls, "print view " + JSON.stringify(shown));
  check(shown.rows === 11, "printed stages: " + shown.rows);
  await page.close();
});

await runTests(browser, tests);
