// The page's wiring: the fields, the link, the module's run, the stage and
// the selected position, and the views told to redraw what changed.
import { parseHex, typedLineOf } from "./bytes.js";
import { computeDecrypt } from "./direction.js";
import { flipRun } from "./flip.js";
import { flipNote, linkOf, placeOfLink, readLink } from "./link.js";
import { turn } from "./rotation.js";
import { announceStage } from "./stage.js";
import { addView, currentInput, state, views } from "./state.js";
import { placesOf, indexOfPlace, stageStart, counterText } from "./timeline.js";
import { compute, stageTitle, traceOf } from "./trace.js";
import { $, encoder, hexOf } from "./util.js";

// ---- the views ---------------------------------------------------------------

// A view whose element is far from the screen is drawn in the next idle moment,
// or at once when it comes near; until then its changes wait here. An edit
// typed at the top thus redraws within its frame only the views in sight.
const skipped = {};
const pending = {};
const near = typeof IntersectionObserver === "function" ? new IntersectionObserver((entries) => {
  for (const e of entries) {
    skipped[e.target.id] = !e.isIntersecting;
    if (e.isIntersecting) drawPendingOf(e.target.id);
  }
}, { rootMargin: "300px 0px" }) : null;

function putOff(view, changes) {
  const wait = pending[view.name] || (pending[view.name] = new Set());
  for (const c of changes) wait.add(c);
}

function drawView(view, changes) {
  if (!view.draw) return;
  if (firstDraw && LATER.includes(view.name)) { putOff(view, changes); return; }
  if (view.element && skipped[view.element]) {
    putOff(view, changes);
    if (view.away) view.away(changes);
    drawSoon();
    return;
  }
  // What the view missed while it waited is drawn with this change.
  const wait = pending[view.name];
  delete pending[view.name];
  if (wait) {
    for (const c of changes) wait.add(c);
    wait.settled = changes.settled;
    view.draw(wait);
  } else {
    view.draw(changes);
  }
  heldDrawn();
}

// The page's start draws the views of its first screen only: the views
// below it at the page's top are drawn right after, a section a task (each
// task's own layout comes after it in one frame), while their sections stay
// out of layout (display: none: the first frame lays out the first screen
// alone), unseen and out of the accessibility tree, until every view in them
// is drawn.
const LATER_BY_SECTION = [["schedule"], ["stage", "walk", "rotation", "stream", "text ring", "flip", "print"]];
const LATER = LATER_BY_SECTION.flat();
// The search and the words, far below every view, wait with them: no view of theirs is drawn
// later, but the first frame need not lay them out.
const HELD = ["schedule", "stages", "search", "glossary"];
let firstDraw = false;
let held = false;

function drawLater(section = 0) {
  if (section >= LATER_BY_SECTION.length) { heldDrawn(); return; }
  drawWaiting((view) => LATER_BY_SECTION[section].includes(view.name), false);
  setTimeout(() => drawLater(section + 1), 0);
}

function heldDrawn() {
  if (!held || firstDraw || LATER.some((name) => pending[name])) return;
  held = false;
  for (const id of HELD) $(id).classList.remove("held");
  document.documentElement.dataset.drawn = "1";
}

// Tells every view what changed; settled: the change came from a link, a
// click or a key, not a keystroke in a field, so the live regions speak now.
export function redraw(kinds, settled) {
  const changes = new Set(kinds);
  changes.settled = Boolean(settled);
  if (changes.has("run") || changes.has("flip")) flipRun();
  for (const view of views) drawView(view, changes);
  writeFragment();
}

// A view put off is drawn once the frame is done, before it can be scrolled to, so that
// no view stays stale, for the eye or in the accessibility tree.
let soon = null;
function drawSoon() {
  if (soon !== null) return;
  const idle = window.requestIdleCallback || ((f) => setTimeout(f, 50));
  soon = idle(() => { soon = null; drawPending(); }, { timeout: 300 });
}

