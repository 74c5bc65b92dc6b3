// Browser tests of the page in a lesson: Predict's kinds of question, the
// lessons and the projector mode, decryption of a typed ciphertext, and the
// characters the page marks. Expected values come from the native program
// and the cipher's definition (definition.mjs), never from the page.
//
// usage: node lesson_test.mjs --page build-web/nibring.html --native PATH/nibring
// Prints one line per test and then "N passed, N failed".
import path from "node:path";
import { pathToFileURL } from "node:url";
import { check, launchBrowser, runTests } from "./harness.mjs";
import { ringOf, rotateLeft, rotateRight, streamOf, substitution, unsubstitution } from "./definition.mjs";
import { click, dumpsOf, nativeRun, pageOpener, show, violationsInStates, stdinOf, tablesOf, utf8 } from "./page_helpers.mjs";

const args = Object.fromEntries(
  process.argv.slice(2).reduce((pairs, a, i, all) => (a.startsWith("--") ? [...pairs, [a.slice(2), all[i + 1]]] : pairs), []));
for (const need of ["page", "native"]) {
  if (!args[need]) { console.error("missing --" + need); process.exit(2); }
}
const browser = await launchBrowser();
const openPage = pageOpener(browser, pathToFileURL(path.resolve(args.page)).href);
const native = (input) => nativeRun(args.native, input);
const tests = [];
const test = (name, body) => tests.push({ name, body });
const text = (page, selector) => page.$eval(selector, (e) => e.textContent);

// ---- Predict -------------------------------------------------------------------

// One run's values by the definition: stages 0 to 5 are the console's dumps,
// decryption's inverse passes the definition's undoing of stage 6.
function runValues(key, line) {
  const out = native(stdinOf(key, utf8(line))).bytes;
  const d = dumpsOf(out);
  const { F, B, cycle } = tablesOf(out);
  const rings = [0, 1, 2, 3, 4, 6].map((i) => ringOf(d[i]));
  rings.push(ringOf(d[9]));
  return { F, B, cycle, rings };
}

test("predict asks five kinds of question, each answered as the definition gives it", async () => {
  const key = "0123456789", line = "Nibbles!";
  const { F, B, cycle, rings } = runValues(key, line);
  const enc = (stage, k) => substitution(rings[stage - 1], F)[k];
  const outs = (stage) => substitution(rings[stage - 1], F).map((st) => st.out);
  const inv = (k) => unsubstitution(rotateLeft(rings[6]), B)[k];
  const stream = (k) => rings[1][k] ^ rings[0][k];
  // kind, stage, position, the values the question shows, the answer
  const cases = [
    ["sum", 2, 5, [enc(2, 5).x, enc(2, 5).left, enc(2, 5).right], enc(2, 5).index],
    ["entry", 3, 0, [enc(3, 0).x, enc(3, 0).left, enc(3, 0).right], enc(3, 0).out],
    ["stream", 1, 7, [rings[0][7], stream(7)], rings[1][7]],
    ["turn", 2, 15, [outs(2)[15], outs(2)[0]], rotateRight(outs(2))[15]],
    ["entry", 7, 15, [rotateLeft(rings[6])[15], inv(15).left, inv(15).right], inv(15).out],
    ["sum", 7, 4, [rotateLeft(rings[6])[4], inv(4).right], (B[rotateLeft(rings[6])[4]] - inv(4).right) & 15],
  ];
  for (const [kind, stage, k, givens, answer] of cases) {
    const where = kind + " at stage " + stage + ", position " + k;
    const page = await openPage("#key=" + key + "&line=" + line + "&stage=" + stage + "&nibble=" + k);
    await click(page, "#predict");
    await page.select("#training-kind", kind);
    const shown = await page.$$eval("#training-question .givens dd", (dds) => dds.map((d) => parseInt(d.textContent, 16)));
    check(JSON.stringify(shown) === JSON.stringify(givens), where + ": the values shown " + shown + ", not " + givens);
    await page.type("#training-answer", answer.toString(16));
    await page.keyboard.press("Enter");
    const said = await text(page, "#training-said");
    check(said.startsWith("Right: "), where + ": " + said);
    check((await text(page, "#score")) === "Score for this visit: 1 of 1 right.", where + ": " + (await text(page, "#score")));
    await page.close();
  }
  // The draw: New question with the draw chosen asks one of the fourteen draws that choose.
  const page = await openPage("#key=" + key + "&line=" + line);
  await click(page, "#predict");
  await page.select("#training-kind", "draw");
  await click(page, "#training-next");
  const ask = await text(page, "#training-question strong");
  const m = /^Draw (\d+) of the cycle: which value comes next\?$/.exec(ask);
  check(m && Number(m[1]) < 14, "a draw question: " + ask);
  check(await page.$eval("#draws", (e) => getComputedStyle(e).visibility === "hidden"), "the draws are out of sight while asked");
  const wrong = (cycle[Number(m[1])] + 1) % 16;
  await page.type("#training-answer", wrong.toString(16));
  await click(page, "#training-check");
  check((await text(page, "#training-said")).startsWith("Not quite: the answer is " + cycle[Number(m[1])].toString(16) + ". "), await text(page, "#training-said"));
  check(await page.$eval("#draws", (e) => getComputedStyle(e).visibility === "visible"), "the draws are back once answered");
  await page.close();
});

