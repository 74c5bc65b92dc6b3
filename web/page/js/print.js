// What only print shows: every stage's bytes and ring in one table.
import { addView, state } from "./state.js";
import { stageTitle } from "./trace.js";
import { $, hex1, hex2 } from "./util.js";

function drawPrintStages(t) {
  let html = '<h2 id="print-stages-title">All stages</h2><table><tr><th scope="col">stage</th><th scope="col">bytes</th><th scope="col">ring, position 0 first</th></tr>';
  t.stages.forEach((s, i) => {
    html += '<tr><th scope="row">' + i + ": " + stageTitle(s) + "</th><td>|" + s.bytes.map(hex2).join("|") + "|</td><td>" + s.ring.map(hex1).join(" ") + "</td></tr>";
  });
  $("print-stages").innerHTML = html + "</table>";
}

// Drawn for print alone: on screen it is never seen, so a new run only marks it stale.
let stale = true;
addView({
  name: "print",
  mount() { window.addEventListener("beforeprint", () => { if (stale) { drawPrintStages(state.trace); stale = false; } }); },
  draw(changes) { if (changes.has("run")) stale = true; },
});
