// The page's training questions, without a browser: every question of every
// kind at every place of a few runs, against the cipher's definition applied
// to the run's stages (tests/web/definition.mjs), never against the module
// that made the questions. The runs' traces come from the module built
// natively (nibring_web_json, whose trace tests/web/module_test.cpp holds to
// the independent model).
//
// NIBRING_WEB_JSON=build/web/nibring_web_json node --test tests/web/training_test.mjs
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import test from "node:test";

import { traceOf as recordsOf } from "../../web/page/js/trace.js";
import * as training from "../../web/page/js/training.js";
import { drawsOf, ringOf, rotateLeft, rotateRight, streamOf, substitution, unsubstitution } from "./definition.mjs";

const tool = process.env.NIBRING_WEB_JSON;
const hex = (bytes) => Buffer.from(bytes).toString("hex");

function traceOf(direction, keyLine, bytes) {
  assert.ok(tool, "NIBRING_WEB_JSON names the native nibring_web_json");
  const r = spawnSync(tool, [direction, hex(Buffer.from(keyLine, "utf8")), hex(bytes)], { maxBuffer: 1 << 24 });
  assert.equal(r.status, 0, String(r.stderr));
  return recordsOf(JSON.parse(String(r.stdout)));
}

const encrypting = [
  ["0123456789", Buffer.from("Nibbles!")],
  ["-42", Buffer.from([0x00, 0xff, 0x10, 0xef, 0x7f, 0x80, 0xaa, 0x55])],
  ["ffffffffff", Buffer.from("q".repeat(80))],
].map(([key, bytes]) => ({ name: "encrypting " + JSON.stringify(key) + " " + hex(bytes), trace: traceOf("encrypt", key, bytes) }));
// A decryption of the first run's ciphertext: the recovered text's encryption, then the decryption.
const decrypting = { name: "decrypting", trace: traceOf("decrypt", "0123456789", encrypting[0].trace.stages[5].bytes) };
const runs = [...encrypting, decrypting];

// What the definition says each kind's answer is, and the values its question
// must show apart, at a place of run t.
function expected(t, kind, place) {
  if (kind === "draw") {
    const d = drawsOf(BigInt("0x" + t.keyUsed)).draws[place.draw];
    return { answer: d.chosen, givens: [d.digit, d.pool.length], pool: d.pool };
  }
  const s = t.stages[place.stage];
  const k = place.k;
  const m = s.ring.length;
  const before = ringOf(t.stages[place.stage - 1].bytes);
  if (kind === "stream") {
    const stream = streamOf(before, t.forward);
    return { answer: before[k] ^ stream[k], givens: [before[k], stream[k]] };
  }
  if (s.kind === "pass") {
    const steps = substitution(before, t.forward);
    const st = steps[k];
    if (kind === "sum") return { answer: st.index, givens: [st.x, st.left, st.right] };
    if (kind === "entry") return { answer: st.out, givens: [st.x, st.left, st.right] };
    const done = steps.map((x) => x.out);
    return { answer: rotateRight(done)[k], givens: [done[k], done[(k + 1) % m]] };
  }
  const turned = rotateLeft(before);
  const st = unsubstitution(turned, t.backward)[k];
  if (kind === "sum") return { answer: (t.backward[st.y] - st.right) & 15, givens: [st.y, st.right] };
  if (kind === "entry") return { answer: st.out, givens: [st.y, st.left, st.right] };
  return { answer: turned[k], givens: [before[k], before[(k + m - 1) % m]] };
}

test("every kind of question at every place asks what the definition gives", () => {
  for (const { name, trace } of runs) {
    for (const kind of training.KIND_NAMES) {
      const places = training.placesFor(trace, kind);
      for (const place of places) {
        const q = training.questionAt(trace, kind, place);
        const want = expected(trace, kind, place);
        const where = name + ", " + kind + " at " + JSON.stringify(place);
        assert.equal(q.answer, want.answer, where);
        assert.deepEqual(q.givens.map((g) => g.value), want.givens, where + ": the values shown");
        if (want.pool) assert.deepEqual(q.pool, want.pool, where + ": the pool");
      }
    }
  }
});