test("while a question is open its answer is nowhere on the page, and the table is marked only when it is shown", async () => {
  const key = "0123456789", line = "Nibbles!";
  const { F, rings } = runValues(key, line);
  const st = substitution(rings[1], F)[5];
  const page = await openPage("#key=" + key + "&line=" + line + "&stage=2&nibble=5");
  await show(page, "#walk");
  const step = () => page.$$eval("#walk dl.step dd", (dds) => dds.map((d) => d.textContent));
  check((await step()).some((d) => d.startsWith(F[st.index].toString(16) + " (marked in")), "without predict the entry is marked: " + (await step()));
  check(await page.$eval("#tables td.used", (td) => td.textContent) === F[st.index].toString(16), "and the table marks it");
  await click(page, "#predict");
  await page.select("#training-kind", "sum");
  await show(page, "#walk");
  const hiddenStep = await step();
  check(!hiddenStep.some((d) => d.includes("marked in the table")), "nothing says marked while nothing is: " + hiddenStep);
  check(hiddenStep.filter((d) => d === "?").length === 3, "the sum, the entry and the result are hidden: " + hiddenStep);
  check((await page.$("#tables td.used")) === null, "no table entry marked while asked");
  const question = await text(page, "#training");
  check(!question.includes("sum is") && !question.includes("= " + st.index.toString(16)), "the question does not give the sum: " + question);
  await click(page, "#training-hint");
  check(/^Hint: First l XOR x, bit by bit/.test(await text(page, "#training .hint-text")), await text(page, "#training .hint-text"));
  // Stepping on asks again at the next position; the score counts every answer.
  await page.type("#training-answer", ((st.index + 3) % 16).toString(16));
  await page.keyboard.press("Enter");
  await click(page, "#step-on");
  const next = substitution(rings[1], F)[6];
  check((await text(page, "#training-question strong")).startsWith("Position 6 of pass 1"), await text(page, "#training-question strong"));
  await page.type("#training-answer", next.index.toString(16));
  await page.keyboard.press("Enter");
  check((await text(page, "#score")) === "Score for this visit: 1 of 2 right.", await text(page, "#score"));
  await click(page, "#training-reset");
  check((await text(page, "#score")) === "Score for this visit: 0 of 0 right.", "reset: " + (await text(page, "#score")));
  check(page.errors.length === 0, page.errors.join("; "));
  await page.close();
});

// ---- characters ---------------------------------------------------------------------

