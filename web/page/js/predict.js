// Predict: with the box ticked, the page asks about the step shown a question
// of the kind chosen (or of every kind, mixed), hides that step's result
// until it is answered, and keeps the score for the visit. The questions come
// from training.js, made from the module's trace; at a draw of the cycle on
// the timeline the next draw is asked, at a pass's 2-bit turn the nibble after
// it. New question moves to a place of the kinds chosen drawn at random.
import { addView, state } from "./state.js";
import { KINDS, KIND_NAMES, checkAnswer, kindsAt, newScore, pickQuestion, questionAt, scoreWords, scored, turnStepPlace } from "./training.js";
import { $, esc, hex1 } from "./util.js";

const training = {
  kind: "mixed",
  asked: null, // the question asked, until the place moves
  answered: new Set(), // the questions answered, by questionKey
  score: newScore(),
  hint: false,
};

// A question by its kind and place: the turn's step asks again only what its position's step has not.
const keyOf = (kind, place) => kind + ":" + (place.draw !== undefined ? place.draw : place.stage + ":" + place.k);
const questionKey = (q) => keyOf(q.kind, q.place);
const kindsChosen = () => (training.kind === "mixed" ? KIND_NAMES : [training.kind]);

// The kind asked at a place: the one chosen, or with mixed one of those that
// fit there, the same one each time the place comes back. Mixed leaves the
// turn to the turn's own step: asked at a position, it would show outputs the
// walk has not written yet, the next positions' answers.
function kindAt(t, place) {
  const fits = kindsAt(t, place).filter((k) => kindsChosen().includes(k) && !(training.kind === "mixed" && k === "turn"));
  if (!fits.length) return null;
  return fits[(place.stage * 7 + place.k * 13) % fits.length];
}

function currentQuestion(t) {
  if (state.phase === "draw" && state.draw !== null) return kindsChosen().includes("draw") ? questionAt(t, "draw", { draw: state.draw }) : null;
  if (state.phase === "turn") return kindsChosen().includes("turn") ? questionAt(t, "turn", turnStepPlace(t, state.stage)) : null;
  if (!t.stages.length || state.k === null) return null;
  const place = { stage: state.stage, k: state.k };
  const kind = kindAt(t, place);
  return kind ? questionAt(t, kind, place) : null;
}

// Whether q waits for its answer: the views then hide what would give it away.
const open = (q) => q !== null && !training.answered.has(questionKey(q));

// A small copy of the table a question looks up, in two halves of eight.
function tableCopy(t, which) {
  const tab = which === "F" ? t.forward : t.backward;
  let html = "";
  for (const half of [0, 8]) {
    html += '<table class="copy"><caption class="sr">' + (which === "F" ? "Forward" : "Backward") + " table, x from " + hex1(half) + " to " + hex1(half + 7) +
      '</caption><tr><th scope="row">x</th>';
    for (let x = half; x < half + 8; ++x) html += '<th scope="col">' + hex1(x) + "</th>";
    html += '</tr><tr><th scope="row">' + which + "[x]</th>";
    for (let x = half; x < half + 8; ++x) html += "<td>" + hex1(tab[x]) + "</td>";
    html += "</tr></table>";
  }
  return '<div class="tables">' + html + "</div>";
}

function drawQuestion() {
  const t = state.trace;
  const box = $("training-question");
  const q = currentQuestion(t);
  training.asked = q;
  const asking = state.predict && open(q);
  state.waiting = asking; // Play stops here until it is answered
  state.asking = asking ? q : null;
  // The step's own views keep the answer out of sight while it is asked.
  for (const kind of KIND_NAMES) $("stages").classList.toggle("asking-" + kind, asking && q.kind === kind);
  document.body.classList.toggle("asking-draw", asking && q.kind === "draw");
  // At a pass's turn with nothing waiting, the turn itself is shown, the pass being done.
  $("stages").classList.toggle("turn-open", state.phase === "turn" && !asking);
  // The transcript holds every stage and the cycle: it waits too.
  document.body.classList.toggle("asking", asking);
  $("training-answer-row").hidden = !asking;
  if (q === null) {
    box.innerHTML = '<p class="small">' + (t.stages.length ? "No question of the kind chosen at this place: step to a " +
      (training.kind === "stream" ? "keystream pass" : training.kind === "draw" ? "draw of the cycle" : "pass") + ", select a position, or press New question." : "No stages: the console refused the line.") + "</p>";
    return;
  }
  let html = "<p><strong>" + esc(q.ask) + "</strong></p><dl class=\"givens\">";
  for (const g of q.givens) html += "<dt>" + esc(g.name) + "</dt><dd>" + hex1(g.value) + " <span class=\"small\">(" + esc(g.where) + ")</span></dd>";
  html += "</dl>";
  if (q.pool) html += '<p>The pool, from place 0: <span class="pool">' + q.pool.map((v) => "<span>" + hex1(v) + "</span>").join("") + "</span></p>";
  if (q.table) html += tableCopy(t, q.table);
  if (asking) html += '<p class="small">The transcript waits for your answer: it shows every stage.</p>';
  if (asking && training.hint) html += '<p class="hint-text">Hint: ' + esc(q.hint) + "</p>";
  if (!asking) html += '<p class="small">Answered: ' + hex1(q.answer) + ". " + esc(q.why) + "</p>";
  box.innerHTML = html;
}

