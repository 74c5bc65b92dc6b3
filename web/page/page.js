// The page's script: reads the fields, hands the bytes to the module, and
// draws what the module answers. It computes nothing of the cipher: every
// key, table, stage and step shown comes from the module's trace.
"use strict";

var Module = { onRuntimeInitialized: function () { nibringPage.start(); } };

var nibringPage = (function () {
  const $ = (id) => document.getElementById(id);
  const encoder = new TextEncoder();
  const hex2 = (b) => b.toString(16).padStart(2, "0");
  const hex1 = (v) => v.toString(16);
  const bin = (b, width) => b.toString(2).padStart(width, "0");

  const STAGE_TITLES = {
    input: "the line as read",
    keystream: "after the keystream pass",
    pass: "after pass ",
    inverse: "after inverse pass ",
  };

  const state = {
    key: "0123456789",
    bytes: encoder.encode("Nibbles!"),
    source: "line",   // which field the bytes came from: line or hex
    stage: 0,
    view: "hex",
    selected: null,   // {row: "ring" | "subst", k}
    trace: null,
    computed: 0,
  };

  // ---- the module ---------------------------------------------------------

  function compute(keyBytes, lineBytes) {
    const size = keyBytes.length + lineBytes.length;
    const at = Module._malloc(size + 1);
    Module.HEAPU8.set(keyBytes, at);
    Module.HEAPU8.set(lineBytes, at + keyBytes.length);
    const answer = Module._nibring_compute(at, keyBytes.length, at + keyBytes.length, lineBytes.length);
    const json = Module.UTF8ToString(answer);
    Module._free(at);
    return JSON.parse(json);
  }

  // ---- the input fields ----------------------------------------------------

  // Bytes a typed line can stand for: valid UTF-8 with no control characters.
  function typedLineOf(bytes) {
    let text;
    try {
      text = new TextDecoder("utf-8", { fatal: true }).decode(bytes);
    } catch (e) {
      return null;
    }
    return /[\u0000-\u001f\u007f]/.test(text) ? null : text;
  }

  function hexOf(bytes) {
    return Array.from(bytes, hex2).join(" ");
  }

  // The hex field's bytes, and what in it could not be taken.
  function parseHex(text) {
    const digits = [];
    const bad = new Set();
    for (const c of text) {
      if (/[0-9a-fA-F]/.test(c)) digits.push(c);
      else if (!/\s/.test(c)) bad.add(c);
    }
    const bytes = new Uint8Array(Math.floor(digits.length / 2));
    for (let i = 0; i < bytes.length; ++i) {
      bytes[i] = parseInt(digits[2 * i] + digits[2 * i + 1], 16);
    }
    return { bytes, odd: digits.length % 2 === 1, bad: Array.from(bad) };
  }

  function fillFields() {
    $("key").value = state.key;
    if (state.source === "hex") {
      if (document.activeElement !== $("hex")) $("hex").value = hexOf(state.bytes);
    } else {
      $("hex").value = hexOf(state.bytes);
    }
    const typed = typedLineOf(state.bytes);
    if (document.activeElement !== $("line") || state.source !== "line") {
      $("line").value = typed === null ? "" : typed;
    }
    $("line").placeholder = typed === null ? "(these bytes are no typed line: see the hex field)" : "";
    $("view").value = state.view;
  }

  // ---- the URL fragment ------------------------------------------------------

  function writeFragment() {
    const parts = ["key=" + encodeURIComponent(state.key)];
    const typed = typedLineOf(state.bytes);
    if (state.source === "line" && typed !== null) parts.push("line=" + encodeURIComponent(typed));
    else parts.push("hex=" + Array.from(state.bytes, hex2).join(""));
    parts.push("stage=" + state.stage);
    if (state.view !== "hex") parts.push("view=" + state.view);
    if (state.selected) parts.push("nibble=" + state.selected.k);
    const fragment = "#" + parts.join("&");
    if (location.hash !== fragment) history.replaceState(null, "", fragment);
  }

  function readFragment() {
    const hash = location.hash.replace(/^#/, "");
    if (hash === "") return false;
    const params = {};
    for (const part of hash.split("&")) {
      const eq = part.indexOf("=");
      if (eq < 0) continue;
      try {
        params[part.slice(0, eq)] = decodeURIComponent(part.slice(eq + 1));
      } catch (e) {
        params[part.slice(0, eq)] = part.slice(eq + 1);
      }
    }
    if ("key" in params) state.key = params.key;
    if ("hex" in params) {
      state.bytes = parseHex(params.hex).bytes;
      state.source = "hex";
    } else if ("line" in params) {
      state.bytes = encoder.encode(params.line);
      state.source = "line";
    }
    if ("stage" in params) state.stage = parseInt(params.stage, 10) || 0;
    if (["hex", "bin", "char"].includes(params.view)) state.view = params.view;
    const k = parseInt(params.nibble, 10);
    state.selected = Number.isNaN(k) ? null : { row: null, k };
    return true;
  }

  // ---- drawing ---------------------------------------------------------------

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

  // The transcript's bytes, every one visible: control bytes as their
  // pictures, bytes that are no UTF-8 as ⟨xx⟩, valid UTF-8 as its character.
  function drawTranscript(bytes) {
    const pre = $("transcript");
    pre.textContent = "";
    let plain = "";
    const flush = () => { if (plain) { pre.appendChild(document.createTextNode(plain)); plain = ""; } };
    const mark = (cls, text, b) => { flush(); pre.appendChild(el("span", { class: cls, title: "byte " + b }, text)); };
    for (let i = 0; i < bytes.length; ) {
      const b = bytes[i];
      if (b === 10 || (b >= 0x20 && b < 0x7f)) { plain += String.fromCharCode(b); ++i; continue; }
      if (b < 0x20) { mark("ctl", String.fromCharCode(0x2400 + b), hex2(b)); ++i; continue; }
      if (b === 0x7f) { mark("ctl", "\u2421", "7f"); ++i; continue; }
      const len = b >= 0xf0 ? 4 : b >= 0xe0 ? 3 : b >= 0xc2 ? 2 : 0;
      if (len > 0 && i + len <= bytes.length) {
        const seq = typedLineOf(bytes.slice(i, i + len));
        if (seq !== null && Array.from(seq).length === 1) {
          mark("u8", seq, Array.from(bytes.slice(i, i + len), hex2).join(" "));
          i += len;
          continue;
        }
      }
      mark("raw", "\u27e8" + hex2(b) + "\u27e9", hex2(b));
      ++i;
    }
    flush();
  }

  function drawInputs(t, typedBytes) {
    $("key-shown").textContent =
      " key entered is " + t.keyEntered + " \n key used is   " + t.keyUsed + " ";
    const stdin = [...encoder.encode(state.key), 10, ...typedBytes, 10];
    $("stdin-shown").textContent = Array.from(stdin, hex2).join(" ");
    const messages = [];
    const keyText = state.key;
    if (keyText.trim() === "") {
      messages.push("The key line is blank: the console passes over blank lines and takes the key from the next line, the text line.");
    } else if (!t.keyDigit) {
      messages.push("The key line has no hex digit: the console keeps the key at 0 (key entered 0000000000) and reads the text to encrypt from the key line itself, from its first character that is not white space.");
    }
    if (t.note.length) messages.push("The console says on standard error: " + new TextDecoder().decode(new Uint8Array(t.note)).replace(/\n$/, ""));
    if (state.source === "hex") {
      const parsed = parseHex($("hex").value);
      if (parsed.odd) messages.push("The hex field has an odd number of digits: the last digit waits for its pair and is left out.");
      if (parsed.bad.length) messages.push("Not hex digits, left out: " + parsed.bad.join(" "));
    }
    const n = t.line.length;
    if (typedBytes.length === 0 && t.keyDigit && keyText.trim() !== "") {
      messages.push("The text line is empty: the console passes over empty lines, and the input ends with no line, so the line it reads has 0 bytes.");
    } else if (typedBytes.length > 80 && n === 80) {
      messages.push("The line has " + typedBytes.length + " bytes: the console takes the first 80 and drops the rest, as it cuts every longer line.");
    } else if (t.keyDigit && (n !== typedBytes.length || t.line.some((b, i) => b !== typedBytes[i]))) {
      messages.push("The console reads " + n + " bytes, not the " + typedBytes.length + " typed: a 0a byte ends the line, and 0d directly before it belongs to the line end.");
    }
    if (t.refused) {
      messages.push("Refused by the console:" + String.fromCharCode(...t.refusal).replace(/\n$/, "") + " (the line has " + n + " bytes; exit status " + t.status + ").");
    }
    const list = $("messages");
    list.textContent = "";
    for (const m of messages) list.appendChild(el("li", {}, m));
  }

  function drawSchedule(t) {
    $("key-used-decimal").textContent = "Key used " + t.keyUsed + " (hex) = " + t.keyUsedDecimal +
      " = the sum of each digit times its weight. The radix of digit i is the size of the pool it draws from.";
    const digits = $("digits");
    digits.textContent = "";
    const rows = [["digit i"], ["radix"], ["weight"], ["value"]];
    for (let i = 0; i < 16; ++i) {
      rows[0].push(String(i));
      rows[1].push(String(t.radices[i]));
      rows[2].push(String(t.weights[i]));
      rows[3].push(hex1(t.remainder[i]));
    }
    rows.forEach((row, r) => {
      const tr = el("tr");
      row.forEach((cell, c) => tr.appendChild(el(c === 0 ? "th" : "td", c === 0 ? { scope: "row" } : {}, cell)));
      digits.appendChild(tr);
    });

    const draws = $("draws");
    draws.textContent = "";
    let from = 0;
    for (const d of t.draws) {
      const li = el("li");
      li.appendChild(document.createTextNode(d.digit < 14
        ? "digit " + d.digit + " = " + hex1(t.remainder[d.digit]) + ": position " + d.pick + " of " + d.poolSize + " "
        : "the last candidate: "));
      const pool = el("span", { class: "pool" });
      d.pool.forEach((v, i) => pool.appendChild(el("span", i === d.pick ? { class: "chosen" } : {}, hex1(v))));
      li.appendChild(pool);
      li.appendChild(document.createTextNode(" ⇒ " + hex1(from) + " → " + hex1(d.chosen)));
      li.title = "after " + hex1(from) + " comes " + hex1(d.chosen);
      // Focus or point at a draw to see the cycle as far as it is built.
      li.tabIndex = 0;
      const upTo = d.digit + 1;
      li.addEventListener("focus", () => showBuilt(upTo));
      li.addEventListener("mouseenter", () => showBuilt(upTo));
      li.addEventListener("blur", () => showBuilt(16));
      li.addEventListener("mouseleave", () => showBuilt(16));
      draws.appendChild(li);
      from = d.chosen;
    }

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
    $("cycle-caption").textContent = "The key's cycle: 0 → " + t.cycle.map(hex1).join(" → ") +
      ". Clockwise is the forward table F (successor), counter-clockwise the backward table B.";

    const tables = $("tables");
    tables.textContent = "";
    const head = el("tr");
    head.appendChild(el("th", { scope: "col" }, "x"));
    for (let x = 0; x < 16; ++x) head.appendChild(el("th", { scope: "col" }, hex1(x)));
    tables.appendChild(head);
    for (const [name, tab] of [["F[x]", t.forward], ["B[x]", t.backward]]) {
      const tr = el("tr");
      tr.appendChild(el("th", { scope: "row" }, name));
      tab.forEach((v) => tr.appendChild(el("td", {}, hex1(v))));
      tables.appendChild(tr);
    }
  }

  // The cycle ring with only its first places drawn: the newest one marked.
  function showBuilt(places) {
    document.querySelectorAll("#cycle-ring g[data-place]").forEach((g) => {
      const i = Number(g.dataset.place);
      g.setAttribute("opacity", i <= places ? "1" : "0.15");
      g.firstChild.setAttribute("fill", i === 0 ? "#0b5cad" : i === places && places < 16 ? "#b8e0b0" : "#fff");
    });
  }

  function stageTitle(s) {
    const base = STAGE_TITLES[s.kind] + (s.kind === "pass" || s.kind === "inverse" ? s.pass : "");
    return (s.decrypting ? "decryption: " : s.kind === "input" ? "" : "encryption: ") + base;
  }

  function stageLabel(t, i) {
    const s = t.stages[i];
    if (i === 0) return "0 · line";
    if (i === 5) return "5 · encrypted";
    if (i === t.stages.length - 1) return i + " · recovered";
    return i + " · " + (s.kind === "keystream" ? "keystream" : (s.kind === "pass" ? "pass " : "inverse ") + s.pass);
  }

  // Decryption's stage i leaves the text of encryption's stage 10 - i; the
  // timeline puts each one under the stage it returns to.
  function drawTimeline(t) {
    const box = $("timeline");
    box.textContent = "";
    if (t.stages.length === 0) {
      box.appendChild(el("p", { class: "small" }, "No stages: the console refused the line before the cipher ran."));
      return;
    }
    box.appendChild(el("div", { class: "row-title" }, "Encryption →"));
    const enc = Math.min(6, t.stages.length);
    for (let i = 0; i < enc; ++i) box.appendChild(stageButton(t, i));
    if (t.stages.length > 6) {
      box.appendChild(el("div", { class: "row-title" }, "← Decryption, each stage under the encryption stage it returns to"));
      for (let col = 0; col < 6; ++col) {
        const i = 10 - col;
        if (col === 5) box.appendChild(el("div", { class: "small" }, "(starts from 5)"));
        else if (i < t.stages.length) box.appendChild(stageButton(t, i));
      }
    }
  }

  function stageButton(t, i) {
    const b = el("button", { type: "button", "data-stage": String(i), "aria-label": "Stage " + i + ": " + stageTitle(t.stages[i]) }, stageLabel(t, i));
    if (i === state.stage) b.setAttribute("aria-current", "step");
    b.addEventListener("click", () => goTo(i));
    return b;
  }

  function byteText(b) {
    if (state.view === "bin") return bin(b, 8);
    if (state.view === "char") return b >= 0x20 && b < 0x7f ? String.fromCharCode(b) : b < 0x20 ? String.fromCharCode(0x2400 + b) : "\u00b7";
    return hex2(b);
  }

  function nibbleText(v) {
    return state.view === "bin" ? bin(v, 4) : hex1(v);
  }

  // The substitution steps of the pass that produced stage i, by position.
  function stepsOf(t, s) {
    if (s.kind !== "pass" && s.kind !== "inverse") return null;
    const inverse = s.kind === "inverse" ? 1 : 0;
    const steps = [];
    for (const st of t.steps) {
      if (st[0] === inverse && st[1] === s.pass) steps[st[2]] = st;
    }
    return steps;
  }

  function nibbleButtons(box, values, changed, row, steps) {
    box.textContent = "";
    values.forEach((v, k) => {
      const isChanged = changed.has(k);
      const b = el("button", {
        type: "button",
        "data-k": String(k),
        "aria-label": "position " + k + ": " + hex1(v) + (isChanged ? ", changed" : "") + (steps ? ", show its substitution step" : ""),
      }, nibbleText(v));
      if (isChanged) b.classList.add("changed");
      if (state.selected && state.selected.row === row && state.selected.k === k) b.classList.add("selected");
      b.addEventListener("click", () => { state.selected = { row, k }; drawStage(); writeFragment(); });
      box.appendChild(b);
    });
  }

  function drawStep(t, s, steps) {
    const box = $("step");
    if (!steps) {
      const what = s.kind === "keystream"
        ? "This stage is a keystream pass: every nibble but position 0 is XORed with the key's stream; it has no substitution steps."
        : "This is the line as read, before the cipher.";
      box.textContent = state.selected ? "Position " + state.selected.k + " holds " + hex1(s.ring[state.selected.k]) + ". " + what : what;
      return;
    }
    if (!state.selected) {
      box.textContent = "Click a nibble to see its substitution step.";
      return;
    }
    const st = steps[state.selected.k];
    const [inverse, pass, k, left, right, input, index, out] = st;
    if (!inverse) {
      box.textContent = "Encryption pass " + pass + ", position " + k + ": left neighbour " + hex1(left) +
        ", right neighbour " + hex1(right) + ", the nibble " + hex1(input) +
        "; the sum (right + (left XOR nibble)) mod 16 = " + hex1(index) +
        "; the table entry F[" + hex1(index) + "] = " + hex1(t.forward[index]) + " is the new nibble " + hex1(out) + ".";
    } else {
      box.textContent = "Decryption inverse pass " + pass + ", position " + k + ": the nibble " + hex1(input) +
        ", the table entry B[" + hex1(index) + "] = " + hex1(t.backward[index]) +
        ", left neighbour " + hex1(left) + ", right neighbour " + hex1(right) +
        "; left XOR ((B − right) mod 16) = " + hex1(out) + " is the nibble restored.";
    }
  }

  function drawTextRing(values, changed) {
    const svg = $("text-ring");
    svg.textContent = "";
    const cx = 150, cy = 150, r = 125, m = values.length;
    svg.appendChild(svgEl("circle", { cx, cy, r, fill: "none", stroke: "#c9d0d8", "stroke-width": 2 }));
    const size = Math.max(4, Math.min(13, (Math.PI * r) / m - 1));
    values.forEach((v, k) => {
      const a = (2 * Math.PI * k) / m - Math.PI / 2;
      const x = cx + r * Math.cos(a), y = cy + r * Math.sin(a);
      svg.appendChild(svgEl("circle", { cx: x, cy: y, r: size, fill: changed.has(k) ? "#ffd24d" : "#fff", stroke: "#59616b" }));
      if (m <= 64) svg.appendChild(svgEl("text", { x, y: y + size / 2.6, "text-anchor": "middle", "font-size": size * 1.1 }, hex1(v)));
    });
    svg.appendChild(svgEl("text", { x: cx, y: cy, "text-anchor": "middle", "font-size": 12, fill: "#59616b" }, m + " nibbles"));
    svg.appendChild(svgEl("text", { x: cx, y: cy + 16, "text-anchor": "middle", "font-size": 11, fill: "#59616b" }, "position 0 at the top"));
  }

  function drawStage() {
    const t = state.trace;
    document.querySelectorAll("#timeline button").forEach((b) => {
      if (Number(b.dataset.stage) === state.stage) b.setAttribute("aria-current", "step");
      else b.removeAttribute("aria-current");
    });
    $("prev").disabled = state.stage <= 0;
    $("next").disabled = state.stage >= t.stages.length - 1;
    if (t.stages.length === 0) {
      $("announce").textContent = "No stages to show.";
      for (const id of ["stage-bytes", "ring", "subst", "step", "lineup"]) $(id).textContent = "";
      $("text-ring").textContent = "";
      return;
    }
    const s = t.stages[state.stage];
    const changed = new Set(s.changed);
    $("announce").textContent = "Stage " + state.stage + " of " + (t.stages.length - 1) + ": " + stageTitle(s) +
      "; " + s.changed.length + " of " + s.ring.length + " nibbles changed.";
    const bytes = $("stage-bytes");
    bytes.textContent = "";
    s.bytes.forEach((b) => bytes.appendChild(el("span", {}, byteText(b))));

    const steps = stepsOf(t, s);
    // Encryption's pass stage shows the text after the rotation; the
    // substitution's own result is what its steps wrote, position by position.
    const encPass = s.kind === "pass" && steps;
    if (state.selected && state.selected.k >= s.ring.length) state.selected = null;
    if (state.selected) state.selected.row = encPass ? "subst" : "ring";
    nibbleButtons($("ring"), s.ring, changed, "ring", encPass ? null : steps);
    $("subst-title").hidden = $("subst").hidden = !encPass;
    if (encPass) nibbleButtons($("subst"), steps.map((st) => st[7]), new Set(), "subst", steps);
    else $("subst").textContent = "";
    drawStep(t, s, steps);
    drawTextRing(s.ring, changed);

    const lineup = $("lineup");
    lineup.textContent = "";
    if (s.decrypting) {
      const back = 10 - state.stage;
      const same = t.stages[back].bytes.every((b, i) => b === s.bytes[i]);
      lineup.appendChild(el("span", { class: same ? "ok" : "bad" },
        "Undoes stage " + (back + 1) + " (" + stageTitle(t.stages[back + 1]) + "): " +
        (same ? "✓ equal to " : "✗ differs from ") + "stage " + back + " (" + stageTitle(t.stages[back]) + ")" +
        (back === 0 ? ": the recovered line equals the original." : ".")));
    }
  }

  function drawPrintStages(t) {
    const box = $("print-stages");
    box.textContent = "";
    box.appendChild(el("h2", {}, "All stages"));
    const table = el("table");
    t.stages.forEach((s, i) => {
      const tr = el("tr");
      tr.appendChild(el("th", { scope: "row" }, i + ": " + stageTitle(s)));
      tr.appendChild(el("td", {}, "|" + s.bytes.map(hex2).join("|") + "|"));
      tr.appendChild(el("td", {}, s.ring.map(hex1).join(" ")));
      table.appendChild(tr);
    });
    box.appendChild(table);
  }

  function recompute() {
    const t = compute(encoder.encode(state.key), state.bytes);
    state.trace = t;
    state.stage = Math.max(0, Math.min(state.stage, t.stages.length - 1));
    drawInputs(t, state.bytes);
    drawSchedule(t);
    drawTimeline(t);
    drawStage();
    drawPrintStages(t);
    $("exit-status").textContent = "Exit status " + t.status + ", " + t.transcript.length + " bytes. ";
    drawTranscript(t.transcript);
    const note = new TextDecoder().decode(new Uint8Array(t.note));
    $("stderr").textContent = note === "" ? "(nothing)" : note.replace(/\n$/, "");
    // A data URL: a blob URL costs a round trip to the browser each time.
    let binary = "";
    for (const b of t.transcript) binary += String.fromCharCode(b);
    $("download").href = "data:application/octet-stream;base64," + btoa(binary);
    writeFragment();
    state.computed += 1;
    document.documentElement.dataset.computed = String(state.computed);
  }

  function goTo(i) {
    const last = state.trace.stages.length - 1;
    const to = Math.max(0, Math.min(i, last));
    if (to !== state.stage) state.selected = null;
    state.stage = to;
    drawStage();
    writeFragment();
  }

  function fromFragment() {
    if (!readFragment()) return;
    fillFields();
    recompute();
  }

  function start() {
    readFragment();
    fillFields();
    $("key").addEventListener("input", () => { state.key = $("key").value; recompute(); });
    $("line").addEventListener("input", () => {
      state.bytes = encoder.encode($("line").value);
      state.source = "line";
      $("hex").value = hexOf(state.bytes);
      recompute();
    });
    $("hex").addEventListener("input", () => {
      state.bytes = parseHex($("hex").value).bytes;
      state.source = "hex";
      const typed = typedLineOf(state.bytes);
      $("line").value = typed === null ? "" : typed;
      $("line").placeholder = typed === null ? "(these bytes are no typed line: see the hex field)" : "";
      recompute();
    });
    $("view").addEventListener("change", () => { state.view = $("view").value; drawStage(); writeFragment(); });
    $("prev").addEventListener("click", () => goTo(state.stage - 1));
    $("next").addEventListener("click", () => goTo(state.stage + 1));
    document.addEventListener("keydown", (e) => {
      const tag = e.target && e.target.tagName;
      if (tag === "INPUT" || tag === "SELECT" || tag === "TEXTAREA" || e.altKey || e.ctrlKey || e.metaKey) return;
      if (e.key === "ArrowLeft") { goTo(state.stage - 1); e.preventDefault(); }
      else if (e.key === "ArrowRight") { goTo(state.stage + 1); e.preventDefault(); }
    });
    window.addEventListener("hashchange", fromFragment);
    $("copy").addEventListener("click", copyTranscript);
    recompute();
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

  // What is on screen, as the run takes it: for scripts beside this one.
  const currentInput = () => ({ keyBytes: encoder.encode(state.key), lineBytes: state.bytes });

  return { start, state, currentInput };
})();