// The transcript's marks read back into bytes: plain text as its UTF-8, a mark
// by the bytes its title names, the isolated text of a line by its own parts.
const paneBytes = (page) => page.$eval("#transcript", (pre) => {
  const out = [];
  const enc = new TextEncoder();
  const read = (parent) => {
    for (const node of parent.childNodes) {
      if (node.nodeType === Node.TEXT_NODE) out.push(...enc.encode(node.data));
      else if (node.title) out.push(...node.title.replace(/^bytes? /, "").split(" ").map((h) => parseInt(h, 16)));
      else read(node);
    }
  };
  read(pre);
  return out;
});

test("control bytes show a caret form in the text's own font, and invisible and bidi characters their names", async () => {
  // N, 0e, 1b, U+200B, A, U+202E, b, U+0085, !, two Hebrew letters, U+00A0, 7f, U+2066, U+061C, U+200F, U+3000, z
  const hex = "4e0e1be2808b41e280ae62c28521d7a9d79cc2a07fe281a6d89ce2808fe38080" + "7a";
  const bytes = [...Buffer.from(hex, "hex")];
  const want = native(stdinOf("0123456789", bytes));
  const page = await openPage("#key=0123456789&hex=" + hex);
  check(JSON.stringify(await paneBytes(page)) === JSON.stringify(want.bytes), "the pane reads back as the native program's bytes");
  // The marks of the line as the console echoes it, in order, from its string line.
  const marks = await page.$eval("#transcript .quoted", (q) => [...q.querySelectorAll("span")].map((e) => ({
    cls: e.className, text: e.textContent, title: e.title, shown: e.dataset.shown || null,
    before: getComputedStyle(e, "::before").content, size: getComputedStyle(e).fontSize,
  })));
  const expected = [
    ["ctl", "\u240e", "byte 0e", "^N"], ["ctl", "\u241b", "byte 1b", "^["], ["mark", "<U+200B>", "bytes e2 80 8b", null],
    ["mark", "<U+202E>", "bytes e2 80 ae", null], ["mark", "<U+0085>", "bytes c2 85", null], ["mark", "<U+00A0>", "bytes c2 a0", null],
    ["ctl", "\u2421", "byte 7f", "^?"], ["mark", "<U+2066>", "bytes e2 81 a6", null], ["mark", "<U+061C>", "bytes d8 9c", null],
    ["mark", "<U+200F>", "bytes e2 80 8f", null], ["mark", "<U+3000>", "bytes e3 80 80", null],
  ];
  check(marks.length === expected.length, "one mark for each marked character: " + JSON.stringify(marks.map((m) => m.text)));
  expected.forEach(([cls, textWanted, title, shown], i) => {
    const m = marks[i] || {};
    check(m.cls === cls && m.text === textWanted && m.title === title, "mark " + i + ": " + JSON.stringify(m));
    // A control byte is drawn as its caret form; the picture, which no default font holds, takes no room.
    if (shown) check(m.shown === shown && m.before === JSON.stringify(shown) && m.size === "0px", "mark " + i + " drawn as " + shown + ": " + JSON.stringify(m));
  });
  // The Hebrew letters stay inside the quotes: the quoted text starts right of
  // the opening quote and ends left of the closing one, on their lines.
  const order = await page.$eval("#transcript .quoted", (q) => {
    const range = document.createRange();
    const open = q.previousSibling, close = q.nextSibling;
    range.setStart(open, open.data.length - 1); range.setEnd(open, open.data.length);
    const opening = range.getBoundingClientRect();
    range.setStart(close, 0); range.setEnd(close, 1);
    const closing = range.getBoundingClientRect();
    const rects = [...q.getClientRects()];
    return { opening: opening.right, first: rects[0].left, last: rects[rects.length - 1].right, closing: closing.left };
  });
  check(order.first >= order.opening - 0.5 && order.last <= order.closing + 0.5, "the quoted text lies between its quotes: " + JSON.stringify(order));
  check(page.errors.length === 0, page.errors.join("; "));
  await page.close();
});

