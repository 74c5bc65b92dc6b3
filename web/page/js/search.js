// The key search: every key of a window tried against known pairs, by the
// key search tool's own kernel in the module, on workers, one module instance
// each. The page holds the window's order, hands out calls of about a tenth of
// a second, and judges every key a worker reports by the program's own
// schedule and cipher in its own module before it is listed.
import { addView, currentInput, state } from "./state.js";
import { $, el, grouped, moduleText } from "./util.js";

const WINDOW_KEYS = 2 ** 40;
const FIRST_CALL = 2 ** 16; // the first call runs before the engine has tiered up
const LEAST_CALL = 2 ** 18;
const MOST_CALL = 2 ** 24;
const CALL_SECONDS = 0.1;

// ---- the module's entry points ------------------------------------------------------

function withBytes(bytes, body) {
  const at = Module._malloc(bytes.length + 1);
  Module.HEAPU8.set(bytes, at);
  try { return body(at); } finally { Module._free(at); }
}

function withString(text, body) {
  return withBytes(new TextEncoder().encode(text + "\0"), body);
}

const hexBytes = (hex) => Uint8Array.from(hex.match(/../g) || [], (h) => parseInt(h, 16));
const hexOfBytes = (bytes) => Array.from(bytes, (b) => b.toString(16).padStart(2, "0")).join("");
const keyText = (v) => v.toString(16).toUpperCase().padStart(10, "0");

// "PLAIN:CIPHER" as the tool takes it: { plain, cipher } or { error }.
function pairOf(text, origin) {
  const bytes = new TextEncoder().encode(text);
  const answer = withBytes(bytes, (at) => withString(origin, (name) => moduleText(Module._nibring_search_pair(at, bytes.length, name))));
  if (answer.startsWith("!")) return { error: answer.slice(1) };
  const [plain, cipher] = answer.split(":");
  return { plain: hexBytes(plain), cipher: hexBytes(cipher) };
}

// A saved transcript checked as the tool checks it: { entered, plain, cipher } or { error }.
function transcriptOf(bytes, name) {
  const answer = withBytes(bytes, (at) => withString(name, (n) => moduleText(Module._nibring_search_transcript(at, bytes.length, n))));
  if (answer.startsWith("!")) return { error: answer.slice(1) };
  const [entered, pair] = answer.split(" ");
  const [plain, cipher] = pair.split(":");
  return { entered: parseInt(entered, 16), plain: hexBytes(plain), cipher: hexBytes(cipher) };
}

// How many of the pairs, from the first on, the key used fits, by the run's own cipher.
function fitsFirst(used, pairs) {
  const size = pairs.reduce((n, p) => n + 1 + 2 * p.plain.length, 0);
  const all = new Uint8Array(size);
  let at = 0;
  for (const p of pairs) {
    all[at] = p.plain.length;
    all.set(p.plain, at + 1);
    all.set(p.cipher, at + 1 + p.plain.length);
    at += 1 + 2 * p.plain.length;
  }
  return withBytes(all, (buf) => {
    let n = 0;
    while (n < pairs.length && Module._nibring_search_fits(used, buf, n + 1) === 1) ++n;
    return n;
  });
}

// The window's index ranges in the order searched, as the tool slices them:
// { ranges } or { error }.
function windowOf(known, k, n) {
  const text = withString(known, (at) => moduleText(Module._nibring_search_window(at, k, n)));
  if (text.startsWith("!")) return { error: text.slice(1) };
  const numbers = text.trim().split(/\s+/).filter(Boolean).map(Number);
  const ranges = [];
  for (let i = 0; i + 1 < numbers.length; i += 2) if (numbers[i + 1] > numbers[i]) ranges.push([numbers[i], numbers[i + 1]]);
  return { ranges };
}

// The order the tool counts pairs in: shortest first, the pair the kernel searches with.
function countingOrder(pairs) {
  const text = withBytes(Uint8Array.from(pairs, (p) => p.plain.length), (at) => moduleText(Module._nibring_search_order(at, pairs.length)));
  return text.trim().split(" ").map(Number);
}

// ---- the workers -----------------------------------------------------------------------

