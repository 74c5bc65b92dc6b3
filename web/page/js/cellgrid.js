// A row of fixed-size cells, wrapped to the view's width, drawn on one canvas:
// an edit repaints pixels instead of changing hundreds of nodes that need
// layout. The geometry is a pure function, which the tests share.

// Each view's cell in rem (gaps in CSS pixels): the sizes the cells had as boxes.
export const CELLS = {
  rotation: { w: 3.3, h: 3.65, top: 0, gap: 3, rowGap: 3 },
  walk: { w: 2.1, h: 2.35, top: 0.35, gap: 2, rowGap: 0 },
  walkBin: { w: 3.4, h: 2.35, top: 0.35, gap: 2, rowGap: 0 },
  ring: { w: 2.1, h: 2.05, top: 0.45, gap: 2, rowGap: 0 },
  ringBin: { w: 3.4, h: 2.05, top: 0.45, gap: 2, rowGap: 0 },
  bytes: { w: 2.1, h: 1.95, top: 0, gap: 2, rowGap: 2 },
  bytesBin: { w: 5.5, h: 1.95, top: 0, gap: 2, rowGap: 2 },
};

// Where each of n cells lands on a canvas `width` device pixels wide: whole
// device pixels, so that a label drawn twice is the same pixels twice.
export function gridLayout(n, width, form, rem, dpr) {
  const w = Math.round(form.w * rem * dpr);
  const h = Math.round(form.h * rem * dpr);
  const top = Math.round(form.top * rem * dpr);
  const gap = Math.round(form.gap * dpr);
  const pitchY = h + top + Math.round(form.rowGap * dpr);
  const cols = Math.max(1, Math.floor((width + gap) / (w + gap)));
  const rows = Math.ceil(n / cols);
  return {
    cols, rows, w, h,
    height: rows * pitchY,
    cell: (k) => ({ x: (k % cols) * (w + gap), y: top + Math.floor(k / cols) * pitchY, w, h }),
  };
}

export const FONT = 'ui-monospace, "DejaVu Sans Mono", monospace';

// Labels drawn once and copied, so that two cells showing the same text are
// the same pixels (measured as fast as fillText in place: docs/web.md). A
// style is looked up once a drawing, its labels by their text alone.
const styles = new Map();
export function labelStyle({ size, weight = 400, color, fill = null, underline = false }, dpr) {
  const key = [size, weight, color, fill, underline, dpr].join("|");
  let style = styles.get(key);
  if (!style) {
    if (styles.size > 64) styles.clear();
    style = { font: weight + " " + size * dpr + "px " + FONT, height: Math.ceil(size * dpr * 1.2), color, fill, underline, dpr, labels: new Map() };
    styles.set(key, style);
  }
  return style;
}

export function label(text, style) {
  let c = style.labels.get(text);
  if (c) return c;
  if (style.labels.size > 512) style.labels.clear();
  const width = Math.max(1, Math.ceil(measure(style.font, text)));
  c = drawnAside(width, style.height, (ctx) => {
    if (style.fill) { ctx.fillStyle = style.fill; ctx.fillRect(0, 0, width, style.height); }
    ctx.font = style.font;
    ctx.fillStyle = style.color;
    ctx.textBaseline = "middle";
    ctx.fillText(text, 0, style.height / 2);
    if (style.underline) ctx.fillRect(0, Math.round(style.height * 0.86), width, Math.max(1, Math.round(style.dpr)));
  });
  style.labels.set(text, c);
  return c;
}

// Text measured on one context kept aside, its font set only when another is asked.
let measurer = null;
let measuring = "";
export function measure(font, text) {
  if (!measurer) measurer = (typeof OffscreenCanvas === "function" ? new OffscreenCanvas(1, 1) : document.createElement("canvas")).getContext("2d");
  if (measuring !== font) { measurer.font = font; measuring = font; }
  return measurer.measureText(text).width;
}

// A picture drawn aside and kept as a bitmap where the browser has them: copying a bitmap costs less than
// copying a canvas, which is read back as a picture at each copy.
export function drawnAside(w, h, draw) {
  if (typeof OffscreenCanvas === "function") {
    const o = new OffscreenCanvas(w, h);
    draw(o.getContext("2d"));
    return o.transferToImageBitmap();
  }
  const c = document.createElement("canvas");
  c.width = w;
  c.height = h;
  draw(c.getContext("2d"));
  return c;
}

// A picture w by h drawn once by draw(ctx) on a canvas aside, kept in cache by key (at most limit of them),
// and copied from there: a cell's box, marks and value are then one drawImage.
export function picture(cache, key, w, h, draw, limit = 512) {
  let c = cache.get(key);
  if (!c) {
    if (cache.size > limit) cache.clear();
    c = drawnAside(w, h, draw);
    cache.set(key, c);
  }
  return c;
}