test("a right-to-left override typed in the key line is named in the message, which keeps its order", async () => {
  const page = await openPage("#key=" + encodeURIComponent("x\u202eyz") + "&line=abcdef");
  const said = await page.$$eval("#messages li", (ls) => ls.map((l) => l.textContent));
  check(said.some((m) => m.includes("\u201cx<U+202E>yz\u201d, becomes the line to encrypt")), "the message names the override: " + JSON.stringify(said));
  check(!said.some((m) => m.includes("\u202e")), "no override left in the messages");
  await page.close();
});

// ---- lessons and the projector -----------------------------------------------------

// Whether a view is in sight, once the page has settled its scroll.
const inView = (page, selector) => page.waitForFunction((s) => { const r = document.querySelector(s).getBoundingClientRect(); return r.bottom > 0 && r.top < innerHeight && r.height > 0; },
  { timeout: 3000 }, selector).then(() => true, () => false);
const fragment = (page) => page.evaluate(() => decodeURIComponent(location.hash));

test("each lesson is one line of the list, and its link opens the view it is about", async () => {
  const page = await openPage("#key=0123456789&line=abcd");
  await click(page, "#lesson-box summary");
  const list = await page.$$eval("#lesson-list a", (as) => as.map((a) => ({ line: a.textContent, href: a.getAttribute("href") })));
  for (const wanted of ["watch a bit cross the seam", "why the stream pass undoes itself"]) {
    check(list.some((l) => l.line === wanted && /^#lesson=[a-z-]+$/.test(l.href)), "the list holds " + wanted + ": " + JSON.stringify(list));
  }
  const open = async (line) => {
    await click(page, '#lesson-list a[href="' + list.find((l) => l.line === line).href + '"]');
    await page.waitForFunction(() => document.documentElement.dataset.drawn === "1");
    await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
    check((await text(page, "#lesson-now")) === "Lesson: " + line + ".", line + ": " + (await text(page, "#lesson-now")));
  };
  // The seam: the rotation of pass 1 in sight, its seam pair at position 0 crossing to the last position.
  await open("watch a bit cross the seam");
  check(await inView(page, "#rotation"), "the rotation is in sight");
  const seam = await page.$$eval("#rotation .rot", (rows) => rows.flatMap((r) => (r.querySelector(".seam") ? [Number(r.querySelector(".pos").textContent)] : [])));
  check(JSON.stringify(seam) === "[15,0]", "the seam pair leaves position 0 and lands in position 15: " + seam);
  // The stream pass undone: decryption's first keystream pass gives encryption's stage 4 back.
  await open("why the stream pass undoes itself");
  check(await inView(page, "#stream"), "the stream is in sight");
  check((await text(page, "#lineup")).includes("✓ equal to stage 4"), await text(page, "#lineup"));
  // Every lesson opens without an error, and the link keeps it while the view moves on.
  for (const { line } of list) await open(line);
  await click(page, "#step-on");
  check((await fragment(page)).startsWith("#lesson=" + list[list.length - 1].href.slice(8) + "&"), "the link keeps the lesson: " + (await fragment(page)));
  check(page.errors.length === 0, page.errors.join("; "));
  await click(page, "#lesson-end");
  check(!(await fragment(page)).includes("lesson="), "ending the lesson takes it out of the link: " + (await fragment(page)));
  await page.close();
});

test("a lesson's link takes the link's own values first, and a name that is no lesson is said", async () => {
  const cases = [
    ["#lesson=seam&stage=3", 3, null],
    ["#lesson=seam", 2, null],
    ["#lesson=nope&key=0123456789&line=abcd", 0, /^The link's lesson=nope is no lesson \(seam, .*\): the page opens without one\.$/],
    ["#projector=2&key=0123456789&line=abcd", 0, /^The link's projector=2 is neither 1 \(on\) nor 0 \(off\): the projector mode stays off\.$/],
  ];
  for (const [link, stage, note] of cases) {
    const page = await openPage(link);
    check((await page.$eval('#timeline button[aria-current="step"]', (b) => Number(b.dataset.stage))) === stage, link + ": stage " + stage);
    const said = await page.$$eval("#messages li", (ls) => ls.map((l) => l.textContent));
    if (note) check(said.some((m) => note.test(m)), link + ": " + JSON.stringify(said));
    await page.close();
  }
});

test("projector mode: larger type and no transcript, kept in the link", async () => {
  const page = await openPage("#key=0123456789&line=Nibbles!");
  const size = () => page.$eval("#stage-text", (e) => parseFloat(getComputedStyle(e).fontSize));
  const transcriptShown = () => page.$eval("#transcript-box", (e) => e.offsetParent !== null);
  const plain = await size();
  check(await transcriptShown(), "the transcript shows without the projector");
  await click(page, "#projector");
  check((await size()) >= 1.4 * plain, "larger type: " + (await size()) + " px against " + plain);
  check(!(await transcriptShown()), "no transcript in projector mode");
  check((await fragment(page)).startsWith("#projector=1&"), "the link holds it: " + (await fragment(page)));
  const again = await openPage(await page.evaluate(() => location.hash));
  check(!(await again.$eval("#transcript-box", (e) => e.offsetParent !== null)) && (await again.$eval("#projector", (e) => e.checked)), "the link opens in projector mode");
  for (const p of [page, again]) await p.close();
});

// ---- either direction --------------------------------------------------------------

const stageBytes = (page) => page.$$eval("#stage-bytes .b", (bs) => bs.map((b) => parseInt(b.textContent, 16)));
const atStage = async (page, link, stage) => {
  await page.goto("about:blank");
  await page.goto(link.replace(/&(stage|step|nibble)=\d+/g, "") + "&stage=" + stage);
  await page.waitForFunction(() => document.documentElement.dataset.drawn === "1");
};
const fromRing = (ring) => ring.filter((_, k) => k % 2 === 0).map((lo, i) => lo | (ring[2 * i + 1] << 4));

// The cipher's definition of encryption, for a text the console cannot take as its line.
function encryptByDefinition(bytes, F) {
  const stream = (r) => { const s = streamOf(r, F); return r.map((v, k) => v ^ s[k]); };
  let r = stream(ringOf(bytes));
  for (let p = 0; p < 3; ++p) r = rotateRight(substitution(r, F).map((st) => st.out));
  return fromRing(stream(r));
}

test("decrypting a ciphertext typed in hex: the program's decryption, and the console's run of the recovered line", async () => {
  const key = "0123456789", line = "Nibbles!";
  const run = native(stdinOf(key, utf8(line)));
  const d = dumpsOf(run.bytes);
  const cipher = d[7];
  const page = await openPage("#key=" + key + "&line=" + encodeURIComponent(line));
  await click(page, "#dir-decrypt");
  await page.$eval("#cipher", (e) => { e.value = ""; });
  await page.type("#cipher", cipher.map((b) => b.toString(16).padStart(2, "0")).join(" "));
  check((await page.$eval('#timeline button[aria-current="step"]', (b) => Number(b.dataset.stage))) === 5, "decryption opens at the ciphertext, stage 5");
  check(JSON.stringify(await stageBytes(page)) === JSON.stringify(cipher), "stage 5 is the ciphertext typed");
  const link = pathToFileURL(path.resolve(args.page)).href + (await page.evaluate(() => location.hash));
  check(/#key=0123456789&cipher=[0-9a-f]{16}&step=\d+$/.test(decodeURIComponent(link)), "the link holds the ciphertext: " + link);
  const again = await openPage(link.slice(link.indexOf("#")));
  check((await again.$eval('#timeline button[aria-current="step"]', (b) => Number(b.dataset.stage))) === 5 && JSON.stringify(await stageBytes(again)) === JSON.stringify(cipher),
    "the link opens the ciphertext at stage 5");
  await again.close();
  // Decryption's stages: the console prints its keystream passes (dumps 8 to 12).
  check(JSON.stringify(await paneBytes(page)) === JSON.stringify(run.bytes), "the pane shows the console's run of the recovered line");
  check((await text(page, "#direction-said")).startsWith("The console's run of the recovered text, \u201cNibbles!\u201d"), await text(page, "#direction-said"));
  // The worksheet and other scripts get the recovered text, which the console encrypts back.
  const given = await page.evaluate(() => Array.from(window.nibringPage.currentInput().lineBytes));
  check(JSON.stringify(given) === JSON.stringify(utf8(line)), "currentInput gives the recovered line: " + given);
  for (const [stage, dump] of [[6, 9], [10, 12]]) {
    await atStage(page, link, stage);
    check(JSON.stringify(await stageBytes(page)) === JSON.stringify(d[dump]), "stage " + stage + " is the console's decryption dump");
  }
  // The inverse passes between them by the definition.
  const { B } = tablesOf(run.bytes);
  let r = ringOf(d[9]);
  for (let p = 1; p <= 3; ++p) {
    r = unsubstitution(rotateLeft(r), B).map((st) => st.out);
    await atStage(page, link, 6 + p);
    check(JSON.stringify(await stageBytes(page)) === JSON.stringify(fromRing(r)), "inverse pass " + p);
  }
  check(page.errors.length === 0, page.errors.join("; "));
  await page.close();
});

test("decryption says why the transcript pane has no console run, and refuses what the cipher refuses", async () => {
  const key = "0123456789";
  const { F } = tablesOf(native(stdinOf(key, utf8("abcd"))).bytes);
  const hexOfBytes = (b) => b.map((x) => x.toString(16).padStart(2, "0")).join("");
  const cases = [
    [hexOfBytes(encryptByDefinition(utf8("ab\ncdef"), F)), "The recovered text holds a 0a byte (byte 2), which ends a line at the console, so no console run reads it as one line.", utf8("ab\ncdef")],
    [hexOfBytes(encryptByDefinition(utf8("abcd\r"), F)), "The recovered text ends in a 0d byte, which the console drops before the newline, so no console run reads it as it is.", utf8("abcd\r")],
    ["616263", "Not decrypted: this method for 4 or more characters only (the ciphertext has 3 bytes).", null],
    ["61".repeat(81), "Not decrypted: The ciphertext is 81 bytes long; the console encrypts at most 80, so the page decrypts at most 80. (the ciphertext has 81 bytes).", null],
  ];
  for (const [cipher, words, recovered] of cases) {
    const page = await openPage("#key=" + key + "&cipher=" + cipher);
    const said = await page.$$eval("#messages li", (ls) => ls.map((l) => l.textContent));
    check(said.includes(words), cipher + ": " + JSON.stringify(said));
    check((await text(page, "#transcript")) === "(no console run of this text)", cipher + ": the pane has no run");
    if (recovered) {
      check((await text(page, "#direction-said")) === "No console run: " + words, await text(page, "#direction-said"));
      await atStage(page, page.url(), 10);
      check(JSON.stringify(await stageBytes(page)) === JSON.stringify(recovered), cipher + ": the recovered text is the definition's");
    }
    await page.close();
  }
});

test("why the key used differs from the key entered is said beside both", async () => {
  const cases = [
    ["0123456789", "0123456789 is used as 10123456789."],
    ["0", "0000000000 is used as 10000000000."],
    ["183BBBABFF", "The key used is the key entered: it lies in the key window, which starts at 183BBBABFF."],
    ["183BBBABFE", "183BBBABFE is used as 1183BBBABFE."],
  ];
  for (const [key, words] of cases) {
    const page = await openPage("#key=" + key + "&line=abcd");
    const why = await text(page, "#key-why");
    check(why.includes(words), key + ": " + why);
    const shown = await text(page, "#key-shown");
    const m = / key entered is ([0-9A-F]{10}) \n key used is {3}([0-9A-F]{11}) /.exec(shown);
    const run = Buffer.from(native(stdinOf(key, utf8("abcd"))).bytes).toString("latin1");
    check(m && run.includes(" key entered is " + m[1] + " \n key used is   " + m[2] + " \n"), key + ": both keys as the console prints them");
    check(await page.$eval("#key-why", (e) => e.previousElementSibling.id === "key-shown"), "said right below them");
    await page.close();
  }
});

// ---- by ear ---------------------------------------------------------------------------

test("the rotation's crossing and seam marks and the stream values are said in words, not by colour alone", async () => {
  const key = "0123456789", line = "Nibbles!";
  const { F, rings } = runValues(key, line);
  const bits = (v) => v.toString(2).padStart(4, "0");
  const pairs = (v) => bits(v).slice(0, 2) + " " + bits(v).slice(2);
  const outs = substitution(rings[1], F).map((st) => st.out);
  const turned = rotateRight(outs);
  const page = await openPage("#key=" + key + "&line=" + line + "&stage=2");
  await show(page, "#rotation");
  const rows = await page.$$eval("#rotation .rot .sr", (ss) => ss.map((e) => e.textContent));
  const m = outs.length;
  for (const k of [0, 5, m - 1]) {
    const row = rows[m - 1 - k];
    const wanted = "Position " + k + ": " + pairs(outs[k]) + " becomes " + pairs(turned[k]) + "; its low pair " + bits(outs[k]).slice(2) +
      (k === 0 ? " crosses the seam into position " + (m - 1) : " crosses the nibble edge into position " + (k - 1)) + ".";
    check(row === wanted, "row " + k + ": " + row + " / " + wanted);
  }
  await page.goto(page.url().replace(/#.*/, "#key=" + key + "&line=" + line + "&stage=1"));
  await page.waitForFunction(() => document.documentElement.dataset.drawn === "1");
  await show(page, "#stream");
  const cells = await page.$$eval("#stream .cell .sr", (ss) => ss.map((e) => e.textContent));
  const stream = streamOf(rings[0], F);
  check(cells[0] === "position 0: no stream value", cells[0]);
  for (const k of [1, 7, m - 1]) {
    const h = (v) => v.toString(16);
    check(cells[k] === "position " + k + ": stream value " + h(stream[k]) + ", " + h(rings[0][k]) + " XOR " + h(stream[k]) + " = " + h(rings[0][k] ^ stream[k]), "cell " + k + ": " + cells[k]);
  }
  await page.close();
});

test("axe-core finds no serious or critical violation in the states of a lesson", async () => {
  const states = [
    { fragment: "#key=0123456789&line=Nibbles!&stage=2&nibble=5", act: async (page) => { await click(page, "#predict"); await click(page, "#training-hint"); } },
    { fragment: "#key=0123456789&line=Nibbles!&stage=1&nibble=3", act: async (page) => { await click(page, "#predict"); await page.select("#training-kind", "stream"); } },
    { fragment: "#key=0123456789&line=Nibbles!", act: async (page) => { await click(page, "#predict"); await page.select("#training-kind", "draw"); await click(page, "#training-next"); } },
    { fragment: "#key=0123456789&cipher=adcef1086282e048&stage=7&nibble=4" },
    { fragment: "#key=0123456789&cipher=616263" },
    { fragment: "#lesson=seam&projector=1" },
    { fragment: "#lesson=hidden-characters" },
  ];
  const found = await violationsInStates(openPage, states);
  check(found.length === 0, found.join("\n"));
});

await runTests(browser, tests);
