// Browser tests of the page in a lesson: Predict's kinds of question, the
// lessons and the projector mode, decryption of a typed ciphertext, and the
// characters the page marks. Expected values come from the native program
// and the cipher's definition (definition.mjs), never from the page.
//
// usage: node lesson_test.mjs --page build-web/nibring.html --native PATH/nibring
// Prints one line per test and then "N passed, N failed".
import { byteNames, cellGrid, rotationName, rotationPairs } from "./cells.mjs";
import { check, launchBrowser, runTests } from "./harness.mjs";
import { ringOf, rotateLeft, rotateRight, streamOf, substitution, unsubstitution } from "./definition.mjs";
import {
  click, dumpsOf, nativeRun, pageOpener, pageUrlOf, paneBytes, placesOf, show, stdinOf, stepOf, tablesOf, testArgs, text, utf8, violationsInStates, whenReady,
} from "./page_helpers.mjs";

const args = testArgs(["page", "native"]);
const browser = await launchBrowser();
const openPage = pageOpener(browser, pageUrlOf(args.page));
const native = (input) => nativeRun(args.native, input);
const tests = [];
const test = (name, body) => tests.push({ name, body });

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
  const m = /^Draw (\d+) of 15 of the cycle: which value comes next\?$/.exec(ask);
  check(m && Number(m[1]) >= 1 && Number(m[1]) <= 14, "a draw question: " + ask);
  // The step's own sentence names the same draw, and it says the value drawn: it waits too.
  check((await page.$eval("#place-said", (p) => p.textContent)).startsWith("Draw " + m[1] + " of 15 of the cycle: "), "the step names the draw asked: " + (await page.$eval("#place-said", (p) => p.textContent)));
  for (const id of ["#draws", "#place-said"]) check(await page.$eval(id, (e) => getComputedStyle(e).visibility === "hidden"), id + " is out of sight while asked");
  // And the live region speaks the step without the value drawn.
  const spoken = await text(page, "#announce");
  check(spoken.endsWith(". Draw " + m[1] + " of 15 of the cycle: Predict asks the value it draws.") && /^Step \d+ of \d+\. /.test(spoken), "the step spoken while asked: " + spoken);
  const drawn = cycle[Number(m[1]) - 1];
  const wrong = (drawn + 1) % 16;
  await page.type("#training-answer", wrong.toString(16));
  await click(page, "#training-check");
  check((await text(page, "#training-said")).startsWith("Not quite: the answer is " + drawn.toString(16) + ". "), await text(page, "#training-said"));
  check(await page.$eval("#place-said", (e) => getComputedStyle(e).visibility === "visible"), "the step's sentence is back once answered");
  check(await page.$eval("#draws", (e) => getComputedStyle(e).visibility === "visible"), "the draws are back once answered");
  await page.close();
});

// Mixed, stepping through a pass: each position asks only from what its own
// step reads, never an output the walk writes later, and a verdict goes with
// the question it answered.
test("mixed questions along a pass show only their own step's values, and a step leaves the last verdict behind", async () => {
  const key = "0123456789", line = "Nibbles!";
  const { F, rings } = runValues(key, line);
  const steps = substitution(rings[1], F);
  const page = await openPage("#key=" + key + "&line=" + line + "&stage=2&nibble=0");
  await click(page, "#predict");
  for (let k = 0; k < steps.length; ++k) {
    const st = steps[k];
    const ask = await text(page, "#training-question strong");
    const shown = await page.$$eval("#training-question .givens dd", (dds) => dds.map((d) => parseInt(d.textContent, 16)));
    check(JSON.stringify(shown) === JSON.stringify([st.x, st.left, st.right]), "position " + k + " (" + ask + "): shows " + shown + ", not x, l, r " + [st.x, st.left, st.right]);
    const answer = /the sum/.test(ask) ? st.index : /which nibble does the step write/.test(ask) ? st.out : null;
    check(answer !== null, "position " + k + ": a question of the pass's own step: " + ask);
    await page.type("#training-answer", answer.toString(16));
    await page.keyboard.press("Enter");
    check((await text(page, "#training-said")).startsWith("Right: "), "position " + k + ": " + (await text(page, "#training-said")));
    await click(page, "#step-on");
    check((await text(page, "#training-said")) === "", "position " + k + ": the verdict is gone after the step: " + (await text(page, "#training-said")));
  }
  await page.close();
});

