// The page's one state, and the views that draw it. A view is registered once
// (addView) and told to redraw with the set of what changed; it reads the
// state and the trace from here and draws only its own element.
import { encoder } from "./util.js";

export const state = {
  key: "0123456789",
  bytes: encoder.encode("Nibbles!"),
  source: "line",   // which field the bytes came from: line or hex
  hexText: "",      // the hex field's own text when it is the source
  // The place on the run's timeline (timeline.js): places, the index at, and
  // the place itself, spelt out as phase, stage, k and draw.
  places: [],
  at: -1,
  phase: "stage",
  stage: 0,
  k: null,          // the ring position selected
  draw: null,       // the cycle's draw shown, in the phase "draw"
  wish: { phase: "stage", stage: 0, k: null, draw: null }, // the place asked for; kept while the run is too short for it
  view: "hex",
  linkNotes: [],    // what the link held that the page could not take as it was
  linkPlace: null,  // a link's step=, or stage= and nibble=, taken once the run is known
  trace: null,
  flip: { what: "", bit: 0 },
  flipped: null,    // { trace, keyLine, line } of the run with the bit flipped
  playing: null,    // the timer of the play button
  predict: false,
  waiting: false,   // predicting, a question here waits for its answer
  asking: null,     // that question (predict.js), whose answer the views hide
  direction: "encrypt", // or decrypt: the ciphertext typed is decrypted
  cipherText: "",   // the ciphertext field's own text
  lesson: null,     // the name of the lesson the link opened, kept in the link
  projector: false, // larger type, the transcript hidden
  computed: 0,
};

// What can change, as the views are told it:
//   run   a new run (the key or the line changed): everything is new
//   flip  the flipped run changed
//   place the stage or the selected position moved
//   look  how values are written (hex, binary, characters) or predict
export const views = [];

// view: { name, mount() once before the first draw, draw(changes) with the
// Set of what changed, element: the id of the element it draws into when the
// page may put off drawing it while it is far from the screen }.
export function addView(view) {
  views.push(view);
}

// The key line and the text line as a terminal sends them, newlines left out.
// Decrypting, the text is the recovered one, which the console encrypts back.
export function currentInput() {
  const decrypted = state.direction === "decrypt" && state.trace && state.trace.recovered;
  return { keyBytes: encoder.encode(state.key), lineBytes: Uint8Array.from(decrypted || state.bytes) };
}

// Whether the question waiting for its answer is about position k of stage i: the step hides what it asks.
export function asked(i, k) {
  const q = state.asking;
  return q !== null && !q.place.turn && q.place.stage === i && q.place.k === k;
}
