// Joins the page into one HTML file: the style, the print style, the script's
// modules (web/page/js/), each module's imports and exports turned into plain
// names so that the modules run in a classic script from file://, where ES
// modules do not load, and the module em++ built: its JavaScript, and its
// wasm compressed (deflate, base64), which web/page/load.js inflates.
//
// usage: node web/build_page.mjs web/page MODULE_JS MODULE_WASM OUT_PAGE
import fs from "node:fs";
import path from "node:path";
import zlib from "node:zlib";

// The script's modules in the order they run: a module comes after every
// module it imports from. A new module is one more name here.
export const MODULES = [
  "util.js", "bytes.js", "state.js", "trace.js", "timeline.js", "lessons.js", "marks.js", "link.js", "training.js",
  "lessonlist.js", "direction.js", "inputs.js", "schedule.js", "place.js", "cellgrid.js", "stage.js", "predict.js", "walk.js", "rotation.js", "stream.js", "textring.js",
  "flip.js", "transcript.js", "directionview.js", "print.js", "worksheet.js", "search.js",
  "main.js",
];

const IMPORT = /^import\s*\{([^}]*)\}\s*from\s*"\.\/([\w-]+\.js)";[ \t]*$/gm;
const EXPORT = /^export\s+(?:(async\s+)?function\*?|const|class)\s+([A-Za-z_$][\w$]*)/gm;

class BuildError extends Error {}
function fail(message) {
  throw new BuildError("build_page: " + message);
}

// One module as a function's body that returns what it exports.
function joinModule(name, source, exported) {
  const names = [];
  let body = source.replace(IMPORT, (_, list, from) => {
    if (!exported.has(from)) fail(name + " imports from " + from + ", which does not come before it in MODULES");
    const bindings = list.split(",").map((s) => s.trim()).filter(Boolean).map((s) => {
      const [theirs, mine = theirs] = s.split(/\s+as\s+/);
      if (!exported.get(from).includes(theirs)) fail(name + " imports " + theirs + ", which " + from + " does not export");
      return theirs === mine ? theirs : theirs + ": " + mine;
    });
    return "const { " + bindings.join(", ") + " } = modules[" + JSON.stringify(from) + "];";
  });
  body = body.replace(EXPORT, (whole, _async, id) => { names.push(id); return whole.replace(/^export\s+/, ""); });
  const left = /^\s*(import|export)\b.*$/m.exec(body);
  if (left) fail(name + ": a form the build does not join (only import { ... } from \"./x.js\" and export function/const/class): " + left[0]);
  exported.set(name, names);
  return "modules[" + JSON.stringify(name) + "] = (() => {\n" + body + "\nreturn { " + names.join(", ") + " };\n})();\n";
}

// The modules of dir joined in the order of list, as one classic script.
export function joinScript(dir, list = MODULES) {
  const exported = new Map();
  const present = fs.readdirSync(dir).filter((f) => f.endsWith(".js")).sort();
  const unlisted = present.filter((f) => !list.includes(f));
  if (unlisted.length) fail("modules not in MODULES: " + unlisted.join(" "));
  let script = '"use strict";\n(() => {\nconst modules = {};\n';
  for (const name of list) script += joinModule(name, fs.readFileSync(path.join(dir, name), "utf8"), exported);
  return compact(script + "})();\n");
}

// The page's script without its comment lines and indentation: the file has a
// size to keep, and the sources in web/page/js/ are what people read. (The
// modules hold no string that spans lines.)
function compact(script) {
  return script.split("\n").map((line) => line.trim()).filter((line) => line !== "" && !line.startsWith("//")).join("\n") + "\n";
}

if (process.argv[1] && path.resolve(process.argv[1]) === path.resolve(new URL(import.meta.url).pathname)) {
  const [pageDir, glue, wasm, out] = process.argv.slice(2);
  try {
    if (!pageDir || !glue || !wasm || !out) fail("usage: node build_page.mjs PAGE_DIR MODULE_JS MODULE_WASM OUT_PAGE");
    writePage(pageDir, glue, wasm, out);
  } catch (e) {
    console.error(e instanceof BuildError ? e.message : "build_page: " + e.message);
    process.exit(1);
  }
}

// The wasm as the page carries it: deflated at the highest level, in base64.
export function packedModule(wasm) {
  return zlib.deflateRawSync(wasm, { level: 9 }).toString("base64");
}

// A script inlined into the page must not end its element early.
function inlineScript(name, text) {
  if (/<\/script/i.test(text)) fail(name + " holds </script, which would end its element in the page");
  return text;
}

function writePage(pageDir, gluePath, wasmPath, out) {
  const read = (f) => fs.readFileSync(path.join(pageDir, f), "utf8");
  // The style's comments go too, for the same reason.
  const style = (f) => read(f).replace(/\/\*[\s\S]*?\*\//g, "").split("\n").map((l) => l.trim()).filter(Boolean).join("\n")
    // A newline beside a brace or after a semicolon separates nothing in CSS.
    .replace(/\s*([{};])\n/g, "$1").replace(/\n\}/g, "}");
  // The shell's indentation too: every line keeps its newline, and no
  // element of it whose white space counts (pre, textarea) spans lines.
  const html = (text) => text.replace(/^[ \t]+/gm, "");
  const parts = {
    NIBRING_PAGE_STYLE: style("style.css"),
    NIBRING_PAGE_PRINT: style("print.css"),
    NIBRING_PAGE_MODULE: packedModule(fs.readFileSync(wasmPath)),
    NIBRING_PAGE_LOAD: inlineScript("load.js", compact(read("load.js"))),
    NIBRING_PAGE_SCRIPT: inlineScript("the joined script", joinScript(path.join(pageDir, "js"))),
    NIBRING_PAGE_GLUE: inlineScript(gluePath, fs.readFileSync(gluePath, "utf8").trim()),
  };
  const page = html(read("shell.html")).replace(/@(NIBRING_PAGE_\w+)@/g, (whole, name) => (name in parts ? parts[name] : fail("unknown part " + whole)));
  // Written whole or not at all, so that a failed build leaves no half page behind.
  fs.writeFileSync(out + ".part", page);
  fs.renameSync(out + ".part", out);
}
