// The stage shown: the stage bar, the paragraph that says what its pass did,
// its bytes and its ring of nibbles, and how a decryption stage lines up with
// the encryption stage it gives back.
import { CELLS, CellGrid, box, label, labelStyle, picture } from "./cellgrid.js";
import { markName } from "./marks.js";
import { afterStage, placeWords } from "./place.js";
import { addView, state } from "./state.js";
import { counterText } from "./timeline.js";
import { bitShare, differing, stageLabel, stageTitle } from "./trace.js";
import { $, bin, count, esc, hex1, hex2, patchList, sayWhenSettled, setAttr, setHtml, setText } from "./util.js";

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
// stage bar puts each one under the stage it returns to. The bar is made once
// a shape (its labels, a flipped run or none); an edit then changes only the
// shares' texts in place.
function drawStageBar(t) {
  const box = $("timeline");
  if (t.stages.length === 0) {
    setHtml(box, '<p class="small">No stages: the console refused the line before the cipher ran.</p>');
    box.drawnShape = null;
    return;
  }
  const flipped = state.flipped && state.flipped.trace;
  const labels = t.stages.map((_, i) => stageLabel(t, i));
  const shape = labels.join("|") + (flipped ? " flipped" : "");
  if (box.drawnShape !== shape || box.drawnHtml === undefined || box.firstChild !== box.drawnFirst) {
    const button = (i) => '<button type="button" data-stage="' + i + '" tabindex="-1"><span class="n">' + i + '</span> <span class="w">' + labels[i] + "</span>" +
      (flipped ? ' <span class="share"></span>' : "") + "</button>";
    let html = '<div class="row-title">Encryption →</div>';
    for (let i = 0; i < Math.min(6, t.stages.length); ++i) html += button(i);
    if (t.stages.length > 6) {
      html += '<div class="row-title">← Decryption, each stage under the encryption stage it returns to</div>';
      for (let col = 0; col < 5; ++col) html += button(10 - col);
      html += '<div class="small">(starts from 5)</div>';
    }
    setHtml(box, html);
    box.drawnShape = shape;
  }
  if (!flipped) return;
  for (const b of box.querySelectorAll("button[data-stage]")) {
    const i = Number(b.dataset.stage);
    setText(b.lastChild, "≠ " + Math.round(100 * bitShare(t.stages[i].bytes, flipped.stages[i].bytes)) + "%");
  }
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

// The ring's and the bytes' cells, drawn as their boxes were: changed a strong fill, a dark border and a
// triangle; differing stripes, a dashed border and ≠; selected a dark blue fill with a bar under it.
const INK = "#1b1f24", MUTED = "#59616b", BORDER = "#8a939d", LINE = "#c9d0d8", ACCENT = "#0b5cad", CHANGED = "#ffd24d", DIFFERS = "#f3c1d0", DIFFERS_INK = "#7a0c2e";

let drawn = null;
function cellStyles(rem, dpr) {
  if (!drawn || drawn.rem !== rem || drawn.dpr !== dpr) {
    const at = (size, color, weight = 400) => labelStyle({ size: size * rem, color, weight }, dpr);
    drawn = {
      rem, dpr, stripes: null,
      value: at(0.85, INK), valueChanged: at(0.85, INK, 700), valueSelected: at(0.85, "#fff"), valueBoth: at(0.85, "#fff", 700),
      pos: at(0.62, MUTED), changed: at(0.55, INK), differs: at(0.7, DIFFERS_INK, 700), byte: at(1, INK),
    };
  }
  return drawn;
}

// The differing stripes: a tile that repeats seamlessly, 4 of every 7 CSS pixels across the stripes coloured.
function stripes(ctx, dpr) {
  const st = drawn;
  if (!st.stripes) {
    const p = Math.max(2, Math.round(7 * Math.SQRT2 * dpr));
    const tile = document.createElement("canvas");
    tile.width = tile.height = p;
    const t = tile.getContext("2d");
    t.fillStyle = DIFFERS;
    for (let y = 0; y < p; ++y) for (let x = 0; x < p; ++x) if ((x + y) % p < (4 * p) / 7) t.fillRect(x, y, 1, 1);
    st.stripes = ctx.createPattern(tile, "repeat");
  }
  return st.stripes;
}

// A dashed border as CSS draws it, dashes three widths long, and the fill inside.
function dashed(ctx, r, fill, color, width) {
  const d = 3 * width;
  ctx.fillStyle = color;
  for (let x = r.x; x < r.x + r.w; x += 2 * d) { const w = Math.min(d, r.x + r.w - x); ctx.fillRect(x, r.y, w, width); ctx.fillRect(x, r.y + r.h - width, w, width); }
  for (let y = r.y; y < r.y + r.h; y += 2 * d) { const h = Math.min(d, r.y + r.h - y); ctx.fillRect(r.x, y, width, h); ctx.fillRect(r.x + r.w - width, y, width, h); }
  ctx.fillStyle = fill;
  ctx.fillRect(r.x + width, r.y + width, r.w - 2 * width, r.h - 2 * width);
  ctx.fillStyle = stripes(ctx, drawn.dpr);
  ctx.fillRect(r.x + width, r.y + width, r.w - 2 * width, r.h - 2 * width);
}

const centred = (ctx, img, cx, cy) => ctx.drawImage(img, Math.round(cx - img.width / 2), Math.round(cy) - (img.height >> 1));

// A cell as it looks with a value and its marks, drawn once on a canvas of its own and copied: a cell is then
// one copy and its position another, where its box, marks and value were several.
const looks = new Map();
const look = (key, w, h, draw) => picture(looks, key, w, h, draw, 1024);

// A nibble's box by its flags (bit 1 changed, 2 differs, 4 selected), its marks in the band above it.
function paintRingBox(ctx, r, flags, dpr, rem) {
  const st = cellStyles(rem, dpr);
  const u = rem * dpr;
  const one = Math.max(1, Math.round(dpr));
  const changed = flags & 1, differs = flags & 2, selected = flags & 4;
  const b = { x: r.x, y: r.y, w: r.w, h: Math.round(1.35 * u) };
  if (selected) {
    box(ctx, b, ACCENT, INK, 2 * one);
    ctx.fillStyle = INK;
    ctx.fillRect(b.x, b.y + b.h, b.w, 3 * one);
  } else if (differs) {
    dashed(ctx, b, changed ? CHANGED : "#fff", DIFFERS_INK, 2 * one);
  } else if (changed) box(ctx, b, CHANGED, INK, 2 * one);
  else box(ctx, b, "#fff", BORDER, one);
  if (changed) { const m = label("▲", st.changed); ctx.drawImage(m, r.x + r.w - m.width, Math.round(r.y - 0.2 * u) - (m.height >> 1)); }
  if (differs) { const m = label("≠", st.differs); ctx.drawImage(m, r.x, Math.round(r.y - 0.2 * u) - (m.height >> 1)); }
}

// One nibble's cell: its look (box, marks, value) copied; its position is on the canvas above, drawn once a shape.
function paintRingCell(ctx, r, text, flags, dpr, rem, top) {
  const st = cellStyles(rem, dpr);
  const bh = Math.round(1.35 * rem * dpr);
  const h = top + bh + 3 * Math.max(1, Math.round(dpr));
  const c = look("ring " + r.w + " " + h + " " + dpr + " " + rem + " " + flags + " " + text, r.w, h, (x) => {
    paintRingBox(x, { x: 0, y: top, w: r.w }, flags, dpr, rem);
    const changed = flags & 1, selected = flags & 4;
    centred(x, label(text, selected ? (changed ? st.valueBoth : st.valueSelected) : changed ? st.valueChanged : st.value), r.w / 2, top + bh / 2);
  });
  ctx.clearRect(r.x, r.y - top, r.w, h);
  ctx.drawImage(c, r.x, r.y - top);
}

// The positions under the cells, on a canvas of their own over the cells': an edit or a step leaves them be.
function drawPositions(canvas, g, n, width, dpr, rem, y) {
  if (canvas.width !== width) canvas.width = width;
  if (canvas.height !== Math.max(1, g.height)) canvas.height = Math.max(1, g.height);
  const ctx = canvas.getContext("2d");
  ctx.clearRect(0, 0, canvas.width, canvas.height);
  const st = cellStyles(rem, dpr);
  for (let k = 0; k < n; ++k) {
    const r = g.cell(k);
    centred(ctx, label(String(k), st.pos), r.x + r.w / 2, r.y + y);
  }
}

function paintByteCell(ctx, r, text, differs, dpr, rem) {
  const st = cellStyles(rem, dpr);
  const u = rem * dpr;
  const one = Math.max(1, Math.round(dpr));
  const c = look("byte " + r.w + " " + r.h + " " + dpr + " " + rem + " " + differs + " " + text, r.w, r.h, (x) => {
    const at = { x: 0, y: 0, w: r.w, h: r.h };
    if (differs) dashed(x, at, "#fff", INK, 2 * one);
    else box(x, at, "#fff", LINE, one);
    const y = Math.round(0.66 * u);
    // A byte in bits: its two nibbles apart by a thin space's width, which a monospace font draws as wide as a digit.
    const halves = text.split("\u2009");
    if (halves.length === 2) {
      const hi = label(halves[0], st.byte), lo = label(halves[1], st.byte), gap = Math.round(0.2 * u);
      const left = Math.round(r.w / 2 - (hi.width + gap + lo.width) / 2);
      x.drawImage(hi, left, y - (hi.height >> 1));
      x.drawImage(lo, left + hi.width + gap, y - (lo.height >> 1));
    } else centred(x, label(text, st.byte), r.w / 2, y);
  });
  ctx.drawImage(c, r.x, r.y);
}

let ringGrid = null;
let bytesGrid = null;
// What the ring's buttons were last named for: the stage, the flipped run, Predict's hiding, the view, the length; and the selection.
let ringNamed = null;

// The ring's buttons hold no text: each lies over its cell, placed by the grid's own geometry, and only
// its attributes change with a value, so an edit lays nothing out.
function drawRing(s, changed, differs) {
  const hideAll = predicting(s);
  const ring = $("ring");
  const keys = ring.lastElementChild;
  const m = s.ring.length;
  const text = (k) => (hideAll ? "?" : nibbleText(s.ring[k]));
  const name = (b, k) => {
    const selected = state.k === k;
    setAttr(b, "tabindex", selected || (state.k === null && k === 0) ? "0" : "-1");
    setAttr(b, "aria-pressed", String(selected));
    setAttr(b, "aria-label", text(k) + ", position " + k + (changed.has(k) ? ", changed" : "") + (differs && differs.has(k) ? ", differs in the flipped run" : ""));
  };
  // A step on the same text names anew only the buttons it leaves and reaches (and position 0, the tab stop with none selected).
  const named = [s, state.flipped && state.flipped.trace, hideAll, state.view, m];
  if (ringNamed && named.every((v, i) => v === ringNamed.for[i]) && keys.children.length === m) {
    for (const k of new Set([ringNamed.k, state.k, 0])) if (k !== null && k < m) name(keys.children[k], k);
  } else patchList(keys, m, (k) => '<button type="button" data-k="' + k + '"></button>', name);
  ringNamed = { for: named, k: state.k };
  if (!ringGrid) {
    const [cells, positions] = ring.children;
    ringGrid = new CellGrid(cells, CELLS.ring);
    ringGrid.placed = (g, dpr, rem) => {
      const bs = ring.lastElementChild.children;
      for (let k = 0; k < bs.length; ++k) {
        const r = g.cell(k);
        bs[k].style.cssText = "left:" + r.x / dpr + "px;top:" + r.y / dpr + "px;width:" + r.w / dpr + "px;height:" + r.h / dpr + "px";
      }
      drawPositions(positions, g, bs.length, cells.width, dpr, rem, Math.round(1.35 * rem * dpr) + Math.round(0.45 * rem * dpr));
    };
  }
  const form = state.view === "bin" ? CELLS.ringBin : CELLS.ring;
  const flags = (k) => (changed.has(k) ? 1 : 0) | (differs && differs.has(k) ? 2 : 0) | (state.k === k ? 4 : 0);
  ringGrid.draw(m, (ctx, r, k, dpr, rem) => paintRingCell(ctx, r, text(k), flags(k), dpr, rem, Math.round(form.top * rem * dpr)), form, (k) => text(k) + flags(k));
}

function drawBytes(s, differs) {
  const group = $("stage-bytes");
  const n = s.bytes.length;
  const differ = (i) => Boolean(differs && (differs.has(2 * i) || differs.has(2 * i + 1)));
  // By ear: each byte's name, held in a hidden element that needs no layout.
  patchList(group.firstElementChild, n,
    (i) => '<span role="listitem" aria-labelledby="byte-said-' + i + '"><span id="byte-said-' + i + '" hidden></span></span>',
    (item, i) => setText(item.firstChild, "byte " + i + ": " + byteText(s.bytes[i]) + (differ(i) ? ", differs in the flipped run" : "")));
  if (!bytesGrid) {
    const [, cells, positions] = group.children;
    bytesGrid = new CellGrid(cells, CELLS.bytes);
    bytesGrid.placed = (g, dpr, rem) => drawPositions(positions, g, bytesGrid.n, cells.width, dpr, rem, Math.round(1.5 * rem * dpr));
  }
  bytesGrid.draw(n, (ctx, r, i, dpr, rem) => paintByteCell(ctx, r, byteText(s.bytes[i]), differ(i), dpr, rem), state.view === "bin" ? CELLS.bytesBin : CELLS.bytes,
    (i) => byteText(s.bytes[i]) + differ(i));
}

// The ring and the bytes with no stage to show: no cells, no names.
function clearCells() {
  $("ring").lastElementChild.textContent = "";
  $("stage-bytes").firstElementChild.textContent = "";
  if (ringGrid) ringGrid.draw(0, () => {});
  if (bytesGrid) bytesGrid.draw(0, () => {});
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
  sayWhenSettled("announce", stage.trim(), now, (stage ? " " : "") + step);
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
    for (const id of ["lineup", "stage-text", "ring-shows"]) $(id).textContent = "";
    clearCells();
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