// The views that pick chooses and that wait, drawn with every change they missed.
function drawWaiting(pick, shown = true) {
  for (const view of views) {
    const wait = pending[view.name];
    if (!wait || !pick(view)) continue;
    delete pending[view.name];
    wait.settled = true;
    view.draw(wait);
  }
  if (shown) heldDrawn();
}

// Every view drawn that waits for the screen: print shows them all.
const drawPending = () => drawWaiting(() => true);
const drawPendingOf = (element) => drawWaiting((view) => view.element === element);

function watch(view) {
  if (near) near.observe($(view.element));
}

// ---- the fields and the link ---------------------------------------------------

function fillFields() {
  $("key").value = state.key;
  if (state.source === "hex") {
    if (document.activeElement !== $("hex")) $("hex").value = state.hexText;
  } else {
    $("hex").value = hexOf(state.bytes);
  }
  const typed = typedLineOf(state.bytes);
  if (document.activeElement !== $("line") || state.source !== "line") $("line").value = typed === null ? "" : typed;
  $("line").placeholder = typed === null ? "(these bytes are no typed line: see the hex field)" : "";
  $("view").value = state.view;
  $("flip-what").value = state.flip.what;
  $("flip-bit").value = String(state.flip.bit);
}

// The link is written once the redraw is done, in a task of its own: replaceState
// costs a trip to the browser, which a step need not wait for.
let fragmentDue = false;
function writeFragment() {
  if (fragmentDue) return;
  fragmentDue = true;
  setTimeout(() => {
    fragmentDue = false;
    // A flip the run could not make (out of range, or a line end) stays in the panel, not in the link.
    const fragment = linkOf(state.flipped || !state.flip.what ? state : { ...state, flip: { what: "", bit: 0 } });
    if (location.hash !== fragment) history.replaceState(null, "", fragment);
  }, 0);
}

function readFragment() {
  const link = readLink(location.hash);
  if (!link) return false;
  const v = link.values;
  for (const name of ["key", "bytes", "source", "hexText"]) if (name in v) state[name] = v[name];
  state.view = v.view;
  state.wish = { phase: "stage", stage: 0, k: null, draw: null };
  state.linkPlace = v.place || {};
  state.flip = v.flip;
  state.lesson = v.lesson;
  state.direction = v.direction;
  state.cipherText = v.cipherText;
  state.projector = v.projector;
  state.linkNotes = link.notes;
  return true;
}

// ---- the run ---------------------------------------------------------------------

// settled: the view came from a link or the page's start, not a keystroke.
function recompute(settled) {
  stopPlay();
  const t = state.direction === "decrypt" ? traceOf(computeDecrypt(encoder.encode(state.key), parseHex(state.cipherText).bytes))
    : compute(encoder.encode(state.key), state.bytes);
  state.trace = t;
  state.places = timelineOf(t);
  if (state.linkPlace) {
    const taken = placeOfLink(state.linkPlace, state.places, t.stages.length ? t.stages[0].ring.length : 0);
    if (taken.wish) state.wish = taken.wish;
    if (taken.note) state.linkNotes.push(taken.note);
    state.linkPlace = null;
    const flip = flipNote(state.flip, t.line.length);
    if (flip) state.linkNotes.push(flip);
  }
  // The place asked for stays asked for: a line too short for it now is shown at the nearest place, and
  // the place comes back once the line is long enough again.
  place(indexOfPlace(state.places, state.wish));
  redraw(["run"], settled);
  state.computed += 1;
  document.documentElement.dataset.computed = String(state.computed);
}

// The timeline hangs on the run's shape alone (the draws, each stage's kind and length), which an edit
// that keeps the line's length leaves as it was: its places are kept then (read only).
let timelineShape = "";
function timelineOf(t) {
  let shape = String(t.draws.length);
  for (const s of t.stages) shape += " " + s.kind + s.ring.length;
  if (shape === timelineShape && state.places) return state.places;
  timelineShape = shape;
  return placesOf(t);
}

// ---- moving through the run --------------------------------------------------------

