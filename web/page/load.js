// The module's bytes are carried compressed in the page (deflate, base64) and
// compiled as soon as the head is read, while the rest of the page is parsed.
// They are decoded and inflated from memory, in promises alone: a fetch or a
// Blob would wait for tasks, which the parser holds until the page is parsed,
// and then the first draw waited for the module. The compile runs off the
// page's own thread; no request is made, so the page opened from disk works alike.
window.nibringWasm = (async () => {
  const text = document.getElementById("module-bytes").textContent.trim();
  const packed = Uint8Array.fromBase64 ? Uint8Array.fromBase64(text) : Uint8Array.from(atob(text), (c) => c.charCodeAt(0));
  const reader = new ReadableStream({ start(c) { c.enqueue(packed); c.close(); } })
    .pipeThrough(new DecompressionStream("deflate-raw")).getReader();
  const parts = [];
  for (let read = await reader.read(); !read.done; read = await reader.read()) parts.push(read.value);
  const wasm = new Uint8Array(parts.reduce((size, part) => size + part.length, 0));
  parts.reduce((at, part) => (wasm.set(part, at), at + part.length), 0);
  return WebAssembly.compile(wasm);
})();
