// The text's ring drawn as a ring: position 0 at the top, clockwise, the seam
// dashed; a ring of more than 40 nibbles winds on outwards. It is drawn on one
// canvas, so that an edit changes no node of the page there but its title.
import { drawnAside, measure, onPixelRatio } from "./cellgrid.js";
import { predicting } from "./stage.js";
import { addView, state } from "./state.js";
import { differing } from "./trace.js";
import { $, hex1, setText } from "./util.js";

const INK = "#1b1f24", MUTED = "#59616b", LINE = "#c9d0d8", SEAM = "#a31515";
const RING_LOOKS = { plain: "#ffffff", changed: "#ffd24d", differs: "#f3c1d0", selected: "#0b5cad", seam: SEAM };
const FONT = "ui-monospace, monospace"; // as the page's other drawings (svg text)

// Where everything of a ring of m nibbles lands, in the drawing's own units
// (side by side, a square; shown `width` CSS pixels wide unless the page is
// narrower). Up to 40 nibbles make one round; a longer ring winds on outwards,
// round by round, so that every nibble keeps a readable label at any length.
export function ringGeometry(m) {
  const perTurn = Math.min(m, 40);
  const turns = Math.ceil(m / perTurn);
  const r0 = 130, spacing = turns > 1 ? 34 : 0;
  const radius = Math.min(13, (Math.PI * r0) / perTurn - 1.5);
  const c = r0 + spacing * turns + 34;
  const place = (k, out) => {
    const a = (2 * Math.PI * k) / perTurn - Math.PI / 2;
    const r = r0 + (spacing * k) / perTurn + out;
    return { x: c + r * Math.cos(a), y: c + r * Math.sin(a) };
  };
  // Between two rounds when the ring winds, so a label never covers a nibble.
  const labelOut = turns > 1 ? spacing / 2 : radius + 9;
  // Worked out once a length: a redraw only looks them up.
  const nibbles = Array.from({ length: m }, (_, k) => place(k, 0));
  const labels = Array.from({ length: m }, (_, k) => place(k, labelOut));
  return {
    m, perTurn, turns, radius, side: 2 * c, centre: { x: c, y: c }, width: Math.round(2 * c * 1.1),
    valueFont: radius * 1.05, labelFont: 10, labelEvery: m > 32 ? 8 : 4,
    nibble: (k) => nibbles[k],
    label: (k) => labels[k],
  };
}

// What one drawing shows: each position's text and look, and the selection.
function sceneOf(s, changed, differs) {
  const hide = predicting(s);
  return {
    m: s.ring.length,
    text: s.ring.map((v) => (hide ? "?" : hex1(v))),
    // Predicting, which nibbles changed or differ is part of the answer too.
    changed: hide ? new Set() : changed,
    differs: (!hide && differs) || new Set(),
    k: state.k,
  };
}

const canvas = () => $("text-ring");
let geometry = null;
let scene = null;
let pixels = null; // the canvas's size in device pixels, as last laid out

// The drawing's scale: drawing units to the canvas's pixels.
function fit(g) {
  const cv = canvas();
  const want = pixels || { w: Math.round(g.width * devicePixelRatio), h: Math.round(g.width * devicePixelRatio) };
  if (cv.width !== want.w || cv.height !== want.h) { cv.width = want.w; cv.height = want.h; }
  return cv.width / g.side;
}

// The boxes a step redraws: a nibble with its border, a label's words.
const nibbleBox = (g, k) => { const p = g.nibble(k), r = g.radius + 2; return [p.x - r, p.y - r, p.x + r, p.y + r]; };
const labelBox = (g, k) => { const p = g.label(k); return [p.x - 12, p.y - 7, p.x + 12, p.y + 7]; };
const meets = (a, b) => a[0] < b[2] && b[0] < a[2] && a[1] < b[3] && b[1] < a[3];

// How a nibble is drawn: its fill, its border and whether the border is dashed.
function lookOf(sc, k) {
  const ch = sc.changed.has(k), df = sc.differs.has(k);
  const fill = sc.k === k ? RING_LOOKS.selected : df ? RING_LOOKS.differs : ch ? RING_LOOKS.changed : RING_LOOKS.plain;
  return fill + (ch || df ? " " + INK : " " + MUTED) + (ch || df || sc.k === k ? " 2.5" : " 1") + (df ? " dashed" : "");
}