// Stands on place i of the run's timeline, without drawing.
function place(i) {
  const p = state.places[i];
  state.at = p ? i : -1;
  state.phase = p ? p.phase : "stage";
  state.stage = p ? p.stage : 0;
  state.k = p ? p.k : null;
  state.draw = p ? p.draw : null;
  // A position selected in the line as read is a look at the ring, not a step of the run.
  const w = state.wish;
  if (p && p.phase === "stage" && p.stage === 0 && w.phase === "stage" && w.stage === 0 && w.k !== null && w.k < state.trace.stages[0].ring.length) state.k = w.k;
}

// Goes to place i (clamped) and draws it; false when i lies beyond the run's ends.
function moveTo(i, wishK) {
  const places = state.places;
  if (!places.length) return false;
  const to = Math.max(0, Math.min(i, places.length - 1));
  const moved = to === i;
  state.wish = { ...places[to] };
  if (wishK !== undefined) state.wish.k = wishK;
  place(to);
  redraw(["place"], true);
  if (state.phase === "turn") turn();
  return moved;
}

function goTo(i, focusStageBar) {
  const n = state.trace.stages.length;
  if (!n) return;
  // No stage stands before stage 0 or after the last: the place stays.
  if (i < 0 || i >= n) return;
  moveTo(stageStart(state.places, i));
  if (focusStageBar) focusStage();
}

// The stage a stage move goes to: the draws stand before stage 0, so forward from them is stage 0.
const stageBy = (delta) => (state.phase === "draw" && delta > 0 ? 0 : state.stage + delta);

function focusStage() {
  const b = document.querySelector('#timeline button[data-stage="' + state.stage + '"]');
  if (b) b.focus();
}

// Selecting a nibble is stepping to it; in the line as read it only points at it.
function select(k, focus) {
  const s = state.trace.stages[state.stage];
  if (s.kind === "input") {
    state.wish = { phase: "stage", stage: state.stage, k, draw: null };
    place(stageStart(state.places, state.stage));
    redraw(["place"], true);
  } else {
    moveTo(state.places.findIndex((p) => p.phase === "position" && p.stage === state.stage && p.k === k));
  }
  if (focus) {
    const b = document.querySelector('#ring button[data-k="' + k + '"]');
    if (b) b.focus();
  }
}

// One step on or back through the whole run; false at its ends.
function stepBy(delta) {
  if (state.at + delta < 0 || state.at + delta >= state.places.length) return false;
  return moveTo(state.at + delta);
}

// Milliseconds a step is shown while playing: the slider runs from half a step a second to sixty.
export function delayOf(value) {
  return 1000 / (0.5 * Math.pow(120, value / 100));
}

function speedSaid() {
  const perSecond = 1000 / delayOf(Number($("speed").value));
  $("speed-said").textContent = (perSecond < 10 ? perSecond.toFixed(1) : Math.round(perSecond)) + " steps a second";
}

function play() {
  if (state.playing) { stopPlay(); return; }
  if (!state.places.length) return;
  // Played to the end, Play starts the run again from its first step.
  const again = state.at >= state.places.length - 1;
  if (again) moveTo(0);
  $("play").textContent = "❚❚ Pause";
  $("play").setAttribute("aria-pressed", "true");
  const tick = () => {
    if (state.waiting) {
      stopPlay();
      $("announce").textContent = "Play waits for your answer to Predict's question: " + state.asking.ask;
      return;
    }
    if (state.at >= state.places.length - 1) { stopPlay(true); return; }
    moveTo(state.at + 1);
    // The turn is held longer, so that its motion can be followed.
    state.playing = setTimeout(tick, (state.phase === "turn" ? 2 : 1) * delayOf(Number($("speed").value)));
  };
  state.playing = setTimeout(tick, again ? delayOf(Number($("speed").value)) : 0);
}

