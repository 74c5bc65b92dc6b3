// Everything about the selected position in one place: which nibbles the pass
// has done, which one is at work, its two neighbours, everything the step read
// and wrote, the table's row with the entry it used, the value before and after
// the 2-bit turn, a keystream pass's stream value, and with a flip on the
// flipped run's values beside this run's. A question Predict asks about the
// position keeps what it asks out of the step until it is answered.
import { CELLS, CellGrid, nibbleChrome, paintNibble } from "./cellgrid.js";
import { markTable } from "./schedule.js";
import { nibbleText } from "./stage.js";
import { addView, asked, state } from "./state.js";
import { stepsOf, walkOrder } from "./trace.js";
import { $, bin, hex1, hex2, setAttr, setHtml, setText } from "./util.js";

// hex always, as the tables show it; the bits beside it in the binary view
const hex = (v) => v.toString(16) + (state.view === "bin" ? " = " + bin(v, 4) : "");

// The step's rows: [name, value, the flipped run's value or undefined, a note].
function stepList(rows) {
  let html = '<dl class="step">';
  for (const [name, value, flipped, note] of rows) {
    html += "<dt>" + name + "</dt><dd>" + value + (note ? " " + note : "");
    if (flipped !== undefined) {
      const differs = flipped !== value;
      html += ' <span class="flipped' + (differs ? " differs" : "") + '">' + (differs ? "≠ " : "= ") + "flipped run: " + flipped + "</span>";
    }
    html += "</dd>";
  }
  return html + "</dl>";
}

// A small copy of the table's row beside the step, the entry used marked. The step's HTML holds only its
// place (ROW): the row is drawn apart, made once a table and its mark moved in place, as an edit moves it.
const ROW = "\u0001";
let rowWanted = null;
function rowCopy(name, table, used) {
  rowWanted = { name, table, used };
  return ROW;
}

function drawRow(box, want) {
  if (!want) { if (box.firstChild) box.textContent = ""; box.rowKey = null; return; }
  const { name, table, used } = want;
  const key = name + table.join(",");
  if (box.rowKey !== key || !box.firstChild) {
    let head = '<tr><th scope="row">x</th>';
    let row = '<tr><th scope="row">' + name + "[x]</th>";
    for (let x = 0; x < 16; ++x) {
      head += '<th scope="col">' + hex1(x) + "</th>";
      row += "<td>" + hex1(table[x]) + "</td>";
    }
    box.innerHTML = '<table class="row-copy"><caption></caption>' + head + "</tr>" + row + "</tr></table>";
    box.rowKey = key;
  }
  const t = box.firstChild;
  setText(t.caption, "The " + (name === "F" ? "forward" : "backward") + " table's row" + (used === null ? "" : ", the entry " + name + "[" + hex1(used) + "] marked"));
  for (const tr of t.rows) {
    for (let x = 0; x < 16; ++x) {
      const cell = tr.cells[x + 1];
      if (x === used) { setAttr(cell, "class", "used"); setAttr(cell, "aria-current", "true"); }
      else if (cell.hasAttribute("class")) { cell.removeAttribute("class"); cell.removeAttribute("aria-current"); }
    }
  }
}

const pairs = (v) => bin(v >> 2, 2) + " " + bin(v & 3, 2);

function drawInput(s, k) {
  return k === null ? '<p class="step">Select a nibble to see where it lives in the bytes.</p>'
    : '<p class="step">Position ' + k + " is the " + (k % 2 ? "high" : "low") + " hex digit of byte " + (k >> 1) + " (" + hex2(s.bytes[k >> 1]) + "): " + hex1(s.ring[k]) + ".</p>";
}

// A keystream position: the nibble before, the stream value, the XOR, and where the stream value comes from.
function drawKeystream(t, i, k, f) {
  const s = t.stages[i];
  const before = t.stages[i - 1].ring;
  const m = s.ring.length;
  if (k === null) return '<p class="step">Select a nibble, press Step or Play to follow the stream position by position.</p>';
  if (k === 0) {
    return '<p class="step">Position 0 holds ' + hex1(before[0]) + " and is never changed: its nibble starts the stream, s = F[" + hex1(before[0]) + "] XOR F[F[" + hex1(before[0]) +
      "]] = " + hex1(t.forward[before[0]]) + " XOR " + hex1(t.forward[t.forward[before[0]]]) + " at position " + (m - 1) + ".</p>" + rowCopy("F", t.forward, before[0]);
  }
  const stream = (run, j) => run.stages[i - 1].ring[j] ^ run.stages[i].ring[j];
  const fv = (fn) => (f ? fn(f) : undefined);
  const from = k === m - 1 ? "F[x0] XOR F[F[x0]] for the nibble x0 = " + hex1(before[0]) + " at position 0: " + hex1(t.forward[before[0]]) + " XOR " + hex1(t.forward[t.forward[before[0]]])
    : "the successor of position " + (k + 1) + "'s stream value: F[" + hex1(stream(t, k + 1)) + "]";
  const html = stepList([
    ["the nibble before the pass", hex(before[k]), fv((r) => hex(r.stages[i - 1].ring[k])), "(position " + k + ")"],
    ["the stream value s", hex(stream(t, k)), fv((r) => hex(stream(r, k))), "= " + from],
    // this run's nibble after the pass, and the flipped run's beside it when a bit is flipped
    ["the nibble XOR s, after the pass", ...[s, f && f.stages[i]].map((r) => (r ? (asked(i, k) ? "?" : "<strong>" + hex(r.ring[k]) + "</strong>") : undefined))],
  ]);
  return html + rowCopy("F", t.forward, k === m - 1 ? t.forward[before[0]] : stream(t, k + 1));
}

