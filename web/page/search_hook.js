// Until the page is split into modules: search.js joined as one script, with
// the page's state and a view mounted once the page has started.
(function () {
const { state, currentInput } = window.nibringPage;
const $ = (id) => document.getElementById(id);
function el(tag, attrs, text) { const e = document.createElement(tag); for (const [k, v] of Object.entries(attrs || {})) { if (k === "class") e.className = v; else e.setAttribute(k, v); } if (text !== undefined) e.textContent = text; return e; }
function addView(v) { const start = Module.onRuntimeInitialized; Module.onRuntimeInitialized = () => { start(); v.mount(); for (const n of state.linkNotes) { const li = el("li", {}, n); $("messages").appendChild(li); } }; }
