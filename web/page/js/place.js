// Where the learner stands on the run's timeline: the counter and the slider,
// and one sentence that says what this step is and, at a pass's end, what
// comes next.
import { addView, state } from "./state.js";
import { counterText } from "./timeline.js";
import { stageTitle } from "./trace.js";
import { $, hex1 } from "./util.js";

// What comes after place i, in words.
function next(places, i, t) {
  const p = places[i + 1];
  if (!p) return "";
  if (p.phase === "stage") return " Next: stage " + p.stage + ", " + stageTitle(t.stages[p.stage]) + ".";
  if (p.phase === "turn") return " Next: the whole ring turns " + (t.stages[p.stage].kind === "pass" ? "right" : "left") + " by 2 bits.";
  if (p.phase === "position") return " Next: position " + p.k + ".";
  return " Next: draw " + (p.draw + 1) + ".";
}

// What a stage's step says after naming the stage: whether the run ends there, and what comes next.
export function afterStage(t, places, i) {
  return (i === places.length - 1 ? " The run's last step." : "") + next(places, i, t);
}

export function placeWords(t, places, i) {
  const p = places[i];
  if (!p) return "";
  const n = t.draws.length;
  if (p.phase === "draw") {
    const d = t.draws[p.draw];
    const from = p.draw === 0 ? 0 : t.draws[p.draw - 1].chosen;
    const what = d.digit < 14 ? "digit " + d.digit + " of the key used is " + hex1(t.remainder[d.digit]) + ", so it takes candidate " + d.pick + " of the " + d.poolSize + " left"
      : "one candidate is left, and it is taken";
    // A refused line ends the run after the schedule: its last step says so.
    const refused = i === places.length - 1 && !t.stages.length ? " The run's last step: the console refused the line, so no stage follows." : "";
    return "Draw " + (p.draw + 1) + " of " + n + " of the cycle: " + what + ": after " + hex1(from) + " comes " + hex1(d.chosen) + "." +
      (p.draw === n - 1 ? " The cycle is closed: after " + hex1(d.chosen) + " comes 0 again." : "") + refused + next(places, i, t);
  }
  const s = t.stages[p.stage];
  const m = s.ring.length;
  if (p.phase === "stage") return "Stage " + p.stage + " of " + (t.stages.length - 1) + ": " + stageTitle(s) + "." + afterStage(t, places, i);
  if (p.phase === "turn") {
    return s.kind === "pass"
      ? "Pass " + s.pass + " is done at every position; now the whole ring turns right by 2 bits, and the text is stage " + p.stage + "." + next(places, i, t)
      : "Inverse pass " + s.pass + " starts: first the whole ring turns left by 2 bits, undoing encryption's turn; the walk then starts at position " + (m - 1) + "." + next(places, i, t);
  }
  const name = s.kind === "keystream" ? "the keystream pass" : (s.kind === "pass" ? "pass " : "inverse pass ") + s.pass;
  const lastOfPass = !places[i + 1] || places[i + 1].phase !== "position" || places[i + 1].stage !== p.stage;
  let said = "Position " + p.k + " of " + m + " in " + name + " (stage " + p.stage + ").";
  if (lastOfPass) {
    said += " The pass's last position." + (i === places.length - 1 ? " The run's last step: the line is recovered." : "");
    if (places[i + 1] && places[i + 1].phase === "turn") said += " Next: the whole ring turns right by 2 bits; that is stage " + p.stage + "'s text.";
    else if (places[i + 1]) said += next(places, i, t);
    return said;
  }
  return said + next(places, i, t);
}

function drawPlace() {
  const t = state.trace;
  const total = state.places.length;
  const scrub = $("scrub");
  scrub.max = String(Math.max(1, total));
  scrub.value = String(state.at + 1);
  scrub.disabled = total === 0;
  const counter = total ? counterText(state.at, total) : "no steps";
  $("counter").textContent = counter;
  scrub.setAttribute("aria-valuetext", counter);
  $("place-said").textContent = placeWords(t, state.places, state.at);
  // At the run's ends a step has nowhere to go, and says so the way the stage buttons do.
  $("step-back").setAttribute("aria-disabled", String(state.at <= 0));
  $("step-on").setAttribute("aria-disabled", String(state.at >= total - 1));
}

addView({ name: "place", draw: drawPlace });
