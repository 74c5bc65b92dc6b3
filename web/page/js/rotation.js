// The 2-bit turn as bits: every nibble's four bits before and after, the pair
// that crossed a nibble edge marked, and the pair that crossed the seam; and
// the turn in motion. The cells are drawn on one canvas; a screen reader hears
// each position's sentence, held in a hidden element that needs no layout.
import { CELLS, CellGrid, box, label, labelStyle, picture } from "./cellgrid.js";
import { addView, state } from "./state.js";
import { stepsOf } from "./trace.js";
import { $, bin, patchList, setText } from "./util.js";

let drawnHead = "";
let grid = null;
// The turn in motion: when it started (performance.now()), null when still.
let turning = null;
const TURN_MS = 1200;

const pairWords = (v) => bin(v >> 2, 2) + " " + bin(v & 3, 2);
const INK = "#1b1f24", MUTED = "#59616b", LINE = "#c9d0d8", ACCENT = "#0b5cad", CHANGED = "#ffd24d", SEAM = "#a31515";
const PAIR = {
  stay: { color: INK },
  cross: { color: INK, weight: 700, fill: CHANGED, underline: true },
  seam: { color: "#fff", weight: 700, fill: SEAM, underline: true },
};

// The labels' styles for a type size and pixel ratio, looked up once a drawing.
let drawnStyles = null;
function styles(rem, dpr) {
  if (!drawnStyles || drawnStyles.rem !== rem || drawnStyles.dpr !== dpr) {
    drawnStyles = { rem, dpr, pos: labelStyle({ size: 0.62 * rem, color: MUTED }, dpr), arrow: labelStyle({ size: 0.8 * rem, color: MUTED }, dpr) };
    for (const [n, p] of Object.entries(PAIR)) drawnStyles[n] = labelStyle({ ...p, size: 0.8 * rem }, dpr);
  }
  return drawnStyles;
}
// A still cell's four pairs, before and after, on a canvas of the cell's size, placed as the pairs are
// placed in the cell (the cell's corner is on whole device pixels): kept by the styles, by their values and kinds.
function face(st, r, before, after, top, bottom, kinds) {
  const cx = Math.round(r.w / 2);
  const at = (y) => Math.round(y * st.rem * st.dpr);
  // Every look a cell can have, 8 kinds of 256 values: the cache never needs clearing.
  return picture(st.faces || (st.faces = new Map()), kinds + before * 16 + after, r.w, r.h, (ctx) => {
    drawPairs(ctx, st, before, cx, at(1.16), top, 0);
    drawPairs(ctx, st, after, cx, at(2.92), bottom, 0);
  }, 2048);
}

// A nibble's two pairs of bits side by side about cx, centred on y (device pixels); the pairs that cross slide by shift.
function drawPairs(ctx, st, v, cx, y, kinds, shift) {
  const hi = label(bin(v >> 2, 2), st[kinds[0]]);
  const lo = label(bin(v & 3, 2), st[kinds[1]]);
  const yy = y - (hi.height >> 1);
  ctx.drawImage(hi, cx - hi.width + (kinds[0] !== "stay" ? shift : 0), yy);
  ctx.drawImage(lo, cx + (kinds[1] !== "stay" ? shift : 0), yy);
}
// One chrome a length, so that the grid keeps its drawn chrome while the length stays.
const chromes = {};

// How far the turn has come, 0 to 1, eased out as the slide was.
function progress() {
  if (turning === null) return 1;
  const t = Math.min(1, (performance.now() - turning) / TURN_MS);
  return 1 - (1 - t) * (1 - t) * (1 - t);
}

