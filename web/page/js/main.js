// The page's wiring: the fields, the link, the module's run, the stage and
// the selected position, and the views told to redraw what changed.
import { parseHex, typedLineOf } from "./bytes.js";
import { flipRun } from "./flip.js";
import { linkNibble, linkOf, readLink } from "./link.js";
import { turn } from "./rotation.js";
import { announceStage } from "./stage.js";
import { addView, currentInput, hidden, state, views } from "./state.js";
import { compute, walkOrder } from "./trace.js";
import { $, encoder, hexOf } from "./util.js";

// ---- the views ---------------------------------------------------------------

// A view with an element far from the screen (content-visibility: auto skips
// it) is drawn once it comes near; until then its changes wait here.
const skipped = {};
const pending = {};

function drawView(view, changes) {
  if (!view.draw) return;
  if (view.element && skipped[view.element]) {
    const wait = pending[view.name] || (pending[view.name] = new Set());
    for (const c of changes) wait.add(c);
    if (view.away) view.away(changes);
    return;
  }
  delete pending[view.name];
  view.draw(changes);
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

function watch(view) {
  $(view.element).addEventListener("contentvisibilityautostatechange", (e) => {
    skipped[view.element] = e.skipped;
    const wait = pending[view.name];
    if (!e.skipped && wait) { delete pending[view.name]; wait.settled = true; view.draw(wait); }
  });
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

function writeFragment() {
  const fragment = linkOf(state);
  if (location.hash !== fragment) history.replaceState(null, "", fragment);
}

function readFragment() {
  const link = readLink(location.hash);
  if (!link) return false;
  const v = link.values;
  for (const name of ["key", "bytes", "source", "hexText"]) if (name in v) state[name] = v[name];
  state.stage = v.stage;
  state.view = v.view;
  state.k = null;
  state.linkNibble = v.nibble;
  state.flip = v.flip;
  state.linkNotes = link.notes;
  return true;
}

// ---- the run ---------------------------------------------------------------------

// settled: the view came from a link or the page's start, not a keystroke.
function recompute(settled) {
  stopPlay();
  const t = compute(encoder.encode(state.key), state.bytes);
  state.trace = t;
  state.stage = Math.max(0, Math.min(state.stage, t.stages.length - 1));
  if (state.linkNibble !== null && state.linkNibble !== undefined) {
    const taken = linkNibble(state.linkNibble, t.stages.length ? t.stages[0].ring.length : 0);
    state.k = taken.k;
    if (taken.note) state.linkNotes.push(taken.note);
    state.linkNibble = null;
  }
  if (state.k !== null && (!t.stages.length || state.k >= t.stages[0].ring.length)) state.k = null;
  state.revealed.clear();
  redraw(["run"], settled);
  state.computed += 1;
  document.documentElement.dataset.computed = String(state.computed);
}

// ---- moving through the run --------------------------------------------------------

function goTo(i, focusStageBar) {
  const last = state.trace.stages.length - 1;
  const to = Math.max(0, Math.min(i, last));
  if (to !== state.stage && !state.playing) state.k = null;
  state.stage = to;
  redraw(["place"], true);
  if (focusStageBar) {
    const b = document.querySelector('#timeline button[data-stage="' + to + '"]');
    if (b) b.focus();
  }
}

function select(k, focus) {
  state.k = k;
  redraw(["place"], true);
  if (focus) {
    const b = document.querySelector('#ring button[data-k="' + k + '"]');
    if (b) b.focus();
  }
}

// One position on in the pass's own order; false at the pass's end.
function stepBy(delta) {
  const t = state.trace;
  if (!t.stages.length) return false;
  const s = t.stages[state.stage];
  const order = walkOrder(s, s.ring.length);
  const at = state.k === null ? (delta > 0 ? -1 : order.length) : order.indexOf(state.k);
  const to = at + delta;
  if (to < 0 || to >= order.length) return false;
  select(order[to], false);
  return true;
}

function play() {
  if (state.playing) { stopPlay(); return; }
  const t = state.trace;
  if (!t.stages.length) return;
  $("play").textContent = "❚❚ Pause";
  $("play").setAttribute("aria-pressed", "true");
  const tick = () => {
    if (state.predict && state.k !== null && hidden(state.k)) { stopPlay(); return; }
    const kind = t.stages[state.stage].kind;
    const startsInverse = kind === "inverse" && state.k === null;
    if (kind === "input" || !stepBy(1)) {
      if (state.stage >= t.stages.length - 1) { stopPlay(); return; }
      if (kind === "pass" && !state.turned) { state.turned = true; turn(); state.playing = setTimeout(tick, 2 * Number($("speed").value)); return; }
      state.turned = false;
      state.k = null;
      goTo(state.stage + 1);
    } else if (startsInverse) {
      turn();
    }
    state.playing = setTimeout(tick, Number($("speed").value));
  };
  state.playing = setTimeout(tick, 0);
}

function stopPlay() {
  if (!state.playing) return;
  clearTimeout(state.playing);
  state.playing = null;
  $("play").textContent = "▶ Play";
  $("play").setAttribute("aria-pressed", "false");
  if (state.trace) announceStage(true);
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
const page = { redraw, goTo, select, stopPlay };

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
  $("prev").addEventListener("click", () => goTo(state.stage - 1));
  $("next").addEventListener("click", () => goTo(state.stage + 1));
  $("play").addEventListener("click", play);
  $("step-back").addEventListener("click", () => { stopPlay(); stepBy(-1); });
  $("step-on").addEventListener("click", () => { stopPlay(); stepBy(1); });
  $("predict").addEventListener("change", () => {
    state.predict = $("predict").checked;
    state.revealed.clear();
    redraw(["look"], true);
    $("score").textContent = state.predict ? "Predict: at a pass, select a position or press Step; type the new nibble before it is shown. Score for this visit: " +
      state.score.right + " of " + state.score.tried + " right." : "";
  });
  $("timeline").addEventListener("click", (e) => {
    const b = e.target.closest("button[data-stage]");
    if (b) { stopPlay(); goTo(Number(b.dataset.stage), true); }
  });
  $("timeline").addEventListener("keydown", (e) => {
    const b = e.target.closest("button[data-stage]");
    if (!b) return;
    // The stage bar's visual order: encryption 0..5, then decryption 10 down to 6.
    const order = Array.from(document.querySelectorAll("#timeline button")).map((x) => Number(x.dataset.stage));
    roving(e, order.length, order.indexOf(Number(b.dataset.stage)), (j) => { stopPlay(); goTo(order[j], true); });
  });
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
    if (tag === "INPUT" || tag === "SELECT" || tag === "TEXTAREA" || e.altKey || e.ctrlKey || e.metaKey) return;
    if (e.key === "ArrowLeft") { stopPlay(); goTo(state.stage - 1); e.preventDefault(); }
    else if (e.key === "ArrowRight") { stopPlay(); goTo(state.stage + 1); e.preventDefault(); }
    else if (e.key === ",") { stopPlay(); stepBy(-1); e.preventDefault(); }
    else if (e.key === ".") { stopPlay(); stepBy(1); e.preventDefault(); }
  });
  window.addEventListener("hashchange", fromFragment);
  document.addEventListener("click", followAnchor);
}

function start() {
  readFragment();
  fillFields();
  wire();
  for (const view of views) {
    if (view.mount) view.mount(page);
    if (view.element) watch(view);
  }
  recompute(true);
  $("loading").textContent = "Ready.";
  // Milliseconds from navigation to the first complete view, for the benchmark.
  document.documentElement.dataset.readyMs = performance.now().toFixed(1);
  document.documentElement.dataset.ready = "1";
}

// The module calls start once it is compiled; other scripts reach the input here.
window.Module = { onRuntimeInitialized: start };
window.nibringPage = { state, currentInput, addView };
