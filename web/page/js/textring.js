// The text's ring drawn as a ring: position 0 at the top, clockwise, the seam
// dashed; a ring of more than 40 nibbles winds on outwards.
import { predicting } from "./stage.js";
import { addView, state } from "./state.js";
import { differing } from "./trace.js";
import { $, hex1, setAttr, setText } from "./util.js";

// Up to 40 nibbles make one round; a longer ring winds on outwards, round
// by round, so that every nibble keeps a readable label at any length.
function drawTextRing(s, changed, differs) {
  const svg = $("text-ring");
  const m = s.ring.length;
  // The same length: the nibbles are where they were, and only their values and marks are redrawn.
  if (svg.dataset.m === String(m)) { repaint(svg, s, changed, differs); return; }
  svg.dataset.m = String(m);
  const perTurn = Math.min(m, 40);
  const turns = Math.ceil(m / perTurn);
  const r0 = 130, spacing = turns > 1 ? 34 : 0;
  const size = Math.min(13, (Math.PI * r0) / perTurn - 1.5);
  const c = r0 + spacing * turns + 34;
  svg.setAttribute("viewBox", "0 0 " + 2 * c + " " + 2 * c);
  svg.style.width = Math.round(2 * c * 1.1) + "px";
  const place = (k, out) => {
    const a = (2 * Math.PI * k) / perTurn - Math.PI / 2;
    const r = r0 + (spacing * k) / perTurn + (out || 0);
    return [c + r * Math.cos(a), c + r * Math.sin(a)];
  };
  let html = "";
  let path = "";
  for (let k = 0; k < m; ++k) { const [x, y] = place(k); path += (k ? "L" : "M") + x.toFixed(1) + " " + y.toFixed(1); }
  html += '<path d="' + path + '" fill="none" stroke="#c9d0d8" stroke-width="2"/>';
  // The seam: the ring closes from the last position back to position 0.
  const [sx, sy] = place(m - 1), [ex, ey] = place(0);
  html += '<line x1="' + sx.toFixed(1) + '" y1="' + sy.toFixed(1) + '" x2="' + ex.toFixed(1) + '" y2="' + ey.toFixed(1) + '" stroke="#a31515" stroke-width="2" stroke-dasharray="4 3"/>';
  const hide = predicting(s);
  // Between two rounds when the ring winds, so a label never covers a nibble.
  const labelAt = (k) => place(k, turns > 1 ? spacing / 2 : size + 9);
  s.ring.forEach((v, k) => {
    const [x, y] = place(k);
    const ch = changed.has(k);
    const df = differs && differs.has(k);
    html += '<circle data-k="' + k + '" cx="' + x.toFixed(1) + '" cy="' + y.toFixed(1) + '" r="' + size.toFixed(1) + '" fill="' + (df ? "#f3c1d0" : ch ? "#ffd24d" : "#fff") +
      '" stroke="' + (ch || df ? "#1b1f24" : "#59616b") + '" stroke-width="' + (ch || df ? 2.5 : 1) + '"' + (df ? ' stroke-dasharray="3 1.5"' : "") + "/>";
    html += '<text data-k="' + k + '" x="' + x.toFixed(1) + '" y="' + (y + size / 2.8).toFixed(1) + '" text-anchor="middle" font-size="' + (size * 1.05).toFixed(1) + '" fill="#1b1f24"' +
      ' font-weight="' + (ch ? 700 : 400) + '">' + (hide ? "?" : hex1(v)) + "</text>";
    if (k % (m > 32 ? 8 : 4) === 0) {
      const [lx, ly] = labelAt(k);
      html += '<text x="' + lx.toFixed(1) + '" y="' + (ly + 3.5).toFixed(1) + '" text-anchor="middle" font-size="10" fill="#59616b">' + k + "</text>";
    }
  });
  // The selected position's label, moved with the selection.
  html += '<text id="text-ring-selected" text-anchor="middle" font-size="10" fill="#59616b"></text>';
  labelOf = labelAt;
  html += '<text x="' + c + '" y="' + c + '" text-anchor="middle" font-size="13" fill="#59616b">' + m + " nibbles</text>";
  html += '<text x="' + c + '" y="' + (c + 17) + '" text-anchor="middle" font-size="11" fill="#59616b">position 0 at the top, clockwise</text>';
  html += '<text x="' + c + '" y="' + (c + 32) + '" text-anchor="middle" font-size="11" fill="#a31515">dashed red: the seam</text>';
  svg.innerHTML = html;
  marked = null;
  markSelected(s);
}

