// The 2-bit turn as bits: every nibble's four bits before and after, the pair
// that crossed a nibble edge marked, and the pair that crossed the seam; and
// the turn in motion.
import { addView, state } from "./state.js";
import { stepsOf } from "./trace.js";
import { $, bin } from "./util.js";

function drawRotation(t, i) {
  const box = $("rotation");
  box.classList.remove("turning", "left"); // a new drawing stands still until turned
  const s = t.stages[i];
  if (!s || (s.kind !== "pass" && s.kind !== "inverse")) { box.innerHTML = ""; return; }
  const steps = stepsOf(t, s);
  const m = s.ring.length;
  const from = s.kind === "pass" ? steps.map((st) => st.out) : t.stages[i - 1].ring;
  const to = s.kind === "pass" ? s.ring : steps.map((st) => st.input);
  const right = s.kind === "pass";
  const pairs = (v, crossHigh, crossLow, seam) => {
    const hi = bin(v >> 2, 2), lo = bin(v & 3, 2);
    return '<span class="' + (crossHigh ? (seam ? "seam" : "cross") : "stay") + '">' + hi + '</span><span class="' + (crossLow ? (seam ? "seam" : "cross") : "stay") + '">' + lo + "</span>";
  };
  let rows = "";
  // Written as one number, the highest position at the left: a right turn moves every pair one place right.
  for (let k = m - 1; k >= 0; --k) {
    // Right turn: the low pair of k leaves for k - 1 (the seam at k = 0); the high pair of k comes from k + 1.
    const seamFrom = right ? k === 0 : k === m - 1;
    const seamTo = right ? k === m - 1 : k === 0;
    rows += '<span class="rot' + (k === state.k ? " selected" : "") + '"><span class="pos">' + k + '</span><span class="bits">' +
      pairs(from[k], !right, right, seamFrom) + '</span><span class="arrow">↓</span><span class="bits">' + pairs(to[k], right, !right, seamTo) + "</span></span>";
  }
  box.innerHTML = "<h3>The 2-bit " + (right ? "right" : "left") + " rotation" + (right ? ", after the substitution" : ", before the walk") + "</h3>" +
    '<p><button type="button" id="turn">↻ Turn the ring</button> <span class="small">(the crossing pairs slide to where they land)</span></p>' +
    '<p class="small">The text as one number, the highest position at the left, each nibble as its two pairs of bits, ' + (right ? "before (top) and after (bottom) the turn: " +
      "every nibble's low pair (marked) crosses the nibble edge to the right, into the high pair of the position below it; the low pair of position 0 crosses the seam to position " + (m - 1) + " (marked red)."
      : "before (top) and after (bottom) the turn: every nibble's high pair (marked) crosses the nibble edge to the left, into the low pair of the position above it; the high pair of position " + (m - 1) + " crosses the seam to position 0 (marked red).") +
    '</p><div class="rotrow">' + rows + "</div>";
}

// The turn in motion: the pairs that cross a nibble edge slide in from the
// nibble they left; the animation restarts each time.
export function turn() {
  const box = $("rotation");
  box.classList.remove("turning", "left");
  void box.offsetWidth;
  box.classList.toggle("left", state.trace.stages[state.stage].kind === "inverse");
  box.classList.add("turning");
}

addView({
  name: "rotation",
  element: "rotation",
  mount() { $("rotation").addEventListener("click", (e) => { if (e.target.id === "turn") turn(); }); },
  draw() { drawRotation(state.trace, state.stage); },
});
