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

addView({ name: "print", draw(changes) { if (changes.has("run")) drawPrintStages(state.trace); } });
