// The page's pure modules under node's own test runner, without a browser:
// the fields read as the console reads its input, the link, the trace's
// records, the drawn ring's geometry, and the build step that joins the modules into the page.
//
// usage: node --test tests/web/modules_test.mjs
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import test from "node:test";
import vm from "node:vm";
import zlib from "node:zlib";
import { fileURLToPath } from "node:url";
import { MODULES, joinScript } from "../../web/build_page.mjs";
import { keyLineReading, parseHex, typedLineOf } from "../../web/page/js/bytes.js";
import { CELLS, gridLayout } from "../../web/page/js/cellgrid.js";
import { linkOf, readLink } from "../../web/page/js/link.js";
import { indexOfPlace, placesOf } from "../../web/page/js/timeline.js";
import { ringGeometry } from "../../web/page/js/textring.js";
import { bitShare, stepRecord, walkOrder } from "../../web/page/js/trace.js";
import { utf8At } from "../../web/page/js/util.js";

const pageDir = path.join(path.dirname(fileURLToPath(import.meta.url)), "../../web/page");

test("the key read's reading of a key line: white space and a sign skipped, then a hex digit or the stop", () => {
  // White space is blanks, tabs, vertical tabs, form feeds and carriage returns; a sign is optional.
  const cases = [
    ["0123456789", { kind: "digits" }],
    [" \t\v\f\r+0x12", { kind: "digits" }],
    ["\r12", { kind: "digits" }],
    ["-f", { kind: "digits" }],
    ["", { kind: "blank" }],
    ["   ", { kind: "blank" }],
    ["+", { kind: "sign", sign: "+" }],
    [" -", { kind: "sign", sign: "-" }],
    ["- abcd", { kind: "stop", sign: "-", first: " ", rest: " abcd" }],
    ["g123", { kind: "stop", sign: "", first: "g", rest: "g123" }],
    ["  +xyz", { kind: "stop", sign: "+", first: "x", rest: "xyz" }],
  ];
  for (const [line, want] of cases) assert.deepEqual(keyLineReading(line), want, JSON.stringify(line));
});

test("the hex field: two digits a byte, white space between them, an odd digit and other characters left out", () => {
  const cases = [
    ["00 0d ff", [0, 13, 255], false, []],
    ["414243 4", [0x41, 0x42, 0x43], true, []],
    ["4x1 g2\t", [0x41], true, ["x", "g"]],
    ["", [], false, []],
    ["A b C d", [0xab, 0xcd], false, []],
  ];
  for (const [text, bytes, odd, bad] of cases) {
    const got = parseHex(text);
    assert.deepEqual([...got.bytes], bytes, JSON.stringify(text));
    assert.equal(got.odd, odd, JSON.stringify(text) + " odd");
    assert.deepEqual(got.bad, bad, JSON.stringify(text) + " bad");
  }
});

test("a typed line is valid UTF-8 without control characters", () => {
  const enc = (s) => new TextEncoder().encode(s);
  assert.equal(typedLineOf(enc("Grüße ☺")), "Grüße ☺");
  for (const bytes of [[0x41, 0x00], [0x41, 0x0d], [0x7f], [0xff, 0x41], [0xc3], [0xe2, 0x98]]) {
    assert.equal(typedLineOf(Uint8Array.from(bytes)), null, bytes.join(" "));
  }
});

test("a link round-trips the view it was written for", () => {
  const views = [
    { key: "0x9f3C5a0E17", bytes: new TextEncoder().encode("Grüße, ring! ☺"), source: "line", at: 129, view: "bin", flip: { what: "", bit: 0 } },
    { key: "-42", bytes: Uint8Array.from([0, 0xff, 0x10, 0x0a]), source: "hex", at: 0, view: "hex", flip: { what: "text", bit: 3 } },
    { key: "a&b=c#d\r", bytes: new TextEncoder().encode("x&y=z"), source: "line", at: 1999, view: "char", flip: { what: "key", bit: 39 } },
  ];
  for (const v of views) {
    const back = readLink(linkOf(v));
    assert.deepEqual(back.notes, [], linkOf(v));
    assert.equal(back.values.key, v.key);
    assert.deepEqual([...back.values.bytes], [...v.bytes]);
    assert.deepEqual(back.values.place, { step: String(v.at + 1) });
    assert.equal(back.values.view, v.view);
    assert.equal(back.values.flip.what, v.flip.what);
    assert.equal(back.values.flip.bit, v.flip.bit);
  }
  assert.equal(readLink("#g-seam"), null, "an anchor inside the page is no view");
});

