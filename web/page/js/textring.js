// The text's ring drawn as a ring: position 0 at the top, clockwise, the seam
// dashed; a ring of more than 40 nibbles winds on outwards.
import { predicting } from "./stage.js";
import { addView, state } from "./state.js";
import { differing } from "./trace.js";
import { $, hex1 } from "./util.js";

// Up to 40 nibbles make one round; a longer ring winds on outwards, round
// by round, so that every nibble keeps a readable label at any length.
function drawTextRing(s, changed, differs) {
  const svg = $("text-ring");
  const m = s.ring.length;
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
  s.ring.forEach((v, k) => {
    const [x, y] = place(k);
    const ch = changed.has(k);
    const df = differs && differs.has(k);
    const sel = state.k === k;
    html += '<circle cx="' + x.toFixed(1) + '" cy="' + y.toFixed(1) + '" r="' + size.toFixed(1) + '" fill="' + (sel ? "#0b5cad" : df ? "#f3c1d0" : ch ? "#ffd24d" : "#fff") +
      '" stroke="' + (ch || df ? "#1b1f24" : "#59616b") + '" stroke-width="' + (ch || df || sel ? 2.5 : 1) + '"' + (df ? ' stroke-dasharray="3 1.5"' : "") + "/>";
    html += '<text x="' + x.toFixed(1) + '" y="' + (y + size / 2.8).toFixed(1) + '" text-anchor="middle" font-size="' + (size * 1.05).toFixed(1) + '" fill="' + (sel ? "#fff" : "#1b1f24") +
      '" font-weight="' + (ch ? 700 : 400) + '">' + (hide ? "?" : hex1(v)) + "</text>";
    if (k % (m > 32 ? 8 : 4) === 0 || sel) {
      // Between two rounds when the ring winds, so a label never covers a nibble.
      const [lx, ly] = place(k, turns > 1 ? spacing / 2 : size + 9);
      html += '<text x="' + lx.toFixed(1) + '" y="' + (ly + 3.5).toFixed(1) + '" text-anchor="middle" font-size="10" fill="#59616b">' + k + "</text>";
    }
  });
  html += '<text x="' + c + '" y="' + c + '" text-anchor="middle" font-size="13" fill="#59616b">' + m + " nibbles</text>";
  html += '<text x="' + c + '" y="' + (c + 17) + '" text-anchor="middle" font-size="11" fill="#59616b">position 0 at the top, clockwise</text>';
  html += '<text x="' + c + '" y="' + (c + 32) + '" text-anchor="middle" font-size="11" fill="#a31515">dashed red: the seam</text>';
  svg.innerHTML = html;
  $("text-ring-title").textContent = "The ring drawn: " + m + " nibbles, position 0 (the low hex digit of byte 0) at the top and the positions clockwise" +
    (turns > 1 ? ", " + perTurn + " to a round, winding outwards" : "") + "; the seam, dashed, closes the ring from position " + (m - 1) + " back to 0" +
    (state.k !== null ? "; position " + state.k + " selected" : "") + ".";
}

addView({
  name: "text ring",
  element: "ring-drawn",
  draw() {
    const t = state.trace;
    if (!t.stages.length) {
      $("text-ring").textContent = "";
      $("text-ring-title").textContent = "No ring to draw: the console refused the line before the cipher ran.";
      return;
    }
    const s = t.stages[state.stage];
    drawTextRing(s, new Set(s.changed), differing(t, state.flipped && state.flipped.trace, state.stage));
  },
});
