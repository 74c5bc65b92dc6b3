// Reading back a view drawn as cells on a canvas (the rotation, the walk row,
// the stream): each cell's place from the cell grid's own geometry, and there
// a pixel's colour, how many pixels hold a colour and where they lie, and a
// digest that two equal drawings share.
import { CELLS, gridLayout } from "../../web/page/js/cellgrid.js";

export const COLOURS = { seam: "a31515", cross: "ffd24d", accent: "0b5cad", ink: "1b1f24", line: "c9d0d8", done: "e6efe3", white: "ffffff", left: "2d6b22", right: "7a4b00", stream: "f7f1ff",
  differsInk: "7a0c2e", border: "8a939d" };
// The stage's ring marks a changed nibble with the rotation's crossing yellow.
COLOURS.changed = COLOURS.cross;

// Runs in the page: for each region {x, y, w, h} of the canvas, its digest, the count of pixels of
// each colour asked and the sum of their x, and the colour of its first pixel; with click, read
// that many frames after the element there is clicked (a drawing in motion).
async function readRegions(canvas, regions, colours, click = null, frames = 0) {
  if (click) document.querySelector(click).click();
  for (let i = 0; i < frames; ++i) await new Promise((r) => requestAnimationFrame(r));
  const ctx = canvas.getContext("2d");
  const hex = (d, i) => ((d[i] << 16) | (d[i + 1] << 8) | d[i + 2]).toString(16).padStart(6, "0");
  return regions.map(({ x, y, w, h }) => {
    const d = ctx.getImageData(x, y, Math.max(1, w), Math.max(1, h)).data;
    let hash = 2166136261;
    const count = Object.fromEntries(colours.map((c) => [c, 0]));
    const sumX = Object.fromEntries(colours.map((c) => [c, 0]));
    for (let i = 0; i < d.length; i += 4) {
      hash = Math.imul(hash ^ d[i] ^ (d[i + 1] << 8) ^ (d[i + 2] << 16) ^ (d[i + 3] << 24), 16777619) >>> 0;
      const c = hex(d, i);
      if (c in count && d[i + 3] === 255) { count[c] += 1; sumX[c] += x + ((i >> 2) % Math.max(1, w)); }
    }
    return { hash, count, sumX, first: hex(d, 0) };
  });
}

// The grid of n cells drawn on the canvas at selector, as the view laid it out ("rotation", "walk",
// "walkBin"): the cells' rects in device pixels, a rem and a CSS pixel in device pixels, and read(regions).
export async function cellGrid(page, selector, form, n) {
  const m = await page.$eval(selector, (c) => ({ width: c.width, height: c.height, rem: parseFloat(getComputedStyle(document.documentElement).fontSize), dpr: devicePixelRatio }));
  const g = gridLayout(n, m.width, CELLS[form], m.rem, m.dpr);
  const colours = Object.values(COLOURS);
  return {
    ...g,
    canvasWidth: m.width,
    canvasHeight: m.height,
    u: m.rem * m.dpr,
    one: Math.max(1, Math.round(m.dpr)),
    form: CELLS[form],
    dpr: m.dpr,
    rects: Array.from({ length: n }, (_, k) => g.cell(k)),
    read: (regions) => page.$eval(selector, readRegions, regions, colours),
    // The same read, the given frames after a click on the element at click: a drawing in motion.
    readAfter: (click, frames, regions) => page.$eval(selector, readRegions, regions, colours, click, frames),
  };
}

// A walk row's or stream's cell, as the tests read it: the value's band (the position below left
// out), the fill inside the border, and the border's first pixel.
export function nibbleRegions(g, k) {
  const r = g.rects[k];
  const inset = 3 * g.one;
  return [
    { x: r.x + inset, y: r.y + Math.round(0.25 * g.u), w: r.w - 2 * inset, h: Math.round(0.95 * g.u) },
    { x: r.x + inset, y: r.y + inset, w: 1, h: 1 },
    { x: r.x, y: r.y, w: 1, h: 1 },
  ];
}

// Reads every cell of a walk row or stream: { value: digest of the value's band, fill, border }.
export async function nibbleCells(g) {
  const read = await g.read(g.rects.flatMap((_, k) => nibbleRegions(g, k)));
  return g.rects.map((_, k) => ({ value: read[3 * k].hash, fill: read[3 * k + 1].first, border: read[3 * k + 2].first }));
}

// Whether the drawn values fall apart as the expected ones do: two cells look alike exactly when
// they should show the same text on the same fill. Returns the first pair that does not, or null.
export function unlikePair(cells, expected) {
  for (let i = 0; i < cells.length; ++i) {
    for (let j = i + 1; j < cells.length; ++j) {
      if ((cells[i].value === cells[j].value) !== (expected[i] === expected[j])) return [i, j];
    }
  }
  return null;
}

