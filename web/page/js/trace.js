// The module's trace of one run, and what the views read from it. The page
// computes nothing of the cipher: every key, table, stage and step comes from
// the module; a stream value is the XOR of a keystream stage's text before and
// after it, a rotation the stage before and after it.
import { moduleText } from "./util.js";

// One run of the program in the module, on the key line and the text line as
// a terminal sends them (without their newlines).
export function compute(keyBytes, lineBytes) {
  const size = keyBytes.length + lineBytes.length;
  const at = Module._malloc(size + 1);
  Module.HEAPU8.set(keyBytes, at);
  Module.HEAPU8.set(lineBytes, at + keyBytes.length);
  const answer = Module._nibring_compute(at, keyBytes.length, at + keyBytes.length, lineBytes.length);
  const t = JSON.parse(moduleText(answer));
  Module._free(at);
  return traceOf(t);
}

// The module's JSON made into the page's records: the transcript as bytes and
// every substitution step a named record.
export function traceOf(t) {
  t.transcript = Uint8Array.from(t.transcript);
  t.steps = t.steps.map(stepRecord);
  return t;
}

// The module writes a step as [inverse, pass, position, left, right, in, index, out].
export function stepRecord([inverse, pass, position, left, right, input, index, out]) {
  return { inverse: inverse === 1, pass, position, left, right, input, index, out };
}

export function stageTitle(s) {
  const base = { input: "the line as read", keystream: "after the keystream pass", pass: "after pass " + s.pass, inverse: "after inverse pass " + s.pass }[s.kind];
  return (s.decrypting ? "decryption: " : s.kind === "input" ? "" : "encryption: ") + base;
}

// The stage's short name on the stage bar; the soft hyphen breaks "keystream" only where it may.
export function stageLabel(t, i) {
  const s = t.stages[i];
  if (i === 0) return "line";
  if (i === 5) return "encrypted";
  if (i === t.stages.length - 1) return "recovered";
  return s.kind === "keystream" ? "key\u00adstream" : (s.kind === "pass" ? "pass " : "inverse ") + s.pass;
}

// The substitution steps of the pass that produced stage s, by position; null for other stages.
// Found once a stage: every view of an edit asks for them (kept with the stage, read only).
const stepsByStage = new WeakMap();
export function stepsOf(t, s) {
  if (s.kind !== "pass" && s.kind !== "inverse") return null;
  let steps = stepsByStage.get(s);
  if (steps) return steps;
  const inverse = s.kind === "inverse";
  steps = [];
  for (const st of t.steps) if (st.inverse === inverse && st.pass === s.pass) steps[st.position] = st;
  stepsByStage.set(s, steps);
  return steps;
}

// The positions in the order the stage's pass visits them: up from 0 in
// encryption's passes, down from the last in the inverse and keystream passes.
export function walkOrder(s, m) {
  if (s.kind === "inverse" || s.kind === "keystream") return Array.from({ length: m }, (_, k) => m - 1 - k);
  return Array.from({ length: m }, (_, k) => k);
}

// The share of bits that differ between two byte strings of one length.
export function bitShare(a, b) {
  let bits = 0;
  for (let i = 0; i < a.length; ++i) for (let x = a[i] ^ b[i]; x; x &= x - 1) ++bits;
  return a.length ? bits / (8 * a.length) : 0;
}

// The ring positions where stage i of two runs differ; null without a second run.
// Found once a pair of stages (kept with this run's stage, read only): the views of one edit share it.
const differingByStage = new WeakMap();
export function differing(t, f, i) {
  if (!f || !f.stages[i]) return null;
  const known = differingByStage.get(t.stages[i]);
  if (known && known.theirs === f.stages[i]) return known.set;
  const mine = t.stages[i].ring;
  const theirs = f.stages[i].ring;
  const set = new Set();
  for (let k = 0; k < mine.length; ++k) if (mine[k] !== theirs[k]) set.add(k);
  differingByStage.set(t.stages[i], { theirs: f.stages[i], set });
  return set;
}
