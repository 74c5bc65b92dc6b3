// The console transcript: its bytes, every one visible, the exit status, what
// the console wrote on standard error, Copy and Download.
import { typedLineOf } from "./bytes.js";
import { addView, state } from "./state.js";
import { $, esc, hex2 } from "./util.js";

// The transcript's bytes, every one visible: control bytes as their
// pictures, bytes that are no UTF-8 as ⟨xx⟩, valid UTF-8 as its character.
function drawTranscript(bytes) {
  let html = "";
  let plain = "";
  const flush = () => { if (plain) { html += esc(plain); plain = ""; } };
  const mark = (cls, text, title) => { flush(); html += '<span class="' + cls + '" title="byte ' + title + '">' + esc(text) + "</span>"; };
  for (let i = 0; i < bytes.length; ) {
    const b = bytes[i];
    if (b === 10 || (b >= 0x20 && b < 0x7f)) { plain += String.fromCharCode(b); ++i; continue; }
    if (b < 0x20) { mark("ctl", String.fromCharCode(0x2400 + b), hex2(b)); ++i; continue; }
    if (b === 0x7f) { mark("ctl", "\u2421", "7f"); ++i; continue; }
    const len = b >= 0xf0 ? 4 : b >= 0xe0 ? 3 : b >= 0xc2 ? 2 : 0;
    if (len > 0 && i + len <= bytes.length) {
      const seq = typedLineOf(bytes.subarray(i, i + len));
      if (seq !== null && Array.from(seq).length === 1) {
        plain += seq; // valid UTF-8 reads as the character itself
        i += len;
        continue;
      }
    }
    mark("raw", "\u27e8" + hex2(b) + "\u27e9", hex2(b));
    ++i;
  }
  flush();
  $("transcript").innerHTML = html;
}

function draw(t) {
  $("exit-status").textContent = "Exit status " + t.status + ", " + t.transcript.length + " bytes. ";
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
