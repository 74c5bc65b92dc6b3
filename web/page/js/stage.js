// The stage shown: the stage bar, the paragraph that says what its pass did,
// its bytes and its ring of nibbles, and how a decryption stage lines up with
// the encryption stage it gives back.
import { markName } from "./marks.js";
import { afterStage, placeWords } from "./place.js";
import { addView, state } from "./state.js";
import { counterText } from "./timeline.js";
import { bitShare, differing, stageLabel, stageTitle } from "./trace.js";
import { $, bin, count, esc, hex1, hex2, patchList, sayWhenSettled, setAttr, setClass, setHtml, setText } from "./util.js";

const GLOSS = (id, word) => '<a href="#g-' + id + '">' + word + "</a>";

export function stageParagraph(t, i) {
  const s = t.stages[i];
  const m = s.ring.length;
  if (s.kind === "input") {
    return "The line as read: " + count(s.bytes.length, "byte") + ", a " + GLOSS("ring", "ring") + " of " + m + " " + GLOSS("nibble", "nibbles") +
      ". Select a position to see which byte and which half it is.";
  }
  if (s.kind === "keystream") {
    const undo = s.decrypting ? (i === 6 ? " It undoes encryption's last keystream pass: the text equals stage 4." : " It undoes encryption's first keystream pass: the text is the line again.")
      : (i === 5 ? " Its result is the encrypted text." : "");
    return "A " + GLOSS("morv", "keystream pass") + " (the console's “Morv” lines): every nibble but position 0 is XORed with a " + GLOSS("stream", "stream value") +
      ". The stream starts from the nibble x at position 0, s0 = F[x] XOR F[F[x]], each next value is the " + GLOSS("successor", "successor") +
      " of the one before, and it runs from position " + (m - 1) + " down to 1. Position 0 never changes, so the same pass again undoes it." + undo;
  }
  if (s.kind === "pass") {
    return "Pass " + s.pass + " walks the ring from position 0 up to " + (m - 1) + ". At position k it adds the right neighbour (position k + 1, not yet replaced) to the previous output " +
      "(position k − 1, just replaced) XOR the nibble, mod 16, and writes the entry of F at that sum into position k. At position 0 the left neighbour is position " + (m - 1) +
      " across the " + GLOSS("seam", "seam") + ", not yet replaced; at position " + (m - 1) + " the right neighbour is position 0, already replaced. Then the whole ring turns right by " +
      GLOSS("rotation", "2 bits") + "; the stage shows the text after the turn.";
  }
  return "Inverse pass " + s.pass + " undoes encryption's pass " + (4 - s.pass) + ": first the ring turns left by " + GLOSS("rotation", "2 bits") + ", then it walks from position " + (m - 1) +
    " down to 0. At position k the nibble y gives B[y], the sum encryption formed; minus the right neighbour (position k + 1, restored just before) mod 16, XOR the left neighbour " +
    "(position k − 1, not yet restored), it is the nibble restored. At position " + (m - 1) + " the right neighbour is position 0, not yet restored; at position 0 the left one is position " +
    (m - 1) + ", restored first.";
}

// Decryption's stage i leaves the text of encryption's stage 10 - i; the
// stage bar puts each one under the stage it returns to.
function drawStageBar(t) {
  const box = $("timeline");
  if (t.stages.length === 0) {
    setHtml(box, '<p class="small">No stages: the console refused the line before the cipher ran.</p>');
    return;
  }
  const flipped = state.flipped && state.flipped.trace;
  const button = (i) => {
    let share = "";
    if (flipped) share = ' <span class="share">≠ ' + Math.round(100 * bitShare(t.stages[i].bytes, flipped.stages[i].bytes)) + "%</span>";
    return '<button type="button" data-stage="' + i + '" tabindex="-1"><span class="n">' + i + '</span> <span class="w">' + stageLabel(t, i) + "</span>" + share + "</button>";
  };
  let html = '<div class="row-title">Encryption →</div>';
  for (let i = 0; i < Math.min(6, t.stages.length); ++i) html += button(i);
  if (t.stages.length > 6) {
    html += '<div class="row-title">← Decryption, each stage under the encryption stage it returns to</div>';
    for (let col = 0; col < 5; ++col) html += button(10 - col);
    html += '<div class="small">(starts from 5)</div>';
  }
  setHtml(box, html);
}

function markStageBar() {
  document.querySelectorAll("#timeline button").forEach((b) => {
    const current = Number(b.dataset.stage) === state.stage;
    if (current) setAttr(b, "aria-current", "step");
    else if (b.hasAttribute("aria-current")) b.removeAttribute("aria-current");
    setAttr(b, "tabindex", current ? "0" : "-1");
  });
}

function byteText(b) {
  if (state.view === "bin") return bin(b >> 4, 4) + "\u2009" + bin(b & 15, 4);
  // A control byte as its caret form, which needs no font of its own.
  if (state.view === "char") return b >= 0x20 && b < 0x7f ? String.fromCharCode(b) : b < 0x20 || b === 0x7f ? markName(b) : "\u00b7";
  return hex2(b);
}

export const nibbleText = (v) => (state.view === "bin" ? bin(v, 4) : hex1(v));

// Whether the stage's results are hidden for the learner to predict.
export const predicting = (s) => state.predict && (s.kind === "pass" || s.kind === "inverse");

