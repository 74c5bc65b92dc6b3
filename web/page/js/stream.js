// A keystream stage's stream: the value XORed into every position, the
// nibble before the pass XOR the nibble after it, drawn on one canvas; a
// screen reader hears each position's sentence from a hidden element.
import { CELLS, CellGrid, paintNibble } from "./cellgrid.js";
import { addView, state } from "./state.js";
import { $, hex1, patchList, setText } from "./util.js";

let grid = null;

function drawStream(t, i) {
  const box = $("stream");
  const s = t.stages[i];
  if (!s || s.kind !== "keystream") { box.textContent = ""; grid = null; return; }
  const before = t.stages[i - 1].ring;
  if (!box.firstChild) {
    box.innerHTML = '<h3 id="stream-title">Stream value at each position <span class="hint">(nibble before XOR nibble after; position 0 takes none)</span></h3>' +
      '<div class="cell-names" role="list" aria-labelledby="stream-title"></div><canvas class="cells walkrow" aria-hidden="true"></canvas>';
    grid = new CellGrid(box.lastChild, CELLS.walk);
  }
  const m = s.ring.length;
  const stream = (k) => before[k] ^ s.ring[k];
  patchList(box.children[1], m,
    (k) => '<span class="cell" role="listitem" aria-labelledby="stream-said-' + k + '"><span class="sr" id="stream-said-' + k + '" hidden></span></span>',
    (cell, k) => {
      // By ear too: each cell's name says its position and what the stream put there.
      setText(cell.firstChild, k === 0 ? "position 0: no stream value" : "position " + k + ": stream value " + hex1(stream(k)) + ", " + hex1(before[k]) + " XOR " + hex1(stream(k)) + " = " + hex1(s.ring[k]));
    });
  grid.draw(m, (ctx, r, k, dpr, rem) => paintNibble(ctx, r, [k === state.k ? "current" : "", k === 0 ? "–" : hex1(stream(k)), k], dpr, rem, "#f7f1ff"), CELLS.walk,
    (k) => (k === state.k ? 16 : 0) + stream(k));
}

addView({ name: "stream", element: "stream", draw() { drawStream(state.trace, state.stage); } });
