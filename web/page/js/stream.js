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
      '<div class="nibbles walkrow" role="group" aria-labelledby="stream-title"></div>';
  }
  patchList(box.lastChild, s.ring.length,
    (k) => '<span class="cell"><span class="v"></span><span class="pos">' + k + "</span></span>",
    (cell, k) => {
      setClass(cell, k === state.k ? "cell current" : "cell");
      setText(cell.firstChild, k === 0 ? "–" : hex1(before[k] ^ s.ring[k]));
    });
}

addView({ name: "stream", element: "stream", draw() { drawStream(state.trace, state.stage); } });