function drawRotation(t, i) {
  const box_ = $("rotation");
  // The turn's own step: the rotation is the step shown, and prints.
  box_.classList.toggle("on", state.phase === "turn");
  // A new drawing stands still until turned; drawn late while the ring turns, it goes on turning.
  if (state.phase !== "turn") { box_.classList.remove("turning", "left"); turning = null; }
  const s = t.stages[i];
  if (!s || (s.kind !== "pass" && s.kind !== "inverse")) { box_.textContent = ""; drawnHead = ""; grid = null; return; }
  const steps = stepsOf(t, s);
  const m = s.ring.length;
  const from = s.kind === "pass" ? steps.map((st) => st.out) : t.stages[i - 1].ring;
  const to = s.kind === "pass" ? s.ring : steps.map((st) => st.input);
  const right = s.kind === "pass";
  const head = "<h3>The 2-bit " + (right ? "right" : "left") + " rotation" + (right ? ", after the substitution" : ", before the walk") + "</h3>" +
    '<p><button type="button" id="turn">↻ Turn the ring</button> <span class="small">(the crossing pairs slide to where they land)</span></p>' +
    '<p class="small">The text as one number, the highest position at the left, each nibble as its two pairs of bits, ' + (right ? "before (top) and after (bottom) the turn: " +
      "every nibble's low pair (marked) crosses the nibble edge to the right, into the high pair of the position below it; the low pair of position 0 crosses the seam to position " + (m - 1) + " (marked red)."
      : "before (top) and after (bottom) the turn: every nibble's high pair (marked) crosses the nibble edge to the left, into the low pair of the position above it; the high pair of position " + (m - 1) + " crosses the seam to position 0 (marked red).") +
    '</p><div class="rotrow" role="list" aria-label="Each position\'s pairs of bits before and after the turn"></div><canvas class="cells" aria-hidden="true"></canvas>';
  if (head !== drawnHead) { box_.innerHTML = head; drawnHead = head; grid = new CellGrid(box_.lastChild, CELLS.rotation); }
  // By ear: which pair leaves each nibble, and across what; the item's name, from a hidden element.
  patchList(box_.children[3], m,
    (j) => '<span class="rot" role="listitem" aria-labelledby="rot-said-' + j + '"><span class="sr" id="rot-said-' + j + '" hidden></span></span>',
    (rot, j) => {
      const k = m - 1 - j;
      // Written only where the position's bits changed: an edit leaves the rest of the sentences as they are.
      const said = from[k] * 16 + to[k] + (right ? 256 : 0) + 512 * m;
      if (rot.said === said) return;
      rot.said = said;
      const seamFrom = right ? k === 0 : k === m - 1;
      const leaving = right ? bin(from[k] & 3, 2) : bin(from[k] >> 2, 2);
      const into = right ? (k + m - 1) % m : (k + 1) % m;
      setText(rot.firstChild, "Position " + k + ": " + pairWords(from[k]) + " becomes " + pairWords(to[k]) + "; its " + (right ? "low" : "high") + " pair " + leaving +
        (seamFrom ? " crosses the seam" : " crosses the nibble edge") + " into position " + into + ".");
    });
  const cls = (cross, seam) => (cross ? (seam ? "seam" : "cross") : "stay");
  const selected = state.k;
  const chrome = chromes[m] || (chromes[m] = (ctx, r, j, dpr, rem, inside) => {
    // A cell's box, its position and the arrow; inside, over a box already drawn.
    const st = styles(rem, dpr);
    if (!inside) box(ctx, r, "#fff", LINE, Math.max(1, Math.round(dpr)));
    const cx = Math.round(r.x + r.w / 2);
    const at = (y) => Math.round(r.y + y * rem * dpr);
    const pos = label(String(m - 1 - j), st.pos);
    ctx.drawImage(pos, Math.round(cx - pos.width / 2), at(0.37) - (pos.height >> 1));
    const arrow = label("↓", st.arrow);
    ctx.drawImage(arrow, Math.round(cx - arrow.width / 2), at(2.04) - (arrow.height >> 1));
  });
  const slide = (rem, dpr) => Math.round((1 - progress()) * 3.5 * rem * dpr) * (right ? -1 : 1);
  grid.draw(m, (ctx, r, j, dpr, rem) => {
    const st = styles(rem, dpr);
    // Written as one number, the highest position at the left: a right turn moves every pair one place right.
    const k = m - 1 - j;
    // Right turn: the low pair of k leaves for k - 1 (the seam at k = 0); the high pair of k comes from k + 1.
    const seamFrom = right ? k === 0 : k === m - 1;
    const seamTo = right ? k === m - 1 : k === 0;
    if (k === selected) box(ctx, r, "#fff", ACCENT, 2 * Math.max(1, Math.round(dpr)));
    const cx = Math.round(r.x + r.w / 2);
    const at = (y) => Math.round(r.y + y * rem * dpr);
    if (k === selected) chrome(ctx, r, j, dpr, rem, true);
    const top = [cls(!right, seamFrom), cls(right, seamFrom)], bottom = [cls(right, seamTo), cls(!right, seamTo)];
    if (turning === null) {
      // Standing still, a cell's four pairs are one picture, drawn once and copied.
      ctx.drawImage(face(st, r, from[k], to[k], top, bottom, ((right ? 4 : 0) + (seamFrom ? 2 : 0) + (seamTo ? 1 : 0)) * 256), r.x, r.y);
      return;
    }
    // The pairs before (top) and after (bottom); the arriving ones slide in from the nibble they left.
    drawPairs(ctx, st, from[k], cx, at(1.16), top, 0);
    drawPairs(ctx, st, to[k], cx, at(2.92), bottom, slide(rem, dpr));
  }, CELLS.rotation, (j) => {
    // What cell j shows; in motion every cell is drawn anew, as the pairs overlap their neighbours.
    const k = m - 1 - j;
    return turning === null ? from[k] * 32 + to[k] * 2 + (k === selected ? 1 : 0) : NaN;
  }, chrome);
}

// The turn in motion: the pairs that cross a nibble edge slide in from the
// nibble they left, one frame at a time; the turn restarts each time, and
// stands turned at once for a reader who asks for less motion.
export function turn() {
  const box_ = $("rotation");
  box_.classList.toggle("left", state.trace.stages[state.stage].kind === "inverse");
  box_.classList.add("turning");
  if (matchMedia("(prefers-reduced-motion: reduce)").matches) { turning = null; drawRotation(state.trace, state.stage); return; }
  const start = performance.now();
  turning = start;
  const frame = () => {
    if (turning !== start || !grid) return;
    grid.redraw(false);
    if (performance.now() - start < TURN_MS) requestAnimationFrame(frame);
    else turning = null;
  };
  frame();
}

addView({
  name: "rotation",
  element: "rotation",
  mount() { $("rotation").addEventListener("click", (e) => { if (e.target.id === "turn") turn(); }); },
  draw() { drawRotation(state.trace, state.stage); },
  // Put off while far from the screen, it still stops turning once the turn is passed.
  away() { if (state.phase !== "turn") { $("rotation").classList.remove("turning", "left"); turning = null; } },
});
