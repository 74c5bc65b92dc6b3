// The link: the whole view in the URL fragment, read and written. Every value
// is read strictly; each one not taken as it stands is named in a note.
import { parseHex, typedLineOf } from "./bytes.js";
import { projectorOf, withLesson } from "./lessons.js";
import { encoder, hex2, hexOf, quote } from "./util.js";

const NAMES = ["lesson", "projector", "key", "line", "hex", "cipher", "step", "stage", "nibble", "view", "flip"];
// A count as a link writes it: decimal digits, no sign, no leading zero, no exponent.
const COUNT = /^(0|[1-9][0-9]{0,8})$/;

// The fragment for a view: { lesson, projector, key, bytes, source, direction, cipherText, at (0-based place), view, flip }.
export function linkOf(v) {
  const parts = v.lesson ? ["lesson=" + v.lesson] : [];
  if (v.projector) parts.push("projector=1");
  parts.push("key=" + encodeURIComponent(v.key));
  const typed = typedLineOf(v.bytes);
  if (v.direction === "decrypt") parts.push("cipher=" + Array.from(parseHex(v.cipherText).bytes, hex2).join(""));
  else if (v.source === "line" && typed !== null) parts.push("line=" + encodeURIComponent(typed));
  else parts.push("hex=" + Array.from(v.bytes, hex2).join(""));
  if (v.at >= 0) parts.push("step=" + (v.at + 1));
  if (v.view !== "hex") parts.push("view=" + v.view);
  if (v.flip.what) parts.push("flip=" + v.flip.what + ":" + v.flip.bit);
  return "#" + parts.join("&");
}