// Where each kind is asked: the sum, the entry and the turn at every position
// of a substitution pass, the stream at every position but 0 of a keystream
// pass, a draw wherever the pool holds more than one candidate.
test("each kind is asked at every place of its stages and nowhere else", () => {
  for (const { name, trace } of runs) {
    const m = trace.stages[0].ring.length;
    const stagesOf = (kinds) => trace.stages.flatMap((s, i) => (i > 0 && kinds.includes(s.kind) ? [i] : []));
    const passes = stagesOf(["pass", "inverse"]);
    const streams = stagesOf(["keystream"]);
    assert.equal(passes.length, 6, name);
    for (const kind of ["sum", "entry", "turn"]) {
      assert.deepEqual(training.placesFor(trace, kind), passes.flatMap((stage) => Array.from({ length: m }, (_, k) => ({ stage, k }))), name + " " + kind);
    }
    assert.deepEqual(training.placesFor(trace, "stream"), streams.flatMap((stage) => Array.from({ length: m - 1 }, (_, k) => ({ stage, k: k + 1 }))), name);
    assert.deepEqual(training.placesFor(trace, "draw"), Array.from({ length: 14 }, (_, draw) => ({ draw })), name);
    assert.equal(training.questionAt(trace, "stream", { stage: passes[0], k: 1 }), null, "no stream at a pass");
    assert.equal(training.questionAt(trace, "sum", { stage: streams[0], k: 1 }), null, "no sum at a keystream pass");
  }
});

// A question shows the values its answer is made of one by one: the entry
// never shows the sum it is looked up at, the turn never the turned bits,
// the stream never the nibble after, the draw never its place in the pool.
test("no question shows its answer's inputs already combined", () => {
  const { trace } = encrypting[0];
  const shown = (q) => q.ask + " " + q.givens.map((g) => g.name + " " + g.where).join(" ");
  const cases = [
    ["sum", { stage: 2, k: 5 }, ["x", "l", "r"], /sum is|l XOR x =/],
    ["entry", { stage: 2, k: 5 }, ["x", "l", "r"], /sum is|= [0-9a-f] mod|F\[[0-9a-f]\]/],
    ["entry", { stage: 7, k: 5 }, ["y", "l", "r"], /B\[[0-9a-f]\]/],
    ["stream", { stage: 1, k: 3 }, ["x", "s"], /after the XOR is|XOR [0-9a-f]/],
    ["turn", { stage: 3, k: 15 }, ["a", "b"], /after it is/],
    ["draw", { draw: 3 }, ["digit 3", "pool size"], /place|position \d/],
  ];
  for (const [kind, place, names, combined] of cases) {
    const q = training.questionAt(trace, kind, place);
    assert.deepEqual(q.givens.map((g) => g.name), names, kind);
    assert.doesNotMatch(shown(q), combined, kind + ": " + shown(q));
    // The hint helps without giving the answer away as the question's result.
    assert.notEqual(q.hint, "");
    assert.doesNotMatch(q.hint, new RegExp("answer is"), kind);
  }
  // The turn across the seam names the seam, and takes the other pair from position 0.
  const seam = training.questionAt(trace, "turn", { stage: 3, k: 15 });
  assert.match(seam.givens[1].where, /^position 0 before the turn, across the seam/);
  assert.match(seam.hint, /high pair is b's low pair \(position 0, across the seam\)/);
});

// The turn's own step on the timeline asks the nibble after the turn at the
// position the seam feeds: the last after encryption's right turn, position 0
// after decryption's left turn; no other stage has a turn to ask about.
test("a pass's turn step asks the nibble the seam feeds, as the definition gives it", () => {
  for (const { name, trace } of runs) {
    const m = trace.stages[0].ring.length;
    trace.stages.forEach((s, i) => {
      const place = training.turnStepPlace(trace, i);
      if (i === 0 || (s.kind !== "pass" && s.kind !== "inverse")) { assert.equal(place, null, name + " stage " + i); return; }
      const right = s.kind === "pass";
      assert.deepEqual(place, { stage: i, k: right ? m - 1 : 0, turn: true }, name + " stage " + i);
      const q = training.questionAt(trace, "turn", place);
      const want = expected(trace, "turn", place);
      assert.equal(q.answer, want.answer, name + " stage " + i);
      assert.deepEqual(q.givens.map((g) => g.value), want.givens, name + " stage " + i + ": the values shown");
      assert.equal(q.ask, "The 2-bit turn (" + (right ? "right, after the substitution" : "left, before the walk") + "): what is the nibble at position " + place.k + " after it?");
      assert.match(q.givens[1].where, new RegExp("^position " + (right ? 0 : m - 1) + " before the turn, across the seam, bits [01]{2} [01]{2}$"), name + " stage " + i);
      assert.match(q.hint, /across the seam\)\.$/, name + " stage " + i);
      assert.doesNotMatch(q.ask + " " + q.givens.map((g) => g.where).join(" "), /after it is|bits [01]{2} [01]{2} = /, name + " stage " + i);
    });
  }
});