const looks = (ch, df) => ({ fill: df ? "#f3c1d0" : ch ? "#ffd24d" : "#fff", stroke: ch || df ? "#1b1f24" : "#59616b", width: ch || df ? "2.5" : "1" });

function repaint(svg, s, changed, differs) {
  const hide = predicting(s);
  if (marked !== null) unmark(svg, marked);
  marked = null;
  const circles = svg.querySelectorAll("circle[data-k]");
  const texts = svg.querySelectorAll("text[data-k]");
  s.ring.forEach((v, k) => {
    const ch = changed.has(k);
    const df = Boolean(differs && differs.has(k));
    const look = looks(ch, df);
    const c = circles[k];
    setAttr(c, "fill", look.fill);
    setAttr(c, "stroke", look.stroke);
    setAttr(c, "stroke-width", look.width);
    if (df) setAttr(c, "stroke-dasharray", "3 1.5");
    else if (c.hasAttribute("stroke-dasharray")) c.removeAttribute("stroke-dasharray");
    const t = texts[k];
    setText(t, hide ? "?" : hex1(v));
    setAttr(t, "font-weight", ch ? "700" : "400");
  });
  markSelected(s);
}

function unmark(svg, k) {
  const c = svg.querySelector('circle[data-k="' + k + '"]');
  const t = svg.querySelector('text[data-k="' + k + '"]');
  if (!c || !t) return;
  c.setAttribute("fill", c.dataset.fill);
  c.setAttribute("stroke-width", c.dataset.width);
  t.setAttribute("fill", "#1b1f24");
}

let labelOf = null; // where the drawn ring puts position k's label
let marked = null;  // the position drawn as selected

// The selection on the drawn ring: only the nibble it leaves and the one it comes to are redrawn.
function markSelected(s) {
  const svg = $("text-ring");
  if (marked !== null) unmark(svg, marked);
  marked = state.k;
  const c = marked === null ? null : svg.querySelector('circle[data-k="' + marked + '"]');
  const t = marked === null ? null : svg.querySelector('text[data-k="' + marked + '"]');
  if (c && t) {
    c.dataset.fill = c.getAttribute("fill");
    c.dataset.width = c.getAttribute("stroke-width");
    c.setAttribute("fill", "#0b5cad");
    c.setAttribute("stroke-width", "2.5");
    t.setAttribute("fill", "#fff");
  } else {
    marked = null;
  }
  const label = $("text-ring-selected");
  const m = s.ring.length;
  const perTurn = Math.min(m, 40);
  const turns = Math.ceil(m / perTurn);
  if (label) {
    const [lx, ly] = state.k === null ? [0, 0] : labelOf(state.k);
    label.setAttribute("x", lx.toFixed(1));
    label.setAttribute("y", (ly + 3.5).toFixed(1));
    label.textContent = state.k === null || state.k % (m > 32 ? 8 : 4) === 0 ? "" : String(state.k);
  }
  $("text-ring-title").textContent = "The ring drawn: " + m + " nibbles, position 0 (the low hex digit of byte 0) at the top and the positions clockwise" +
    (turns > 1 ? ", " + perTurn + " to a round, winding outwards" : "") + "; the seam, dashed, closes the ring from position " + (m - 1) + " back to 0" +
    (state.k !== null ? "; position " + state.k + " selected" : "") + ".";
}

let drawn = -1; // the stage the drawn ring shows

addView({
  name: "text ring",
  element: "ring-drawn",
  draw(changes) {
    const t = state.trace;
    if (!t.stages.length) {
      drawn = -1;
      $("text-ring").textContent = "";
      delete $("text-ring").dataset.m;
      $("text-ring-title").textContent = "No ring to draw: the console refused the line before the cipher ran.";
      return;
    }
    const s = t.stages[state.stage];
    // A step within the stage moves the selection only.
    if (changes.has("place") && changes.size === 1 && drawn === state.stage) { markSelected(s); return; }
    drawn = state.stage;
    drawTextRing(s, new Set(s.changed), differing(t, state.flipped && state.flipped.trace, state.stage));
  },
});