// The view a fragment holds, and a note for each value not taken as it was;
// null for a fragment with no name=value pair (an anchor inside the page).
// The place (step=, or the older stage= and nibble=) and the flip's range
// wait for the run: see placeOfLink and flipOfLink.
export function readLink(hash) {
  hash = hash.replace(/^#/, "");
  if (!hash.includes("=")) return null;
  const notes = [];
  const raw = {};
  for (const part of hash.split("&")) {
    if (part === "") continue;
    const eq = part.indexOf("=");
    const name = eq < 0 ? part : part.slice(0, eq);
    if (!NAMES.includes(name)) {
      notes.push("The link's " + quote(part) + " is no value the page knows (" + NAMES.map((n) => n + "=").join(", ") + "): it is left out.");
      continue;
    }
    if (eq < 0) { notes.push("The link's " + name + " has no value (" + name + "=…): it is left out."); continue; }
    if (name in raw) notes.push("The link holds " + name + "= twice: the page takes the last one.");
    try {
      raw[name] = decodeURIComponent(part.slice(eq + 1));
    } catch (e) {
      raw[name] = part.slice(eq + 1);
      notes.push("The link's " + name + "= has a broken percent-encoding (" + quote(part.slice(eq + 1)) + "): the page takes it as written.");
    }
  }
  // A lesson fills in what the link leaves out; the projector mode is on or off.
  const lesson = withLesson(raw);
  const projector = projectorOf(raw);
  const params = lesson.values;
  notes.push(...lesson.notes, ...projector.notes);
  const v = { lesson: lesson.lesson ? lesson.lesson.name : null, projector: projector.on };
  if ("key" in params) {
    // A key line ends at a newline; a carriage return directly before it belongs to the line end.
    const cut = params.key.search(/\r?\n/);
    v.key = cut < 0 ? params.key : params.key.slice(0, cut);
    if (cut >= 0) {
      notes.push("The link's key holds a line break: a key line ends there, so the key line is " + quote(v.key) +
        " and what followed it (" + quote(params.key.slice(cut).replace(/[\r\n]/g, "⏎")) + ") is left out.");
    }
  }
  // cipher= wins over hex=, and hex= over line=; each one left is named.
  const text = "cipher" in params ? "cipher" : "hex";
  for (const other of ["hex", "line"]) {
    if (other !== text && other in params && text in params) notes.push("The link holds both " + other + "= and " + text + "=: the page takes the bytes of " + text + "= and leaves " + other + "= (" + quote(params[other]) + ") out.");
  }
  if ("hex" in params) {
    v.bytes = parseHex(params.hex).bytes;
    v.source = "hex";
    v.hexText = params.hex;
  } else if ("line" in params) {
    v.bytes = encoder.encode(params.line);
    v.source = typedLineOf(v.bytes) === null ? "hex" : "line";
    v.hexText = hexOf(v.bytes);
  }
  // cipher= decrypts its bytes, and opens at the ciphertext, stage 5.
  v.direction = "cipher" in params ? "decrypt" : "encrypt";
  v.cipherText = "cipher" in params ? params.cipher : "";
  v.place = null;
  if ("step" in params) {
    v.place = { step: params.step };
    for (const old of ["stage", "nibble"]) {
      if (old in params) notes.push("The link holds step= and " + old + "=: step= gives the place, and " + old + "=" + params[old] + " is left out.");
    }
  } else if ("stage" in params || "nibble" in params) {
    v.place = {};
    if ("stage" in params) {
      if (COUNT.test(params.stage) && Number(params.stage) <= 10) v.place.stage = Number(params.stage);
      else notes.push("The link's stage=" + params.stage + " is no stage (0 to 10): the page shows stage 0.");
    }
    if ("nibble" in params) v.place.nibble = params.nibble;
  }
  if (v.place === null && v.direction === "decrypt") v.place = { stage: 5 };
  v.view = "hex";
  if ("view" in params) {
    if (["hex", "bin", "char"].includes(params.view)) v.view = params.view;
    else notes.push("The link's view=" + params.view + " is no view (hex, bin or char): the page shows hex.");
  }
  v.flip = { what: "", bit: 0 };
  if ("flip" in params) {
    const m = /^(text|key):(0|[1-9][0-9]{0,8})$/.exec(params.flip);
    if (m) v.flip = { what: m[1], bit: Number(m[2]), fromLink: params.flip };
    else notes.push("The link's flip=" + params.flip + " is no bit to flip (text:N or key:N): nothing is flipped.");
  }
  return { values: v, notes };
}

// The place a link's step=, or stage= and nibble=, asks for on this run's
// places (timeline.js), as { wish, note }; wish is null when it names none.
export function placeOfLink(place, places, ringSize) {
  if (place.step !== undefined) {
    const n = COUNT.test(place.step) ? Number(place.step) : NaN;
    if (n >= 1 && n <= places.length) return { wish: places[n - 1] };
    return { wish: null, note: "The link's step=" + place.step + " is no step of this run (1 to " + places.length.toLocaleString("en") + "): the page shows stage 0." };
  }
  const stage = place.stage === undefined ? 0 : place.stage;
  if (place.nibble === undefined) return { wish: { phase: "stage", stage, k: null, draw: null } };
  const k = COUNT.test(place.nibble) ? Number(place.nibble) : NaN;
  if (k < ringSize) return { wish: { phase: stage === 0 ? "stage" : "position", stage, k, draw: null } };
  return { wish: { phase: "stage", stage, k: null, draw: null },
    note: "The link's nibble=" + place.nibble + " is no ring position (0 to " + Math.max(0, ringSize - 1) + "): no nibble is selected." };
}

// A link's flip once the line's length is known: a note when its bit is out of range.
export function flipNote(flip, lineLength) {
  if (!flip.fromLink) return null;
  const limit = flip.what === "key" ? 40 : 8 * lineLength;
  if (flip.bit < limit) return null;
  return "The link's flip=" + flip.fromLink + " is out of range: the " + (flip.what === "key" ? "key entered has bits 0 to 39" : lineLength ? "text has bits 0 to " + (limit - 1) : "run read no text") +
    ": nothing is flipped.";
}
