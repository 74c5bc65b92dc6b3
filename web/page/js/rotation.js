// The 2-bit turn as bits: every nibble's four bits before and after, the pair
// that crossed a nibble edge marked, and the pair that crossed the seam; and
// the turn in motion.
import { addView, state } from "./state.js";
import { stepsOf } from "./trace.js";
import { $, bin, patchList, setClass, setText } from "./util.js";

let drawnHead = "";

const pairWords = (v) => bin(v >> 2, 2) + " " + bin(v & 3, 2);

function drawRotation(t, i) {
  const box = $("rotation");
  // The turn's own step: the rotation is the step shown, and prints.
  box.classList.toggle("on", state.phase === "turn");
  // A new drawing stands still until turned; drawn late while the ring turns, it goes on turning.
  if (state.phase !== "turn") box.classList.remove("turning", "left");
  const s = t.stages[i];
  if (!s || (s.kind !== "pass" && s.kind !== "inverse")) { box.textContent = ""; drawnHead = ""; return; }
  const steps = stepsOf(t, s);
  const m = s.ring.length;
  const from = s.kind === "pass" ? steps.map((st) => st.out) : t.stages[i - 1].ring;
  const to = s.kind === "pass" ? s.ring : steps.map((st) => st.input);
  const right = s.kind === "pass";
  const head = "<h3>The 2-bit " + (right ? "right" : "left") + " rotation" + (right ? ", after the substitution" : ", before the walk") + "</h3>" +
    '<p><button type="button" id="turn">↻ Turn the ring</button> <span class="small">(the crossing pairs slide to where they land)</span></p>' +
    '<p class="small">The text as one number, the highest position at the left, each nibble as its two pairs of bits, ' + (right ? "before (top) and after (bottom) the turn: " +
      "every nibble's low pair (marked) crosses the nibble edge to the right, into the high pair of the position below it; the low pair of position 0 crosses the seam to position " + (m - 1) + " (marked red)."
      : "before (top) and after (bottom) the turn: every nibble's high pair (marked) crosses the nibble edge to the left, into the low pair of the position above it; the high pair of position " + (m - 1) + " crosses the seam to position 0 (marked red).") +
    '</p><div class="rotrow" role="list" aria-label="Each position\'s pairs of bits before and after the turn"></div>';
  if (head !== drawnHead) { box.innerHTML = head; drawnHead = head; }
  const cls = (cross, seam) => (cross ? (seam ? "seam" : "cross") : "stay");
  // Written as one number, the highest position at the left: a right turn moves every pair one place right.
  patchList(box.lastChild, m,
    (j) => '<span class="rot" role="listitem" aria-labelledby="rot-said-' + j + '"><span class="sr" id="rot-said-' + j + '" hidden></span><span class="pos" aria-hidden="true"></span><span class="bits" aria-hidden="true"><span></span><span></span></span>' +
      '<span class="arrow" aria-hidden="true">↓</span><span class="bits" aria-hidden="true"><span></span><span></span></span></span>',
    (rot, j) => {
      const k = m - 1 - j;
      // Right turn: the low pair of k leaves for k - 1 (the seam at k = 0); the high pair of k comes from k + 1.
      const seamFrom = right ? k === 0 : k === m - 1;
      const seamTo = right ? k === m - 1 : k === 0;
      setClass(rot, k === state.k ? "rot selected" : "rot");
      // By ear too: which pair leaves this nibble, and across what. The words are the item's name, held in a
      // hidden element: 160 sentences laid out at every edit would cost more than the rest of the view.
      const leaving = right ? bin(from[k] & 3, 2) : bin(from[k] >> 2, 2);
      const into = right ? (k + m - 1) % m : (k + 1) % m;
      setText(rot.children[0], "Position " + k + ": " + pairWords(from[k]) + " becomes " + pairWords(to[k]) + "; its " + (right ? "low" : "high") + " pair " + leaving +
        (seamFrom ? " crosses the seam" : " crosses the nibble edge") + " into position " + into + ".");
      setText(rot.children[1], String(k));
      const [top, bottom] = [rot.children[2], rot.children[4]];
      setText(top.children[0], bin(from[k] >> 2, 2));
      setText(top.children[1], bin(from[k] & 3, 2));
      setClass(top.children[0], cls(!right, seamFrom));
      setClass(top.children[1], cls(right, seamFrom));
      setText(bottom.children[0], bin(to[k] >> 2, 2));
      setText(bottom.children[1], bin(to[k] & 3, 2));
      setClass(bottom.children[0], cls(right, seamTo));
      setClass(bottom.children[1], cls(!right, seamTo));
    });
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
  // Put off while far from the screen, it still stops turning once the turn is passed.
  away() { if (state.phase !== "turn") $("rotation").classList.remove("turning", "left"); },
});
