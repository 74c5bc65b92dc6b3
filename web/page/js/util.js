// Small helpers every view uses: the document's elements, text for HTML, hex
// and bits, and the live regions that speak once the input has settled.

export const $ = (id) => document.getElementById(id);
export const encoder = new TextEncoder();
const decoder = new TextDecoder();
// The text of the module's answer at its address: the module ends each with a
// NUL, found by the typed array's own search, not by a loop over the bytes in
// script (emscripten's UTF8ToString), which costs 0.1 ms a run and more at start.
export function moduleText(at) {
  const heap = Module.HEAPU8;
  return decoder.decode(heap.subarray(at, heap.indexOf(0, at)));
}
export const hex2 = (b) => b.toString(16).padStart(2, "0");
export const hex1 = (v) => v.toString(16);
export const bin = (b, width) => b.toString(2).padStart(width, "0");
export const esc = (s) => String(s).replace(/[&<>"]/g, (c) => ({ "&": "&amp;", "<": "&lt;", ">": "&gt;", '"': "&quot;" })[c]);
export const quote = (s) => "“" + s + "”";
export const hexOf = (bytes) => Array.from(bytes, hex2).join(" ");
// "65,536": grouped by hand, as the first toLocaleString loads the locale's
// data (100 ms at 4x CPU throttling, in the page's first draw).
export const grouped = (n) => String(Math.round(n)).replace(/\B(?=(\d{3})+(?!\d))/g, ",");
// A count with its noun: "1 byte", "2 bytes".
export const count = (n, one, many) => grouped(n) + " " + (n === 1 ? one : many || one + "s");

// The code point of the one UTF-8 sequence of len bytes at bytes[i], or -1 where those bytes are no valid
// sequence (a continuation out of range, an overlong form, a surrogate, beyond U+10FFFF), as a strict
// decoder reads them: without the decoder's exception, which costs a microsecond a byte in a ciphertext.
export function utf8At(bytes, i, len) {
  const b = bytes[i];
  const lo = b === 0xe0 ? 0xa0 : b === 0xf0 ? 0x90 : 0x80;
  const hi = b === 0xed ? 0x9f : b === 0xf4 ? 0x8f : 0xbf;
  if (len < 2 || len > 4 || b < 0xc2 || b > 0xf4 || len !== (b >= 0xf0 ? 4 : b >= 0xe0 ? 3 : 2) || i + len > bytes.length) return -1;
  if (bytes[i + 1] < lo || bytes[i + 1] > hi) return -1;
  let cp = b & (0xff >> (len + 1));
  for (let j = 1; j < len; ++j) {
    const c = bytes[i + j];
    if (j > 1 && (c < 0x80 || c > 0xbf)) return -1;
    cp = (cp << 6) | (c & 0x3f);
  }
  return cp;
}

export function el(tag, attrs, text) {
  const e = document.createElement(tag);
  for (const [k, v] of Object.entries(attrs || {})) {
    if (k === "class") e.className = v;
    else e.setAttribute(k, v);
  }
  if (text !== undefined) e.textContent = text;
  return e;
}

export function svgEl(tag, attrs, text) {
  const e = document.createElementNS("http://www.w3.org/2000/svg", tag);
  for (const [k, v] of Object.entries(attrs || {})) e.setAttribute(k, v);
  if (text !== undefined) e.textContent = text;
  return e;
}

// Live regions speak only once the input has settled, not at every keystroke.
const SETTLE_MS = 600;
const settleTimers = {};
// heard: words for the ear alone, after the shown ones, where the screen already shows them elsewhere.
export function sayWhenSettled(id, text, now, heard = "") {
  clearTimeout(settleTimers[id]);
  const say = () => {
    const box = $(id);
    box.textContent = text;
    if (heard) box.appendChild(el("span", { class: "sr" }, heard));
  };
  if (now) { say(); return; }
  settleTimers[id] = setTimeout(say, SETTLE_MS);
}

// Brings box's children up to n, each made from the HTML make(i) returns (all
// anew, in one parse, when the count changes), then update(child, i) on each:
// a redraw touches only what changed, so that a step lays out a few cells,
// not the whole row.
export function patchList(box, n, make, update) {
  if (box.children.length !== n) {
    let html = "";
    for (let i = 0; i < n; ++i) html += make(i);
    box.innerHTML = html;
  }
  const cells = box.children;
  for (let i = 0; i < n; ++i) update(cells[i], i);
}

// Brings box's content to the HTML given by changing only the nodes that differ: the HTML is parsed
// aside, and each node kept where it matches (its text or attributes set when they differ), so that a
// redraw lays out what changed, and a focused element stays.
export function setHtml(box, html) {
  // The same HTML over the same nodes: nothing to do (other code may have written the box since).
  if (box.drawnHtml === html && box.drawnFirst === box.firstChild && box.drawnLast === box.lastChild) return;
  const t = document.createElement("template");
  t.innerHTML = html;
  morph(box, t.content);
  box.drawnHtml = html;
  box.drawnFirst = box.firstChild;
  box.drawnLast = box.lastChild;
}

function morph(to, from) {
  let o = to.firstChild;
  for (let n = from.firstChild; n; ) {
    const next = n.nextSibling;
    if (!o) to.appendChild(n);
    else if (o.nodeType !== n.nodeType || o.nodeName !== n.nodeName) { to.replaceChild(n, o); o = n; }
    else if (n.nodeType !== 1) { if (o.nodeValue !== n.nodeValue) o.nodeValue = n.nodeValue; }
    else {
      const had = o.attributes, has = n.attributes;
      for (let i = had.length - 1; i >= 0; --i) if (!n.hasAttribute(had[i].name)) o.removeAttribute(had[i].name);
      for (let i = 0; i < has.length; ++i) if (o.getAttribute(has[i].name) !== has[i].value) o.setAttribute(has[i].name, has[i].value);
      if (o.firstChild || n.firstChild) morph(o, n);
    }
    o = o ? o.nextSibling : null;
    n = next;
  }
  while (o) { const next = o.nextSibling; to.removeChild(o); o = next; }
}

// An element's text, class or attribute, set only when it differs.
export function setText(e, text) {
  const node = e.firstChild;
  // The text node kept and its value changed: cheaper for the layout than a new node.
  if (node && node.nodeType === 3 && !node.nextSibling) { if (node.nodeValue !== text) node.nodeValue = text; }
  else if (e.textContent !== text) e.textContent = text;
}
export function setClass(e, cls) { if (e.className !== cls) e.setAttribute("class", cls); }
export function setAttr(e, name, value) { if (e.getAttribute(name) !== value) e.setAttribute(name, value); }

