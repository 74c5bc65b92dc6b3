// Training: questions made from the run's trace, each about one step the
// program took, with its answer, a hint and the reason. A question shows the
// values its answer is made from one by one, never already combined; the
// answer is the trace's own value, so the page checks the learner against
// what the program computed.

import { stepsOf } from "./trace.js";

const hex1 = (v) => v.toString(16);
const bits4 = (v) => v.toString(2).padStart(4, "0");
const pairs = (v) => bits4(v).slice(0, 2) + " " + bits4(v).slice(2);

// The kinds of question, in the order the chooser lists them.
export const KINDS = [
  { name: "sum", label: "the sum mod 16" },
  { name: "entry", label: "the table entry written" },
  { name: "stream", label: "the stream XOR" },
  { name: "turn", label: "the nibble after the turn" },
  { name: "draw", label: "the next draw of the cycle" },
];

export const KIND_NAMES = KINDS.map((k) => k.name);

// Every place a kind of question can be asked about in this run: a stage and
// a ring position, or a draw of the cycle.
export function placesFor(trace, kind) {
  const places = [];
  if (kind === "draw") {
    // The last draw takes the one candidate left: nothing to work out.
    trace.draws.forEach((d, i) => { if (d.poolSize > 1) places.push({ draw: i }); });
    return places;
  }
  trace.stages.forEach((s, i) => {
    const m = s.ring.length;
    const fits = kind === "stream" ? s.kind === "keystream" : s.kind === "pass" || s.kind === "inverse";
    if (!fits || i === 0) return;
    for (let k = kind === "stream" ? 1 : 0; k < m; ++k) places.push({ stage: i, k });
  });
  return places;
}

// The kinds that can be asked at one place.
export function kindsAt(trace, place) {
  return KIND_NAMES.filter((kind) => placesFor(trace, kind).some((p) => p.draw === place.draw && p.stage === place.stage && p.k === place.k));
}

const given = (name, value, where) => ({ name, value, where });
// What a forward step at position k of a ring of m reads: x, l and r, apart.
const forwardGivens = (st, k, m) => [given("x", st.input, "the nibble at position " + k),
  given("l", st.left, "the previous output, position " + ((k + m - 1) % m)), given("r", st.right, "the right neighbour, position " + ((k + 1) % m))];

function sumQuestion(trace, place, st, m) {
  const k = place.k;
  if (!st.inverse) {
    return {
      ask: "Position " + k + " of pass " + st.pass + ": what is the sum (r + (l XOR x)) mod 16?",
      givens: forwardGivens(st, k, m),
      answer: st.index,
      hint: "First l XOR x, bit by bit (1 where the bits differ): l = " + bits4(st.left) + ", x = " + bits4(st.input) + ". Then add r and take 16 off if the total is 16 or more.",
      why: "l XOR x = " + hex1(st.left ^ st.input) + "; r + " + hex1(st.left ^ st.input) + " = " + (st.right + (st.left ^ st.input)) + ", mod 16 = " + hex1(st.index) + ".",
    };
  }
  const b = trace.backward[st.input];
  return {
    ask: "Position " + k + " of inverse pass " + st.pass + ": what is (B[y] − r) mod 16?",
    givens: [given("y", st.input, "the nibble at position " + k + ", after the turn"), given("r", st.right, "the right neighbour, position " + ((k + 1) % m))],
    table: "B",
    answer: (b - st.right + 16) % 16,
    hint: "Find B[y] in the backward table, take r from it, and add 16 if the difference is below 0.",
    // The difference in decimal, with a true minus sign, before it is taken mod 16.
    why: "B[" + hex1(st.input) + "] = " + hex1(b) + "; " + hex1(b) + " − " + hex1(st.right) + " = " + String(b - st.right).replace("-", "−") + ", mod 16 = " + hex1((b - st.right + 16) % 16) + ".",
  };
}

function entryQuestion(trace, place, st, m) {
  const k = place.k;
  if (!st.inverse) {
    return {
      ask: "Position " + k + " of pass " + st.pass + ": which nibble does the step write?",
      givens: forwardGivens(st, k, m),
      table: "F",
      answer: st.out,
      hint: "The step writes F at the sum (r + (l XOR x)) mod 16. That sum is " + hex1(st.index) + ": find it in the forward table.",
      why: "(r + (l XOR x)) mod 16 = " + hex1(st.index) + ", and F[" + hex1(st.index) + "] = " + hex1(st.out) + ".",
    };
  }
  const b = trace.backward[st.input];
  return {
    ask: "Position " + k + " of inverse pass " + st.pass + ": which nibble does the step restore?",
    givens: [given("y", st.input, "the nibble at position " + k + ", after the turn"), given("l", st.left, "the left neighbour, position " + ((k + m - 1) % m)),
      given("r", st.right, "the right neighbour, position " + ((k + 1) % m))],
    table: "B",
    answer: st.out,
    hint: "The step restores l XOR ((B[y] − r) mod 16). B[y] is " + hex1(b) + ": take r from it, then XOR with l.",
    why: "B[" + hex1(st.input) + "] = " + hex1(b) + "; (" + hex1(b) + " − " + hex1(st.right) + ") mod 16 = " + hex1((b - st.right + 16) % 16) + "; XOR l = " + hex1(st.out) + ".",
  };
}

function streamQuestion(trace, place) {
  const { stage: i, k } = place;
  const x = trace.stages[i - 1].ring[k];
  const y = trace.stages[i].ring[k];
  return {
    ask: "Position " + k + " of the keystream pass: what is the nibble after the XOR?",
    givens: [given("x", x, "the nibble before the pass"), given("s", x ^ y, "the stream value at position " + k)],
    answer: y,
    hint: "Write both in bits, x = " + bits4(x) + " and s = " + bits4(x ^ y) + ": the XOR has a 1 where they differ.",
    why: bits4(x) + " XOR " + bits4(x ^ y) + " = " + bits4(y) + " = " + hex1(y) + ".",
  };
}

