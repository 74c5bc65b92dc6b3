// Browser test of the page's key search, through its fields and buttons and
// links: keys planted by the native program at the ends of small windows,
// stop and resume, the parts of a class held to nibring-keysearch's --part
// answers and counts, and saved transcripts checked as the tool checks them.
//
// usage: node search_test.mjs --page build-web/nibring.html
//            --native PATH/nibring --tool PATH/nibring-keysearch
// Prints one line per test and then "N passed, N failed".
import { spawnSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { check, launchBrowser, runTests } from "./harness.mjs";
import { pageOpener, pageUrlOf, testArgs, whenReady } from "./page_helpers.mjs";

const args = testArgs(["page", "native", "tool"]);
const pageUrl = pageUrlOf(args.page);

// The window's floor and size, from the program's definition of the key read.
const FLOOR = 0x183bbbabffn;
const WINDOW = 1n << 40n;
const hex = (b) => Buffer.from(b).toString("hex");
const key10 = (v) => v.toString(16).toUpperCase().padStart(10, "0");

// What the native program prints for a key line and a line.
function transcript(key, line) {
  const r = spawnSync(args.native, [], { input: Buffer.from(key + "\n" + line + "\n") });
  if (r.error) throw r.error;
  return r.stdout;
}

// The pair "PLAINHEX:CIPHERHEX" the native program makes of line under key.
function pairOf(key, line) {
  const out = transcript(key, line).toString("latin1");
  const dump = out.split("\n").find((l) => l.startsWith("  encrypted |"));
  check(dump, "no encrypted dump for key " + key);
  const cipher = dump.slice("  encrypted ".length).split("|").filter(Boolean).map((h) => parseInt(h, 16));
  return hex(Buffer.from(line, "latin1")) + ":" + hex(cipher);
}

// What nibring-keysearch answers for these pairs and window: the keys
// entered it names and how many keys fit as the known text grows.
function toolAnswer(pairs, known, part) {
  const r = spawnSync(args.tool, [...pairs.flatMap((p) => ["--pair", p]), ...(known ? ["--known", known] : []), "--part", part, "--threads", "2"]);
  if (r.error) throw r.error;
  check(r.status === 0 || r.status === 1, "nibring-keysearch: status " + r.status + ": " + r.stderr);
  const out = r.stdout.toString();
  return {
    keys: [...out.matchAll(/key entered is ([0-9A-F]{10})/g)].map((m) => m[1]).sort(),
    counts: [...out.matchAll(/-byte pair of [^\n]*?: (\d+) keys? \(/g)].map((m) => m[1]),
    text: out,
  };
}

// The key entered at index i of the window, and the part K of N that holds it.
const enteredAt = (i) => { const used = FLOOR + i; return used >= WINDOW ? used - WINDOW : used; };
const indexOf = (entered) => (entered >= FLOOR ? entered - FLOOR : entered + WINDOW - FLOOR);
const partStart = (k, n) => (WINDOW * (k - 1n)) / n;

const browser = await launchBrowser();

// The browser's own viewport, the search's view in place.
const opener = pageOpener(browser, pageUrl, { viewport: null });
async function openPage(hash) {
  const page = await opener(hash || "");
  await page.waitForSelector("#search-start");
  return page;
}

async function setField(page, id, value) {
  await page.$eval("#" + id, (e) => { e.value = ""; });
  await page.type("#" + id, String(value));
}

async function waitSearch(page, states) {
  await page.waitForFunction((s) => s.includes(document.documentElement.dataset.search), { timeout: 240000, polling: 50 }, states);
}

// Fills the search's fields as a user does, searches, and waits for the end.
async function searchIn(page, { pairs, known = "", part = [1, 1], workers = 2 }) {
  await setField(page, "search-pairs", pairs.join("\n"));
  await setField(page, "search-known", known);
  await setField(page, "search-part-k", part[0]);
  await setField(page, "search-part-n", part[1]);
  await setField(page, "search-workers", workers);
  await page.click("#search-start");
  await waitSearch(page, ["done"]);
  return shown(page);
}

// What the search view shows: the keys listed, the counts table, the status.
async function shown(page) {
  return page.evaluate(() => ({
    keys: Array.from(document.querySelectorAll("#search-keys li"), (li) => li.dataset.key),
    marked: Array.from(document.querySelectorAll("#search-keys li.true-key"), (li) => li.dataset.key),
    counts: Array.from(document.querySelectorAll("#search-counts tr"), (tr) => Array.from(tr.cells, (c) => c.textContent)),
    status: document.getElementById("search-status").textContent,
    messages: document.getElementById("messages").textContent,
    done: document.documentElement.dataset.searchDone,
    total: document.documentElement.dataset.searchTotal,
  }));
}

const same = (a, b) => JSON.stringify(a) === JSON.stringify(b);
const tests = [];
const test = (name, body) => tests.push({ name, body });

// Windows a lesson uses, each with keys planted at its ends: the first and
// last key entered it holds, and, where the window crosses the floor, the
// two keys on either side of the seam where keys entered wrap round.
const N = 65521n;
const K = 4242n;
const PLANTED = [
  { known: "183B", part: [1, 1], keys: [0x183b000000n, 0x183bffffffn, FLOOR - 1n, FLOOR] },
  { known: "", part: [Number(K), Number(N)], keys: [enteredAt(partStart(K, N)), enteredAt(partStart(K + 1n, N) - 1n)] },
  { known: "7F", part: [3, 700], keys: [0x7f00000000n + (3n - 1n) * (1n << 32n) / 700n, 0x7f00000000n + (3n * (1n << 32n)) / 700n - 1n] },
];

test("keys planted at both ends of a small window are found exactly once, on 1, 2 and 4 workers", async () => {
  const page = await openPage();
  for (const w of PLANTED) {
    for (const planted of w.keys) {
      const pair = pairOf(key10(planted), "planted!");
      for (const workers of [1, 2, 4]) {
        const s = await searchIn(page, { pairs: [pair], known: w.known, part: w.part, workers });
        const where = "key " + key10(planted) + " in known=" + w.known + " part " + w.part.join("/") + " on " + workers + " workers";
        check(same(s.keys, [key10(planted)]), where + ": the page lists " + JSON.stringify(s.keys));
        check(s.done === s.total, where + ": searched " + s.done + " of " + s.total);
        check(/^Done: /.test(s.status), where + ": " + s.status);
      }
    }
  }
  check(!page.errors.length, page.errors.join("\n"));
  await page.close();
});

// The kernel takes a 4-byte line its own way, a line of up to 8 bytes within
// one period of the stream and a longer one by the period: a key planted at
// either end of a window and on either side of the floor's seam is found in
// each, with what nibring-keysearch finds beside it.
test("keys planted under lines of 4, 6, 9 and 16 bytes are found, as nibring-keysearch finds them", async () => {
  const page = await openPage();
  for (const line of ["abcd", "six ch", "nine char", "sixteen letters!"]) {
    for (const planted of [0x183bb00000n, 0x183bbfffffn, FLOOR - 1n, FLOOR]) {
      const pair = pairOf(key10(planted), line);
      const s = await searchIn(page, { pairs: [pair], known: "183BB", workers: 2 });
      const tool = toolAnswer([pair], "183BB", "1/1");
      const where = "key " + key10(planted) + " under " + JSON.stringify(line);
      check(s.keys.includes(key10(planted)), where + ": the page lists " + JSON.stringify(s.keys));
      check(same(s.keys, tool.keys), where + ": the page lists " + JSON.stringify(s.keys) + ", the tool " + JSON.stringify(tool.keys));
      check(s.done === s.total, where + ": searched " + s.done + " of " + s.total);
    }
  }
  check(!page.errors.length, page.errors.join("\n"));
  await page.close();
});

test("stop and resume at random points find the same keys as one run, each key searched once", async () => {
  const page = await openPage();
  // A 4-byte pair: two keys fit it among the 2^28 keys entered beginning AAA.
  const pairs = ["61626364:372d4137"];
  const one = await searchIn(page, { pairs, known: "AAA", workers: 2 });
  check(one.counts.length === 1, "one count row: " + JSON.stringify(one.counts));
  for (const workers of [1, 3]) {
    await setField(page, "search-workers", workers);
    // A new search: the pairs change and change back.
    await setField(page, "search-pairs", "");
    await setField(page, "search-pairs", pairs.join("\n"));
    let stops = 0;
    for (;;) {
      await page.click("#search-start");
      await new Promise((r) => setTimeout(r, 10 + Math.random() * 50));
      const running = await page.evaluate(() => document.documentElement.dataset.search === "running");
      if (!running) break;
      await page.click("#search-stop");
      await waitSearch(page, ["stopped", "done"]);
      ++stops;
      const state = await page.evaluate(() => document.documentElement.dataset.search);
      if (state === "done") break;
      check((await page.$eval("#search-start", (b) => b.textContent)) === "Resume", "after a stop the button says Resume");
    }
    await waitSearch(page, ["done"]);
    const resumed = await shown(page);
    check(stops > 0, "the search was never stopped on " + workers + " workers");
    check(resumed.done === one.done && resumed.total === one.total, "searched " + resumed.done + " of " + resumed.total + " after " + stops + " stops, one run " + one.done);
    check(same(resumed.counts, one.counts), "after " + stops + " stops on " + workers + " workers: " + JSON.stringify(resumed.counts) + ", one run: " + JSON.stringify(one.counts));
    check(same(resumed.keys, one.keys), "keys after stops: " + resumed.keys + ", one run: " + one.keys);
  }
  await page.close();
});

test("the keys of N parts and the counts of fitting keys are nibring-keysearch's answers for --known and --part K/N", async () => {
  const page = await openPage();
  // Key AAAAAAAAAA's run: "abcd" alone fits two keys near it, a second line only it.
  const first = "61626364:372d4137";
  const second = pairOf("AAAAAAAAAA", "bench!");
  const n = 1n << 24n;
  const k = (indexOf(0xaaaaaaaaaan) * n) / WINDOW + 1n;
  const windows = [
    ...[k - 1n, k, k + 1n].map((part) => ({ known: "", part: [Number(part), Number(n)] })),
    ...[1, 2, 3].map((part) => ({ known: "AAAAAA", part: [part, 3] })),
    // Keys entered that cross the window's floor, where the key used wraps round.
    ...[1, 2].map((part) => ({ known: "183BBBA", part: [part, 2] })),
  ];
  for (const w of windows) {
    const where = "known=" + w.known + " part " + w.part.join("/");
    // The longer pair first: both count the shortest pair first.
    const s = await searchIn(page, { pairs: [second, first], known: w.known, part: w.part });
    const tool = toolAnswer([second, first], w.known, w.part.join("/"));
    check(tool.counts.length === 2, where + ": the tool's counts in " + tool.text);
    check(same(s.keys, tool.keys), where + ": the page lists " + JSON.stringify(s.keys) + ", the tool " + JSON.stringify(tool.keys));
    check(same(s.counts.map((r) => r[1]), tool.counts), where + ": the page counts " + JSON.stringify(s.counts) + ", the tool " + tool.counts);
    check(s.counts[0][0] === "the 4-byte pair of line 2 alone (4 known bytes)" && s.counts[1][0] === "and the 6-byte pair of line 1 (10 known bytes)",
      where + ": the count rows say " + s.counts.map((r) => r[0]));
    const alone = toolAnswer([first], w.known, w.part.join("/")).keys;
    check(same(s.counts[0][2].split(" ").filter(Boolean), alone), where + ": keys fitting the 4-byte pair " + s.counts[0][2] + ", the tool " + alone);
  }
  check(!page.errors.length, page.errors.join("\n"));
  await page.close();
});

test("a class's links cover the search in parts K/N, and each opens searching its part", async () => {
  const page = await openPage();
  await setField(page, "search-pairs", "61626364:372d4137");
  await setField(page, "search-known", "aaaaa");
  await setField(page, "search-class-n", "3");
  await page.click("#search-class");
  const links = await page.$$eval("#search-class-links a", (as) => as.map((a) => a.href));
  check(links.length === 3, "links: " + links.join(" "));
  const found = [];
  let total = 0;
  for (const [i, href] of links.entries()) {
    const hash = href.slice(href.indexOf("#"));
    check(hash === "#pair=61626364:372d4137&known=AAAAA&part=" + (i + 1) + "/3&search=run", "link " + (i + 1) + ": " + hash);
    const student = await openPage(hash);
    await waitSearch(student, ["done"]);
    const s = await shown(student);
    found.push(...s.keys);
    total += Number(s.total);
    await student.close();
  }
  // The five digits leave 2^20 keys; AAAAAAAAAA and AAAAAAAAB9 are the tool's answer near there.
  check(total === 2 ** 20, "the parts hold " + total + " keys");
  check(same(found.sort(), ["AAAAAAAAAA", "AAAAAAAAB9"]), "the class found " + found);
  await page.close();
});

test("the README's run opened from a link is searched and its key named; values not taken are named in Messages", async () => {
  // From disk with no request: nothing but the file itself, the module's bytes in it and the workers' own script.
  const requests = [];
  const page = await browser.newPage();
  page.on("request", (r) => requests.push(r.url()));
  await page.goto(pageUrl + "#pair=61626364:372d4137&known=aaaaaa&search=run");
  await waitSearch(page, ["done"]);
  const s = await shown(page);
  const away = requests.filter((u) => !u.startsWith(pageUrl) && !u.startsWith("data:") && !u.startsWith("blob:"));
  check(away.length === 0, "the page asked for " + away.join(" "));
  check(s.total === String(2 ** 16), "the link's window holds " + s.total + " keys");
  check(s.keys.includes("AAAAAAAAAA"), "the README's key is not listed: " + s.keys);
  const tool = toolAnswer(["61626364:372d4137"], "AAAAAA", "1/1").keys;
  check(same(s.keys, tool), "the link's search lists " + s.keys + ", nibring-keysearch --known AAAAAA " + tool);
  await page.close();
  const cases = [
    ["#pair=6162636:372d4137&search=run", "The link's pair=6162636:372d4137 is not taken"],
    ["#pair=61626364:372d41&search=run", "The link's pair=61626364:372d41 is not taken"],
    ["#pair=61626364:372d4137&known=xyz", "The link's known=xyz is not the first hex digits of a key entered"],
    ["#pair=61626364:372d4137&known=AAAAAAAAAAA", "The link's known=AAAAAAAAAAA is not the first hex digits"],
    ["#pair=61626364:372d4137&part=4/3", "The link's part=4/3 is no part K/N with 1 ≤ K ≤ N"],
    ["#pair=61626364:372d4137&part=0/3", "The link's part=0/3 is no part K/N"],
    ["#pair=61626364:372d4137&search=go", "The link's search=go is not run"],
    ["#pair=61626364:372d4137&known=AAAAAAAAA&part=1/17", "The link's known=AAAAAAAAA and part=1/17 are not taken together"],
  ];
  for (const [hash, words] of cases) {
    const p = await openPage(hash);
    const m = await p.$eval("#messages", (e) => e.textContent);
    check(m.includes(words), hash + ": Messages say " + JSON.stringify(m));
    await p.close();
  }
});

test("a saved transcript is taken when re-made byte for byte and its key marked; an edited one is refused with its line named", async () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), "nibring-search-"));
  const bytes = transcript("AAAAAAAAAA", "abcdef");
  const lines = bytes.toString("latin1").split("\n");
  const good = path.join(dir, "run1.txt");
  fs.writeFileSync(good, bytes);
  // One hex digit changed on a line after the key lines: the forward table,
  // a stage of encryption, the encrypted bytes, the decrypted bytes. The
  // first line that differs from what the program prints is the edited one.
  const edits = [];
  const at = (re, after) => lines.findIndex((l, i) => i > after && re.test(l));
  const titled = at(/THE FORWARD TABLE/, -1) + 1;
  for (const i of [titled, at(/^after pass 2\|/, 0), at(/^ {2}encrypted \|/, 0), at(/^ {2}decrypted \|/, 0)]) {
    const edited = lines.slice();
    edited[i] = edited[i].replace(/([0-9a-f])([^0-9a-f]*)$/, (m, d, rest) => (d === "1" ? "2" : "1") + rest);
    check(edited[i] !== lines[i], "no hex digit to edit on line " + (i + 1) + ": " + lines[i]);
    const file = path.join(dir, "edited" + (i + 1) + ".txt");
    fs.writeFileSync(file, Buffer.from(edited.join("\n"), "latin1"));
    edits.push({ file, line: i + 1 });
  }
  check(edits.length >= 2, "the transcript has the lines to edit: " + lines.slice(0, 8).join(" / "));
  const page = await openPage();
  for (const e of edits) {
    const input = await page.$("#search-files");
    await input.uploadFile(e.file);
    await page.waitForFunction((f) => document.getElementById("search-status").textContent.includes(f), {}, path.basename(e.file));
    const s = await shown(page);
    const name = path.basename(e.file) + ":" + e.line + ":";
    check(s.status.includes(name) && /edited/.test(s.status), "edited line " + e.line + ": the page says " + s.status);
    check(s.messages.includes(name), "edited line " + e.line + ": Messages say " + s.messages);
  }
  check((await page.$eval("#search-pairs", (t) => t.value)).trim() === "", "a refused transcript added a pair");
  const input = await page.$("#search-files");
  await input.uploadFile(good);
  await page.waitForFunction(() => /Took run1.txt/.test(document.getElementById("search-status").textContent));
  await setField(page, "search-known", "AAAAAAA");
  await page.click("#search-start");
  await waitSearch(page, ["done"]);
  const s = await shown(page);
  check(same(s.keys, ["AAAAAAAAAA"]), "the transcript's search lists " + s.keys);
  check(same(s.marked, ["AAAAAAAAAA"]), "the transcript's key is not marked: " + s.marked);
  fs.rmSync(dir, { recursive: true, force: true });
  await page.close();
});

test("the page's own run gives the pair, and the search marks its key", async () => {
  const page = await openPage();
  for (const [key, line] of [["0x1234567", "attack at dawn"], ["183BBBABFE", "seam"]]) {
    await setField(page, "key", key);
    await setField(page, "line", line);
    await whenReady(page);
    await setField(page, "search-pairs", "");
    await page.click("#search-add-run");
    const entered = /key entered is ([0-9A-F]{10})/.exec(transcript(key, line).toString("latin1"))[1];
    const pair = pairOf(entered, line);
    const field = await page.$eval("#search-pairs", (t) => t.value);
    check(field.startsWith(pair + "  #"), "the run's pair " + pair + ", the field holds " + field);
    await setField(page, "search-known", entered.slice(0, 7));
    await setField(page, "search-part-k", 1);
    await setField(page, "search-part-n", 1);
    await page.click("#search-start");
    await waitSearch(page, ["done"]);
    const s = await shown(page);
    check(s.keys.includes(entered) && same(s.marked, [entered]), "key " + entered + ": listed " + s.keys + ", marked " + s.marked);
  }
  await page.close();
});

await runTests(browser, tests);