function drawRing(s, changed, differs) {
  const hideAll = predicting(s);
  const ring = $("ring");
  patchList(ring, s.ring.length,
    (k) => '<span class="cell"><button type="button" data-k="' + k + '"></button><span class="pos" aria-hidden="true">' + k + "</span></span>",
    (cell, k) => {
      const cls = ["cell"];
      if (changed.has(k)) cls.push("changed");
      if (differs && differs.has(k)) cls.push("differs");
      const selected = state.k === k;
      if (selected) cls.push("selected");
      setClass(cell, cls.join(" "));
      const b = cell.firstChild;
      const shown = hideAll ? "?" : nibbleText(s.ring[k]);
      setText(b, shown);
      setAttr(b, "tabindex", selected || (state.k === null && k === 0) ? "0" : "-1");
      setAttr(b, "aria-pressed", String(selected));
      setAttr(b, "aria-label", shown + ", position " + k + (changed.has(k) ? ", changed" : "") + (differs && differs.has(k) ? ", differs in the flipped run" : ""));
    });
  ring.classList.toggle("bin", state.view === "bin");
}

function drawBytes(s, differs) {
  patchList($("stage-bytes"), s.bytes.length,
    (i) => '<span class="byte"><span class="b"></span><span class="pos" aria-hidden="true">' + i + "</span></span>",
    (cell, i) => {
      const d = differs && (differs.has(2 * i) || differs.has(2 * i + 1));
      setClass(cell, d ? "byte differs" : "byte");
      setText(cell.firstChild, byteText(s.bytes[i]));
    });
}

// Which text the ring holds: a pass's stage is the text after its 2-bit turn.
export function ringShows(s, i) {
  if (s.kind === "pass") return "stage " + i + ", the text after pass " + s.pass + " and its 2-bit turn";
  if (s.kind === "inverse") return "stage " + i + ", the text after the 2-bit turn and inverse pass " + s.pass;
  return "stage " + i + ", " + stageTitle(s).replace(/^(en|de)cryption: /, "the text ");
}

// The step's own sentence, spoken: while the draw asked waits, without the value it draws.
function stepSaid(t) {
  const q = state.asking;
  if (q && q.kind === "draw") return " Draw " + (q.place.draw + 1) + " of " + t.draws.length + " of the cycle: Predict asks the value it draws.";
  // A stage's step is the stage just said: only what follows it is new.
  if (state.phase === "stage") return afterStage(t, state.places, state.at);
  return " " + placeWords(t, state.places, state.at);
}

// What the live region says about the place shown, the step's counter and
// sentence after the stage (none during the cycle's draws, which come before
// every stage); while playing it waits for the pause.
export function announceStage(now) {
  const t = state.trace;
  if (!t.stages.length) return;
  const s = t.stages[state.stage];
  const differs = differing(t, state.flipped && state.flipped.trace, state.stage);
  const stage = state.phase === "draw" ? "" : "Stage " + state.stage + " of " + (t.stages.length - 1) + ": " + stageTitle(s) + "; " + s.changed.length + " of " + s.ring.length + " nibbles changed" +
    (differs ? "; " + differs.size + " differ in the flipped run" : "") + "." + (state.k !== null && state.phase !== "position" ? " Position " + state.k + " selected." : "") + " ";
  const step = state.at >= 0 ? "S" + counterText(state.at, state.places.length).slice(1) + "." + stepSaid(t) : "";
  // The counter and the step's sentence stand on screen just above: the region shows the stage, and speaks both.
  if (stage) sayWhenSettled("announce", stage.trim(), now, " " + step);
  else sayWhenSettled("announce", "", now, step);
}

let drawnStage = -1;

function drawStage(changes) {
  const t = state.trace;
  if (changes.has("run") || changes.has("flip")) drawStageBar(t);
  markStageBar();
  // aria-disabled, not disabled: a button that Enter just pressed keeps the focus.
  $("prev").setAttribute("aria-disabled", String(state.stage <= 0));
  $("next").setAttribute("aria-disabled", String(state.stage >= t.stages.length - 1));
  const focused = document.activeElement;
  const focusK = focused && focused.closest && focused.closest("#ring") ? state.k : null;
  if (t.stages.length === 0) {
    sayWhenSettled("announce", "No stages to show.", changes.settled);
    for (const id of ["stage-bytes", "ring", "lineup", "stage-text", "ring-shows"]) $(id).textContent = "";
    return;
  }
  const i = state.stage;
  const s = t.stages[i];
  const differs = differing(t, state.flipped && state.flipped.trace, i);
  const newStage = changes.has("run") || drawnStage !== i;
  drawnStage = i;
  // The same paragraph after an edit (the stage's length or kind alike) is left as it was.
  if (newStage) setHtml($("stage-text"), stageParagraph(t, i));
  // Said once every view is drawn, Predict's question among them, which the sentence must not give away.
  if (!state.playing) queueMicrotask(() => announceStage(changes.settled));
  $("stages").classList.toggle("predicting", predicting(s));
  drawBytes(s, differs);
  drawRing(s, new Set(s.changed), differs);
  setText($("ring-shows"), ringShows(s, i));
  if (newStage) {
    let lineup = "";
    if (s.decrypting) {
      const back = 10 - i;
      const same = t.stages[back].bytes.every((b, j) => b === s.bytes[j]);
      lineup = '<span class="' + (same ? "ok" : "bad") + '">' + esc("Undoes stage " + (back + 1) + " (" + stageTitle(t.stages[back + 1]) + "): " + (same ? "✓ equal to " : "✗ differs from ") +
        "stage " + back + " (" + stageTitle(t.stages[back]) + ")" + (back === 0 ? ": the recovered line equals the original." : ".")) + "</span>";
    }
    setHtml($("lineup"), lineup);
  }
  if (focusK !== null) {
    const b = document.querySelector('#ring button[data-k="' + focusK + '"]');
    if (b) b.focus();
  }
}

addView({ name: "stage", draw: drawStage });
