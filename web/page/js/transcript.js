// The console transcript: its bytes, every one visible, the exit status, what
// the console wrote on standard error, Copy and Download.
import { isMarked, markName, pageRanges } from "./marks.js";
import { addView, state } from "./state.js";
import { $, count, esc, hex2, hexOf, setHtml, setText, utf8At } from "./util.js";

// One line of the transcript, every byte visible: a control byte as its
// caret form (^N, drawn from the text's own letters; its picture, ␎, stays in
// the text that Copy takes), a byte that is no UTF-8 as ⟨xx⟩, a character of
// the marked list by its name (<U+202E>, so that no bidi control turns the
// line), any other valid UTF-8 as its character.
function lineHtml(bytes, from, to, ranges) {
  let html = "";
  let plain = "";
  // A run of bytes that are no UTF-8 (most of a ciphertext) is one element, its bytes in its title: an
  // edit then lays out a few elements in the line, not one a byte.
  let raw = [];
  const flushRaw = () => {
    if (!raw.length) return;
    html += '<span class="raw" title="' + (raw.length === 1 ? "byte " : "bytes ") + raw.map(hex2).join(" ") + '">' + raw.map((b) => "\u27e8" + hex2(b) + "\u27e9").join("") + "</span>";
    raw = [];
  };
  const flushPlain = () => {
    if (plain) { html += esc(plain); plain = ""; }
  };
  const flush = () => { flushRaw(); flushPlain(); };
  const addPlain = (text) => { flushRaw(); plain += text; };
  const mark = (cls, text, title, shown) => {
    flush();
    html += '<span class="' + cls + '" title="' + title + '"' + (shown ? ' data-shown="' + esc(shown) + '"' : "") + ">" + esc(text) + "</span>";
  };
  for (let i = from; i < to; ) {
    const b = bytes[i];
    if (b >= 0x20 && b < 0x7f) { addPlain(String.fromCharCode(b)); ++i; continue; }
    if (b < 0x20 || b === 0x7f) { mark("ctl", String.fromCharCode(b === 0x7f ? 0x2421 : 0x2400 + b), "byte " + hex2(b), markName(b)); ++i; continue; }
    const len = b >= 0xf0 ? 4 : b >= 0xe0 ? 3 : b >= 0xc2 ? 2 : 0;
    if (len > 0 && i + len <= to) {
      const cp = utf8At(bytes, i, len);
      if (cp >= 0) {
        if (isMarked(cp, ranges)) mark("mark", markName(cp), "bytes " + hexOf(bytes.subarray(i, i + len)));
        else addPlain(String.fromCodePoint(cp)); // valid UTF-8 reads as the character itself
        i += len;
        continue;
      }
    }
    flushPlain();
    raw.push(b);
    ++i;
  }
  flush();
  return html;
}

const STRING_IS = [...new TextEncoder().encode(" string is ")];

// The transcript line by line, each line an element of its own, written only when its bytes differ from the
// line drawn there last (an edit changes the stages' lines, not the key's or the tables'); the text a
// " string is" line quotes is isolated, so that right-to-left letters in it leave the rest of the line in
// its order.
let drawnBytes = null;
let drawnLines = []; // each line's element, with the [start, end) of its bytes in drawnBytes

function lineOf(bytes, start, end, ranges) {
  const quoted = STRING_IS.every((c, j) => bytes[start + j] === c);
  const open = quoted ? bytes.indexOf(0x22, start) : -1;
  const close = quoted ? bytes.lastIndexOf(0x22, end - 1) : -1;
  if (open >= 0 && open < close) {
    return lineHtml(bytes, start, open + 1, ranges) + '<bdi class="quoted">' + lineHtml(bytes, open + 1, close, ranges) + "</bdi>" + lineHtml(bytes, close, end, ranges);
  }
  return lineHtml(bytes, start, end, ranges);
}

function sameBytes(a, from, to, b, bFrom, bTo) {
  if (to - from !== bTo - bFrom) return false;
  for (let i = 0; i < to - from; ++i) if (a[from + i] !== b[bFrom + i]) return false;
  return true;
}

function drawTranscript(bytes) {
  const ranges = pageRanges();
  const box = $("transcript");
  const spans = [];
  for (let start = 0; start <= bytes.length; ) {
    let end = bytes.indexOf(10, start);
    if (end < 0) end = bytes.length;
    spans.push([start, end]);
    start = end + 1;
  }
  // The lines' elements kept, one added or taken off at the end as the number of lines changes (a byte 0a in
  // a line the console echoes); made anew when other code wrote the pane.
  const n = drawnLines.length;
  const kept = n > 0 && box.firstChild === drawnLines[0].element && box.lastChild === drawnLines[n - 1].element && box.childNodes.length === 2 * n - 1;
  if (!kept) {
    box.textContent = "";
    drawnLines = [];
  }
  while (drawnLines.length < spans.length) {
    if (drawnLines.length) box.append("\n");
    const element = document.createElement("span");
    box.append(element);
    drawnLines.push({ element, start: 0, end: -1 });
  }
  while (drawnLines.length > spans.length) {
    drawnLines.pop().element.remove();
    box.lastChild.remove();
  }
  spans.forEach(([start, end], i) => {
    const line = drawnLines[i];
    if (line.end >= 0 && sameBytes(bytes, start, end, drawnBytes, line.start, line.end)) { line.start = start; line.end = end; return; }
    // A line of printable ASCII alone (a stage's dump) is its text: set as such, nothing to parse.
    let plain = !STRING_IS.every((c, j) => bytes[start + j] === c);
    for (let j = start; plain && j < end; ++j) plain = bytes[j] >= 0x20 && bytes[j] < 0x7f;
    if (plain) {
      setText(line.element, String.fromCharCode.apply(null, bytes.subarray(start, end)));
      line.element.drawnHtml = undefined;
    } else {
      setHtml(line.element, lineOf(bytes, start, end, ranges));
    }
    line.start = start;
    line.end = end;
  });
  drawnBytes = bytes;
}

function draw(t) {
  $("exit-status").textContent = "Exit status " + t.status + ", " + count(t.transcript.length, "byte") + ". ";
  drawTranscript(t.transcript);
  const note = new TextDecoder().decode(Uint8Array.from(t.note));
  $("stderr").textContent = note === "" ? "(nothing)" : note.replace(/\n$/, "");
  // A data URL: a blob URL costs a round trip to the browser each time.
  let binary = "";
  for (const b of t.transcript) binary += String.fromCharCode(b);
  $("download").href = "data:application/octet-stream;base64," + btoa(binary);
}

function copyTranscript() {
  const text = $("transcript").textContent;
  const done = (ok) => { $("copied").textContent = ok ? "Copied the transcript's text." : "Copy failed: select the transcript and copy it."; };
  if (navigator.clipboard && navigator.clipboard.writeText) {
    navigator.clipboard.writeText(text).then(() => done(true), () => done(copyBySelection()));
  } else {
    done(copyBySelection());
  }
}

function copyBySelection() {
  const range = document.createRange();
  range.selectNodeContents($("transcript"));
  const sel = window.getSelection();
  sel.removeAllRanges();
  sel.addRange(range);
  try { return document.execCommand("copy"); } catch (e) { return false; }
}

addView({
  name: "transcript",
  mount() { $("copy").addEventListener("click", copyTranscript); },
  draw(changes) { if (changes.has("run")) draw(state.trace); },
});
