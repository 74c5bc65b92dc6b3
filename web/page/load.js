// The module's bytes are carried compressed in the page (deflate, base64) and
// compiled as soon as the head is read, while the rest of the page is parsed:
// the browser inflates and compiles them off the page's own thread, and a
// data: URI needs no request, so the page opened from disk works alike.
window.nibringWasm = (async () => {
  const text = document.getElementById("module-bytes").textContent.trim();
  const packed = await fetch("data:application/octet-stream;base64," + text);
  const wasm = new Response(packed.body.pipeThrough(new DecompressionStream("deflate-raw")),
    { headers: { "Content-Type": "application/wasm" } });
  return WebAssembly.compileStreaming(wasm);
})();