// Runs in each worker: one instance of the page's module, with the few
// imports the kernel's path can reach written here, and one call a message.
function workerMain() {
  let memory = null;
  let range = null;
  let found = null;
  let pairAt = 0;
  const own = {
    _emscripten_memcpy_big: (dest, src, n) => { new Uint8Array(memory.buffer).copyWithin(dest, src, src + n); },
    _emscripten_resize_heap: (size) => {
      const more = Math.ceil(((size >>> 0) - memory.buffer.byteLength) / 65536);
      try { memory.grow(more); return 1; } catch (e) { return 0; }
    },
    _setTempRet0: () => {},
    _getTempRet0: () => 0,
  };
  self.onmessage = async (e) => {
    const m = e.data;
    if (m.module) {
      const imports = {};
      for (const imp of WebAssembly.Module.imports(m.module)) {
        const name = m.names[imp.name] || imp.name;
        (imports[imp.module] = imports[imp.module] || {})[imp.name] =
          own[name] || (() => { throw new Error("the search worker has no " + name); });
      }
      const exports = (await WebAssembly.instantiate(m.module, imports)).exports;
      memory = Object.values(exports).find((v) => v instanceof WebAssembly.Memory);
      // The module's static constructors first: its allocator sets its heap up in one.
      exports[m.exports.ctors]();
      range = exports[m.exports.range];
      found = exports[m.exports.found];
      pairAt = exports[m.exports.malloc](2 * 80);
      postMessage({ ready: true });
      return;
    }
    new Uint8Array(memory.buffer).set(m.pair, pairAt);
    const started = performance.now();
    const n = range(pairAt, m.pair.length / 2, m.first, m.last);
    const keys = Array.from(new Float64Array(memory.buffer, found(), n));
    postMessage({ id: m.id, keys, seconds: (performance.now() - started) / 1000 });
  };
}

// The name under which the module's instance exports what fn calls.
function exportName(fn) {
  for (const [name, value] of Object.entries(Module.asm)) if (value === fn) return name;
  const m = /\["asm"\]\["([^"]+)"\]/.exec(String(fn));
  if (!m) throw new Error("no export behind " + fn.name);
  return m[1];
}

let compiled = null;

// The page's own compiled module, the one its instance was made from, is
// posted to every worker: neither compiled nor shipped again.
async function moduleForWorkers() {
  if (compiled) return compiled;
  /* global asmLibraryArg */
  const names = {};
  for (const [key, fn] of Object.entries(asmLibraryArg)) names[key] = fn.name;
  compiled = {
    module: await window.nibringWasm,
    names,
    exports: {
      ctors: exportName(Module.___wasm_call_ctors),
      range: exportName(Module._nibring_search_range),
      found: exportName(Module._nibring_search_found),
      malloc: exportName(Module._malloc),
    },
  };
  return compiled;
}

const workerUrl = () => URL.createObjectURL(new Blob(["(" + workerMain.toString() + ")()"], { type: "text/javascript" }));
let pool = [];

async function workersFor(count) {
  if (pool.length === count) return pool;
  for (const w of pool) w.terminate();
  const { module, names, exports } = await moduleForWorkers();
  const url = workerUrl();
  pool = [];
  const ready = [];
  for (let i = 0; i < count; ++i) {
    const w = new Worker(url);
    ready.push(new Promise((resolve, reject) => {
      w.onmessage = (e) => { if (e.data.ready) resolve(); };
      w.onerror = (e) => reject(new Error(e.message));
    }));
    w.postMessage({ module, names, exports });
    pool.push(w);
  }
  await Promise.all(ready);
  URL.revokeObjectURL(url);
  return pool;
}

// ---- one search -----------------------------------------------------------------------

// A search over ranges (index ranges in the order searched), filtered by the
// first pair, resumable: position is the next key not yet handed out, and a
// stop lets the calls under way finish, so that a resume starts exactly there.
class Search {
  constructor(given, ranges) {
    // The pairs in the tool's counting order: the first is the kernel's filter.
    this.pairs = countingOrder(given).map((i) => given[i]);
    this.filter = Uint8Array.from([...this.pairs[0].plain, ...this.pairs[0].cipher]);
    this.ranges = ranges;
    this.total = ranges.reduce((n, [a, b]) => n + b - a, 0);
    this.range = 0;
    this.at = ranges.length ? ranges[0][0] : 0;
    this.done = 0;
    this.seconds = 0;
    this.counts = given.map(() => []); // counts[j]: keys used that fit the first j + 1 pairs
    this.rejected = [];
    this.longest = 0; // the longest the page took over a worker's answer, in ms
    this.running = false;
    this.busy = 0;
    this.nextId = 0;
    this.onChange = () => {};
  }