function answer(page) {
  const q = training.asked;
  if (!q || !open(q)) return;
  const c = checkAnswer(q, $("training-answer").value);
  if (!c.taken) { $("training-said").textContent = c.said; return; }
  training.score = scored(training.score, c.right);
  training.answered.add(questionKey(q));
  training.hint = false;
  $("training-answer").value = "";
  $("training-said").textContent = c.said;
  $("score").textContent = scoreWords(training.score);
  page.redraw(["look"], true);
  $("training-next").focus();
}

// A question of the kinds chosen at a place drawn at random, one not yet
// answered while any is left: the page moves there on its timeline.
function next(page) {
  const q = pickQuestion(state.trace, kindsChosen(), Math.random, (kind, place) => training.answered.has(keyOf(kind, place)));
  training.hint = false;
  $("training-said").textContent = "";
  if (!q) { drawQuestion(); return; }
  training.answered.delete(questionKey(q));
  const p = q.place;
  const at = state.places.findIndex((x) => (p.draw !== undefined ? x.phase === "draw" && x.draw === p.draw : x.phase === "position" && x.stage === p.stage && x.k === p.k));
  page.stopPlay();
  page.moveTo(at);
  $("training-answer").focus();
}

addView({
  name: "predict",
  mount(page) {
    const panel = document.createElement("section");
    panel.id = "training";
    panel.hidden = true;
    panel.setAttribute("aria-labelledby", "training-title");
    panel.innerHTML = '<h3 id="training-title">Predict</h3><div class="controls"><label for="training-kind">Questions</label> <select id="training-kind">' +
      '<option value="mixed">mixed: every kind</option>' + KINDS.map((k) => '<option value="' + k.name + '">' + esc(k.label) + "</option>").join("") +
      '</select> <button type="button" id="training-next">New question ▶</button> <button type="button" id="training-reset">Reset the score</button></div>' +
      '<div id="training-question"></div><p id="training-answer-row" class="controls"><label for="training-answer">Your answer (one hex digit)</label> ' +
      '<input id="training-answer" type="text" size="3" maxlength="4" autocomplete="off" spellcheck="false"> <button type="button" id="training-check">Check</button> ' +
      '<button type="button" id="training-hint">Hint</button></p><p id="training-said" role="status" aria-live="polite"></p>';
    $("score").before(panel);
    $("predict").addEventListener("change", () => {
      state.predict = $("predict").checked;
      panel.hidden = !state.predict;
      $("score").textContent = state.predict ? scoreWords(training.score) : "";
      page.redraw(["look"], true);
    });
    $("training-kind").addEventListener("change", () => { training.kind = $("training-kind").value; training.hint = false; page.redraw(["look"], true); });
    $("training-next").addEventListener("click", () => next(page));
    $("training-reset").addEventListener("click", () => {
      training.score = newScore();
      training.answered.clear();
      $("training-said").textContent = "The score is reset.";
      $("score").textContent = scoreWords(training.score);
      page.redraw(["look"], true);
    });
    $("training-check").addEventListener("click", () => answer(page));
    $("training-answer").addEventListener("keydown", (e) => { if (e.key === "Enter") { e.preventDefault(); answer(page); } });
    $("training-hint").addEventListener("click", () => { training.hint = true; drawQuestion(); });
  },
  draw(changes) {
    if (changes.has("run")) training.answered.clear();
    // A verdict belongs to the question it answered: a new place starts without one.
    if (changes.has("place") || changes.has("run")) {
      training.hint = false;
      $("training-said").textContent = "";
    }
    if (!state.predict) {
      state.waiting = false;
      state.asking = null;
      for (const kind of KIND_NAMES) $("stages").classList.remove("asking-" + kind);
      document.body.classList.remove("asking-draw", "asking");
      return;
    }
    drawQuestion();
  },
});