// A cell's box: its fill and a border of the widths given (bottom may be wider); dotted draws dashes.
export function box(ctx, r, fill, border, width, bottom = width, dotted = false) {
  ctx.fillStyle = border;
  if (!dotted) ctx.fillRect(r.x, r.y, r.w, r.h);
  else {
    const d = width * 1;
    for (let x = r.x; x < r.x + r.w; x += 2 * d) { ctx.fillRect(x, r.y, d, width); ctx.fillRect(x, r.y + r.h - bottom, d, bottom); }
    for (let y = r.y; y < r.y + r.h; y += 2 * d) { ctx.fillRect(r.x, y, width, d); ctx.fillRect(r.x + r.w - width, y, width, d); }
  }
  ctx.fillStyle = fill;
  ctx.fillRect(r.x + width, r.y + width, r.w - 2 * width, r.h - width - bottom);
}

// A nibble's cell of the walk row or the stream, as the boxes were: done, at work, and the neighbours' borders (left solid, right dotted, a thick bottom).
const WALK = { ink: "#1b1f24", muted: "#59616b", line: "#c9d0d8", done: "#e6efe3", current: "#0b5cad", left: "#2d6b22", right: "#7a4b00" };
let nibbleStyle = null;
function nibbleStyles(rem, dpr) {
  if (!nibbleStyle || nibbleStyle.rem !== rem || nibbleStyle.dpr !== dpr) {
    const v = (color) => labelStyle({ size: 0.85 * rem, color }, dpr);
    const p = (color) => labelStyle({ size: 0.62 * rem, color }, dpr);
    nibbleStyle = { rem, dpr, faces: new Map(), value: v(WALK.ink), valueAtWork: v("#fff"), pos: p(WALK.muted), posAtWork: p("#fff") };
  }
  return nibbleStyle;
}

// A nibble cell's position, as a grid's chrome: drawn once a shape, under the cells painted with chromed.
export function nibbleChrome(ctx, r, k, dpr, rem) {
  const pos = label(String(k), nibbleStyles(rem, dpr).pos);
  ctx.drawImage(pos, Math.round(r.x + r.w / 2 - pos.width / 2), Math.round(r.y + 1.62 * rem * dpr) - (pos.height >> 1));
}

// chromed: the grid's chrome (nibbleChrome) lies under the cell already, so that the cell's picture goes under
// its position (destination-over: the same pixels as the position drawn over it) in one copy; a cell at work,
// whose position is white, is drawn whole over a clear.
export function paintNibble(ctx, r, [cls, text, k], dpr, rem, fill = "#fff", chromed = false) {
  const st = nibbleStyles(rem, dpr);
  const current = cls.includes("current");
  if (chromed && current) ctx.clearRect(r.x, r.y, r.w, r.h);
  // The cell's box and value are one picture, drawn once a look and copied (a cell's corner is on whole device pixels).
  const key = cls + "|" + text + "|" + fill + "|" + r.w + "|" + r.h;
  const face = picture(st.faces, key, r.w, r.h, (f) => {
    const at = { x: 0, y: 0, w: r.w, h: r.h };
    const one = Math.max(1, Math.round(dpr));
    const has = (c) => cls.includes(c);
    const back = current ? WALK.current : has("done") ? WALK.done : fill;
    if (has("right")) box(f, at, back, WALK.right, 2 * one, 5 * one, true);
    else if (has("left")) box(f, at, back, WALK.left, 2 * one, 5 * one);
    else if (current) box(f, at, back, WALK.ink, 2 * one);
    else box(f, at, back, WALK.line, one);
    const v = label(text, current ? st.valueAtWork : st.value);
    f.drawImage(v, Math.round(r.w / 2 - v.width / 2), Math.round(0.72 * rem * dpr) - (v.height >> 1));
  });
  if (chromed && !current) {
    ctx.globalCompositeOperation = "destination-over";
    ctx.drawImage(face, r.x, r.y);
    ctx.globalCompositeOperation = "source-over";
    return;
  }
  ctx.drawImage(face, r.x, r.y);
  const cx = r.x + r.w / 2;
  const pos = label(String(k), current ? st.posAtWork : st.pos);
  ctx.drawImage(pos, Math.round(cx - pos.width / 2), Math.round(r.y + 1.62 * rem * dpr) - (pos.height >> 1));
}

// Calls back whenever the screen's pixel ratio changes (the window moved to another screen, a zoom): the
// canvas's CSS size may stay as it was, so no size observer says so. A query of the ratio now, asked again at
// each change.
const ratioWatchers = [];
let ratioQuery = null;
export function onPixelRatio(callback) {
  ratioWatchers.push(callback);
  if (ratioQuery) return;
  const arm = () => {
    ratioQuery = matchMedia("(resolution: " + devicePixelRatio + "dppx)");
    ratioQuery.addEventListener("change", () => { arm(); for (const f of ratioWatchers) f(); }, { once: true });
  };
  arm();
}

