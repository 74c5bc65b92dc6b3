// The characters the page shows by a visible name instead of as they are:
// the worksheet's own list (Unicode's Cc, Cf, Zl, Zp, Zs but the space, the
// bidi controls among them), which the module hands over as code point
// ranges. A control byte shows as its caret form (^N), drawn in plain ASCII
// so that no font is needed; every other marked character as <U+XXXX>.
import { moduleText } from "./util.js";

let loaded = null;

// The module's list, fetched once.
export function pageRanges() {
  if (loaded === null) loaded = JSON.parse(moduleText(Module._nibring_marks()));
  return loaded;
}

// Whether cp lies in one of the ranges [first, last], which are in order.
export function isMarked(cp, ranges) {
  let lo = 0, hi = ranges.length - 1;
  while (lo <= hi) {
    const mid = (lo + hi) >> 1;
    if (cp < ranges[mid][0]) hi = mid - 1;
    else if (cp > ranges[mid][1]) lo = mid + 1;
    else return true;
  }
  return false;
}

// The visible name of a marked code point: ^@ .. ^_ and ^? for the C0
// controls and DEL, <U+XXXX> for the rest.
export function markName(cp) {
  if (cp < 0x20 || cp === 0x7f) return "^" + String.fromCharCode(cp ^ 0x40);
  return "<U+" + cp.toString(16).toUpperCase().padStart(4, "0") + ">";
}

// A text with every marked character replaced by its name, for a sentence
// that quotes what was typed: a bidi control then cannot turn the sentence.
export function markedText(text, ranges) {
  let out = "";
  for (const ch of text) {
    const cp = ch.codePointAt(0);
    out += isMarked(cp, ranges) ? markName(cp) : ch;
  }
  return out;
}