test("a step is a named record of what the step read and wrote", () => {
  assert.deepEqual(stepRecord([1, 2, 5, 3, 4, 6, 7, 8]), { inverse: true, pass: 2, position: 5, left: 3, right: 4, input: 6, index: 7, out: 8 });
  assert.deepEqual(stepRecord([0, 1, 0, 15, 0, 9, 10, 11]).inverse, false);
});

test("the walk's order: up from 0 in encryption's passes, down from the last in the others", () => {
  assert.deepEqual(walkOrder({ kind: "pass" }, 4), [0, 1, 2, 3]);
  assert.deepEqual(walkOrder({ kind: "inverse" }, 4), [3, 2, 1, 0]);
  assert.deepEqual(walkOrder({ kind: "keystream" }, 4), [3, 2, 1, 0]);
  assert.deepEqual(bitShare([0xff, 0x00], [0x0f, 0x01]), 5 / 16);
});

test("the build joins every module in its list into one script that runs without ES modules", () => {
  const script = joinScript(path.join(pageDir, "js"));
  assert.doesNotMatch(script, /^\s*(import|export)\b/m);
  for (const name of MODULES) assert.match(script, new RegExp('^modules\\["' + name.replace(".", "\\.") + '"\\] = ', "m"));
  // It runs: the modules set the page's entry on window, and nothing runs before the module is there.
  const window = {};
  vm.runInNewContext(script, { window, TextEncoder, TextDecoder, document: {} });
  assert.equal(typeof window.Module.onRuntimeInitialized, "function");
  assert.equal(typeof window.nibringPage.currentInput, "function");
});

test("the build refuses modules it cannot join, naming the module and why", () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), "nibring-build-"));
  const write = (files) => { for (const f of fs.readdirSync(dir)) fs.rmSync(path.join(dir, f)); for (const [n, s] of Object.entries(files)) fs.writeFileSync(path.join(dir, n), s); };
  const cases = [
    [{ "a.js": 'import { b } from "./b.js";\n', "b.js": "export const b = 1;\n" }, ["a.js", "b.js"], /a\.js imports from b\.js, which does not come before it/],
    [{ "a.js": "export const a = 1;\n", "b.js": 'import { c } from "./a.js";\n' }, ["a.js", "b.js"], /b\.js imports c, which a\.js does not export/],
    [{ "a.js": "export default 1;\n" }, ["a.js"], /a\.js: a form the build does not join/],
    [{ "a.js": "export let a = 1;\n" }, ["a.js"], /a\.js: a form the build does not join/],
    [{ "a.js": "", "b.js": "" }, ["a.js"], /modules not in MODULES: b\.js/],
  ];
  try {
    for (const [files, list, message] of cases) {
      write(files);
      assert.throws(() => joinScript(dir, list), message);
    }
    write({ "a.js": "export function twice(x) { return 2 * x; }\n", "b.js": 'import { twice as double } from "./a.js";\nwindow.got = double(21);\n' });
    const window = {};
    vm.runInNewContext(joinScript(dir, ["a.js", "b.js"]), { window });
    assert.equal(window.got, 42);
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
});