// A text drawn once aside and copied: a font set on the page's own canvas makes the browser bring the
// page's style up to date first, after an edit's changes elsewhere a millisecond or more.
// Kept by font, colour and text; centred on x with its baseline at y, in device pixels.
const labels = new Map();
function put(ctx, text, font, color, x, y) {
  const key = font + "|" + color + "|" + text;
  let l = labels.get(key);
  if (!l) {
    if (labels.size > 512) labels.clear();
    const size = parseFloat(font.replace(/^\d+ /, ""));
    const w = Math.ceil(measure(font, text)) + 4, h = Math.ceil(1.5 * size) + 2, base = Math.ceil(1.1 * size) + 1;
    const c = drawnAside(w, h, (lc) => {
      lc.font = font;
      lc.fillStyle = color;
      lc.textAlign = "center";
      lc.fillText(text, w / 2, base);
    });
    l = { c, dx: w / 2, dy: base };
    labels.set(key, l);
  }
  ctx.drawImage(l.c, Math.round(x - l.dx), Math.round(y - l.dy));
}

// Draws the scene, or only what lies in the boxes given (clipped to them). The nibbles of
// one look are one path, filled and stroked once.
function paint(boxes) {
  const g = geometry, sc = scene, cv = canvas();
  const ctx = cv.getContext("2d");
  const scale = fit(g);
  ctx.setTransform(scale, 0, 0, scale, 0, 0);
  ctx.save();
  if (boxes) {
    // On whole device pixels: a clip or a clear through a pixel would blend its edge twice.
    boxes = boxes.map((b) => [Math.floor(b[0] * scale) / scale, Math.floor(b[1] * scale) / scale, Math.ceil(b[2] * scale) / scale, Math.ceil(b[3] * scale) / scale]);
    ctx.beginPath();
    for (const b of boxes) ctx.rect(b[0], b[1], b[2] - b[0], b[3] - b[1]);
    ctx.clip();
    for (const b of boxes) ctx.clearRect(b[0], b[1], b[2] - b[0], b[3] - b[1]);
  } else {
    ctx.clearRect(0, 0, g.side, g.side);
  }
  const wanted = boxes ? (box) => boxes.some((b) => meets(b, box)) : null;
  ctx.lineWidth = 2;
  ctx.strokeStyle = LINE;
  ctx.beginPath();
  for (let k = 0; k < g.m; ++k) { const p = g.nibble(k); if (k) ctx.lineTo(p.x, p.y); else ctx.moveTo(p.x, p.y); }
  ctx.stroke();
  // The seam: the ring closes from the last position back to position 0.
  const from = g.nibble(g.m - 1), to = g.nibble(0);
  ctx.strokeStyle = SEAM;
  ctx.setLineDash([4, 3]);
  ctx.beginPath();
  ctx.moveTo(from.x, from.y);
  ctx.lineTo(to.x, to.y);
  ctx.stroke();
  const shown = [];
  const byLook = new Map();
  for (let k = 0; k < g.m; ++k) {
    if (wanted && !wanted(nibbleBox(g, k))) continue;
    shown.push(k);
    const look = lookOf(sc, k);
    if (byLook.has(look)) byLook.get(look).push(k);
    else byLook.set(look, [k]);
  }
  for (const [look, ks] of byLook) {
    const [fill, stroke, width, dashed] = look.split(" ");
    ctx.beginPath();
    for (const k of ks) { const p = g.nibble(k); ctx.moveTo(p.x + g.radius, p.y); ctx.arc(p.x, p.y, g.radius, 0, 2 * Math.PI); }
    ctx.fillStyle = fill;
    ctx.fill();
    ctx.setLineDash(dashed ? [3, 1.5] : []);
    ctx.lineWidth = Number(width);
    ctx.strokeStyle = stroke;
    ctx.stroke();
  }
  ctx.setLineDash([]);
  // The words in device pixels, copied: the plain values, the bold (changed) ones, the selected one in white.
  ctx.setTransform(1, 0, 0, 1, 0, 0);
  const lift = g.radius / 2.8;
  const size = (g.valueFont * scale).toFixed(2) + "px " + FONT;
  const plain = "400 " + size, bold = "700 " + size;
  for (const k of shown) {
    const p = g.nibble(k);
    put(ctx, sc.text[k], sc.changed.has(k) ? bold : plain, sc.k === k ? "#fff" : INK, p.x * scale, (p.y + lift) * scale);
  }
  const small = (px) => "400 " + (px * scale).toFixed(2) + "px " + FONT;
  for (let k = 0; k < g.m; ++k) {
    // Every few positions, and the selected one.
    if (k % g.labelEvery !== 0 && k !== sc.k) continue;
    if (wanted && !wanted(labelBox(g, k))) continue;
    const p = g.label(k);
    put(ctx, String(k), small(g.labelFont), MUTED, p.x * scale, (p.y + 3.5) * scale);
  }
  const { x, y } = g.centre;
  if (!wanted || wanted([x - 100, y - 15, x + 100, y + 36])) {
    put(ctx, g.m + " nibbles", small(13), MUTED, x * scale, y * scale);
    put(ctx, "position 0 at the top, clockwise", small(11), MUTED, x * scale, (y + 17) * scale);
    put(ctx, "dashed red: the seam", small(11), SEAM, x * scale, (y + 32) * scale);
  }
  ctx.restore();
}

