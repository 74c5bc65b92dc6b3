// The page's script: reads the fields, hands the bytes to the module, and
// draws what the module answers. It computes nothing of the cipher: every
// key, table, stage and step shown comes from the module's trace; a stream
// value is the XOR of a keystream stage's text before and after, a rotation's
// picture the stage before and after it.
"use strict";

var Module = { onRuntimeInitialized: function () { nibringPage.start(); } };

var nibringPage = (function () {
  const $ = (id) => document.getElementById(id);
  const encoder = new TextEncoder();
  const strictUtf8 = new TextDecoder("utf-8", { fatal: true });
  const hex2 = (b) => b.toString(16).padStart(2, "0");
  const hex1 = (v) => v.toString(16);
  const bin = (b, width) => b.toString(2).padStart(width, "0");
  const esc = (s) => String(s).replace(/[&<>"]/g, (c) => ({ "&": "&amp;", "<": "&lt;", ">": "&gt;", '"': "&quot;" })[c]);
  const quote = (s) => "“" + s + "”";
  const SETTLE_MS = 600;

  const state = {
    key: "0123456789",
    bytes: encoder.encode("Nibbles!"),
    source: "line",   // which field the bytes came from: line or hex
    hexText: "",      // the hex field's own text when it is the source
    stage: 0,
    view: "hex",
    k: null,          // the ring position selected: the step shown
    linkNotes: [],    // what the link held that the page could not take as it was
    linkNibble: null, // a link's nibble=, taken once the ring's length is known
    scheduleKey: null, // the key used that the schedule shows
    turned: false,    // while playing: the pass's rotation has been turned
    trace: null,
    flip: { what: "", bit: 0 },
    flipped: null,    // { trace, error } of the run with the bit flipped
    playing: null,    // the timer of the play button
    predict: false,
    revealed: new Set(),
    score: { right: 0, tried: 0 },
    computed: 0,
  };

  // ---- the module ---------------------------------------------------------

  function compute(keyBytes, lineBytes) {
    const size = keyBytes.length + lineBytes.length;
    const at = Module._malloc(size + 1);
    Module.HEAPU8.set(keyBytes, at);
    Module.HEAPU8.set(lineBytes, at + keyBytes.length);
    const answer = Module._nibring_compute(at, keyBytes.length, at + keyBytes.length, lineBytes.length);
    const t = JSON.parse(Module.UTF8ToString(answer));
    Module._free(at);
    t.transcript = Uint8Array.from(t.transcript);
    return t;
  }

  // ---- the input fields ----------------------------------------------------

  // Bytes a typed line can stand for: valid UTF-8 with no control characters.
  function typedLineOf(bytes) {
    let text;
    try {
      text = strictUtf8.decode(bytes instanceof Uint8Array ? bytes : Uint8Array.from(bytes));
    } catch (e) {
      return null;
    }
    return /[\u0000-\u001f\u007f]/.test(text) ? null : text;
  }

  const hexOf = (bytes) => Array.from(bytes, hex2).join(" ");

  // The hex field's bytes, and what in it could not be taken.
  function parseHex(text) {
    const digits = [];
    const bad = new Set();
    for (const c of text) {
      if (/[0-9a-fA-F]/.test(c)) digits.push(c);
      else if (!/\s/.test(c)) bad.add(c);
    }
    const bytes = new Uint8Array(Math.floor(digits.length / 2));
    for (let i = 0; i < bytes.length; ++i) bytes[i] = parseInt(digits[2 * i] + digits[2 * i + 1], 16);
    return { bytes, odd: digits.length % 2 === 1, bad: Array.from(bad) };
  }

  // How the console's key read meets the key line: it skips white space
  // (newlines too), takes an optional sign, then wants a hex digit.
  function keyLineReading(text) {
    const m = /^[ \t\v\f\r]*([+-]?)(.?)/su.exec(text);
    const sign = m[1];
    const first = m[2];
    if (first === "" && sign === "") return { kind: "blank" };
    if (first === "") return { kind: "sign", sign };
    if (/[0-9a-fA-F]/.test(first)) return { kind: "digits" };
    return { kind: "stop", sign, first, rest: text.slice(m.index + m[0].length - first.length) };
  }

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

  // The key line and the text line as a terminal sends them, newlines left out.
  function currentInput() {
    return { keyBytes: encoder.encode(state.key), lineBytes: Uint8Array.from(state.bytes) };
  }

  // ---- the URL fragment ------------------------------------------------------

  function writeFragment() {
    const parts = ["key=" + encodeURIComponent(state.key)];
    const typed = typedLineOf(state.bytes);
    if (state.source === "line" && typed !== null) parts.push("line=" + encodeURIComponent(typed));
    else parts.push("hex=" + Array.from(state.bytes, hex2).join(""));
    parts.push("stage=" + state.stage);
    if (state.view !== "hex") parts.push("view=" + state.view);
    if (state.k !== null) parts.push("nibble=" + state.k);
    if (state.flip.what) parts.push("flip=" + state.flip.what + ":" + state.flip.bit);
    const fragment = "#" + parts.join("&");
    if (location.hash !== fragment) history.replaceState(null, "", fragment);
  }

  function readFragment() {
    const hash = location.hash.replace(/^#/, "");
    // A hash without a name=value pair is an anchor inside the page, no view.
    if (!hash.includes("=")) return false;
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
    if ("key" in params) {
      const cut = params.key.search(/[\r\n]/);
      state.key = cut < 0 ? params.key : params.key.slice(0, cut);
      if (cut >= 0) {
        notes.push("The link's key holds a line break: a key line ends there, so the key line is " + quote(state.key) +
          " and what followed it (" + quote(params.key.slice(cut).replace(/[\r\n]/g, "⏎")) + ") is left out.");
      }
    }
    if ("hex" in params) {
      const parsed = parseHex(params.hex);
      state.bytes = parsed.bytes;
      state.source = "hex";
      state.hexText = params.hex;
    } else if ("line" in params) {
      state.bytes = encoder.encode(params.line);
      state.source = typedLineOf(state.bytes) === null ? "hex" : "line";
      state.hexText = hexOf(state.bytes);
    }
    state.stage = 0;
    if ("stage" in params) {
      const s = Number(params.stage);
      if (Number.isInteger(s) && s >= 0 && s <= 10) state.stage = s;
      else notes.push("The link's stage=" + params.stage + " is no stage (0 to 10): the page shows stage 0.");
    }
    state.view = "hex";
    if ("view" in params) {
      if (["hex", "bin", "char"].includes(params.view)) state.view = params.view;
      else notes.push("The link's view=" + params.view + " is no view (hex, bin or char): the page shows hex.");
    }
    state.k = null;
    state.linkNibble = "nibble" in params ? params.nibble : null;
    state.flip = { what: "", bit: 0 };
    if ("flip" in params) {
      const m = /^(text|key):(\d+)$/.exec(params.flip);
      if (m) state.flip = { what: m[1], bit: Number(m[2]) };
      else notes.push("The link's flip=" + params.flip + " is no bit to flip (text:N or key:N): nothing is flipped.");
    }
    state.linkNotes = notes;
    return true;
  }

  // A link's nibble is taken once the ring's length is known.
  function takeLinkNibble(t) {
    if (state.linkNibble === null || state.linkNibble === undefined) return;
    const k = /^\d+$/.test(state.linkNibble) ? Number(state.linkNibble) : NaN;
    const ringSize = t.stages.length ? t.stages[0].ring.length : 0;
    if (Number.isInteger(k) && k >= 0 && k < ringSize) state.k = k;
    else state.linkNotes.push("The link's nibble=" + state.linkNibble + " is no ring position (0 to " + Math.max(0, ringSize - 1) + "): no nibble is selected.");
    state.linkNibble = null;
  }

  // ---- drawing helpers ---------------------------------------------------------

  function el(tag, attrs, text) {
    const e = document.createElement(tag);
    for (const [k, v] of Object.entries(attrs || {})) {
      if (k === "class") e.className = v;
      else e.setAttribute(k, v);
    }
    if (text !== undefined) e.textContent = text;
    return e;
  }

  function svgEl(tag, attrs, text) {
    const e = document.createElementNS("http://www.w3.org/2000/svg", tag);
    for (const [k, v] of Object.entries(attrs || {})) e.setAttribute(k, v);
    if (text !== undefined) e.textContent = text;
    return e;
  }

  // Live regions speak only once the input has settled, not at every keystroke.
  const settleTimers = {};
  function sayWhenSettled(id, text, now) {
    clearTimeout(settleTimers[id]);
    if (now) { $(id).textContent = text; return; }
    settleTimers[id] = setTimeout(() => { $(id).textContent = text; }, SETTLE_MS);
  }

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

  // ---- inputs and messages ---------------------------------------------------------

  function lineWords(bytes) {
    const typed = typedLineOf(bytes);
    return typed === null ? "the bytes " + hexOf(bytes) : quote(typed);
  }

  function keyMessages(t, reading) {
    const m = [];
    if (reading.kind === "blank") {
      let said = "The key line is blank: the console skips white space and empty lines before the key, so it reads the key from the next line, the text line.";
      if (!t.keyDigit) said += " That line has no hex digit where a number would start either, so the key is 0 (key entered 0000000000) and it becomes the line to encrypt.";
      else said += " The text line gives the key, and the line to encrypt comes after it: the console reads " + t.line.length + " bytes there.";
      m.push(said);
    } else if (reading.kind === "sign") {
      m.push("The key line holds only a sign (" + reading.sign + "): the console takes the sign, finds no hex digit behind it, keeps the key at 0 (key entered 0000000000) and reads the line to encrypt from the next line, the text line.");
    } else if (reading.kind === "stop") {
      m.push("The key line has no hex digit where the number starts: after the white space" + (reading.sign ? " and the sign " + reading.sign : "") +
        " comes " + ({ " ": "a blank", "\t": "a tab" }[reading.first] || quote(reading.first)) + ". The console keeps the key at 0 (key entered 0000000000), and the key line from that character on, " +
        quote(reading.rest) + ", becomes the line to encrypt; the text line is never read.");
    }
    return m;
  }

  function drawInputs(t) {
    const typedBytes = state.bytes;
    $("key-shown").textContent = " key entered is " + t.keyEntered + " \n key used is   " + t.keyUsed + " ";
    const stdin = [...encoder.encode(state.key), 10, ...typedBytes, 10];
    $("stdin-shown").textContent = hexOf(stdin);
    const reading = keyLineReading(state.key);
    const messages = [...state.linkNotes, ...keyMessages(t, reading)];
    if (t.note.length) messages.push("The console says on standard error: " + new TextDecoder().decode(Uint8Array.from(t.note)).replace(/\n$/, ""));
    if (state.source === "hex") {
      const parsed = parseHex(state.hexText);
      if (parsed.odd) messages.push("The hex field has an odd number of digits: the last digit waits for its pair and is left out.");
      if (parsed.bad.length) messages.push("Not hex digits, left out: " + parsed.bad.join(" "));
    }
    const n = t.line.length;
    const fromTextLine = reading.kind === "digits" || reading.kind === "sign";
    if (fromTextLine) {
      if (typedBytes.length === 0) {
        messages.push("The text line is empty: the console passes over empty lines, and the input ends with no line, so the line it reads has " + n + " bytes.");
      } else if (typedBytes.length > 80 && n === 80) {
        messages.push("The line has " + typedBytes.length + " bytes: the console takes the first 80 and drops the rest, as it cuts every longer line.");
      } else if (n !== typedBytes.length || t.line.some((b, i) => b !== typedBytes[i])) {
        messages.push("The console reads " + n + " bytes, not the " + typedBytes.length + " typed: a 0a byte ends the line, and 0d directly before it belongs to the line end.");
      }
    }
    if (t.refused) {
      messages.push("Refused by the console: " + String.fromCharCode(...t.refusal).trim() + " (the line has " + n + " bytes; exit status " + t.status + ").");
    }
    const list = $("messages");
    list.textContent = "";
    for (const m of messages) list.appendChild(el("li", {}, m));
    if (!messages.length) list.appendChild(el("li", { class: "none" }, "None: the console reads the key and the line as typed."));
    sayWhenSettled("messages-said", messages.length ? messages.length + (messages.length === 1 ? " message: " : " messages: ") + messages.join(" ") : "");

    const print = $("inputs-print");
    print.textContent = "";
    for (const [name, value] of [["Key line", quote(state.key)], ["Text line", lineWords(typedBytes)], ["Standard input sent", hexOf(stdin)]]) {
      print.appendChild(el("dt", {}, name));
      print.appendChild(el("dd", {}, value));
    }
  }

  // ---- the key schedule -------------------------------------------------------

  function drawSchedule(t) {
    $("key-used-decimal").innerHTML = "Key used " + t.keyUsed + " (hex) = " + t.keyUsedDecimal +
      " = the sum of each digit times its weight. The <a href=\"#g-radix\">radix</a> of digit i is the size of the pool it draws from.";
    let digits = "";
    for (let i = 0; i < 16; ++i) {
      digits += '<li><span class="d">digit ' + i + '</span> <span>radix ' + t.radices[i] + "</span> <span>weight " + t.weights[i] +
        '</span> <span class="v">value ' + hex1(t.remainder[i]) + "</span></li>";
    }
    $("digits").innerHTML = digits;

    let draws = "";
    let from = 0;
    t.draws.forEach((d) => {
      const what = d.digit < 14 ? "digit " + d.digit + " = " + hex1(t.remainder[d.digit]) + ": position " + d.pick + " of " + d.poolSize + " " : "the last candidate: ";
      const pool = d.pool.map((v, i) => (i === d.pick ? '<span class="chosen">' : "<span>") + hex1(v) + "</span>").join("");
      draws += '<li tabindex="0" data-upto="' + (d.digit + 1) + '" title="after ' + hex1(from) + " comes " + hex1(d.chosen) + '">' + what +
        '<span class="pool">' + pool + "</span> ⇒ " + hex1(from) + " → " + hex1(d.chosen) + "</li>";
      from = d.chosen;
    });
    $("draws").innerHTML = draws;

    const ring = $("cycle-ring");
    ring.textContent = "";
    const cycle = [0].concat(t.cycle.slice(0, 15));
    const cx = 130, cy = 130, r = 105;
    ring.appendChild(svgEl("circle", { cx, cy, r, fill: "none", stroke: "#c9d0d8", "stroke-width": 2 }));
    cycle.forEach((v, i) => {
      const a = (2 * Math.PI * i) / 16 - Math.PI / 2;
      const x = cx + r * Math.cos(a), y = cy + r * Math.sin(a);
      const g = svgEl("g", { "data-place": String(i) });
      g.appendChild(svgEl("circle", { cx: x, cy: y, r: 13, fill: i === 0 ? "#0b5cad" : "#fff", stroke: "#0b5cad" }));
      g.appendChild(svgEl("text", { x, y: y + 5, "text-anchor": "middle", "font-size": 14, fill: i === 0 ? "#fff" : "#1b1f24" }, hex1(v)));
      ring.appendChild(g);
    });
    ring.appendChild(svgEl("text", { x: cx, y: cy + 5, "text-anchor": "middle", "font-size": 12, fill: "#59616b" }, "clockwise: F"));
    $("cycle-caption").innerHTML = "The key's cycle: 0 → " + t.cycle.map(hex1).join(" → ") +
      ". Clockwise is the forward table F (the <a href=\"#g-successor\">successor</a>), counter-clockwise the backward table B.";
    drawTables(t, null);
  }

  // Both tables in two halves, so they never need sideways room; the entry a
  // step used is marked.
  function drawTables(t, used) {
    let html = "";
    for (const half of [0, 8]) {
      html += '<table><caption class="sr">Forward and backward tables, x from ' + hex1(half) + " to " + hex1(half + 7) + '</caption><tr><th scope="col">x</th>';
      for (let x = half; x < half + 8; ++x) html += '<th scope="col">' + hex1(x) + "</th>";
      html += "</tr>";
      for (const [name, tab, which] of [["F[x]", t.forward, "F"], ["B[x]", t.backward, "B"]]) {
        html += '<tr><th scope="row">' + name + "</th>";
        for (let x = half; x < half + 8; ++x) {
          const mark = used && used.table === which && used.x === x;
          html += "<td" + (mark ? ' class="used" aria-current="true"' : "") + ">" + hex1(tab[x]) + "</td>";
        }
        html += "</tr>";
      }
      html += "</table>";
    }
    $("tables").innerHTML = html;
  }

  // The cycle ring with only its first places drawn: the newest one marked.
  function showBuilt(places) {
    document.querySelectorAll("#cycle-ring g[data-place]").forEach((g) => {
      const i = Number(g.dataset.place);
      g.setAttribute("opacity", i <= places ? "1" : "0.15");
      g.firstChild.setAttribute("fill", i === 0 ? "#0b5cad" : i === places && places < 16 ? "#b8e0b0" : "#fff");
    });
  }

  // ---- stages --------------------------------------------------------------------

  function stageTitle(s) {
    const base = { input: "the line as read", keystream: "after the keystream pass", pass: "after pass " + s.pass, inverse: "after inverse pass " + s.pass }[s.kind];
    return (s.decrypting ? "decryption: " : s.kind === "input" ? "" : "encryption: ") + base;
  }

  function stageLabel(t, i) {
    const s = t.stages[i];
    if (i === 0) return "line";
    if (i === 5) return "encrypted";
    if (i === t.stages.length - 1) return "recovered";
    return s.kind === "keystream" ? "key\u00adstream" : (s.kind === "pass" ? "pass " : "inverse ") + s.pass;
  }

  const GLOSS = (id, word) => '<a href="#g-' + id + '">' + word + "</a>";

  function stageParagraph(t, i) {
    const s = t.stages[i];
    const m = s.ring.length;
    if (s.kind === "input") {
      return "The line as read: " + s.bytes.length + " bytes, a " + GLOSS("ring", "ring") + " of " + m + " " + GLOSS("nibble", "nibbles") +
        ". Select a position to see which byte and which half it is.";
    }
    if (s.kind === "keystream") {
      const undo = s.decrypting ? (i === 6 ? " It undoes encryption's last keystream pass: the text equals stage 4." : " It undoes encryption's first keystream pass: the text is the line again.")
        : (i === 5 ? " Its result is the encrypted text." : "");
      return "A " + GLOSS("morv", "keystream pass") + " (the console's “Morv” lines): every nibble but position 0 is XORed with a " + GLOSS("stream", "stream value") +
        ". The stream starts from the nibble x at position 0, s0 = F[x] XOR F[F[x]], each next value is the " + GLOSS("successor", "successor") +
        " of the one before, and it runs from position " + (m - 1) + " down to 1. Position 0 never changes, so the same pass again undoes it." + undo;
    }
    if (s.kind === "pass") {
      return "Pass " + s.pass + " walks the ring from position 0 up to " + (m - 1) + ". At position k it adds the right neighbour (position k + 1, not yet replaced) to the previous output " +
        "(position k − 1, just replaced) XOR the nibble, mod 16, and writes the entry of F at that sum into position k. At position 0 the left neighbour is position " + (m - 1) +
        " across the " + GLOSS("seam", "seam") + ", not yet replaced; at position " + (m - 1) + " the right neighbour is position 0, already replaced. Then the whole ring turns right by " +
        GLOSS("rotation", "2 bits") + "; the stage shows the text after the turn.";
    }
    return "Inverse pass " + s.pass + " undoes encryption's pass " + (4 - s.pass) + ": first the ring turns left by " + GLOSS("rotation", "2 bits") + ", then it walks from position " + (m - 1) +
      " down to 0. At position k the nibble y gives B[y], the sum encryption formed; minus the right neighbour (position k + 1, restored just before) mod 16, XOR the left neighbour " +
      "(position k − 1, not yet restored), it is the nibble restored. At position " + (m - 1) + " the right neighbour is position 0, not yet restored; at position 0 the left one is position " +
      (m - 1) + ", restored first.";
  }

  // Decryption's stage i leaves the text of encryption's stage 10 - i; the
  // timeline puts each one under the stage it returns to.
  function drawTimeline(t) {
    const box = $("timeline");
    if (t.stages.length === 0) {
      box.innerHTML = '<p class="small">No stages: the console refused the line before the cipher ran.</p>';
      return;
    }
    const flipped = state.flipped && state.flipped.trace;
    const button = (i) => {
      let share = "";
      if (flipped) share = ' <span class="share">≠ ' + Math.round(100 * bitShare(t.stages[i].bytes, flipped.stages[i].bytes)) + "%</span>";
      return '<button type="button" data-stage="' + i + '" tabindex="-1"><span class="n">' + i + '</span> <span class="w">' + stageLabel(t, i) + "</span>" + share + "</button>";
    };
    let html = '<div class="row-title">Encryption →</div>';
    for (let i = 0; i < Math.min(6, t.stages.length); ++i) html += button(i);
    if (t.stages.length > 6) {
      html += '<div class="row-title">← Decryption, each stage under the encryption stage it returns to</div>';
      for (let col = 0; col < 5; ++col) html += button(10 - col);
      html += '<div class="small">(starts from 5)</div>';
    }
    box.innerHTML = html;
  }

  function markTimeline() {
    document.querySelectorAll("#timeline button").forEach((b) => {
      const current = Number(b.dataset.stage) === state.stage;
      if (current) b.setAttribute("aria-current", "step");
      else b.removeAttribute("aria-current");
      b.tabIndex = current ? 0 : -1;
    });
  }

  function byteText(b) {
    if (state.view === "bin") return bin(b >> 4, 4) + "\u2009" + bin(b & 15, 4);
    if (state.view === "char") return b >= 0x20 && b < 0x7f ? String.fromCharCode(b) : b < 0x20 ? String.fromCharCode(0x2400 + b) : "\u00b7";
    return hex2(b);
  }

  const nibbleText = (v) => (state.view === "bin" ? bin(v, 4) : hex1(v));

  // The substitution steps of the pass that produced stage s, by position.
  function stepsOf(t, s) {
    if (s.kind !== "pass" && s.kind !== "inverse") return null;
    const inverse = s.kind === "inverse" ? 1 : 0;
    const steps = [];
    for (const st of t.steps) if (st[0] === inverse && st[1] === s.pass) steps[st[2]] = st;
    return steps;
  }

  // The positions in the order the stage's pass visits them.
  function walkOrder(s, m) {
    if (s.kind === "pass") return Array.from({ length: m }, (_, k) => k);
    if (s.kind === "inverse" || s.kind === "keystream") return Array.from({ length: m }, (_, k) => m - 1 - k);
    return Array.from({ length: m }, (_, k) => k);
  }

  function bitShare(a, b) {
    let bits = 0;
    for (let i = 0; i < a.length; ++i) for (let x = a[i] ^ b[i]; x; x &= x - 1) ++bits;
    return a.length ? bits / (8 * a.length) : 0;
  }

  function differing(t, i) {
    const f = state.flipped && state.flipped.trace;
    if (!f || !f.stages[i]) return null;
    const mine = t.stages[i].ring;
    const theirs = f.stages[i].ring;
    return new Set(mine.flatMap((v, k) => (v !== theirs[k] ? [k] : [])));
  }

  function hidden(k) {
    return state.predict && state.k === k && !state.revealed.has(state.stage + ":" + k);
  }

  function drawRing(s, changed, differs) {
    const hideAll = state.predict && (s.kind === "pass" || s.kind === "inverse");
    let html = "";
    s.ring.forEach((v, k) => {
      const cls = ["cell"];
      if (changed.has(k)) cls.push("changed");
      if (differs && differs.has(k)) cls.push("differs");
      const selected = state.k === k;
      if (selected) cls.push("selected");
      const shown = hideAll ? "?" : nibbleText(v);
      const label = shown + ", position " + k + (changed.has(k) ? ", changed" : "") + (differs && differs.has(k) ? ", differs in the flipped run" : "");
      html += '<span class="' + cls.join(" ") + '"><button type="button" data-k="' + k + '" tabindex="' + (selected || (state.k === null && k === 0) ? 0 : -1) +
        '" aria-pressed="' + selected + '" aria-label="' + label + '">' + shown + '</button><span class="pos" aria-hidden="true">' + k + "</span></span>";
    });
    $("ring").innerHTML = html;
    $("ring").classList.toggle("bin", state.view === "bin");
  }

  function drawBytes(s, differs) {
    let html = "";
    s.bytes.forEach((b, i) => {
      const d = differs && (differs.has(2 * i) || differs.has(2 * i + 1));
      html += '<span class="byte' + (d ? " differs" : "") + '"><span class="b">' + esc(byteText(b)) + '</span><span class="pos" aria-hidden="true">' + i + "</span></span>";
    });
    $("stage-bytes").innerHTML = html;
  }

  // Up to 40 nibbles make one round; a longer ring winds on outwards, round
  // by round, so that every nibble keeps a readable label at any length.
  function drawTextRing(s, changed, differs) {
    const svg = $("text-ring");
    const m = s.ring.length;
    const perTurn = Math.min(m, 40);
    const turns = Math.ceil(m / perTurn);
    const r0 = 130, spacing = turns > 1 ? 34 : 0;
    const size = Math.min(13, (Math.PI * r0) / perTurn - 1.5);
    const c = r0 + spacing * turns + 34;
    svg.setAttribute("viewBox", "0 0 " + 2 * c + " " + 2 * c);
    svg.style.width = Math.round(2 * c * 1.1) + "px";
    const place = (k, out) => {
      const a = (2 * Math.PI * k) / perTurn - Math.PI / 2;
      const r = r0 + (spacing * k) / perTurn + (out || 0);
      return [c + r * Math.cos(a), c + r * Math.sin(a)];
    };
    let html = "";
    let path = "";
    for (let k = 0; k < m; ++k) { const [x, y] = place(k); path += (k ? "L" : "M") + x.toFixed(1) + " " + y.toFixed(1); }
    html += '<path d="' + path + '" fill="none" stroke="#c9d0d8" stroke-width="2"/>';
    // The seam: the ring closes from the last position back to position 0.
    const [sx, sy] = place(m - 1), [ex, ey] = place(0);
    html += '<line x1="' + sx.toFixed(1) + '" y1="' + sy.toFixed(1) + '" x2="' + ex.toFixed(1) + '" y2="' + ey.toFixed(1) + '" stroke="#a31515" stroke-width="2" stroke-dasharray="4 3"/>';
    const hide = state.predict && (s.kind === "pass" || s.kind === "inverse");
    s.ring.forEach((v, k) => {
      const [x, y] = place(k);
      const ch = changed.has(k);
      const df = differs && differs.has(k);
      const sel = state.k === k;
      html += '<circle cx="' + x.toFixed(1) + '" cy="' + y.toFixed(1) + '" r="' + size.toFixed(1) + '" fill="' + (sel ? "#0b5cad" : df ? "#f3c1d0" : ch ? "#ffd24d" : "#fff") +
        '" stroke="' + (ch || df ? "#1b1f24" : "#59616b") + '" stroke-width="' + (ch || df || sel ? 2.5 : 1) + '"' + (df ? ' stroke-dasharray="3 1.5"' : "") + "/>";
      html += '<text x="' + x.toFixed(1) + '" y="' + (y + size / 2.8).toFixed(1) + '" text-anchor="middle" font-size="' + (size * 1.05).toFixed(1) + '" fill="' + (sel ? "#fff" : "#1b1f24") +
        '" font-weight="' + (ch ? 700 : 400) + '">' + (hide ? "?" : hex1(v)) + "</text>";
      if (k % (m > 32 ? 8 : 4) === 0 || sel) {
        // Between two rounds when the ring winds, so a label never covers a nibble.
        const [lx, ly] = place(k, turns > 1 ? spacing / 2 : size + 9);
        html += '<text x="' + lx.toFixed(1) + '" y="' + (ly + 3.5).toFixed(1) + '" text-anchor="middle" font-size="10" fill="#59616b">' + k + "</text>";
      }
    });
    html += '<text x="' + c + '" y="' + c + '" text-anchor="middle" font-size="13" fill="#59616b">' + m + " nibbles</text>";
    html += '<text x="' + c + '" y="' + (c + 17) + '" text-anchor="middle" font-size="11" fill="#59616b">position 0 at the top, clockwise</text>';
    html += '<text x="' + c + '" y="' + (c + 32) + '" text-anchor="middle" font-size="11" fill="#a31515">dashed red: the seam</text>';
    svg.innerHTML = html;
    $("text-ring-title").textContent = "The ring drawn: " + m + " nibbles, position 0 (the low hex digit of byte 0) at the top and the positions clockwise" +
      (turns > 1 ? ", " + perTurn + " to a round, winding outwards" : "") + "; the seam, dashed, closes the ring from position " + (m - 1) + " back to 0" +
      (state.k !== null ? "; position " + state.k + " selected" : "") + ".";
  }

  // The pass at one position: which nibbles are done, which one is at work,
  // its two neighbours, and everything the step read and wrote.
  function drawWalk(t, i, s, steps) {
    const box = $("walk");
    const m = s.ring.length;
    const before = t.stages[i - 1] ? t.stages[i - 1].ring : null;
    const k = state.k;
    if (s.kind === "input") {
      box.innerHTML = k === null ? '<p class="step">Select a nibble to see where it lives in the bytes.</p>'
        : '<p class="step">Position ' + k + " is the " + (k % 2 ? "high" : "low") + " hex digit of byte " + (k >> 1) + " (" + hex2(s.bytes[k >> 1]) + "): " + hex1(s.ring[k]) + ".</p>";
      drawTables(t, null);
      return;
    }
    if (s.kind === "keystream") {
      if (k === null) { box.innerHTML = '<p class="step">Select a nibble, press Step or Play to follow the stream position by position.</p>'; drawTables(t, null); return; }
      const x = before[k], y = s.ring[k];
      box.innerHTML = '<p class="step">' + (k === 0 ? "Position 0 holds " + hex1(x) + " and is never changed: its nibble starts the stream."
        : "Position " + k + ": the nibble " + hex1(x) + " XOR the stream value " + hex1(x ^ y) + " = " + hex1(y) + ".") + "</p>";
      drawTables(t, null);
      return;
    }
    const inverse = s.kind === "inverse";
    // Positions done before k in the walk's order hold their new value.
    const order = walkOrder(s, m);
    const at = k === null ? -1 : order.indexOf(k);
    const start = inverse ? steps.map((st) => st[5]) : before; // the walk starts from the rotated ring in decryption
    let cells = "";
    for (let j = 0; j < m; ++j) {
      const done = at >= 0 && order.indexOf(j) < at;
      const cls = ["cell", done ? "done" : "todo"];
      let value = done ? steps[j][7] : start[j];
      if (j === k) { cls.push("current"); value = hidden(k) ? "?" : steps[j][7]; }
      if (k !== null && j === (k + m - 1) % m) cls.push("left");
      if (k !== null && j === (k + 1) % m) cls.push("right");
      cells += '<span class="' + cls.join(" ") + '"><span class="v">' + (typeof value === "number" ? nibbleText(value) : value) + '</span><span class="pos">' + j + "</span></span>";
    }
    let html = '<h3>' + (inverse ? "The inverse pass" : "The pass") + (k === null ? "" : " at position " + k) + '</h3><div class="nibbles walkrow' + (state.view === "bin" ? " bin" : "") + '" aria-hidden="true">' + cells + "</div>";
    html += '<p class="small legend"><span class="key-done">done</span> <span class="key-current">at work</span> <span class="key-left">left: ' +
      (inverse ? "not yet restored" : "the previous output") + '</span> <span class="key-right">right: ' + (inverse ? "restored" : "not yet replaced") + "</span></p>";
    if (k === null) {
      html += '<p class="step">Select a nibble, press Step or Play to walk the pass one position at a time.</p>';
      drawTables(t, null);
    } else {
      const [, pass, , left, right, input, index, out] = steps[k];
      // hex always, as the tables show it; the bits beside it in the binary view
      const hex1 = (v) => v.toString(16) + (state.view === "bin" ? " = " + bin(v, 4) : "");
      const result = hidden(k) ? predictForm(k) : "<strong>" + hex1(out) + "</strong>";
      if (!inverse) {
        html += '<dl class="step"><dt>the nibble x</dt><dd>' + hex1(input) + " (position " + k + ")</dd><dt>its right neighbour r</dt><dd>" + hex1(right) + " (position " + ((k + 1) % m) +
          (k === m - 1 ? ", replaced at the start of the pass, across the seam" : ", not yet replaced") + ")</dd><dt>the previous output l</dt><dd>" + hex1(left) + " (position " + ((k + m - 1) % m) +
          (k === 0 ? ", across the seam, not yet replaced" : ", replaced one step ago") + ")</dd><dt>the sum (r + (l XOR x)) mod 16</dt><dd>" + hex1(index) +
          "</dd><dt>the entry F[" + index.toString(16) + "]</dt><dd>" + (hidden(k) ? "?" : hex1(t.forward[index])) + " (marked in the table)</dd><dt>written into position " + k + "</dt><dd>" + result + "</dd></dl>";
        html += '<p class="sr">Encryption pass ' + pass + ", position " + k + ": left neighbour " + hex1(left) + ", right neighbour " + hex1(right) + ", the nibble " + hex1(input) + "; the sum " + hex1(index) + ".</p>";
        drawTables(t, hidden(k) ? null : { table: "F", x: index });
      } else {
        html += '<dl class="step"><dt>the nibble y</dt><dd>' + hex1(input) + " (position " + k + ", after the rotation)</dd><dt>the entry B[" + index.toString(16) + "]</dt><dd>" + hex1(t.backward[index]) +
          " (marked in the table): the sum encryption formed</dd><dt>its right neighbour r</dt><dd>" + hex1(right) + " (position " + ((k + 1) % m) + (k === m - 1 ? ", across the seam, not yet restored" : ", restored one step ago") +
          ")</dd><dt>its left neighbour l</dt><dd>" + hex1(left) + " (position " + ((k + m - 1) % m) + (k === 0 ? ", restored first, across the seam" : ", not yet restored") +
          ")</dd><dt>l XOR ((B[y] − r) mod 16), restored into position " + k + "</dt><dd>" + result + "</dd></dl>";
        drawTables(t, { table: "B", x: index });
      }
    }
    box.innerHTML = html;
  }

  function predictForm(k) {
    return '<span class="predict"><label for="guess">Your guess for position ' + k + ' (0 to f)</label> <input id="guess" type="text" maxlength="1" size="2" autocomplete="off"> ' +
      '<button type="button" id="guess-check">Check</button></span>';
  }

  // The 2-bit turn as bits: every nibble's four bits before and after, the
  // pair that crossed a nibble edge marked, and the pair that crossed the seam.
  function drawRotation(t, i, s, steps) {
    const box = $("rotation");
    box.classList.remove("turning", "left"); // a new drawing stands still until turned
    if (s.kind !== "pass" && s.kind !== "inverse") { box.innerHTML = ""; return; }
    const m = s.ring.length;
    const from = s.kind === "pass" ? steps.map((st) => st[7]) : t.stages[i - 1].ring;
    const to = s.kind === "pass" ? s.ring : steps.map((st) => st[5]);
    const right = s.kind === "pass";
    const pairs = (v, crossHigh, crossLow, seam) => {
      const hi = bin(v >> 2, 2), lo = bin(v & 3, 2);
      return '<span class="' + (crossHigh ? (seam ? "seam" : "cross") : "stay") + '">' + hi + '</span><span class="' + (crossLow ? (seam ? "seam" : "cross") : "stay") + '">' + lo + "</span>";
    };
    let rows = "";
    // Written as one number, the highest position at the left: a right turn moves every pair one place right.
    for (let k = m - 1; k >= 0; --k) {
      // Right turn: the low pair of k leaves for k - 1 (the seam at k = 0); the high pair of k comes from k + 1.
      const seamFrom = right ? k === 0 : k === m - 1;
      const seamTo = right ? k === m - 1 : k === 0;
      rows += '<span class="rot' + (k === state.k ? " selected" : "") + '"><span class="pos">' + k + '</span><span class="bits">' +
        pairs(from[k], !right, right, seamFrom) + '</span><span class="arrow">↓</span><span class="bits">' + pairs(to[k], right, !right, seamTo) + "</span></span>";
    }
    box.innerHTML = "<h3>The 2-bit " + (right ? "right" : "left") + " rotation" + (right ? ", after the substitution" : ", before the walk") + "</h3>" +
      '<p><button type="button" id="turn">↻ Turn the ring</button> <span class="small">(the crossing pairs slide to where they land)</span></p>' +
      '<p class="small">The text as one number, the highest position at the left, each nibble as its two pairs of bits, ' + (right ? "before (top) and after (bottom) the turn: " +
        "every nibble's low pair (marked) crosses the nibble edge to the right, into the high pair of the position below it; the low pair of position 0 crosses the seam to position " + (m - 1) + " (marked red)."
        : "before (top) and after (bottom) the turn: every nibble's high pair (marked) crosses the nibble edge to the left, into the low pair of the position above it; the high pair of position " + (m - 1) + " crosses the seam to position 0 (marked red).") +
      '</p><div class="rotrow">' + rows + "</div>";
  }

  // The turn in motion: the pairs that cross a nibble edge slide in from the
  // nibble they left; the animation restarts each time.
  function turn() {
    const box = $("rotation");
    box.classList.remove("turning", "left");
    void box.offsetWidth;
    box.classList.toggle("left", state.trace.stages[state.stage].kind === "inverse");
    box.classList.add("turning");
  }

  function drawStream(t, i, s) {
    const box = $("stream");
    if (s.kind !== "keystream") { box.innerHTML = ""; return; }
    const before = t.stages[i - 1].ring;
    let cells = "";
    s.ring.forEach((v, k) => {
      cells += '<span class="cell' + (k === state.k ? " current" : "") + '"><span class="v">' + (k === 0 ? "–" : hex1(before[k] ^ v)) + '</span><span class="pos">' + k + "</span></span>";
    });
    box.innerHTML = '<h3 id="stream-title">Stream value at each position <span class="hint">(nibble before XOR nibble after; position 0 takes none)</span></h3>' +
      '<div class="nibbles walkrow" role="group" aria-labelledby="stream-title">' + cells + "</div>";
  }

  function drawStage(keepFocus) {
    const t = state.trace;
    markTimeline();
    // aria-disabled, not disabled: a button that Enter just pressed keeps the focus.
    $("prev").setAttribute("aria-disabled", String(state.stage <= 0));
    $("next").setAttribute("aria-disabled", String(state.stage >= t.stages.length - 1));
    const focused = document.activeElement;
    const focusK = focused && focused.closest && focused.closest("#ring") ? state.k : null;
    if (t.stages.length === 0) {
      sayWhenSettled("announce", "No stages to show.", keepFocus);
      for (const id of ["stage-bytes", "ring", "walk", "rotation", "stream", "lineup", "stage-text"]) $(id).textContent = "";
      $("text-ring").textContent = "";
      $("text-ring-title").textContent = "No ring to draw: the console refused the line before the cipher ran.";
      return;
    }
    const i = state.stage;
    const s = t.stages[i];
    const changed = new Set(s.changed);
    const differs = differing(t, i);
    $("stage-text").innerHTML = stageParagraph(t, i);
    if (!state.playing) announceStage(keepFocus);
    $("stages").classList.toggle("predicting", state.predict && (s.kind === "pass" || s.kind === "inverse"));
    drawBytes(s, differs);
    drawRing(s, changed, differs);
    const steps = stepsOf(t, s);
    // The heavy views are drawn when near the screen, else as soon as they come near it.
    lazy("walk", () => drawWalk(t, i, s, steps), () => drawTables(t, null));
    lazy("rotation", () => drawRotation(t, i, s, steps));
    lazy("stream", () => drawStream(t, i, s));
    lazy("ring-drawn", () => drawTextRing(s, changed, differs));
    const lineup = $("lineup");
    lineup.textContent = "";
    if (s.decrypting) {
      const back = 10 - i;
      const same = t.stages[back].bytes.every((b, j) => b === s.bytes[j]);
      lineup.appendChild(el("span", { class: same ? "ok" : "bad" },
        "Undoes stage " + (back + 1) + " (" + stageTitle(t.stages[back + 1]) + "): " + (same ? "✓ equal to " : "✗ differs from ") + "stage " + back + " (" + stageTitle(t.stages[back]) + ")" +
        (back === 0 ? ": the recovered line equals the original." : ".")));
    }
    if (focusK !== null) {
      const b = document.querySelector('#ring button[data-k="' + focusK + '"]');
      if (b) b.focus();
    }
  }

  // A view the browser skips (content-visibility, far from the screen) is
  // drawn once it comes near; until then it keeps its last drawing.
  const skipped = {};
  const pending = {};
  function lazy(id, draw, meanwhile) {
    if (skipped[id]) {
      pending[id] = draw;
      if (meanwhile) meanwhile();
      return;
    }
    delete pending[id];
    draw();
  }
  function watchLazy(id) {
    $(id).addEventListener("contentvisibilityautostatechange", (e) => {
      skipped[id] = e.skipped;
      if (!e.skipped && pending[id]) { const draw = pending[id]; delete pending[id]; draw(); }
    });
  }

  // What the live region says about the stage shown; while playing it waits for the pause.
  function announceStage(now) {
    const t = state.trace;
    if (!t.stages.length) return;
    const s = t.stages[state.stage];
    const differs = differing(t, state.stage);
    sayWhenSettled("announce", "Stage " + state.stage + " of " + (t.stages.length - 1) + ": " + stageTitle(s) + "; " + s.changed.length + " of " + s.ring.length + " nibbles changed" +
      (differs ? "; " + differs.size + " differ in the flipped run" : "") + "." + (state.k !== null ? " Position " + state.k + " selected." : ""), now);
  }

  function drawPrintStages(t) {
    let html = '<h2 id="print-stages-title">All stages</h2><table><tr><th scope="col">stage</th><th scope="col">bytes</th><th scope="col">ring, position 0 first</th></tr>';
    t.stages.forEach((s, i) => {
      html += '<tr><th scope="row">' + i + ": " + stageTitle(s) + "</th><td>|" + s.bytes.map(hex2).join("|") + "|</td><td>" + s.ring.map(hex1).join(" ") + "</td></tr>";
    });
    $("print-stages").innerHTML = html + "</table>";
  }

  // ---- flip a bit -------------------------------------------------------------------

  // The second run: the same key entered and line read, one bit flipped, made
  // by the module like the first.
  function computeFlipped(t) {
    state.flipped = null;
    const { what, bit } = state.flip;
    const said = $("flip-said");
    const table = $("flip-table");
    table.hidden = true;
    $("flip-bit").max = String(what === "key" ? 39 : Math.max(0, 8 * t.line.length - 1));
    if (!what) { said.textContent = "Choose the text or the key, and a bit: every stage then marks the nibbles that differ from this run (≠)."; return; }
    if (t.stages.length === 0) { said.textContent = "No stages to compare: the console refused the line."; return; }
    const limit = what === "key" ? 40 : 8 * t.line.length;
    if (!Number.isInteger(bit) || bit < 0 || bit >= limit) { said.textContent = "Bit " + bit + " is out of range: the " + (what === "key" ? "key entered has bits 0 to 39." : "text has bits 0 to " + (limit - 1) + "."); return; }
    const entered = BigInt("0x" + t.keyEntered);
    const keyLine = (what === "key" ? entered ^ (1n << BigInt(bit)) : entered).toString(16).toUpperCase().padStart(10, "0");
    const line = Uint8Array.from(t.line);
    if (what === "text") line[bit >> 3] ^= 1 << (bit & 7);
    const f = compute(encoder.encode(keyLine), line);
    const byLine = f.line.length === line.length && f.line.every((b, j) => b === line[j]);
    if (!byLine || f.stages.length !== t.stages.length) {
      said.textContent = "This flip makes a byte the console reads as a line end (0a, or 0d at the end of the line), so the flipped run reads another line: choose another bit.";
      return;
    }
    state.flipped = { trace: f, keyLine, line };
    said.textContent = (what === "key" ? "Bit " + bit + " of the key entered: " + t.keyEntered + " becomes " + keyLine + "."
      : "Bit " + bit + " of the text is bit " + (bit & 7) + " of byte " + (bit >> 3) + ": " + hex2(t.line[bit >> 3]) + " becomes " + hex2(line[bit >> 3]) + ".") +
      " The flipped run reads the key line " + keyLine + " and the text " + hexOf(line) + ".";
    let html = '<caption>What differs from the flipped run, stage by stage</caption><tr><th scope="col">stage</th><th scope="col">nibbles that differ</th><th scope="col">bits changed</th></tr>';
    t.stages.forEach((s, i) => {
      const d = differing(t, i);
      const share = bitShare(s.bytes, f.stages[i].bytes);
      html += '<tr><th scope="row">' + i + ": " + stageTitle(s) + "</th><td>" + d.size + " of " + s.ring.length + (d.size ? ": " + Array.from(d).join(" ") : "") + "</td><td>" +
        (100 * share).toFixed(1) + '% <span class="bar" style="width:' + (share * 100).toFixed(1) + '%"></span></td></tr>';
    });
    table.innerHTML = html;
    table.hidden = false;
  }

  // ---- the whole view -------------------------------------------------------------------

  // settled: the view came from a link or the page's start, not a keystroke.
  function recompute(settled) {
    stopPlay();
    const t = compute(encoder.encode(state.key), state.bytes);
    state.trace = t;
    state.stage = Math.max(0, Math.min(state.stage, t.stages.length - 1));
    takeLinkNibble(t);
    if (state.k !== null && (!t.stages.length || state.k >= t.stages[0].ring.length)) state.k = null;
    state.revealed.clear();
    drawInputs(t);
    // The schedule depends on the key alone: a new line leaves it as drawn.
    if (t.keyUsed !== state.scheduleKey) { drawSchedule(t); state.scheduleKey = t.keyUsed; }
    computeFlipped(t);
    drawTimeline(t);
    drawStage(Boolean(settled));
    drawPrintStages(t);
    $("exit-status").textContent = "Exit status " + t.status + ", " + t.transcript.length + " bytes. ";
    drawTranscript(t.transcript);
    const note = new TextDecoder().decode(Uint8Array.from(t.note));
    $("stderr").textContent = note === "" ? "(nothing)" : note.replace(/\n$/, "");
    // A data URL: a blob URL costs a round trip to the browser each time.
    let binary = "";
    for (const b of t.transcript) binary += String.fromCharCode(b);
    $("download").href = "data:application/octet-stream;base64," + btoa(binary);
    writeFragment();
    state.computed += 1;
    document.documentElement.dataset.computed = String(state.computed);
  }

  function goTo(i, focusTimeline) {
    const last = state.trace.stages.length - 1;
    const to = Math.max(0, Math.min(i, last));
    if (to !== state.stage && !state.playing) state.k = null;
    state.stage = to;
    drawStage(true);
    writeFragment();
    if (focusTimeline) {
      const b = document.querySelector('#timeline button[data-stage="' + to + '"]');
      if (b) b.focus();
    }
  }

  function select(k, focus) {
    state.k = k;
    drawStage(true);
    writeFragment();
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

  function checkGuess() {
    const k = state.k;
    const st = stepsOf(state.trace, state.trace.stages[state.stage])[k];
    const guess = $("guess").value.trim().toLowerCase();
    if (!/^[0-9a-f]$/.test(guess)) { $("score").textContent = "Type one hex digit, 0 to f."; return; }
    const right = parseInt(guess, 16) === st[7];
    state.score.tried += 1;
    if (right) state.score.right += 1;
    state.revealed.add(state.stage + ":" + k);
    drawStage(true);
    const said = (right ? "Right: " : "Not quite: ") + "position " + k + " becomes " + hex1(st[7]) + ". Score for this visit: " + state.score.right + " of " + state.score.tried + " right.";
    $("score").textContent = said;
    $("step-on").focus();
  }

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

  function userEdit() {
    state.linkNotes = [];
  }

  function start() {
    readFragment();
    fillFields();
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
    $("view").addEventListener("change", () => { state.view = $("view").value; drawStage(true); writeFragment(); });
    $("prev").addEventListener("click", () => goTo(state.stage - 1));
    $("next").addEventListener("click", () => goTo(state.stage + 1));
    $("play").addEventListener("click", play);
    $("step-back").addEventListener("click", () => { stopPlay(); stepBy(-1); });
    $("step-on").addEventListener("click", () => { stopPlay(); stepBy(1); });
    $("predict").addEventListener("change", () => {
      state.predict = $("predict").checked;
      state.revealed.clear();
      drawStage(true);
      $("score").textContent = state.predict ? "Predict: at a pass, select a position or press Step; type the new nibble before it is shown. Score for this visit: " +
        state.score.right + " of " + state.score.tried + " right." : "";
    });
    const flipChanged = () => {
      state.flip = { what: $("flip-what").value, bit: Number($("flip-bit").value) };
      computeFlipped(state.trace);
      drawTimeline(state.trace);
      drawStage(true);
      writeFragment();
    };
    $("flip-what").addEventListener("change", flipChanged);
    $("flip-bit").addEventListener("input", flipChanged);

    $("timeline").addEventListener("click", (e) => {
      const b = e.target.closest("button[data-stage]");
      if (b) { stopPlay(); goTo(Number(b.dataset.stage), true); }
    });
    $("timeline").addEventListener("keydown", (e) => {
      const b = e.target.closest("button[data-stage]");
      if (!b) return;
      // The timeline's visual order: encryption 0..5, then decryption 10 down to 6.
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
    $("walk").addEventListener("click", (e) => { if (e.target.id === "guess-check") checkGuess(); });
    $("rotation").addEventListener("click", (e) => { if (e.target.id === "turn") turn(); });
    for (const id of ["walk", "rotation", "stream", "ring-drawn"]) watchLazy(id);
    $("walk").addEventListener("keydown", (e) => { if (e.target.id === "guess" && e.key === "Enter") { e.preventDefault(); checkGuess(); } });
    $("draws").addEventListener("focusin", (e) => { const li = e.target.closest("li[data-upto]"); if (li) showBuilt(Number(li.dataset.upto)); });
    $("draws").addEventListener("mouseover", (e) => { const li = e.target.closest("li[data-upto]"); if (li) showBuilt(Number(li.dataset.upto)); });
    $("draws").addEventListener("focusout", () => showBuilt(16));
    $("draws").addEventListener("mouseleave", () => showBuilt(16));
    document.addEventListener("keydown", (e) => {
      const tag = e.target && e.target.tagName;
      if (tag === "INPUT" || tag === "SELECT" || tag === "TEXTAREA" || e.altKey || e.ctrlKey || e.metaKey) return;
      if (e.key === "ArrowLeft") { stopPlay(); goTo(state.stage - 1); e.preventDefault(); }
      else if (e.key === "ArrowRight") { stopPlay(); goTo(state.stage + 1); e.preventDefault(); }
      else if (e.key === ",") { stopPlay(); stepBy(-1); e.preventDefault(); }
      else if (e.key === ".") { stopPlay(); stepBy(1); e.preventDefault(); }
    });
    window.addEventListener("hashchange", fromFragment);
    $("copy").addEventListener("click", copyTranscript);
    document.addEventListener("click", followAnchor);
    recompute(true);
    $("loading").textContent = "Ready.";
    // Milliseconds from navigation to the first complete view, for the benchmark.
    document.documentElement.dataset.readyMs = performance.now().toFixed(1);
    document.documentElement.dataset.ready = "1";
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

  return { start, state, currentInput };
})();
window.nibringPage = nibringPage;