// A pass's 2-bit turn is a step of its own on the timeline: there Predict asks
// the nibble after the turn at the position the seam feeds, keeps the step and
// the turn's pictures out of sight until it is answered, and Play waits there.
test("at a pass's turn step predict asks the nibble after the turn, across the seam", async () => {
  const key = "0123456789", line = "Nibbles!";
  const { F, rings } = runValues(key, line);
  const m = rings[0].length;
  const outs = substitution(rings[1], F).map((st) => st.out);
  const bits = (v) => v.toString(2).padStart(4, "0").replace(/^(..)/, "$1 ");
  // stage, the ask, the values shown, the answer, the hint
  const cases = [
    [2, "The 2-bit turn (right, after the substitution): what is the nibble at position " + (m - 1) + " after it?", [outs[m - 1], outs[0]], rotateRight(outs)[m - 1],
      "Hint: After a right turn, position " + (m - 1) + "'s low pair is a's high pair and its high pair is b's low pair (position 0, across the seam)."],
    [7, "The 2-bit turn (left, before the walk): what is the nibble at position 0 after it?", [rings[6][0], rings[6][m - 1]], rotateLeft(rings[6])[0],
      "Hint: After a left turn, position 0's high pair is a's low pair and its low pair is b's high pair (position " + (m - 1) + ", across the seam)."],
  ];
  const seen = (page, selector) => page.$eval(selector, (e) => e.offsetParent !== null);
  for (const [stage, ask, givens, answer, hint] of cases) {
    const where = "the turn of stage " + stage;
    const page = await openPage("#key=" + key + "&line=" + line + "&step=" + stepOf(m, { phase: "turn", stage }));
    await click(page, "#predict");
    check((await text(page, "#training-question strong")) === ask, where + ": " + (await text(page, "#training-question strong")));
    const shown = await page.$$eval("#training-question .givens dd", (dds) => dds.map((d) => d.textContent));
    check(shown.length === 2 && shown.every((d, j) => d.startsWith(givens[j].toString(16) + " (") && d.includes("bits " + bits(givens[j]) + ")")),
      where + ": the values shown " + JSON.stringify(shown));
    check(/across the seam/.test(shown[1]), where + ": b comes across the seam: " + shown[1]);
    for (const view of ["#walk", "#rotation", "#ring"]) check(!(await seen(page, view)), where + ": " + view + " is out of sight while asked");
    await click(page, "#training-hint");
    check((await text(page, "#training .hint-text")) === hint, where + ": " + (await text(page, "#training .hint-text")));
    await page.type("#training-answer", ((answer + 5) % 16).toString(16));
    await page.keyboard.press("Enter");
    const said = await text(page, "#training-said");
    check(said === "Not quite: the answer is " + answer.toString(16) + ". The bits " + bits(answer) + " = " + answer.toString(16) + ".", where + ": " + said);
    check((await text(page, "#score")) === "Score for this visit: 0 of 1 right.", where + ": " + (await text(page, "#score")));
    check(await seen(page, "#walk"), where + ": the step is back once answered");
    // The turn just predicted is shown once answered: its bits after the turn at the position asked.
    check(await seen(page, "#rotation"), where + ": the rotation is shown once answered");
    const rows = (await page.$$eval("#rotation .rot .sr", (ss) => ss.map((e) => e.textContent))).map(rotationName);
    const asked = rows[m - 1 - (stage === 2 ? m - 1 : 0)];
    check(asked && asked.afterBits === answer.toString(2).padStart(4, "0"), where + ": the rotation's row " + JSON.stringify(asked));
    await page.close();
  }
  // Mixed, the seam's own position asks another kind, so that the turn's step asks the turn.
  {
    const page = await openPage("#key=" + key + "&line=" + line + "&step=" + stepOf(m, { phase: "position", stage: 2, k: m - 1 }));
    await click(page, "#predict");
    const ask = await text(page, "#training-question strong");
    const st = substitution(rings[1], F)[m - 1];
    const answers = { ["Position " + (m - 1) + " of pass 1: what is the sum (r + (l XOR x)) mod 16?"]: st.index, ["Position " + (m - 1) + " of pass 1: which nibble does the step write?"]: st.out };
    check(ask in answers, "the seam's position asks the sum or the entry: " + ask);
    await page.type("#training-answer", answers[ask].toString(16));
    await page.keyboard.press("Enter");
    await click(page, "#step-on");
    check((await text(page, "#training-question strong")) === cases[0][1], "then the turn's step asks the turn: " + (await text(page, "#training-question strong")));
    await page.close();
  }
  // Play from the inverse pass's stage stops at its turn, where the question waits.
  const page = await openPage("#key=" + key + "&line=" + line + "&step=" + stepOf(m, { phase: "stage", stage: 7 }));
  await click(page, "#predict");
  await click(page, "#play");
  await page.waitForFunction(() => document.getElementById("play").getAttribute("aria-pressed") === "false", { timeout: 10000 });
  const counter = await text(page, "#counter");
  check(counter === "step " + stepOf(m, { phase: "turn", stage: 7 }) + " of " + placesOf(m).length, "Play waits at the turn: " + counter);
  check((await text(page, "#training-question strong")) === cases[1][1], "the turn's question: " + (await text(page, "#training-question strong")));
  // By ear too: Play says why it stopped.
  check((await text(page, "#announce")) === "Play waits for your answer to Predict's question: " + cases[1][1], "the announcement: " + (await text(page, "#announce")));
  await page.type("#training-answer", cases[1][3].toString(16));
  await page.keyboard.press("Enter");
  check((await text(page, "#training-said")).startsWith("Right: "), await text(page, "#training-said"));
  check(page.errors.length === 0, page.errors.join("; "));
  await page.close();
});