// ended: Play reached the run's last step.
function stopPlay(ended) {
  if (!state.playing) return;
  clearTimeout(state.playing);
  state.playing = null;
  $("play").textContent = "▶ Play";
  $("play").setAttribute("aria-pressed", "false");
  if (ended) $("announce").textContent = "The run is over: " + counterText(state.at, state.places.length) + ", " + runEnd() + " Play starts it again.";
  else if (state.trace) announceStage(true);
}

// What the run's last step shows.
function runEnd() {
  const t = state.trace;
  if (!t.stages.length) return "the console refused the line after the key schedule.";
  const last = t.stages[t.stages.length - 1];
  const same = last.bytes.length === t.stages[0].bytes.length && last.bytes.every((b, j) => b === t.stages[0].bytes[j]);
  return "the " + stageTitle(last).replace(/^decryption: after the keystream pass$/, "recovered line") + (same ? " equals the line read." : " differs from the line read.");
}

// ---- the page's own events -----------------------------------------------------------

function fromFragment() {
  if (!readFragment()) return;
  fillFields();
  recompute(true);
}

// Links inside the page (the glossary, the skip links) move the focus and
// leave the fragment, which holds the view, as it is.
function followAnchor(e) {
  const a = e.target.closest && e.target.closest('a[href^="#"]');
  if (!a || a.getAttribute("href").includes("=")) return;
  const target = document.getElementById(a.getAttribute("href").slice(1));
  if (!target) return;
  e.preventDefault();
  if (!target.hasAttribute("tabindex")) target.tabIndex = -1;
  target.focus();
  target.scrollIntoView({ block: "start" });
}

// Arrow keys, Home and End move the focus and the selection together.
function roving(e, count, current, move) {
  const to = { ArrowLeft: current - 1, ArrowUp: current - 1, ArrowRight: current + 1, ArrowDown: current + 1, Home: 0, End: count - 1 }[e.key];
  if (to === undefined) return;
  e.preventDefault();
  e.stopPropagation();
  move(Math.max(0, Math.min(count - 1, to)));
}

// A user's edit: the link's notes are about the link, no longer on screen.
function userEdit() {
  state.linkNotes = [];
}

// What the views' mount() gets: the page's moves, for their own controls.
const page = { redraw, moveTo, goTo, select, stopPlay, recompute };