function describe(g, k) {
  setText($("text-ring-title"), "The ring drawn: " + g.m + " nibbles, position 0 (the low hex digit of byte 0) at the top and the positions clockwise" +
    (g.turns > 1 ? ", " + g.perTurn + " to a round, winding outwards" : "") + "; the seam, dashed, closes the ring from position " + (g.m - 1) + " back to 0" +
    (k !== null ? "; position " + k + " selected" : "") + ".");
}

function drawTextRing(s, changed, differs) {
  if (!geometry || geometry.m !== s.ring.length) {
    geometry = ringGeometry(s.ring.length);
    canvas().style.width = geometry.width + "px";
  }
  scene = sceneOf(s, changed, differs);
  paint(null);
  describe(geometry, scene.k);
}

// A step moves the selection only: the nibbles and labels it leaves and reaches are redrawn.
function moveSelection() {
  const g = geometry, was = scene.k, k = state.k;
  if (was === k) return;
  scene.k = k;
  const boxes = [];
  for (const at of [was, k]) if (at !== null && at < g.m) boxes.push(nibbleBox(g, at), labelBox(g, at));
  if (boxes.length) paint(boxes);
  describe(g, k);
}

// Drawn anew at the size the page lays it out at, in device pixels, so that it stays sharp
// at any width and zoom (the device box is watched for the zoom's changes); a canvas out of
// layout (0 wide) keeps its drawing for later.
function watchSize(cv) {
  if (typeof ResizeObserver !== "function") return;
  // From the CSS size and the ratio: an emulated ratio (a test's, a browser's device mode) is not in the device box.
  const sized = (box) => {
    const w = Math.round(box.width * devicePixelRatio), h = Math.round(box.height * devicePixelRatio);
    if (!w || !h) return;
    pixels = { w, h };
    if (scene && (cv.width !== w || cv.height !== h)) paint(null);
  };
  const seen = new ResizeObserver((entries) => sized(entries[entries.length - 1].contentRect));
  try { seen.observe(cv, { box: "device-pixel-content-box" }); } catch { seen.observe(cv); }
  onPixelRatio(() => sized(cv.getBoundingClientRect()));
}

let drawn = -1; // the stage the drawn ring shows

addView({
  name: "text ring",
  element: "ring-drawn",
  mount() { watchSize(canvas()); },
  draw(changes) {
    const t = state.trace;
    if (!t.stages.length) {
      drawn = -1;
      scene = null;
      geometry = null;
      const cv = canvas();
      cv.getContext("2d").clearRect(0, 0, cv.width, cv.height);
      setText($("text-ring-title"), "No ring to draw: the console refused the line before the cipher ran.");
      return;
    }
    const s = t.stages[state.stage];
    if (changes.has("place") && changes.size === 1 && drawn === state.stage && scene) { moveSelection(); return; }
    drawn = state.stage;
    drawTextRing(s, new Set(s.changed), differing(t, state.flipped && state.flipped.trace, state.stage));
  },
});