// The console's transcript holds every stage and the cycle: while a question
// waits, the lines that give its answer are out of sight, and back once answered.
test("while a question waits, the transcript's lines that give its answer are out of sight", async () => {
  const key = "0123456789", line = "Nibbles!";
  const out = native(stdinOf(key, utf8(line))).bytes;
  const lines = Buffer.from(out).toString("latin1").split("\n");
  const after = (title) => lines[lines.findIndex((l) => l.trim() === title) + 1];
  const { F, rings } = runValues(key, line);
  const m = rings[0].length;
  // the link, the kind asked, a line of the transcript that gives the answer away, the answer
  const cases = [
    ["&step=" + stepOf(m, { phase: "turn", stage: 2 }), "turn", lines.find((l) => l.startsWith("after pass 1|")), rotateRight(substitution(rings[1], F).map((st) => st.out))[m - 1]],
    ["&stage=1&nibble=7", "stream", lines.find((l) => l.startsWith(" after  Morv |")), rings[1][7]],
    ["&step=" + stepOf(m, { phase: "draw", draw: 2 }), "draw", after("THE FORWARD TABLE"), tablesOf(out).cycle[2]],
  ];
  for (const [link, kind, giveaway, answer] of cases) {
    const page = await openPage("#key=" + key + "&line=" + line + link);
    await click(page, "#predict");
    await page.select("#training-kind", kind);
    const visible = () => page.evaluate(() => document.body.innerText);
    check(!(await visible()).includes(giveaway.trim()), kind + ": the transcript shows " + JSON.stringify(giveaway) + " while asked");
    check((await text(page, "#training-question")).includes("The transcript waits for your answer: it shows every stage."), kind + ": the question says why the transcript is away");
    const heading = await page.$eval("#transcript-title", (h) => getComputedStyle(h, "::after").content);
    check(heading === JSON.stringify(" (waits for your answer to Predict's question)"), kind + ": and so does the pane's heading: " + heading);
    // Copy and Download would hand over the transcript the pane keeps out of sight.
    const reach = () => page.$$eval("#copy, #download", (es) => es.map((e) => e.checkVisibility({ visibilityProperty: true })));
    check((await reach()).every((seen) => !seen), kind + ": Copy and Download are out of reach while asked: " + (await reach()));
    await page.type("#training-answer", answer.toString(16));
    await page.keyboard.press("Enter");
    check((await text(page, "#training-said")).startsWith("Right: "), kind + ": " + (await text(page, "#training-said")));
    check((await visible()).includes(giveaway.trim()), kind + ": the transcript is back once answered");
    check((await reach()).every((seen) => seen), kind + ": and back once answered: " + (await reach()));
    await page.close();
  }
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


test("control bytes show a caret form in the text's own font, and invisible and bidi characters their names", async () => {
  // N, 0e, 1b, U+200B, A, U+202E, b, U+0085, !, two Hebrew letters, U+00A0, 7f, U+2066, U+061C, U+200F, U+3000, U+FEFF, z
  const hex = "4e0e1be2808b41e280ae62c28521d7a9d79cc2a07fe281a6d89ce2808fe38080" + "efbbbf" + "7a";
  const bytes = [...Buffer.from(hex, "hex")];
  const want = native(stdinOf("0123456789", bytes));
  const page = await openPage("#key=0123456789&hex=" + hex);
  check(JSON.stringify((await paneBytes(page)).bytes) === JSON.stringify(want.bytes), "the pane reads back as the native program's bytes");
  // The marks of the line as the console echoes it, in order, from its string line.
  const marks = await page.$eval("#transcript .quoted", (q) => [...q.querySelectorAll("span")].map((e) => ({
    cls: e.className, text: e.textContent, title: e.title, shown: e.dataset.shown || null,
    before: getComputedStyle(e, "::before").content, size: getComputedStyle(e).fontSize,
  })));
  const expected = [
    ["ctl", "\u240e", "byte 0e", "^N"], ["ctl", "\u241b", "byte 1b", "^["], ["mark", "<U+200B>", "bytes e2 80 8b", null],
    ["mark", "<U+202E>", "bytes e2 80 ae", null], ["mark", "<U+0085>", "bytes c2 85", null], ["mark", "<U+00A0>", "bytes c2 a0", null],
    ["ctl", "\u2421", "byte 7f", "^?"], ["mark", "<U+2066>", "bytes e2 81 a6", null], ["mark", "<U+061C>", "bytes d8 9c", null],
    ["mark", "<U+200F>", "bytes e2 80 8f", null], ["mark", "<U+3000>", "bytes e3 80 80", null], ["mark", "<U+FEFF>", "bytes ef bb bf", null],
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

test("a right-to-left override or an invisible character, wherever Messages quote it, is named and keeps the sentence's order", async () => {
  // the link, the words the message holds with the character named
  const cases = [
    ["#key=" + encodeURIComponent("x\u202eyz") + "&line=abcdef", "\u201cx<U+202E>yz\u201d, becomes the line to encrypt"],
    ["#key=" + encodeURIComponent("\u202e12ab") + "&line=Nibbles!", "comes \u201c<U+202E>\u201d."],
    ["#key=" + encodeURIComponent("\u001b12") + "&line=abcd", "comes \u201c^[\u201d."],
    ["#key=" + encodeURIComponent("\u200bab") + "&line=abcd", "comes \u201c<U+200B>\u201d."],
    ["#key=1&line=abcd&view=" + encodeURIComponent("\u202ebin"), "The link's view=<U+202E>bin is no view"],
    ["#key=1&hex=" + encodeURIComponent("\u202e41424344zz"), "Not hex digits, left out: <U+202E> z"],
  ];
  const bidiOrInvisible = /[\u0000-\u001f\u007f\u0085\u061c\u200b-\u200f\u2028-\u202e\u2066-\u2069]/;
  for (const [link, words] of cases) {
    const page = await openPage(link);
    const said = await page.$$eval("#messages li", (ls) => ls.map((l) => l.textContent));
    check(said.some((m) => m.includes(words)), link + ": the message names the character: " + JSON.stringify(said));
    check(!said.some((m) => bidiOrInvisible.test(m)), link + ": none is left as it is in the messages: " + JSON.stringify(said));
    await page.close();
  }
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
    await whenReady(page);
    await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
    check((await text(page, "#lesson-now")) === "Lesson: " + line + ".", line + ": " + (await text(page, "#lesson-now")));
  };
  // The seam: the rotation of pass 1 in sight, its seam pair at position 0 crossing to the last position.
  await open("watch a bit cross the seam");
  check(await inView(page, "#rotation"), "the rotation is in sight");
  // Drawn highest position first: the red pairs by the drawing's pixels, the positions by each item's name.
  const names = (await page.$$eval("#rotation .rot .sr", (ss) => ss.map((e) => e.textContent))).map(rotationName);
  const marks = await rotationPairs(await cellGrid(page, "#rotation canvas", "rotation", names.length));
  const seam = marks.flatMap((pairs, j) => pairs.flatMap((p, i) => (p === "seam" ? [(i < 2 ? "from " : "into ") + names[j].k] : [])));
  check(JSON.stringify(seam) === '["into 15","from 0"]', "the seam pair leaves position 0 and lands in position 15: " + seam);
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

// A flipped key bit is followed into the schedule: the flipped run's key used and cycle, against the console's.
test("the key-bit lesson names the flipped key's key used and the draws of its cycle that differ, as the console has them", async () => {
  const runOf = (key) => {
    const out = native(stdinOf(key, utf8("Nibbles!"))).bytes;
    return { used: / key used is +([0-9A-F]+)/.exec(Buffer.from(out).toString("latin1"))[1], cycle: tablesOf(out).cycle.slice(0, -1) };
  };
  const plain = runOf("0123456789"), flipped = runOf("0123456788");
  const apart = plain.cycle.flatMap((v, i) => (v !== flipped.cycle[i] ? [i + 1] : []));
  check(apart.length > 0 && apart.length < 15, "the example changes the cycle a little: draws " + apart);
  const page = await openPage("#lesson=key-bit");
  const said = await text(page, "#flip-said");
  const cycle = (c) => "0 " + c.map((v) => v.toString(16)).join(" ");
  const words = "Its key used is " + flipped.used + " (this run's " + plain.used + "), and its cycle " + cycle(flipped.cycle) + " (this run's " + cycle(plain.cycle) + ") differs at draws " +
    apart.join(", ") + " of 15.";
  check(said.endsWith(words), "the flip says " + JSON.stringify(said) + ", not " + JSON.stringify(words));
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

// Read from across a room, the controls grow with the type: every button, field,
// choice and box a teacher uses on the stages, none left at the browser's size.
test("projector mode enlarges the controls with the type", async () => {
  const page = await openPage("#key=0123456789&line=Nibbles!&step=51");
  const sizes = (ids) => page.evaluate((ids) => Object.fromEntries(ids.map((id) => {
    const e = document.querySelector(id);
    const r = e.getBoundingClientRect();
    return [id, { font: parseFloat(getComputedStyle(e).fontSize), height: r.height }];
  })), ids);
  // The stages' controls at the turn's step, then Predict's while its question waits.
  const stages = ["#step-on", "#play", "#view", "#predict", "#flip-what", "#flip-bit", "#turn", "#key"];
  const predict = ["#training-kind", "#training-answer", "#training-check", "#training-hint"];
  const plain = await sizes(stages);
  await click(page, "#predict");
  Object.assign(plain, await sizes(predict));
  await click(page, "#projector");
  const large = await sizes(predict);
  await click(page, "#predict");
  Object.assign(large, await sizes(stages));
  for (const id of [...stages, ...predict]) {
    check(plain[id].height > 0, id + " is shown");
    check(large[id].font >= 1.4 * plain[id].font && large[id].height >= 1.4 * plain[id].height,
      id + " in projector mode: " + JSON.stringify(large[id]) + " against " + JSON.stringify(plain[id]));
  }
  await page.close();
});

// ---- either direction --------------------------------------------------------------

// What the page takes away is out of sight, not only marked hidden: the other
// direction's text fields, and Predict's answer field once the question is answered.
test("each direction shows only its own text fields, and an answered question no answer field", async () => {
  const seen = (page, selector) => page.$eval(selector, (e) => e.offsetParent !== null);
  const answerRight = async (page) => {
    const q = await text(page, "#training-question strong");
    check(q.startsWith("The 2-bit turn (right"), "the turn's question: " + q);
    const { F, rings } = runValues("0123456789", "Nibbles!");
    const outs = substitution(rings[1], F).map((st) => st.out);
    await page.type("#training-answer", rotateRight(outs)[outs.length - 1].toString(16));
    await page.keyboard.press("Enter");
  };
  // the link, what the learner does, the fields in sight, the fields out of sight
  const cases = [
    ["#key=0123456789&line=Nibbles!", null, ["#line", "#hex"], ["#cipher"]],
    ["#key=0123456789&line=Nibbles!", (page) => click(page, "#dir-decrypt"), ["#cipher"], ["#line", "#hex"]],
    ["#lesson=decrypt", null, ["#cipher"], ["#line", "#hex"]],
    ["#key=0123456789&line=Nibbles!&step=51", (page) => click(page, "#predict"), ["#training-answer", "#training-check"], []],
    ["#key=0123456789&line=Nibbles!&step=51", async (page) => { await click(page, "#predict"); await answerRight(page); }, ["#training-next"], ["#training-answer", "#training-check", "#training-hint"]],
  ];
  for (const [link, act, shown, away] of cases) {
    const page = await openPage(link);
    if (act) await act(page);
    for (const id of shown) check(await seen(page, id), link + ": " + id + " is in sight");
    for (const id of away) check(!(await seen(page, id)), link + ": " + id + " is out of sight");
    await page.close();
  }
});

// The stage's bytes as a screen reader hears them, in order of position.
const stageBytes = async (page) => (await byteNames(page)).map((b, i) => (b.i === i ? parseInt(b.shown, 16) : NaN));
const atStage = async (page, link, stage) => {
  await page.goto("about:blank");
  await page.goto(link.replace(/&(stage|step|nibble)=\d+/g, "") + "&stage=" + stage);
  await whenReady(page);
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
  const link = pageUrlOf(args.page) + (await page.evaluate(() => location.hash));
  check(/#key=0123456789&cipher=[0-9a-f]{16}&step=\d+$/.test(decodeURIComponent(link)), "the link holds the ciphertext: " + link);
  const again = await openPage(link.slice(link.indexOf("#")));
  check((await again.$eval('#timeline button[aria-current="step"]', (b) => Number(b.dataset.stage))) === 5 && JSON.stringify(await stageBytes(again)) === JSON.stringify(cipher),
    "the link opens the ciphertext at stage 5");
  await again.close();
  // Decryption's stages: the console prints its keystream passes (dumps 8 to 12).
  check(JSON.stringify((await paneBytes(page)).bytes) === JSON.stringify(run.bytes), "the pane shows the console's run of the recovered line");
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

test("back from decrypting to encrypting, the run stays at the step it stood on", async () => {
  const page = await openPage("#key=0123456789&line=Nibbles!");
  await click(page, "#dir-decrypt");
  await page.$eval("#scrub", (e) => { e.value = "56"; e.dispatchEvent(new Event("input", { bubbles: true })); });
  const there = await text(page, "#counter");
  check(there.startsWith("step 56 of "), "decrypting at step 56: " + there);
  await click(page, "#dir-encrypt");
  check((await text(page, "#counter")) === there, "encrypting at " + (await text(page, "#counter")) + ", not " + there);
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
    ["61".repeat(81), "Not decrypted: the console encrypts at most 80 bytes, so the page decrypts at most 80 (the ciphertext has 81 bytes).", null],
  ];
  for (const [cipher, words, recovered] of cases) {
    const page = await openPage("#key=" + key + "&cipher=" + cipher);
    const said = await page.$$eval("#messages li", (ls) => ls.map((l) => l.textContent));
    check(said.includes(words), cipher + ": " + JSON.stringify(said));
    check((await text(page, "#transcript")) === "(no console run of this text)", cipher + ": the pane has no run");
    if (recovered) {
      check((await text(page, "#direction-said")) === "No console run: " + words[0].toLowerCase() + words.slice(1), await text(page, "#direction-said"));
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
  await whenReady(page);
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