function wire() {
  $("key").addEventListener("input", () => { userEdit(); state.key = $("key").value; recompute(); });
  $("line").addEventListener("input", () => {
    userEdit();
    state.bytes = encoder.encode($("line").value);
    state.source = "line";
    $("hex").value = hexOf(state.bytes);
    recompute();
  });
  $("hex").addEventListener("input", () => {
    userEdit();
    state.hexText = $("hex").value;
    state.bytes = parseHex(state.hexText).bytes;
    state.source = "hex";
    const typed = typedLineOf(state.bytes);
    $("line").value = typed === null ? "" : typed;
    $("line").placeholder = typed === null ? "(these bytes are no typed line: see the hex field)" : "";
    recompute();
  });
  $("view").addEventListener("change", () => { state.view = $("view").value; redraw(["look"], true); });
  $("prev").addEventListener("click", () => goTo(stageBy(-1)));
  $("next").addEventListener("click", () => goTo(stageBy(1)));
  $("play").addEventListener("click", play);
  $("step-back").addEventListener("click", () => { stopPlay(); stepBy(-1); });
  $("step-on").addEventListener("click", () => { stopPlay(); stepBy(1); });
  $("timeline").addEventListener("click", (e) => {
    const b = e.target.closest("button[data-stage]");
    if (b) { stopPlay(); goTo(Number(b.dataset.stage), true); }
  });
  // The stage bar moves as everything else does: the arrows to the stage before or after in the run's
  // order, Home and End to the run's first and last step.
  $("timeline").addEventListener("keydown", (e) => {
    if (!e.target.closest("button[data-stage]")) return;
    const to = { ArrowLeft: -1, ArrowUp: -1, ArrowRight: 1, ArrowDown: 1 }[e.key];
    if (to === undefined && e.key !== "Home" && e.key !== "End") return;
    e.preventDefault();
    e.stopPropagation();
    stopPlay();
    if (e.key === "Home") moveTo(0);
    else if (e.key === "End") moveTo(state.places.length - 1);
    else goTo(stageBy(to));
    focusStage();
  });
  // The draws are one tab stop: the arrows step through them, and the run stands on the draw.
  $("draws").addEventListener("keydown", (e) => {
    const li = e.target.closest("li[data-draw]");
    if (!li) return;
    roving(e, state.trace.draws.length, Number(li.dataset.draw), (d) => {
      stopPlay();
      moveTo(state.places.findIndex((p) => p.phase === "draw" && p.draw === d));
      const to = document.querySelector('#draws li[data-draw="' + d + '"]');
      if (to) to.focus();
    });
  });
  $("scrub").addEventListener("input", () => { stopPlay(); moveTo(Number($("scrub").value) - 1); });
  $("speed").addEventListener("input", speedSaid);
  $("ring").addEventListener("click", (e) => {
    const b = e.target.closest("button[data-k]");
    if (b) { stopPlay(); select(Number(b.dataset.k), true); }
  });
  $("ring").addEventListener("keydown", (e) => {
    const b = e.target.closest("button[data-k]");
    if (!b) return;
    roving(e, state.trace.stages[state.stage].ring.length, Number(b.dataset.k), (k) => { stopPlay(); select(k, true); });
  });
  document.addEventListener("keydown", (e) => {
    const tag = e.target && e.target.tagName;
    // A checkbox has no keys of its own but Space: the run's keys work there too.
    const field = (tag === "INPUT" && e.target.type !== "checkbox") || tag === "SELECT" || tag === "TEXTAREA";
    if (field || e.altKey || e.ctrlKey || e.metaKey) return;
    if (e.key === "ArrowLeft") { stopPlay(); goTo(stageBy(-1)); e.preventDefault(); }
    else if (e.key === "ArrowRight") { stopPlay(); goTo(stageBy(1)); e.preventDefault(); }
    else if (e.key === ",") { stopPlay(); stepBy(-1); e.preventDefault(); }
    else if (e.key === ".") { stopPlay(); stepBy(1); e.preventDefault(); }
    else if (e.key === "Home") { stopPlay(); moveTo(0); e.preventDefault(); }
    else if (e.key === "End") { stopPlay(); moveTo(state.places.length - 1); e.preventDefault(); }
  });
  window.addEventListener("hashchange", fromFragment);
  window.addEventListener("beforeprint", drawPending);
  document.addEventListener("click", followAnchor);
}

function start() {
  readFragment();
  speedSaid();
  fillFields();
  wire();
  for (const view of views) {
    if (view.mount) view.mount(page);
    if (view.element) watch(view);
  }
  // A lesson brings its view into sight at once, so its page is drawn whole.
  firstDraw = held = !state.lesson;
  if (held) for (const id of HELD) $(id).classList.add("held");
  recompute(true);
  firstDraw = false;
  $("loading").textContent = "Ready.";
  // The views are shown once drawn, whole: the page never lays out nor shows a part of them.
  document.documentElement.classList.remove("loading");
  if (held) setTimeout(drawLater, 0);
  else document.documentElement.dataset.drawn = "1";
  // Milliseconds from navigation to the first screen's views drawn, for the benchmark.
  document.documentElement.dataset.readyMs = performance.now().toFixed(1);
  document.documentElement.dataset.ready = "1";
}

// The module calls start once it is compiled; other scripts reach the input here.
// Its wasm was compiled from the page's own bytes while the page was parsed
// (load.js); the instance is made from that compiled module, asynchronously.
window.Module = {
  onRuntimeInitialized: start,
  instantiateWasm(imports, receive) {
    window.nibringWasm.then((module) => WebAssembly.instantiate(module, imports).then((instance) => receive(instance, module)))
      .catch((e) => { $("loading").textContent = "The program's module did not load: " + e.message; });
    return {};
  },
};
window.nibringPage = { state, currentInput, addView };
