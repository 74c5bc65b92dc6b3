// Lessons: prepared views of the page, one line each, opened by a link's
// lesson=NAME; and the projector mode, projector=1. A lesson only fills in
// the link's values: every value the link names itself wins over the
// lesson's, so a lesson's link can still be moved on.

// Each lesson's values are the link's own names and values; view names the
// panel the lesson is about, for the page to bring into sight.
export const LESSONS = [
  {
    name: "seam",
    line: "watch a bit cross the seam",
    values: { key: "0123456789", line: "Nibbles!", stage: "2", nibble: "0" },
    view: "rotation",
  },
  {
    name: "stream-undo",
    line: "why the stream pass undoes itself",
    values: { key: "0123456789", line: "Nibbles!", stage: "6", nibble: "15" },
    view: "stream",
  },
  {
    name: "chain",
    line: "how a pass chains each nibble to the one before it",
    values: { key: "0123456789", line: "Nibbles!", stage: "2", nibble: "5" },
    view: "walk",
  },
  {
    name: "walk-back",
    line: "how an inverse pass walks back down the ring",
    values: { key: "0123456789", line: "Nibbles!", stage: "7", nibble: "15" },
    view: "walk",
  },
  {
    name: "one-bit",
    line: "one flipped bit spreads through every stage",
    values: { key: "0123456789", line: "Nibbles!", stage: "5", flip: "text:3" },
    view: "flip",
  },
  {
    name: "key-bit",
    line: "one bit of the key: the cycle changes a little, the encrypted text a lot",
    values: { key: "0123456789", line: "Nibbles!", stage: "5", flip: "key:0" },
    view: "flip",
  },
  {
    name: "key-window",
    line: "why the key used differs from the key entered",
    values: { key: "0123456789", line: "Nibbles!", stage: "0" },
    view: "key",
  },
  {
    name: "cycle",
    line: "how the key's digits draw the cycle",
    values: { key: "0123456789", line: "Nibbles!", stage: "0" },
    view: "schedule",
  },
  {
    name: "decrypt",
    line: "decrypt a ciphertext back to its line",
    values: { key: "0123456789", cipher: "adcef1086282e048", stage: "6" },
    view: "walk",
  },
  {
    name: "too-short",
    line: "why a line of three bytes is refused",
    values: { key: "0123456789", line: "abc" },
    view: "messages",
  },
  {
    name: "hidden-characters",
    line: "control and invisible characters in the transcript",
    values: { key: "0123456789", hex: "4e1b5be2808b41e280ae6221" },
    view: "transcript",
  },
];

export const lessonNamed = (name) => LESSONS.find((l) => l.name === name) || null;

// The link's values with a lesson's filled in: params holds the link's own
// names and values (already decoded). Answers the merged values, the lesson
// (or null) and what the link held that could not be taken, in words.
export function withLesson(params) {
  const notes = [];
  const out = { ...params };
  let lesson = null;
  if ("lesson" in params) {
    lesson = lessonNamed(params.lesson);
    if (lesson === null) {
      notes.push("The link's lesson=" + params.lesson + " is no lesson (" + LESSONS.map((l) => l.name).join(", ") + "): the page opens without one.");
    } else {
      // A link's line, hex or ciphertext stands for the text, whichever the lesson uses.
      const TEXTS = ["line", "hex", "cipher"];
      const ownText = TEXTS.some((name) => name in params);
      for (const [name, value] of Object.entries(lesson.values)) {
        if (name in params || (TEXTS.includes(name) && ownText)) continue;
        out[name] = value;
      }
    }
    delete out.lesson;
  }
  return { values: out, lesson, notes };
}

// projector=1 is on, projector=0 or none off; anything else is named.
export function projectorOf(params) {
  if (!("projector" in params) || params.projector === "0") return { on: false, notes: [] };
  if (params.projector === "1") return { on: true, notes: [] };
  return { on: false, notes: ["The link's projector=" + params.projector + " is neither 1 (on) nor 0 (off): the projector mode stays off."] };
}

// The link's fragment for a lesson: its name, and the projector mode when on.
export function lessonLink(lesson, projector) {
  return "#lesson=" + encodeURIComponent(lesson.name) + (projector ? "&projector=1" : "");
}