test("the build's page carries the module's wasm deflated, in order after the page's script, and refuses a script that would end its element", () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), "nibring-page-"));
  const build = (glue, wasm) => {
    fs.writeFileSync(path.join(dir, "m.js"), glue);
    fs.writeFileSync(path.join(dir, "m.wasm"), wasm);
    return spawnSync(process.execPath, [path.join(pageDir, "../build_page.mjs"), pageDir, path.join(dir, "m.js"), path.join(dir, "m.wasm"), path.join(dir, "page.html")], { encoding: "utf8" });
  };
  try {
    // Every byte value, and a run long enough for the deflate to matter.
    const wasm = Buffer.concat([Buffer.from([0, 0x61, 0x73, 0x6d, 1, 0, 0, 0]), Buffer.from(Array.from({ length: 4096 }, (_, i) => (i * 37) & 255)), Buffer.alloc(3000, 7)]);
    const done = build("var Module=Module||{};Module.glue=1;\n", wasm);
    assert.equal(done.status, 0, done.stderr);
    const page = fs.readFileSync(path.join(dir, "page.html"), "utf8");
    const packed = /<script type="application\/octet-stream" id="module-bytes">([A-Za-z0-9+/=]+)<\/script>/.exec(page);
    assert.ok(packed, "the page has its module's bytes element");
    assert.deepEqual(zlib.inflateRawSync(Buffer.from(packed[1], "base64")), wasm);
    assert.ok(packed[1].length < wasm.length, "the bytes are carried compressed: " + packed[1].length + " characters for " + wasm.length + " bytes");
    // The loader stands before the body, the module's script after the page's, which sets Module up.
    assert.ok(page.indexOf("window.nibringWasm") < page.indexOf("<body>"));
    assert.ok(page.indexOf("window.Module = {") < page.indexOf("Module.glue=1"));
    const refused = build("var s='</script>';\n", wasm);
    assert.notEqual(refused.status, 0);
    assert.match(refused.stderr, /^build_page: .*m\.js holds <\/script, which would end its element in the page\n$/);
    assert.deepEqual(fs.readFileSync(path.join(dir, "page.html"), "utf8"), page, "a refused build leaves the page before it");
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
});

// A run's stages as the module reports them, for a line of n bytes.
const runOf = (n) => ({
  draws: Array.from({ length: 15 }, (_, d) => ({ digit: d })),
  stages: ["input", "keystream", "pass", "pass", "pass", "keystream", "keystream", "inverse", "inverse", "inverse", "keystream"]
    .map((kind, i) => ({ kind, pass: { 2: 1, 3: 2, 4: 3, 7: 1, 8: 2, 9: 3 }[i] || 0, ring: Array(2 * n).fill(0) })),
});

test("the timeline: the draws, then each stage, its positions in the pass's order and its turn", () => {
  for (const n of [4, 8, 80]) {
    const m = 2 * n;
    const places = placesOf(runOf(n));
    // 15 draws, the line, four keystream passes of m positions, six passes of m positions and a turn, each stage once as a whole.
    assert.equal(places.length, 15 + 11 + 4 * m + 6 * (m + 1), "n " + n);
    assert.deepEqual(places.slice(0, 15).map((p) => p.draw), [...Array(15).keys()]);
    const of = (stage) => places.filter((p) => p.stage === stage && p.phase !== "draw").map((p) => (p.phase === "position" ? p.k : p.phase));
    const up = [...Array(m).keys()];
    assert.deepEqual(of(0), ["stage"]);
    assert.deepEqual(of(1), ["stage", ...[...up].reverse()]);
    assert.deepEqual(of(2), ["stage", ...up, "turn"]);
    assert.deepEqual(of(7), ["stage", "turn", ...[...up].reverse()]);
    // In the run's order: stages never go back.
    const stages = places.map((p) => p.stage);
    assert.ok(stages.every((s, i) => i === 0 || s >= stages[i - 1]));
  }
  // A refused line: the schedule ran, the cipher did not.
  assert.equal(placesOf({ draws: runOf(4).draws, stages: [] }).length, 15);
});

test("a place asked for on a run too short for it: its stage, else the last place", () => {
  const places = placesOf(runOf(4));
  const at = (wish) => places[indexOfPlace(places, wish)];
  assert.deepEqual(at({ phase: "position", stage: 2, k: 5, draw: null }), { phase: "position", stage: 2, k: 5, draw: null });
  assert.deepEqual(at({ phase: "position", stage: 2, k: 100, draw: null }), { phase: "stage", stage: 2, k: null, draw: null });
  const refused = placesOf({ draws: runOf(4).draws, stages: [] });
  assert.equal(indexOfPlace(refused, { phase: "position", stage: 2, k: 5, draw: null }), 14);
  assert.equal(indexOfPlace([], { phase: "stage", stage: 0, k: null, draw: null }), -1);
});

