// The lessons' list, one line each, and the projector mode: both kept in the
// link (lesson=NAME, projector=1). A lesson opened brings its view into sight.
import { LESSONS, lessonLink, lessonNamed } from "./lessons.js";
import { addView, state } from "./state.js";
import { $, esc, setAttr } from "./util.js";

// The element each lesson is about.
const VIEW_OF = { rotation: "rotation", stream: "stream", walk: "walk", flip: "flip", key: "key-shown", schedule: "draws", messages: "messages", transcript: "transcript" };

let shownFor = null; // the lesson whose view was last brought into sight

// The views above it are laid out only once near the screen, so the first
// scroll may leave it moved: it is scrolled again until it stays.
function bringIntoSight(view, tries) {
  const before = view.getBoundingClientRect().top;
  view.scrollIntoView({ block: "center" });
  if (tries > 0) requestAnimationFrame(() => requestAnimationFrame(() => { if (view.getBoundingClientRect().top !== before) bringIntoSight(view, tries - 1); }));
}

function drawLessons() {
  const lesson = state.lesson ? lessonNamed(state.lesson) : null;
  document.documentElement.classList.toggle("projector", state.projector);
  $("projector").checked = state.projector;
  $("lesson-now").textContent = lesson ? "Lesson: " + lesson.line + "." : "";
  $("lesson-end").hidden = !lesson;
  if (lesson) $("lesson-box").open = true;
  for (const a of document.querySelectorAll("#lesson-list a")) {
    const current = a.dataset.lesson === state.lesson;
    if (current) a.setAttribute("aria-current", "page");
    else a.removeAttribute("aria-current");
    // Written only when the projector changes it: an edit leaves the links as they were.
    setAttr(a, "href", lessonLink(lessonNamed(a.dataset.lesson), state.projector));
  }
  if (lesson && shownFor !== lesson.name) {
    shownFor = lesson.name;
    const view = $(VIEW_OF[lesson.view]);
    if (view) requestAnimationFrame(() => bringIntoSight(view, 4));
  }
  if (!lesson) shownFor = null;
}

addView({
  name: "lessons",
  mount(page) {
    const box = document.createElement("section");
    box.id = "lessons";
    box.setAttribute("aria-labelledby", "lessons-title");
    box.innerHTML = '<h2 id="lessons-title">Lessons</h2><details id="lesson-box"><summary>Prepared links, one line each</summary><ul id="lesson-list">' +
      LESSONS.map((l) => '<li><a data-lesson="' + esc(l.name) + '" href="' + lessonLink(l, false) + '">' + esc(l.line) + "</a></li>").join("") + "</ul></details>" +
      '<p class="controls"><span class="check"><input id="projector" type="checkbox"> <label for="projector">Projector mode: larger type, the transcript hidden</label></span> ' +
      '<span id="lesson-now" role="status"></span> <button type="button" id="lesson-end" hidden>End the lesson</button></p>';
    $("inputs").before(box);
    $("projector").addEventListener("change", () => { state.projector = $("projector").checked; page.redraw(["look"], true); });
    $("lesson-end").addEventListener("click", () => { state.lesson = null; page.redraw(["look"], true); });
  },
  // A lesson or the projector changes with a link (a run) or a click (a look), never with a step.
  draw(changes) { if (changes.has("run") || changes.has("look")) drawLessons(); },
});
