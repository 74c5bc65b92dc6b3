// A keystream stage's stream: the value XORed into every position, the
// nibble before the pass XOR the nibble after it.
import { addView, state } from "./state.js";
import { $, hex1, patchList, setClass, setText } from "./util.js";

function drawStream(t, i) {
  const box = $("stream");
  const s = t.stages[i];
  if (!s || s.kind !== "keystream") { box.textContent = ""; return; }
  const before = t.stages[i - 1].ring;
  if (!box.firstChild) {
    box.innerHTML = '<h3 id="stream-title">Stream value at each position <span class="hint">(nibble before XOR nibble after; position 0 takes none)</span></h3>' +
      '<div class="nibbles walkrow" role="list" aria-labelledby="stream-title"></div>';
  }
  patchList(box.lastChild, s.ring.length,
    (k) => '<span class="cell" role="listitem" aria-labelledby="stream-said-' + k + '"><span class="sr" id="stream-said-' + k + '" hidden></span><span class="v" aria-hidden="true"></span><span class="pos" aria-hidden="true">' + k + "</span></span>",
    (cell, k) => {
      setClass(cell, k === state.k ? "cell current" : "cell");
      const v = s.ring[k];
      // By ear too: each cell's name says its position and what the stream put there, from a hidden element, which needs no layout.
      setText(cell.children[0], k === 0 ? "position 0: no stream value" : "position " + k + ": stream value " + hex1(before[k] ^ v) + ", " + hex1(before[k]) + " XOR " + hex1(before[k] ^ v) + " = " + hex1(v));
      setText(cell.children[1], k === 0 ? "–" : hex1(before[k] ^ v));
    });
}

addView({ name: "stream", element: "stream", draw() { drawStream(state.trace, state.stage); } });