test("an answer is one hex digit, checked against the question's answer", () => {
  const q = training.questionAt(encrypting[0].trace, "sum", { stage: 2, k: 5 });
  const right = q.answer.toString(16);
  const wrong = ((q.answer + 1) % 16).toString(16);
  const cases = [
    [right, true, "Right: "],
    [" " + right.toUpperCase() + " ", true, "Right: "],
    ["0x" + right, true, "Right: "],
    [wrong, false, "Not quite: the answer is " + right + ". "],
    ["g", undefined, "Type one hex digit, 0 to f."],
    ["", undefined, "Type one hex digit, 0 to f."],
    [right + right, undefined, "Type one hex digit, 0 to f."],
  ];
  for (const [typed, isRight, words] of cases) {
    const c = training.checkAnswer(q, typed);
    assert.equal(c.taken, isRight !== undefined, JSON.stringify(typed));
    assert.equal(c.right, isRight, JSON.stringify(typed));
    assert.ok(c.said.startsWith(words), c.said);
    if (c.taken) assert.ok(c.said.endsWith(q.why), c.said);
  }
  assert.match(q.why, new RegExp("mod 16 = " + right + "\\.$"));
});

test("an inverse pass's sum question works the difference out as the definition does, with a true minus sign", () => {
  const t = decrypting.trace;
  let negative = 0;
  for (const place of training.placesFor(t, "sum")) {
    if (t.stages[place.stage].kind !== "inverse") continue;
    const st = unsubstitution(rotateLeft(ringOf(t.stages[place.stage - 1].bytes)), t.backward)[place.k];
    const difference = t.backward[st.y] - st.right;
    const q = training.questionAt(t, "sum", place);
    assert.ok(q.why.includes(" = " + String(Math.abs(difference)).replace(/^/, difference < 0 ? "−" : "") + ", mod 16 = "), q.why);
    assert.ok(!q.why.includes("-"), q.why);
    if (difference < 0) ++negative;
  }
  assert.ok(negative > 0, "the run has a difference below 0 to show");
});

test("questions drawn at random keep to the kinds chosen, and a refused run has draws only", () => {
  let seed = 7;
  const random = () => ((seed = (seed * 1103515245 + 12345) % 2147483648) / 2147483648);
  const { trace } = encrypting[1];
  for (const kinds of [["stream"], ["turn", "draw"], training.KIND_NAMES]) {
    const seen = new Set();
    for (let i = 0; i < 200; ++i) {
      const q = training.pickQuestion(trace, kinds, random);
      assert.ok(kinds.includes(q.kind), q.kind);
      assert.equal(q.answer, expected(trace, q.kind, q.place).answer);
      seen.add(q.kind);
    }
    assert.deepEqual([...seen].sort(), [...kinds].sort(), "every kind chosen comes up");
  }
  const refused = traceOf("encrypt", "0123456789", Buffer.from("abc"));
  assert.equal(refused.refused, true);
  assert.equal(training.pickQuestion(refused, ["sum", "entry", "stream", "turn"], random), null);
  assert.equal(training.pickQuestion(refused, training.KIND_NAMES, random).kind, "draw");
});

test("questions drawn at random ask every place once before any comes back", () => {
  let seed = 11;
  const random = () => ((seed = (seed * 1103515245 + 12345) % 2147483648) / 2147483648);
  const { trace } = encrypting[0];
  const kinds = ["draw", "stream"];
  const all = kinds.flatMap((kind) => training.placesFor(trace, kind).map((p) => kind + ":" + JSON.stringify(p)));
  const answered = new Set();
  const keyOf = (kind, place) => kind + ":" + JSON.stringify(place);
  for (let i = 0; i < all.length; ++i) {
    const q = training.pickQuestion(trace, kinds, random, (kind, place) => answered.has(keyOf(kind, place)));
    const key = keyOf(q.kind, q.place);
    assert.ok(!answered.has(key), "asked again before every place was asked: " + key);
    answered.add(key);
  }
  assert.equal(answered.size, all.length);
  // Every place answered, one comes back.
  const again = training.pickQuestion(trace, kinds, random, () => true);
  assert.ok(all.includes(keyOf(again.kind, again.place)), "a place of the kinds chosen: " + keyOf(again.kind, again.place));
});

test("the score counts the visit's answers", () => {
  let score = training.newScore();
  assert.equal(training.scoreWords(score), "Score for this visit: 0 of 0 right.");
  for (const right of [true, false, true]) score = training.scored(score, right);
  assert.equal(training.scoreWords(score), "Score for this visit: 2 of 3 right.");
});