// A rotation cell's four pairs: [top high, top low, bottom high, bottom low], each "seam", "cross"
// or "stay" by the pixels of its fill.
export function pairRegions(g, j) {
  const r = g.rects[j];
  const cx = Math.round(r.x + r.w / 2);
  const w = Math.round(0.85 * g.u);
  const h = Math.round(0.5 * g.u);
  const at = (y) => r.y + Math.round(y * g.u) - (h >> 1);
  return [
    { x: cx - w, y: at(1.16), w, h }, { x: cx, y: at(1.16), w, h },
    { x: cx - w, y: at(2.92), w, h }, { x: cx, y: at(2.92), w, h },
  ];
}

export const pairKind = (read) => (read.count[COLOURS.seam] > 10 ? "seam" : read.count[COLOURS.cross] > 10 ? "cross" : "stay");

export async function rotationPairs(g) {
  const read = await g.read(g.rects.flatMap((_, j) => pairRegions(g, j)));
  return g.rects.map((_, j) => read.slice(4 * j, 4 * j + 4).map(pairKind));
}

// A rotation item's name read back: its position and the bits before and after the turn.
export function rotationName(name) {
  const m = /^Position (\d+): ([01]{2}) ([01]{2}) becomes ([01]{2}) ([01]{2}); /.exec(name);
  return m ? { k: Number(m[1]), before: parseInt(m[2] + m[3], 2), after: parseInt(m[4] + m[5], 2), afterBits: m[4] + m[5] } : null;
}

// The stage's ring as drawn, a cell each: its fill inside the border, the digest of its box's inside (the
// value), the ink of the triangle in the band above its right corner and of ≠ above its left one, the bar
// under a selected box, its corner's colour and the share of its top edge in the differing border's colour.
export async function ringCells(g) {
  const top = Math.round(g.form.top * g.u), bh = Math.round(1.35 * g.u), one = g.one, mark = Math.round(0.6 * g.u);
  const regions = g.rects.flatMap((r) => [
    { x: r.x + 3 * one, y: r.y + 3 * one, w: 1, h: 1 },
    { x: r.x + 3 * one, y: r.y + 3 * one, w: r.w - 6 * one, h: bh - 6 * one },
    { x: r.x + r.w - mark, y: r.y - top, w: mark, h: top },
    { x: r.x, y: r.y - top, w: mark, h: top },
    { x: r.x + one, y: r.y + bh + one, w: 1, h: 1 },
    { x: r.x, y: r.y, w: r.w, h: 1 },
  ]);
  const read = await g.read(regions);
  return g.rects.map((r, k) => {
    const [fill, inside, tri, ne, bar, edge] = read.slice(6 * k, 6 * k + 6);
    return { fill: fill.first, value: inside.hash, triangle: tri.count[COLOURS.ink], unequal: ne.count[COLOURS.differsInk], bar: bar.first, corner: edge.first,
      dashed: edge.count[COLOURS.differsInk] / r.w };
  });
}

// The stage's bytes as drawn: each box's fill inside the border, the digest of its value's band, and the
// share of its top edge in ink (a dashed border about half).
export async function byteCells(g) {
  const one = g.one;
  const read = await g.read(g.rects.flatMap((r) => [
    { x: r.x + 3 * one, y: r.y + 3 * one, w: 1, h: 1 },
    { x: r.x + 3 * one, y: r.y + Math.round(0.2 * g.u), w: r.w - 6 * one, h: Math.round(0.9 * g.u) },
    { x: r.x, y: r.y, w: r.w, h: 1 },
  ]));
  return g.rects.map((r, i) => ({ fill: read[3 * i].first, value: read[3 * i + 1].hash, inked: read[3 * i + 2].count[COLOURS.ink] / r.w }));
}

// The ring's buttons as a screen reader names them: "VALUE, position K[, changed][, differs in the flipped run]".
export const ringNames = (page) => page.$$eval("#ring button", (bs) => bs.map((b) => {
  const m = /^(\S+), position (\d+)(, changed)?(, differs in the flipped run)?$/.exec(b.getAttribute("aria-label")) || [];
  return { shown: m[1], k: Number(m[2]), changed: Boolean(m[3]), differs: Boolean(m[4]), pressed: b.getAttribute("aria-pressed") === "true" };
}));

// The stage's bytes as a screen reader hears them, item by item: "byte I: SHOWN[, differs in the flipped run]".
export const byteNames = (page) => page.$$eval("#stage-bytes [role=listitem]", (items) => items.map((e) => {
  const said = document.getElementById(e.getAttribute("aria-labelledby")).textContent;
  const m = /^byte (\d+): (.*?)(, differs in the flipped run)?$/.exec(said) || [];
  return { i: Number(m[1]), shown: m[2], differs: Boolean(m[3]) };
}));
