// The link: the whole view in the URL fragment, read and written.
import { parseHex, typedLineOf } from "./bytes.js";
import { encoder, hex2, hexOf, quote } from "./util.js";

// The fragment for a view: { key, bytes, source, stage, view, k, flip }.
export function linkOf(v) {
  const parts = ["key=" + encodeURIComponent(v.key)];
  const typed = typedLineOf(v.bytes);
  if (v.source === "line" && typed !== null) parts.push("line=" + encodeURIComponent(typed));
  else parts.push("hex=" + Array.from(v.bytes, hex2).join(""));
  parts.push("stage=" + v.stage);
  if (v.view !== "hex") parts.push("view=" + v.view);
  if (v.k !== null) parts.push("nibble=" + v.k);
  if (v.flip.what) parts.push("flip=" + v.flip.what + ":" + v.flip.bit);
  return "#" + parts.join("&");
}

// The view a fragment holds, and a note for each value not taken as it was;
// null for a fragment with no name=value pair (an anchor inside the page).
export function readLink(hash) {
  hash = hash.replace(/^#/, "");
  if (!hash.includes("=")) return null;
  const notes = [];
  const params = {};
  for (const part of hash.split("&")) {
    const eq = part.indexOf("=");
    if (eq < 0) continue;
    const name = part.slice(0, eq);
    try {
      params[name] = decodeURIComponent(part.slice(eq + 1));
    } catch (e) {
      params[name] = part.slice(eq + 1);
      notes.push("The link's " + name + "= has a broken percent-encoding (" + quote(part.slice(eq + 1)) + "): the page takes it as written.");
    }
  }
  const v = {};
  if ("key" in params) {
    const cut = params.key.search(/[\r\n]/);
    v.key = cut < 0 ? params.key : params.key.slice(0, cut);
    if (cut >= 0) {
      notes.push("The link's key holds a line break: a key line ends there, so the key line is " + quote(v.key) +
        " and what followed it (" + quote(params.key.slice(cut).replace(/[\r\n]/g, "⏎")) + ") is left out.");
    }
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
  v.stage = 0;
  if ("stage" in params) {
    const s = Number(params.stage);
    if (Number.isInteger(s) && s >= 0 && s <= 10) v.stage = s;
    else notes.push("The link's stage=" + params.stage + " is no stage (0 to 10): the page shows stage 0.");
  }
  v.view = "hex";
  if ("view" in params) {
    if (["hex", "bin", "char"].includes(params.view)) v.view = params.view;
    else notes.push("The link's view=" + params.view + " is no view (hex, bin or char): the page shows hex.");
  }
  v.nibble = "nibble" in params ? params.nibble : null;
  v.flip = { what: "", bit: 0 };
  if ("flip" in params) {
    const m = /^(text|key):(\d+)$/.exec(params.flip);
    if (m) v.flip = { what: m[1], bit: Number(m[2]) };
    else notes.push("The link's flip=" + params.flip + " is no bit to flip (text:N or key:N): nothing is flipped.");
  }
  return { values: v, notes };
}

// A link's nibble= once the ring's length is known: the position, or a note.
export function linkNibble(text, ringSize) {
  const k = /^\d+$/.test(text) ? Number(text) : NaN;
  if (Number.isInteger(k) && k >= 0 && k < ringSize) return { k };
  return { k: null, note: "The link's nibble=" + text + " is no ring position (0 to " + Math.max(0, ringSize - 1) + "): no nibble is selected." };
}