test("a grid of cells wraps to the canvas's width in whole device pixels, as the boxes of the cells' sizes did", () => {
  // [form, rem, device pixel ratio, width in device pixels, cells, columns, rows, height, { cell: [x, y] }]
  const cases = [
    // The rotation at 1280 px: 3.3 rem cells with 3 px between them, 21 to a row, rows 3.65 rem and 3 px apart.
    [CELLS.rotation, 16, 1, 1200, 36, 21, 2, 122, { 0: [0, 0], 20: [1120, 0], 21: [0, 61], 35: [784, 61] }],
    // The same sharp at twice the pixels: every size doubled, rounded once.
    [CELLS.rotation, 16, 2, 2400, 36, 21, 2, 246, { 21: [0, 123], 35: [14 * 112, 123] }],
    // The walk row on a phone: ten 2.1 rem cells to a row, each .35 rem below the row above.
    [CELLS.walk, 16, 1, 358, 36, 10, 4, 176, { 0: [0, 6], 10: [0, 50], 35: [180, 138] }],
    // Narrower than one cell: one to a row, never none.
    [CELLS.walk, 16, 1, 20, 3, 1, 3, 132, { 2: [0, 94] }],
    // Binary view under the projector's larger type at 1.5 device pixels a pixel.
    [CELLS.walkBin, 24, 1.5, 1000, 16, 8, 2, 196, { 8: [0, 111], 9: [125, 111] }],
  ];
  for (const [form, rem, dpr, width, n, cols, rows, height, at] of cases) {
    const g = gridLayout(n, width, form, rem, dpr);
    const where = JSON.stringify([form, rem, dpr, width, n]);
    assert.deepEqual([g.cols, g.rows, g.height], [cols, rows, height], where);
    for (const [k, [x, y]] of Object.entries(at)) assert.deepEqual([g.cell(Number(k)).x, g.cell(Number(k)).y], [x, y], where + " cell " + k);
    // No cell reaches past the canvas's width, unless one alone is wider.
    for (let k = 0; k < n; ++k) assert.ok(g.cols === 1 || g.cell(k).x + g.cell(k).w <= width, where + " cell " + k + " inside the width");
  }
});

// A label's and a value's text as boxes (x0, y0, x1, y1) in the drawing's units: a digit is at most
// 0.6 em wide in a monospace font and its glyphs stand 0.75 em above the baseline, which lies 3.5
// below a label's point and radius / 2.8 below a nibble's centre.
const labelBox = (g, k) => { const p = g.label(k), w = 0.3 * g.labelFont * String(k).length; return [p.x - w, p.y + 3.5 - 0.75 * g.labelFont, p.x + w, p.y + 3.5]; };
const valueBox = (g, k) => { const p = g.nibble(k), w = 0.3 * g.valueFont, y = p.y + g.radius / 2.8; return [p.x - w, y - 0.75 * g.valueFont, p.x + w, y]; };
const meet = (a, b) => a[0] < b[2] && b[0] < a[2] && a[1] < b[3] && b[1] < a[3];

