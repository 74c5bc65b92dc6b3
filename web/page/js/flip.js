// Flip one bit and follow it: a second run of the module with the same key
// entered and line read, one bit flipped; every view marks what differs.
import { addView, state } from "./state.js";
import { bitShare, compute, differing, stageTitle } from "./trace.js";
import { $, encoder, hex1, hex2, hexOf, setAttr, setText } from "./util.js";

// The flip's words and table, and state.flipped: the second run, or null
// when nothing is flipped or the flip cannot be made.
let said = "";
export function flipRun() {
  const t = state.trace;
  state.flipped = null;
  const { what, bit } = state.flip;
  if (!what) { said = "Choose the text or the key, and a bit: every stage then marks the nibbles that differ from this run (≠)."; return; }
  if (t.stages.length === 0) { said = "No stages to compare: the console refused the line."; return; }
  const limit = what === "key" ? 40 : 8 * t.line.length;
  if (!Number.isInteger(bit) || bit < 0 || bit >= limit) { said = "Bit " + bit + " is out of range: the " + (what === "key" ? "key entered has bits 0 to 39." : "text has bits 0 to " + (limit - 1) + "."); return; }
  const entered = BigInt("0x" + t.keyEntered);
  const keyLine = (what === "key" ? entered ^ (1n << BigInt(bit)) : entered).toString(16).toUpperCase().padStart(10, "0");
  const line = Uint8Array.from(t.line);
  if (what === "text") line[bit >> 3] ^= 1 << (bit & 7);
  const f = compute(encoder.encode(keyLine), line);
  const byLine = f.line.length === line.length && f.line.every((b, j) => b === line[j]);
  if (!byLine || f.stages.length !== t.stages.length) {
    said = "This flip makes a byte the console reads as a line end (0a, or 0d at the end of the line), so the flipped run reads another line: choose another bit.";
    return;
  }
  state.flipped = { trace: f, keyLine, line };
  said = (what === "key" ? "Bit " + bit + " of the key entered: " + t.keyEntered + " becomes " + keyLine + "."
    : "Bit " + bit + " of the text is bit " + (bit & 7) + " of byte " + (bit >> 3) + ": " + hex2(t.line[bit >> 3]) + " becomes " + hex2(line[bit >> 3]) + ".") +
    " The flipped run reads the key line " + keyLine + " and the text " + hexOf(line) + "." + (what === "key" ? cycleWords(t, f) : "");
}

// What a flipped key does to the schedule: its key used, and the draws of the cycle that differ.
function cycleWords(t, f) {
  const cycle = (r) => "0 " + r.draws.map((d) => hex1(d.chosen)).join(" ");
  const apart = t.draws.flatMap((d, i) => (d.chosen !== f.draws[i].chosen ? [i + 1] : []));
  return " Its key used is " + f.keyUsed + " (this run's " + t.keyUsed + "), and its cycle " + cycle(f) + " (this run's " + cycle(t) + ") " +
    (apart.length ? "differs at " + (apart.length === 1 ? "draw " : "draws ") + apart.join(", ") + " of " + t.draws.length + "." : "is the same.");
}

function drawFlip() {
  const t = state.trace;
  $("flip-bit").max = String(state.flip.what === "key" ? 39 : Math.max(0, 8 * t.line.length - 1));
  $("flip-said").textContent = said;
  const table = $("flip-table");
  const f = state.flipped && state.flipped.trace;
  table.hidden = !f;
  $("flip").classList.toggle("on", Boolean(f));
  if (!f) return;
  // Made once a number of stages; an edit then changes the cells' texts and the bars' widths in place, parsing nothing.
  if (table.drawnRows !== t.stages.length) {
    let html = '<caption>What differs from the flipped run, stage by stage</caption><tbody><tr><th scope="col">stage</th><th scope="col">nibbles that differ</th><th scope="col">bits changed</th></tr>';
    for (let i = 0; i < t.stages.length; ++i) html += '<tr><th scope="row"></th><td></td><td> <span class="bar"></span></td></tr>';
    table.innerHTML = html + "</tbody>";
    table.drawnRows = t.stages.length;
  }
  const rows = table.tBodies[0].rows;
  t.stages.forEach((s, i) => {
    const d = differing(t, f, i);
    const share = (100 * bitShare(s.bytes, f.stages[i].bytes)).toFixed(1) + "%";
    const [name, differs, bits] = rows[i + 1].cells;
    setText(name, i + ": " + stageTitle(s));
    setText(differs, d.size + " of " + s.ring.length + (d.size ? ": " + Array.from(d).join(" ") : ""));
    if (bits.firstChild.nodeValue !== share + " ") bits.firstChild.nodeValue = share + " ";
    setAttr(bits.lastChild, "style", "width:" + share);
  });
}

addView({
  name: "flip",
  element: "flip",
  mount(page) {
    const changed = () => {
      state.flip = { what: $("flip-what").value, bit: Number($("flip-bit").value) };
      page.redraw(["flip"], true);
    };
    $("flip-what").addEventListener("change", changed);
    $("flip-bit").addEventListener("input", changed);
  },
  draw(changes) { if (changes.has("run") || changes.has("flip")) drawFlip(); },
});
