// The step at the selected position: which nibbles the pass has done, which
// one is at work, its two neighbours, and everything the step read and wrote;
// the table entry it used is marked in the table. With predict on, the
// result waits for the learner's guess.
import { drawTables } from "./schedule.js";
import { nibbleText } from "./stage.js";
import { addView, hidden, state } from "./state.js";
import { stepsOf, walkOrder } from "./trace.js";
import { $, bin, hex1, hex2 } from "./util.js";

function drawWalk(t, i) {
  const box = $("walk");
  const s = t.stages[i];
  const steps = stepsOf(t, s);
  const m = s.ring.length;
  const before = t.stages[i - 1] ? t.stages[i - 1].ring : null;
  const k = state.k;
  if (s.kind === "input") {
    box.innerHTML = k === null ? '<p class="step">Select a nibble to see where it lives in the bytes.</p>'
      : '<p class="step">Position ' + k + " is the " + (k % 2 ? "high" : "low") + " hex digit of byte " + (k >> 1) + " (" + hex2(s.bytes[k >> 1]) + "): " + hex1(s.ring[k]) + ".</p>";
    drawTables(t, null);
    return;
  }
  if (s.kind === "keystream") {
    if (k === null) { box.innerHTML = '<p class="step">Select a nibble, press Step or Play to follow the stream position by position.</p>'; drawTables(t, null); return; }
    const x = before[k], y = s.ring[k];
    box.innerHTML = '<p class="step">' + (k === 0 ? "Position 0 holds " + hex1(x) + " and is never changed: its nibble starts the stream."
      : "Position " + k + ": the nibble " + hex1(x) + " XOR the stream value " + hex1(x ^ y) + " = " + hex1(y) + ".") + "</p>";
    drawTables(t, null);
    return;
  }
  const inverse = s.kind === "inverse";
  // Positions done before k in the walk's order hold their new value.
  const order = walkOrder(s, m);
  const at = k === null ? -1 : order.indexOf(k);
  const start = inverse ? steps.map((st) => st.input) : before; // the walk starts from the rotated ring in decryption
  let cells = "";
  for (let j = 0; j < m; ++j) {
    const done = at >= 0 && order.indexOf(j) < at;
    const cls = ["cell", done ? "done" : "todo"];
    let value = done ? steps[j].out : start[j];
    if (j === k) { cls.push("current"); value = hidden(k) ? "?" : steps[j].out; }
    if (k !== null && j === (k + m - 1) % m) cls.push("left");
    if (k !== null && j === (k + 1) % m) cls.push("right");
    cells += '<span class="' + cls.join(" ") + '"><span class="v">' + (typeof value === "number" ? nibbleText(value) : value) + '</span><span class="pos">' + j + "</span></span>";
  }
  let html = '<h3>' + (inverse ? "The inverse pass" : "The pass") + (k === null ? "" : " at position " + k) + '</h3><div class="nibbles walkrow' + (state.view === "bin" ? " bin" : "") + '" aria-hidden="true">' + cells + "</div>";
  html += '<p class="small legend"><span class="key-done">done</span> <span class="key-current">at work</span> <span class="key-left">left: ' +
    (inverse ? "not yet restored" : "the previous output") + '</span> <span class="key-right">right: ' + (inverse ? "restored" : "not yet replaced") + "</span></p>";
  if (k === null) {
    html += '<p class="step">Select a nibble, press Step or Play to walk the pass one position at a time.</p>';
    drawTables(t, null);
  } else {
    const { pass, left, right, input, index, out } = steps[k];
    // hex always, as the tables show it; the bits beside it in the binary view
    const hex = (v) => v.toString(16) + (state.view === "bin" ? " = " + bin(v, 4) : "");
    const result = hidden(k) ? predictForm(k) : "<strong>" + hex(out) + "</strong>";
    if (!inverse) {
      html += '<dl class="step"><dt>the nibble x</dt><dd>' + hex(input) + " (position " + k + ")</dd><dt>its right neighbour r</dt><dd>" + hex(right) + " (position " + ((k + 1) % m) +
        (k === m - 1 ? ", replaced at the start of the pass, across the seam" : ", not yet replaced") + ")</dd><dt>the previous output l</dt><dd>" + hex(left) + " (position " + ((k + m - 1) % m) +
        (k === 0 ? ", across the seam, not yet replaced" : ", replaced one step ago") + ")</dd><dt>the sum (r + (l XOR x)) mod 16</dt><dd>" + hex(index) +
        "</dd><dt>the entry F[" + index.toString(16) + "]</dt><dd>" + (hidden(k) ? "?" : hex(t.forward[index])) + " (marked in the table)</dd><dt>written into position " + k + "</dt><dd>" + result + "</dd></dl>";
      html += '<p class="sr">Encryption pass ' + pass + ", position " + k + ": left neighbour " + hex(left) + ", right neighbour " + hex(right) + ", the nibble " + hex(input) + "; the sum " + hex(index) + ".</p>";
      drawTables(t, hidden(k) ? null : { table: "F", x: index });
    } else {
      html += '<dl class="step"><dt>the nibble y</dt><dd>' + hex(input) + " (position " + k + ", after the rotation)</dd><dt>the entry B[" + index.toString(16) + "]</dt><dd>" + hex(t.backward[index]) +
        " (marked in the table): the sum encryption formed</dd><dt>its right neighbour r</dt><dd>" + hex(right) + " (position " + ((k + 1) % m) + (k === m - 1 ? ", across the seam, not yet restored" : ", restored one step ago") +
        ")</dd><dt>its left neighbour l</dt><dd>" + hex(left) + " (position " + ((k + m - 1) % m) + (k === 0 ? ", restored first, across the seam" : ", not yet restored") +
        ")</dd><dt>l XOR ((B[y] − r) mod 16), restored into position " + k + "</dt><dd>" + result + "</dd></dl>";
      drawTables(t, { table: "B", x: index });
    }
  }
  box.innerHTML = html;
}