  finished() {
    return this.range >= this.ranges.length;
  }

  // The next call's keys, from the position on, within one range.
  take(size) {
    const [, last] = this.ranges[this.range];
    const first = this.at;
    const end = Math.min(last, first + size);
    this.at = end;
    if (end === last) {
      ++this.range;
      if (this.range < this.ranges.length) this.at = this.ranges[this.range][0];
    }
    return { first, last: end };
  }

  async run(count) {
    if (this.running || this.finished()) return;
    this.running = true;
    this.stopAsked = false;
    const workers = await workersFor(count);
    this.lastTick = performance.now();
    this.jobs = new Map();
    await new Promise((resolve) => {
      this.settle = resolve;
      for (const w of workers) {
        w.onmessage = (e) => this.result(w, e.data);
        // A worker that fails leaves its calls unsearched: the search stops, puts them back and says so.
        w.onerror = (e) => {
          this.failed = e.message || "a worker failed";
          this.stopAsked = true;
          for (const [id, job] of this.jobs) if (job.worker === w) { this.jobs.delete(id); --this.busy; this.requeue(job); }
          if (this.busy === 0) this.end();
        };
        // Two calls each: the next waits in the worker while the page answers the last.
        this.feed(w, FIRST_CALL);
        this.feed(w, FIRST_CALL);
      }
      if (this.busy === 0) this.end();
    });
  }

  feed(w, size) {
    if (this.stopAsked || this.finished()) {
      if (this.busy === 0) this.end();
      return;
    }
    const job = this.take(size);
    const id = this.nextId++;
    ++this.busy;
    this.jobs.set(id, { ...job, worker: w });
    w.postMessage({ id, pair: this.filter, first: job.first, last: job.last });
  }

  result(w, answer) {
    const started = performance.now();
    const job = this.jobs.get(answer.id);
    this.jobs.delete(answer.id);
    --this.busy;
    const keys = job.last - job.first;
    this.done += keys;
    const now = performance.now();
    this.seconds += (now - this.lastTick) / 1000;
    this.lastTick = now;
    for (const used of answer.keys) this.judge(used);
    // The next call lasts about a tenth of a second at this worker's rate.
    const rate = keys / Math.max(answer.seconds, 1e-3);
    this.feed(w, Math.max(LEAST_CALL, Math.min(MOST_CALL, Math.round(rate * CALL_SECONDS))));
    this.onChange();
    this.longest = Math.max(this.longest, performance.now() - started);
  }

  // Puts a call's keys back in front, so that a resume searches them.
  requeue(job) {
    const done = this.finished();
    const rest = done ? [] : [[this.at, this.ranges[this.range][1]]].filter(([a, b]) => b > a);
    this.ranges.splice(this.range, done ? 0 : 1, [job.first, job.last], ...rest);
    this.at = job.first;
  }

  judge(used) {
    const n = fitsFirst(used, this.pairs);
    if (n === 0) this.rejected.push(used);
    for (let j = 0; j < n; ++j) this.counts[j].push(used);
  }

  end() {
    this.running = false;
    if (this.settle) { const s = this.settle; this.settle = null; this.onChange(); s(); }
  }

  stop() {
    this.stopAsked = true;
    if (this.busy === 0 && this.running) this.end();
  }

  // Keys used that fit every pair.
  keys() {
    return this.counts[this.pairs.length - 1];
  }
}

// ---- the link -------------------------------------------------------------------------