// The text around one pass's 2-bit turn: encryption turns the substitution's
// result right into the stage; decryption turns the stage before left into
// the nibbles its walk starts from.
export function turnOf(trace, i) {
  const s = trace.stages[i];
  const steps = s && stepsOf(trace, s);
  if (!steps) return null;
  if (s.kind === "pass") return { right: true, from: steps.map((st) => st.out), to: s.ring.slice() };
  return { right: false, from: trace.stages[i - 1].ring.slice(), to: steps.map((st) => st.input) };
}

// The place the turn's own step on the timeline asks about: the position the
// seam feeds, whose pair comes round from the ring's other end.
export function turnStepPlace(trace, i) {
  const s = trace.stages[i];
  if (!s || (s.kind !== "pass" && s.kind !== "inverse") || i === 0) return null;
  return { stage: i, k: s.kind === "pass" ? s.ring.length - 1 : 0, turn: true };
}

function turnQuestion(trace, place) {
  const { stage: i, k } = place;
  const turn = turnOf(trace, i);
  const m = turn.to.length;
  // A right turn fills position k from its own high pair and the low pair of
  // k + 1; a left turn from its own low pair and the high pair of k − 1.
  const other = turn.right ? (k + 1) % m : (k + m - 1) % m;
  const seam = turn.right ? k === m - 1 : k === 0;
  const kindWords = turn.right ? "right, after the substitution" : "left, before the walk";
  return {
    ask: "The 2-bit turn (" + kindWords + "): what is the nibble at position " + k + " after it?",
    givens: [given("a", turn.from[k], "position " + k + " before the turn, bits " + pairs(turn.from[k])),
      given("b", turn.from[other], "position " + other + " before the turn" + (seam ? ", across the seam" : "") + ", bits " + pairs(turn.from[other]))],
    answer: turn.to[k],
    hint: turn.right
      ? "After a right turn, position " + k + "'s low pair is a's high pair and its high pair is b's low pair (position " + other + (seam ? ", across the seam" : "") + ")."
      : "After a left turn, position " + k + "'s high pair is a's low pair and its low pair is b's high pair (position " + other + (seam ? ", across the seam" : "") + ").",
    why: "The bits " + pairs(turn.to[k]) + " = " + hex1(turn.to[k]) + ".",
  };
}

function drawQuestion(trace, place) {
  const d = trace.draws[place.draw];
  const digit = trace.remainder[d.digit];
  return {
    // Numbered as the timeline's step names it, from 1.
    ask: "Draw " + (place.draw + 1) + " of " + trace.draws.length + " of the cycle: which value comes next?",
    givens: [given("digit " + d.digit, digit, "the remainder digit the draw uses"), given("pool size", d.poolSize, "the candidates not yet on the cycle")],
    pool: d.pool.slice(),
    answer: d.chosen,
    hint: "The digit mod the pool's size (" + d.poolSize + ") is the place of the value drawn, counting the pool from 0.",
    why: hex1(digit) + " mod " + d.poolSize + " = " + d.pick + ": place " + d.pick + " of the pool holds " + hex1(d.chosen) + ".",
  };
}

// The question of one kind at one place, or null when the kind does not fit
// there. Every question has ask, givens ({ name, value, where }), answer (a
// number 0 to 15), hint, why, and the kind and place it was made for.
export function questionAt(trace, kind, place) {
  if (!placesFor(trace, kind).some((p) => p.draw === place.draw && p.stage === place.stage && p.k === place.k)) return null;
  let q;
  if (kind === "draw") q = drawQuestion(trace, place);
  else if (kind === "stream") q = streamQuestion(trace, place);
  else if (kind === "turn") q = turnQuestion(trace, place);
  else {
    const st = stepsOf(trace, trace.stages[place.stage])[place.k];
    const m = trace.stages[place.stage].ring.length;
    q = kind === "sum" ? sumQuestion(trace, place, st, m) : entryQuestion(trace, place, st, m);
  }
  return { kind, place, ...q };
}

// A question of one of the kinds at a place drawn at random (random() gives
// a number in [0, 1)), or null when none of the kinds fits this run. Places
// answered(kind, place) names are left out while any other is left.
export function pickQuestion(trace, kinds, random, answered = () => false) {
  const fitting = kinds.map((kind) => [kind, placesFor(trace, kind)]).filter(([, places]) => places.length > 0);
  if (!fitting.length) return null;
  const open = fitting.map(([kind, places]) => [kind, places.filter((p) => !answered(kind, p))]).filter(([, places]) => places.length > 0);
  const [kind, places] = (open.length ? open : fitting)[Math.floor(random() * (open.length ? open : fitting).length)];
  return questionAt(trace, kind, places[Math.floor(random() * places.length)]);
}

// The learner's answer to a question: one hex digit, or not an answer.
export function checkAnswer(question, typed) {
  const text = String(typed).trim().toLowerCase().replace(/^0x/, "");
  if (!/^[0-9a-f]$/.test(text)) return { taken: false, said: "Type one hex digit, 0 to f." };
  const right = parseInt(text, 16) === question.answer;
  return { taken: true, right, said: (right ? "Right: " : "Not quite: the answer is " + hex1(question.answer) + ". ") + question.why };
}

// The score across the visit.
export const newScore = () => ({ right: 0, tried: 0 });
export const scored = (score, right) => ({ right: score.right + (right ? 1 : 0), tried: score.tried + 1 });
export const scoreWords = (score) => "Score for this visit: " + score.right + " of " + score.tried + " right.";