function predictForm(k) {
  return '<span class="predict"><label for="guess">Your guess for position ' + k + ' (0 to f)</label> <input id="guess" type="text" maxlength="1" size="2" autocomplete="off"> ' +
    '<button type="button" id="guess-check">Check</button></span>';
}

// The guess typed for the selected position, scored and then shown.
function checkGuess(redraw) {
  const k = state.k;
  const st = stepsOf(state.trace, state.trace.stages[state.stage])[k];
  const guess = $("guess").value.trim().toLowerCase();
  if (!/^[0-9a-f]$/.test(guess)) { $("score").textContent = "Type one hex digit, 0 to f."; return; }
  const right = parseInt(guess, 16) === st.out;
  state.score.tried += 1;
  if (right) state.score.right += 1;
  state.revealed.add(state.stage + ":" + k);
  redraw(["look"]);
  const said = (right ? "Right: " : "Not quite: ") + "position " + k + " becomes " + hex1(st.out) + ". Score for this visit: " + state.score.right + " of " + state.score.tried + " right.";
  $("score").textContent = said;
  $("step-on").focus();
}

addView({
  name: "walk",
  element: "walk",
  mount(page) {
    $("walk").addEventListener("click", (e) => { if (e.target.id === "guess-check") checkGuess(page.redraw); });
    $("walk").addEventListener("keydown", (e) => { if (e.target.id === "guess" && e.key === "Enter") { e.preventDefault(); checkGuess(page.redraw); } });
  },
  draw() {
    const t = state.trace;
    if (!t.stages.length) { $("walk").textContent = ""; return; }
    drawWalk(t, state.stage);
  },
  // Put off while far from the screen: the table's mark must not stay on a step no longer shown.
  away() { drawTables(state.trace, null); },
});
