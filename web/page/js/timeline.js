// One timeline through the whole run: every place a learner can stand on, in
// the order the run makes them. The cycle's fifteen draws, then every stage:
// the stage as a whole, then its positions in the pass's own order; an
// encryption pass ends with its 2-bit turn, an inverse pass starts with it.
import { walkOrder } from "./trace.js";
import { grouped } from "./util.js";

// A place: { phase, stage, k, draw }:
//   draw      the cycle's draw number draw (stage 0 shown)
//   stage     stage as a whole, no position
//   position  position k of stage's pass
//   turn      the 2-bit turn of stage's pass
export function placesOf(t) {
  const places = [];
  for (let d = 0; d < t.draws.length; ++d) places.push({ phase: "draw", stage: 0, k: null, draw: d });
  t.stages.forEach((s, i) => {
    places.push({ phase: "stage", stage: i, k: null, draw: null });
    if (s.kind === "input") return;
    const positions = walkOrder(s, s.ring.length).map((k) => ({ phase: "position", stage: i, k, draw: null }));
    const turn = { phase: "turn", stage: i, k: null, draw: null };
    if (s.kind === "inverse") places.push(turn);
    places.push(...positions);
    if (s.kind === "pass") places.push(turn);
  });
  return places;
}

const same = (a, b) => a.phase === b.phase && a.stage === b.stage && a.k === b.k && a.draw === b.draw;

// Where a wished-for place stands on this run's timeline: the place itself,
// else its stage as a whole (a position beyond a shorter ring), else the
// last place (a stage the run never reached).
export function indexOfPlace(places, wish) {
  if (!places.length) return -1;
  const exact = places.findIndex((p) => same(p, wish));
  if (exact >= 0) return exact;
  const stage = places.findIndex((p) => p.phase === "stage" && p.stage === wish.stage);
  if (stage >= 0 && wish.phase !== "draw") return stage;
  if (wish.phase === "draw") return Math.min(wish.draw, places.length - 1);
  return places.length - 1;
}

// The first place of stage i.
export const stageStart = (places, i) => places.findIndex((p) => p.phase === "stage" && p.stage === i);

// "step 37 of 1,120"
export const counterText = (at, total) => "step " + grouped(at + 1) + " of " + grouped(total);
