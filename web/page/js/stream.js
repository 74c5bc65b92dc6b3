// A keystream stage's stream: the value XORed into every position, the
// nibble before the pass XOR the nibble after it.
import { addView, state } from "./state.js";
import { $, hex1 } from "./util.js";

function drawStream(t, i) {
  const box = $("stream");
  const s = t.stages[i];
  if (!s || s.kind !== "keystream") { box.innerHTML = ""; return; }
  const before = t.stages[i - 1].ring;
  let cells = "";
  s.ring.forEach((v, k) => {
    cells += '<span class="cell' + (k === state.k ? " current" : "") + '"><span class="v">' + (k === 0 ? "–" : hex1(before[k] ^ v)) + '</span><span class="pos">' + k + "</span></span>";
  });
  box.innerHTML = '<h3 id="stream-title">Stream value at each position <span class="hint">(nibble before XOR nibble after; position 0 takes none)</span></h3>' +
    '<div class="nibbles walkrow" role="group" aria-labelledby="stream-title">' + cells + "</div>";
}

addView({ name: "stream", element: "stream", draw() { drawStream(state.trace, state.stage); } });
