// The key schedule: the remainder digits with their radices and weights, the
// fifteen draws of the cycle, the cycle as a ring, and both tables.
import { addView, state } from "./state.js";
import { $, hex1, setAttr, svgEl } from "./util.js";

let drawnFor = null; // the key used the schedule shows: a new line leaves it as drawn
let looking = false;  // a draw is focused or pointed at

function drawSchedule(t) {
  $("key-used-decimal").innerHTML = "Key used " + t.keyUsed + " (hex) = " + t.keyUsedDecimal +
    " = the sum of each digit times its weight. The <a href=\"#g-radix\">radix</a> of digit i is the size of the pool it draws from.";
  let digits = "";
  for (let i = 0; i < 16; ++i) {
    digits += '<li><span class="d">digit ' + i + '</span> <span>radix ' + t.radices[i] + "</span> <span>weight " + t.weights[i] +
      '</span> <span class="v">value ' + hex1(t.remainder[i]) + "</span></li>";
  }
  $("digits").innerHTML = digits;

  let draws = "";
  let from = 0;
  t.draws.forEach((d) => {
    const what = d.digit < 14 ? "digit " + d.digit + " = " + hex1(t.remainder[d.digit]) + ": position " + d.pick + " of " + d.poolSize + " " : "the last candidate: ";
    const pool = d.pool.map((v, i) => (i === d.pick ? '<span class="chosen">' : "<span>") + hex1(v) + "</span>").join("");
    draws += '<li tabindex="-1" data-draw="' + d.digit + '" data-upto="' + (d.digit + 1) + '" title="after ' + hex1(from) + " comes " + hex1(d.chosen) + '">' + what +
      '<span class="pool">' + pool + "</span> ⇒ " + hex1(from) + " → " + hex1(d.chosen) + "</li>";
    from = d.chosen;
  });
  $("draws").innerHTML = draws;

  const ring = $("cycle-ring");
  ring.textContent = "";
  const cycle = [0].concat(t.cycle.slice(0, 15));
  const cx = 130, cy = 130, r = 105;
  ring.appendChild(svgEl("circle", { cx, cy, r, fill: "none", stroke: "#c9d0d8", "stroke-width": 2 }));
  cycle.forEach((v, i) => {
    const a = (2 * Math.PI * i) / 16 - Math.PI / 2;
    const x = cx + r * Math.cos(a), y = cy + r * Math.sin(a);
    const g = svgEl("g", { "data-place": String(i) });
    g.appendChild(svgEl("circle", { cx: x, cy: y, r: 13, fill: i === 0 ? "#0b5cad" : "#fff", stroke: "#0b5cad" }));
    g.appendChild(svgEl("text", { x, y: y + 5, "text-anchor": "middle", "font-size": 14, fill: i === 0 ? "#fff" : "#1b1f24" }, hex1(v)));
    ring.appendChild(g);
  });
  ring.appendChild(svgEl("text", { x: cx, y: cy + 5, "text-anchor": "middle", "font-size": 12, fill: "#59616b" }, "clockwise: F"));
  $("cycle-caption").innerHTML = "The key's cycle: 0 → " + t.cycle.map(hex1).join(" → ") +
    ". Clockwise is the forward table F (the <a href=\"#g-successor\">successor</a>), counter-clockwise the backward table B.";
  drawTables(t, null);
}

// The entry a step used ({ table: "F" or "B", x }) marked in the tables, or none.
export function markTable(used) {
  const old = document.querySelector("#tables td.used");
  const now = used && document.querySelector('#tables td[data-entry="' + used.table + used.x + '"]');
  if (old === now) return;
  if (old) { old.classList.remove("used"); old.removeAttribute("aria-current"); }
  if (now) { now.classList.add("used"); now.setAttribute("aria-current", "true"); }
}

// Both tables in two halves, so they never need sideways room; the entry a
// step used ({ table: "F" or "B", x }) is marked.
function drawTables(t, used) {
  let html = "";
  for (const half of [0, 8]) {
    html += '<table><caption class="sr">Forward and backward tables, x from ' + hex1(half) + " to " + hex1(half + 7) + '</caption><tr><th scope="col">x</th>';
    for (let x = half; x < half + 8; ++x) html += '<th scope="col">' + hex1(x) + "</th>";
    html += "</tr>";
    for (const [name, tab, which] of [["F[x]", t.forward, "F"], ["B[x]", t.backward, "B"]]) {
      html += '<tr><th scope="row">' + name + "</th>";
      for (let x = half; x < half + 8; ++x) {
        const mark = used && used.table === which && used.x === x;
        html += '<td data-entry="' + which + x + '"' + (mark ? ' class="used" aria-current="true"' : "") + ">" + hex1(tab[x]) + "</td>";
      }
      html += "</tr>";
    }
    html += "</table>";
  }
  $("tables").innerHTML = html;
}

// How much of the cycle the place on the run's timeline has built: all of it past the draws.
export const builtNow = () => (state.phase === "draw" ? state.draw + 1 : 16);

// The draws are one tab stop, the draw shown (or the first); the draw shown is marked.
export function markDraws() {
  document.querySelectorAll("#draws li[data-draw]").forEach((li) => {
    const d = Number(li.dataset.draw);
    const current = state.phase === "draw" && state.draw === d;
    setAttr(li, "tabindex", current || (state.phase !== "draw" && d === 0) ? "0" : "-1");
    if (li.classList.contains("current") !== current) li.classList.toggle("current", current);
    if (current) setAttr(li, "aria-current", "step");
    else if (li.hasAttribute("aria-current")) li.removeAttribute("aria-current");
  });
  // A draw pointed at or focused shows its own ring; asking the document for :hover would force a layout.
  if (!looking) showBuilt(builtNow());
}

// The cycle ring with only its first places drawn: the newest one marked.
export function showBuilt(places) {
  document.querySelectorAll("#cycle-ring g[data-place]").forEach((g) => {
    const i = Number(g.dataset.place);
    setAttr(g, "opacity", i <= places ? "1" : "0.15");
    setAttr(g.firstChild, "fill", i === 0 ? "#0b5cad" : i === places && places < 16 ? "#b8e0b0" : "#fff");
  });
}

addView({
  name: "schedule",
  mount() {
    const draws = $("draws");
    const built = (e) => { const li = e.target.closest("li[data-upto]"); if (li) { looking = true; showBuilt(Number(li.dataset.upto)); } };
    const done = () => { looking = false; showBuilt(builtNow()); };
    draws.addEventListener("focusin", built);
    draws.addEventListener("mouseover", built);
    draws.addEventListener("focusout", done);
    draws.addEventListener("mouseleave", done);
  },
  draw(changes) {
    const t = state.trace;
    if (changes.has("run") && t.keyUsed !== drawnFor) { drawSchedule(t); drawnFor = t.keyUsed; }
    markDraws();
  },
});