// The search's values in a link: pair= (repeatable), known=, part=K/N, search=run.
function readSearchLink(hash) {
  const link = { pairs: [], known: "", part: [1, 1], run: false, notes: [] };
  for (const part of hash.replace(/^#/, "").split("&")) {
    const eq = part.indexOf("=");
    if (eq < 0) continue;
    const name = part.slice(0, eq);
    let value = part.slice(eq + 1);
    try { value = decodeURIComponent(value); } catch (e) { /* the page's link reader names it */ }
    if (name === "pair") link.pairs.push(value);
    else if (name === "known") {
      if (/^[0-9a-fA-F]{0,10}$/.test(value)) link.known = value.toUpperCase();
      else link.notes.push("The link's known=" + value + " is not the first hex digits of a key entered (up to ten of 0-9, A-F): the search covers the whole window.");
    } else if (name === "part") {
      const m = /^(\d+)\/(\d+)$/.exec(value);
      const k = m ? Number(m[1]) : 0;
      const n = m ? Number(m[2]) : 0;
      if (m && n >= 1 && n <= WINDOW_KEYS && k >= 1 && k <= n) link.part = [k, n];
      else link.notes.push("The link's part=" + value + " is no part K/N with 1 ≤ K ≤ N: the search covers the whole window.");
    } else if (name === "search") {
      if (value === "run") link.run = true;
      else link.notes.push("The link's search=" + value + " is not run: the search waits for its button.");
    }
  }
  return link;
}

// ---- the view ---------------------------------------------------------------------------

const ui = {};
let search = null;
let searchKey = "";      // what the running search was made from
const trueKeys = new Map(); // key entered -> where the page knows it from
let drawPending = false;

function duration(seconds) {
  if (!isFinite(seconds)) return "unknown";
  if (seconds < 60) return seconds.toFixed(1) + " s";
  const m = Math.floor(seconds / 60);
  if (m < 60) return m + " min " + String(Math.round(seconds - 60 * m)).padStart(2, "0") + " s";
  return Math.floor(m / 60) + " h " + String(m % 60).padStart(2, "0") + " min";
}

function sayMessage(note) {
  state.linkNotes.push(note);
  const list = $("messages");
  if (!list) return;
  const none = list.querySelector(".none");
  if (none) none.remove();
  list.appendChild(el("li", {}, note));
}

// The pairs the field holds, one a line (# starts a comment), each read as the tool reads it.
function fieldPairs() {
  const pairs = [];
  const errors = [];
  ui.pairs.value.split("\n").forEach((line, i) => {
    const text = line.replace(/#.*/, "").trim();
    if (!text) return;
    const p = pairOf(text, "line " + (i + 1));
    if (p.error) errors.push(p.error);
    else pairs.push({ ...p, line: i + 1 });
  });
  return { pairs, errors };
}

function addPairLine(plain, cipher, comment) {
  const line = hexOfBytes(plain) + ":" + hexOfBytes(cipher) + (comment ? "  # " + comment : "");
  ui.pairs.value = ui.pairs.value.replace(/\s*$/, "") + (ui.pairs.value.trim() ? "\n" : "") + line + "\n";
}

// The page's own run: its line and the bytes it encrypts to, and its key entered.
function addRunPair() {
  const { keyBytes, lineBytes } = currentInput();
  const at = Module._malloc(keyBytes.length + lineBytes.length + 1);
  Module.HEAPU8.set(keyBytes, at);
  Module.HEAPU8.set(lineBytes, at + keyBytes.length);
  const t = JSON.parse(moduleText(Module._nibring_compute(at, keyBytes.length, at + keyBytes.length, lineBytes.length)));
  Module._free(at);
  if (t.refused || t.stages.length < 6) {
    ui.status.textContent = "This run encrypts no line (the cipher takes 4 to 80 bytes): no pair to add.";
    return;
  }
  const entered = parseInt(t.keyEntered, 16);
  trueKeys.set(entered, "the key of the page's run");
  addPairLine(Uint8Array.from(t.line), Uint8Array.from(t.stages[5].bytes), "the page's run, key entered " + keyText(entered));
  ui.status.textContent = "Added the page's run: its line and its encrypted bytes.";
}

async function addTranscripts(files) {
  for (const file of files) {
    const bytes = new Uint8Array(await file.arrayBuffer());
    const t = transcriptOf(bytes, file.name);
    if (t.error) {
      sayMessage("Transcript refused: " + t.error);
      ui.status.textContent = "Transcript refused: " + t.error;
      continue;
    }
    trueKeys.set(t.entered, "the key of " + file.name);
    addPairLine(t.plain, t.cipher, file.name + ", key entered " + keyText(t.entered));
    ui.status.textContent = "Took " + file.name + ": re-made byte for byte by the program's own run.";
  }
}

function plannedWindow() {
  const known = ui.known.value.trim().toUpperCase();
  const k = Number(ui.partK.value);
  const n = Number(ui.partN.value);
  const problems = [];
  let ranges = [];
  if (!(Number.isInteger(n) && Number.isInteger(k))) problems.push("The part must be K of N, two whole numbers.");
  else {
    const w = windowOf(known, k, n);
    if (w.error) problems.push(w.error);
    else ranges = w.ranges;
  }
  return { known, k, n, ranges, problems };
}

function describeWindow(w) {
  const keys = 2 ** (40 - 4 * w.known.length);
  const what = w.known ? "the " + grouped(keys) + " keys entered that begin " + w.known : "the whole window of 2^40 keys";
  return (w.n > 1 ? "part " + w.k + " of " + w.n + " of " : "") + what;
}

async function startSearch() {
  const { pairs, errors } = fieldPairs();
  const w = plannedWindow();
  const problems = [...errors, ...w.problems];
  if (!pairs.length && !errors.length) problems.push("Give at least one known pair: the page's run, a transcript, or PLAINHEX:CIPHERHEX.");
  if (problems.length) {
    ui.status.textContent = problems.join(" ");
    return;
  }
  const workers = Math.max(1, Math.min(64, Math.round(Number(ui.workers.value)) || 1));
  const made = JSON.stringify([pairs.map((p) => hexOfBytes(p.plain) + hexOfBytes(p.cipher)), w.known, w.k, w.n]);
  if (!search || made !== searchKey || search.finished()) {
    search = new Search(pairs, w.ranges);
    searchKey = made;
    search.onChange = scheduleDraw;
    search.description = describeWindow(w);
  }
  ui.start.disabled = true;
  ui.stop.disabled = false;
  document.documentElement.dataset.search = "running";
  scheduleDraw();
  try {
    await search.run(workers);
  } catch (e) {
    ui.status.textContent = "The search could not start its workers: " + e.message;
  }
  ui.start.disabled = false;
  ui.stop.disabled = true;
  ui.start.textContent = search.finished() ? "Search" : "Resume";
  document.documentElement.dataset.search = search.finished() ? "done" : "stopped";
  draw();
}

function scheduleDraw() {
  if (drawPending) return;
  drawPending = true;
  requestAnimationFrame(() => { drawPending = false; draw(); });
}

function keyItem(used) {
  const entered = Module._nibring_search_entered(used);
  const li = el("li", {}, "key entered " + keyText(entered) + " (key used " + keyText(used) + ")");
  li.dataset.key = keyText(entered);
  if (trueKeys.has(entered)) {
    li.appendChild(el("strong", {}, ": " + trueKeys.get(entered)));
    li.className = "true-key";
  }
  return li;
}

function draw() {
  if (!search) return;
  const started = performance.now();
  const s = search;
  ui.progress.max = s.total;
  ui.progress.value = s.done;
  const rate = s.seconds > 0 ? s.done / s.seconds : 0;
  const left = rate > 0 ? (s.total - s.done) / rate : Infinity;
  const state_ = s.running ? (s.stopAsked ? "Stopping" : "Searching") : s.finished() ? "Done" : "Stopped";
  ui.status.textContent = state_ + ": " + s.description + ". " + grouped(s.done) + " of " + grouped(s.total) + " keys (" +
    (s.total ? (100 * s.done / s.total).toFixed(1) : "100") + " %), " + (rate ? rate.toExponential(2).replace("e+", "·10^") + " keys/s" : "rate not yet known") +
    (s.finished() ? ", took " + duration(s.seconds) : ", time left " + duration(left)) + ".";
  // For the benchmark and the tests: what the status line says, as numbers.
  Object.assign(document.documentElement.dataset, { searchDone: s.done, searchTotal: s.total, searchSeconds: s.seconds.toFixed(3), searchLongestMs: s.longest.toFixed(2) });
  // The lists change only when a key falls: redrawn then, not at every answer.
  const drawn = s.counts.map((list) => list.length).join(" ") + (s.finished() ? " done" : "");
  if (drawn !== s.drawn) { s.drawn = drawn; drawKeys(s); }
  if (s.failed) ui.status.textContent += " The search stopped: " + s.failed + ".";
  if (s.rejected.length) ui.status.textContent += " The kernel reported keys the cipher refuses: " + s.rejected.map(keyText).join(" ");
  s.longestDraw = Math.max(s.longestDraw || 0, performance.now() - started);
  document.documentElement.dataset.searchLongestDrawMs = s.longestDraw.toFixed(2);
}

function drawKeys(s) {
  const keys = s.keys().slice().sort((a, b) => Module._nibring_search_entered(a) - Module._nibring_search_entered(b));
  ui.keys.replaceChildren(...keys.map(keyItem));
  ui.keysTitle.textContent = (s.finished() ? "Keys that fit every pair: " : "Keys that fit every pair so far: ") + keys.length;
  let known = 0;
  const rows = s.counts.map((list, j) => {
    const tr = el("tr");
    const p = s.pairs[j];
    known += p.plain.length;
    tr.appendChild(el("th", { scope: "row" }, (j === 0 ? "the " : "and the ") + p.plain.length + "-byte pair of line " + p.line + (j === 0 ? " alone" : "") + " (" + known + " known bytes)"));
    tr.appendChild(el("td", { class: "count" }, String(list.length)));
    tr.appendChild(el("td", {}, list.map((u) => keyText(Module._nibring_search_entered(u))).sort().join(" ")));
    return tr;
  });
  ui.counts.replaceChildren(...rows);
}

function classLinks() {
  const n = Number(ui.classN.value);
  const { pairs, errors } = fieldPairs();
  const w = plannedWindow();
  const parts = Number.isInteger(n) && n >= 1 && n <= 1000 ? windowOf(w.known, 1, n) : { error: "Make 1 to 1000 links." };
  const problems = [...errors, ...(w.known === "" || /^[0-9A-F]{1,10}$/.test(w.known) ? [] : [w.problems[0]]), ...(parts.error ? [parts.error] : [])];
  if (!pairs.length && !errors.length) problems.push("Give at least one known pair.");
  if (problems.length) {
    ui.classList.replaceChildren(el("li", {}, problems.join(" ")));
    return null;
  }
  const base = location.href.replace(/#.*$/, "");
  const common = pairs.map((p) => "pair=" + hexOfBytes(p.plain) + ":" + hexOfBytes(p.cipher)).join("&") + (w.known ? "&known=" + w.known : "");
  const items = [];
  for (let k = 1; k <= n; ++k) {
    const href = base + "#" + common + "&part=" + k + "/" + n + "&search=run";
    const li = el("li");
    li.appendChild(el("a", { href }, href));
    items.push(li);
  }
  ui.classList.replaceChildren(...items);
  return { links: items.map((li) => li.firstChild.href), what: describeWindow(w) };
}

// The links as a page of their own to print and hand out, one part a line.
function printLinks() {
  const made = classLinks();
  if (!made) return;
  const esc = (t) => t.replace(/[&<>"]/g, (c) => ({ "&": "&amp;", "<": "&lt;", ">": "&gt;", '"': "&quot;" })[c]);
  const html = '<!doctype html><html lang="en"><head><meta charset="utf-8"><title>nibring: a class searches for the key</title>' +
    "<style>body{font:11pt system-ui,sans-serif;margin:2rem}li{margin:.5rem 0;font-family:monospace;overflow-wrap:anywhere}</style></head><body>" +
    "<h1>A class searches for the key</h1><p>Each student opens one link: " + esc(made.what) + ", in " + made.links.length + " parts.</p><ol>" +
    made.links.map((href) => '<li><a href="' + esc(href) + '">' + esc(href) + "</a></li>").join("") + "</ol></body></html>";
  const url = URL.createObjectURL(new Blob([html], { type: "text/html" }));
  if (!window.open(url, "_blank")) {
    const a = document.createElement("a");
    a.href = url;
    a.download = "nibring-class-links.html";
    a.click();
  }
}

// The section is placed at the page's start, empty (it waits, held, below every view); its content is
// made in the task after, out of the first screen's time.
function place() {
  const box = el("section", { id: "search", "aria-labelledby": "search-title" });
  const before = $("glossary");
  if (before) before.parentNode.insertBefore(box, before);
  else document.body.appendChild(box);
  return box;
}

function build(box) {
  box.innerHTML =
    '<h2 id="search-title">Search for the key</h2>' +
    '<p class="small">Known text fixes the key: every key of the window is tried on the known pairs, by the same kernel as ' +
    "<code>nibring-keysearch</code>, on workers in this page, and every key that fits is checked again by the program's own cipher.</p>" +
    '<div class="field wide"><label for="search-pairs">Known pairs <span class="hint">(one a line: plaintext hex:ciphertext hex, 4 to 80 bytes; # starts a comment)</span></label>' +
    '<textarea id="search-pairs" rows="3" spellcheck="false" autocomplete="off"></textarea></div>' +
    '<p><button id="search-add-run" type="button">Add this run\'s pair</button> ' +
    '<label for="search-files">Add saved transcripts</label> <input id="search-files" type="file" multiple accept=".txt,text/plain"></p>' +
    '<div class="search-window">' +
    '<div class="field"><label for="search-known">Revealed digits <span class="hint">(the first hex digits of the key entered)</span></label>' +
    '<input id="search-known" type="text" maxlength="10" spellcheck="false" autocomplete="off"></div>' +
    '<div class="field"><label for="search-part-k">Part</label> <input id="search-part-k" type="number" min="1" value="1"> ' +
    '<label for="search-part-n">of</label> <input id="search-part-n" type="number" min="1" value="1"></div>' +
    '<div class="field"><label for="search-workers">Workers</label> <input id="search-workers" type="number" min="1" max="64"></div>' +
    "</div>" +
    '<p><button id="search-start" type="button">Search</button> <button id="search-stop" type="button" disabled>Stop</button></p>' +
    '<progress id="search-progress" max="1" value="0" aria-label="Keys searched"></progress>' +
    '<p id="search-status" role="status"></p>' +
    '<h3 id="search-keys-title">Keys that fit every pair</h3><ol id="search-keys" aria-labelledby="search-keys-title"></ol>' +
    '<h3 id="search-counts-title">How much known text fixes the key</h3>' +
    '<table class="search-counts" aria-labelledby="search-counts-title"><thead><tr><th scope="col">Keys that fit</th><th scope="col">how many</th><th scope="col">keys entered</th></tr></thead><tbody id="search-counts"></tbody></table>' +
    '<h3 id="search-class-title">A class searches together</h3>' +
    '<p><label for="search-class-n">Links for</label> <input id="search-class-n" type="number" min="1" max="1000" value="4"> ' +
    '<span>students, each searching one part of this search.</span> <button id="search-class" type="button">Make the links</button> ' +
    '<button id="search-print" type="button">Print the links</button></p>' +
    '<ol id="search-class-links" aria-labelledby="search-class-title"></ol>';
  Object.assign(ui, {
    pairs: $("search-pairs"), known: $("search-known"), partK: $("search-part-k"), partN: $("search-part-n"),
    workers: $("search-workers"), start: $("search-start"), stop: $("search-stop"), progress: $("search-progress"),
    status: $("search-status"), keys: $("search-keys"), keysTitle: $("search-keys-title"), counts: $("search-counts"),
    classN: $("search-class-n"), classList: $("search-class-links"),
  });
  ui.workers.value = String(navigator.hardwareConcurrency || 4);
  $("search-add-run").addEventListener("click", addRunPair);
  $("search-files").addEventListener("change", async (e) => { await addTranscripts(Array.from(e.target.files)); e.target.value = ""; });
  box.addEventListener("dragover", (e) => e.preventDefault());
  box.addEventListener("drop", (e) => { e.preventDefault(); addTranscripts(Array.from(e.dataTransfer.files)); });
  ui.start.addEventListener("click", startSearch);
  ui.stop.addEventListener("click", () => { if (search) search.stop(); scheduleDraw(); });
  $("search-class").addEventListener("click", classLinks);
  $("search-print").addEventListener("click", printLinks);
}

function mount() {
  const box = place();
  // Views mount before the page first writes its own view into the fragment; what the link does not take
  // is said in Messages with the page's first run.
  const link = readSearchLink(location.hash);
  for (const note of link.notes) state.linkNotes.push(note);
  const pairs = [];
  link.pairs.forEach((text, i) => {
    const p = pairOf(text, "the link's pair " + (i + 1));
    if (p.error) state.linkNotes.push("The link's pair=" + text + " is not taken: " + p.error + ".");
    else pairs.push(p);
  });
  // The whole window needs no check (and the page's start no call of the module for it).
  const w = link.known === "" && link.part[1] === 1 ? {} : windowOf(link.known, link.part[0], link.part[1]);
  if (w.error) state.linkNotes.push("The link's known=" + link.known + " and part=" + link.part.join("/") + " are not taken together: " + w.error);
  setTimeout(() => {
    build(box);
    for (const p of pairs) addPairLine(p.plain, p.cipher);
    ui.known.value = link.known;
    [ui.partK.value, ui.partN.value] = link.part.map(String);
    if (link.run) startSearch();
  }, 0);
}

addView({ name: "search", mount });