// One canvas per view: paint(ctx, rect, k, dpr) draws cell k. The width comes
// from a ResizeObserver (read once from the layout when the canvas is new), so a
// redraw never forces a layout; a change of width redraws in the next frame.
export class CellGrid {
  constructor(canvas, form) {
    this.canvas = canvas;
    this.form = form;
    this.width = 0;
    this.n = 0;
    this.paint = null;
    this.rem = 0;
    // placed(layout, dpr, rem), when set, is told each new shape of the grid: what lies over the cells goes there.
    this.placed = null;
    new ResizeObserver((entries) => {
      const e = entries[entries.length - 1];
      // The device pixels exactly where the browser says so; an emulated ratio is left out of that figure.
      const css = Math.round(e.contentRect.width * devicePixelRatio);
      const exact = e.devicePixelContentBoxSize ? e.devicePixelContentBoxSize[0].inlineSize : css;
      const d = Math.abs(exact - css) <= 1 ? exact : css;
      // Not in the observer's own callback: the new height would be a change it cannot report.
      if (this.resized(d)) requestAnimationFrame(() => this.redraw());
    }).observe(canvas);
    onPixelRatio(() => { if (this.resized(Math.round(this.canvas.clientWidth * devicePixelRatio))) this.redraw(); });
  }

  // Takes a new width in device pixels; false when it is none or the same.
  resized(d) {
    if (!d || d === this.width) return false;
    this.width = d;
    this.rem = 0;
    return true;
  }

  // key(k), when given, says what cell k shows: a redraw at the same width paints only the cells whose key changed.
  // chrome(ctx, rect, k, dpr, rem), when given, draws what a cell shows whatever its values (its box, its
  // position): drawn once a shape on a canvas aside, and copied under the cells in one drawImage.
  draw(n, paint, form = this.form, key = null, chrome = null) {
    this.n = n;
    this.paint = paint;
    this.form = form;
    this.key = key;
    if (chrome !== this.chrome) this.chromeShape = "";
    this.chrome = chrome;
    this.redraw(Boolean(key));
  }

  chromeFor(g, shape, dpr, rem) {
    if (!this.chrome) return null;
    if (this.chromeShape !== shape) {
      const c = this.chromeCanvas || (this.chromeCanvas = document.createElement("canvas"));
      c.width = this.width;
      c.height = Math.max(1, g.height);
      const ctx = c.getContext("2d");
      for (let k = 0; k < this.n; ++k) this.chrome(ctx, g.cell(k), k, dpr, rem);
      this.chromeShape = shape;
    }
    return this.chromeCanvas;
  }

  redraw(changedOnly = false) {
    const c = this.canvas;
    if (!this.paint || !c.isConnected) return;
    const dpr = devicePixelRatio || 1;
    if (!this.width) this.width = Math.round(c.clientWidth * dpr);
    if (!this.width) return;
    // The root's type size, read again only with a new width or a new class of the root (the projector's larger type).
    const root = document.documentElement;
    if (!this.rem || root.className !== this.rootClass) {
      this.rem = parseFloat(getComputedStyle(root).fontSize) || 16;
      this.rootClass = root.className;
    }
    const rem = this.rem;
    const g = gridLayout(this.n, this.width, this.form, rem, dpr);
    const shape = [this.n, this.width, this.form.w, rem, dpr].join(" ");
    const keys = this.key ? Array.from({ length: this.n }, (_, k) => this.key(k)) : null;
    const ctx = c.getContext("2d");
    const chrome = this.chromeFor(g, shape, dpr, rem);
    // Cell by cell while few changed (a step); once most did (an edit), the whole canvas is cheaper: a clear
    // and the chrome for all, where each cell would take its own.
    let changed = Infinity;
    if (changedOnly && keys && this.keys && shape === this.shape) {
      changed = 0;
      for (let k = 0; k < this.n; ++k) if (keys[k] !== this.keys[k]) ++changed;
    }
    if (2 * changed <= this.n) {
      for (let k = 0; k < this.n; ++k) {
        if (keys[k] === this.keys[k]) continue;
        const r = g.cell(k);
        ctx.clearRect(r.x, r.y, r.w, r.h);
        if (chrome) ctx.drawImage(chrome, r.x, r.y, r.w, r.h, r.x, r.y, r.w, r.h);
        this.paint(ctx, r, k, dpr, rem);
      }
    } else {
      if (c.width !== this.width) c.width = this.width;
      if (c.height !== Math.max(1, g.height)) c.height = Math.max(1, g.height);
      ctx.clearRect(0, 0, c.width, c.height);
      if (chrome) ctx.drawImage(chrome, 0, 0);
      for (let k = 0; k < this.n; ++k) this.paint(ctx, g.cell(k), k, dpr, rem);
    }
    if (this.placed && shape !== this.shape) this.placed(g, dpr, rem);
    this.keys = keys;
    this.shape = shape;
  }
}