test("the drawn ring: position 0 at the top, clockwise, 40 nibbles a round at most and winding outwards beyond, nothing overlapping", () => {
  // From the shortest line the console takes (4 bytes) to the longest (80), across one round, one and a bit, and four.
  for (const m of [8, 10, 32, 40, 42, 80, 81, 120, 158, 160]) {
    const g = ringGeometry(m);
    const perTurn = Math.min(m, 40);
    const near = (a, b) => Math.abs(a - b) < 1e-9 || Math.abs(a - b) > 1 - 1e-9; // fractions of a round, 0 and 1 alike
    const at = (p) => ({ r: Math.hypot(p.x - g.centre.x, p.y - g.centre.y), turn: (Math.atan2(p.x - g.centre.x, g.centre.y - p.y) / (2 * Math.PI) + 1) % 1 });
    for (let k = 0; k < m; ++k) {
      const p = at(g.nibble(k));
      // Clockwise from the top, screen y downwards: the fraction of a round is k's place in its round.
      const want = (k % perTurn) / perTurn;
      assert.ok(near(p.turn, want), "m " + m + ", k " + k + ": " + p.turn.toFixed(4) + " of a round, expected " + want);
      // One round keeps one radius; a longer ring moves outwards with every nibble.
      if (k) assert.ok(m <= 40 ? Math.abs(p.r - at(g.nibble(k - 1)).r) < 1e-9 : p.r > at(g.nibble(k - 1)).r, "m " + m + ", k " + k + ": radius " + p.r);
      // The label lies outwards of its nibble, on the same ray.
      const l = at(g.label(k));
      assert.ok(l.r > p.r + g.radius && near(l.turn, p.turn), "m " + m + ", label " + k);
    }
    const gap = Math.min(...Array.from({ length: m }, (_, a) => Math.min(Infinity, ...Array.from({ length: m - a - 1 }, (_, i) => {
      const p = g.nibble(a), q = g.nibble(a + 1 + i);
      return Math.hypot(p.x - q.x, p.y - q.y) - 2 * g.radius;
    }))));
    // Two heavy borders (2.5 wide, half of it outside the circle) still leave the nibbles apart.
    assert.ok(gap > 2.5, "m " + m + ": two nibbles " + gap.toFixed(2) + " apart");
    const fixed = [...Array(m).keys()].filter((k) => k % g.labelEvery === 0);
    // Every label, the selected position's too, clears every value and the fixed labels; everything lies in the drawing.
    for (let k = 0; k < m; ++k) {
      const box = labelBox(g, k);
      for (let j = 0; j < m; ++j) assert.ok(!meet(box, valueBox(g, j)), "m " + m + ": label " + k + " covers the value of " + j);
      for (const j of fixed) assert.ok(j === k || !meet(box, labelBox(g, j)), "m " + m + ": labels " + k + " and " + j + " meet");
      for (const b of [box, valueBox(g, k)]) assert.ok(b[0] >= 0 && b[1] >= 0 && b[2] <= g.side && b[3] <= g.side, "m " + m + ": " + k + " drawn outside");
    }
    assert.equal(g.labelEvery, m > 32 ? 8 : 4, "m " + m);
    // Shown at its own width, the smallest text is 8 CSS pixels or more.
    const px = g.width / g.side;
    assert.ok(g.valueFont * px >= 8 && g.labelFont * px >= 8, "m " + m + ": values " + (g.valueFont * px).toFixed(1) + " px, labels " + (g.labelFont * px).toFixed(1) + " px");
  }
});

test("one UTF-8 sequence read as a strict decoder reads it: every lead byte, every second byte, the edges of the rest", () => {
  const strict = new TextDecoder("utf-8", { fatal: true, ignoreBOM: true });
  const decoded = (bytes) => { try { const text = strict.decode(bytes); return [...text].length === 1 ? text.codePointAt(0) : -1; } catch { return -1; } };
  const rest = [0x7f, 0x80, 0xbf, 0xc0];
  let valid = 0;
  for (let lead = 0xc0; lead <= 0xff; ++lead) {
    // The length the transcript gives a lead byte; the decoder judges the bytes.
    const len = lead >= 0xf0 ? 4 : lead >= 0xe0 ? 3 : 2;
    for (let second = 0; second < 256; ++second) {
      for (const third of len > 2 ? rest : [0]) {
        for (const fourth of len > 3 ? rest : [0]) {
          const bytes = Uint8Array.from([lead, second, third, fourth].slice(0, len));
          const want = decoded(bytes);
          if (want >= 0) ++valid;
          assert.equal(utf8At(bytes, 0, len), want, Array.from(bytes, (b) => b.toString(16)).join(" "));
        }
      }
    }
  }
  // Both sides of every edge were met: the overlong and surrogate forms refused, the rest read.
  assert.ok(valid > 0 && utf8At(Uint8Array.from([0xf0, 0x9f, 0x98, 0x80]), 0, 4) === 0x1f600);
  assert.equal(utf8At(Uint8Array.from([0x41, 0xc3, 0xa9]), 1, 2), 0xe9);
});