// A substitution pass: the walk row, the step's values, the row of its table, and the turn at this position.
function drawPass(t, i, k, f) {
  const s = t.stages[i];
  const steps = stepsOf(t, s);
  const fsteps = f ? stepsOf(f, f.stages[i]) : null;
  const m = s.ring.length;
  const before = t.stages[i - 1].ring;
  const inverse = s.kind === "inverse";
  // Positions done before k in the walk's order hold their new value; at the turn after a pass, all of them.
  const order = walkOrder(s, m);
  const at = k === null ? (state.phase === "turn" && !inverse ? m : -1) : order.indexOf(k);
  const start = inverse ? steps.map((st) => st.input) : before; // the walk starts from the turned ring in decryption
  const cells = [];
  const rank = [];
  order.forEach((j, r) => { rank[j] = r; });
  for (let j = 0; j < m; ++j) {
    const done = at >= 0 && rank[j] < at;
    const cls = ["cell", done ? "done" : "todo"];
    let value = done ? steps[j].out : start[j];
    if (j === k) { cls.push("current"); value = asked(i, k) ? "?" : steps[j].out; }
    if (k !== null && j === (k + m - 1) % m) cls.push("left");
    if (k !== null && j === (k + 1) % m) cls.push("right");
    cells.push([cls.join(" "), typeof value === "number" ? nibbleText(value) : value, j]);
  }
  const head = "<h3>" + (inverse ? "The inverse pass" : "The pass") + (k === null ? "" : " at position " + k) + "</h3>";
  let html = '<p class="small legend"><span class="key-done">done</span> <span class="key-current">at work</span> <span class="key-left">left: ' +
    (inverse ? "not yet restored" : "the previous output") + '</span> <span class="key-right">right: ' + (inverse ? "restored" : "not yet replaced") + "</span></p>";
  if (k === null) {
    if (state.phase === "turn") {
      html += '<p class="step">' + (inverse ? "Before the walk the whole ring turns left by 2 bits: the row above is the turned ring the walk starts from."
        : "Every position holds its new value (the row above); now the whole ring turns right by 2 bits, and that is stage " + i + "'s text.") + "</p>";
    } else {
      html += '<p class="step">Select a nibble, press Step or Play to walk the pass one position at a time.</p>';
    }
    markTable(null);
    return { head, cells, detail: html };
  }
  const st = steps[k];
  const fs = fsteps ? fsteps[k] : null;
  const fv = (fn) => (fs ? fn(fs) : undefined);
  const hide = asked(i, k);
  const result = hide ? "?" : "<strong>" + hex(st.out) + "</strong>";
  const fresult = fv((x) => (hide ? "?" : "<strong>" + hex(x.out) + "</strong>"));
  if (!inverse) {
    const next = steps[(k + 1) % m].out;
    const after = s.ring[k];
    const rows = [
      ["the nibble x", hex(st.input), fv((x) => hex(x.input)), "(position " + k + ")"],
      ["its right neighbour r", hex(st.right), fv((x) => hex(x.right)), "(position " + ((k + 1) % m) + (k === m - 1 ? ", replaced at the start of the pass, across the seam" : ", not yet replaced") + ")"],
      ["the previous output l", hex(st.left), fv((x) => hex(x.left)), "(position " + ((k + m - 1) % m) + (k === 0 ? ", across the seam, not yet replaced" : ", replaced one step ago") + ")"],
      ["the sum (r + (l XOR x)) mod 16", hide ? "?" : hex(st.index), fv((x) => (hide ? "?" : hex(x.index)))],
      ["the entry F[" + (hide ? "?" : st.index.toString(16)) + "]", hide ? "?" : hex(t.forward[st.index]), fv((x) => (hide ? "?" : hex(f.forward[x.index]))), hide ? "" : "(marked in the row beside and in the table)"],
      ["written into position " + k, result, fresult, hide ? "" : "(before the turn)"],
    ];
    if (!hide) {
      rows.push(["after the 2-bit turn, position " + k + " holds", "<strong>" + hex(after) + "</strong>", f ? "<strong>" + hex(f.stages[i].ring[k]) + "</strong>" : undefined,
        "(the ring's value, stage " + i + "): the high pair " + bin(st.out >> 2, 2) + " of " + hex1(st.out) + " moves down to its low pair, and the low pair " + bin(next & 3, 2) +
        " of position " + ((k + 1) % m) + "'s new value " + hex1(next) + (k === m - 1 ? ", across the seam," : "") + " comes up into its high pair: " + pairs(after)]);
    }
    html += stepList(rows) + rowCopy("F", t.forward, hide ? null : st.index);
    html += '<p class="sr">Encryption pass ' + st.pass + ", position " + k + ": left neighbour " + hex(st.left) + ", right neighbour " + hex(st.right) + ", the nibble " + hex(st.input) + (hide ? "" : "; the sum " + hex(st.index)) + ".</p>";
    markTable(hide ? null : { table: "F", x: st.index });
  } else {
    const prev = before[k];
    const prevLeft = before[(k + m - 1) % m];
    const rows = [
      ["before the 2-bit turn, position " + k + " held", hex(prev), f ? hex(f.stages[i - 1].ring[k]) : undefined, "(stage " + (i - 1) + ")"],
      ["the nibble y", hex(st.input), fv((x) => hex(x.input)), "(position " + k + ", after the rotation: the low pair " + bin(prev & 3, 2) + " of " + hex1(prev) +
        " moves up to its high pair, and the high pair " + bin(prevLeft >> 2, 2) + " of position " + ((k + m - 1) % m) + "'s " + hex1(prevLeft) + (k === 0 ? ", across the seam," : "") +
        " comes down into its low pair: " + pairs(st.input) + ")"],
      ["the entry B[" + st.index.toString(16) + "]", hide ? "?" : hex(t.backward[st.index]), fv((x) => (hide ? "?" : hex(f.backward[x.index]))),
        (hide ? "" : "(marked in the row beside and in the table): ") + "the sum encryption formed"],
      ["its right neighbour r", hex(st.right), fv((x) => hex(x.right)), "(position " + ((k + 1) % m) + (k === m - 1 ? ", across the seam, not yet restored" : ", restored one step ago") + ")"],
      ["its left neighbour l", hex(st.left), fv((x) => hex(x.left)), "(position " + ((k + m - 1) % m) + (k === 0 ? ", restored first, across the seam" : ", not yet restored") + ")"],
      ["l XOR ((B[y] − r) mod 16), restored into position " + k, result, fresult, hide ? "" : "(the ring's value, stage " + i + ")"],
    ];
    html += stepList(rows) + rowCopy("B", t.backward, hide ? null : st.index);
    markTable(hide ? null : { table: "B", x: st.index });
  }
  return { head, cells, detail: html };
}

let row = null;

function drawWalk(t, i) {
  const s = t.stages[i];
  const k = state.k;
  const f = state.flipped && state.flipped.trace;
  let drawn;
  if (s.kind === "input") drawn = { head: "", cells: [], detail: drawInput(s, k) };
  else if (s.kind === "keystream") drawn = { head: "", cells: [], detail: drawKeystream(t, i, k, f) };
  else drawn = drawPass(t, i, k, f);
  if (s.kind === "input" || s.kind === "keystream") markTable(null);
  const box = $("walk");
  if (box.children.length !== 3) {
    box.innerHTML = '<div class="walk-head"></div><canvas class="cells walkrow" aria-hidden="true"></canvas><div class="walk-detail"><div class="part"></div><div class="part"></div><div class="part"></div></div>';
    row = new CellGrid(box.children[1], CELLS.walk);
  }
  const [head, , detail] = box.children;
  setHtml(head, drawn.head);
  row.draw(drawn.cells.length, (ctx, r, j, dpr, rem) => paintNibble(ctx, r, drawn.cells[j], dpr, rem, "#fff", true), state.view === "bin" ? CELLS.walkBin : CELLS.walk,
    (j) => drawn.cells[j][0] + " " + drawn.cells[j][1], nibbleChrome);
  // Before the table's row, the row, after it.
  const [before, after = ""] = drawn.detail.split(ROW);
  setHtml(detail.children[0], before);
  drawRow(detail.children[1], drawn.detail.includes(ROW) ? rowWanted : null);
  setHtml(detail.children[2], after);
  // On, for print too, at a position and at the turn, which the row shows whole.
  box.classList.toggle("on", k !== null || state.phase === "turn");
}

addView({
  name: "walk",
  element: "walk",
  draw() {
    const t = state.trace;
    if (!t.stages.length) { $("walk").textContent = ""; $("walk").classList.remove("on"); markTable(null); return; }
    drawWalk(t, state.stage);
  },
  // Put off while far from the screen: the table's mark must not stay on a step no longer shown.
  away() { markTable(null); },
});
