// The worksheet buttons: the worksheet or its answer sheet for what is on
// screen, made by the module's own renderer (the one nibring-worksheet uses)
// and opened as a page of its own to print.
import { addView, currentInput } from "./state.js";
import { $, moduleText } from "./util.js";

function sheetOf(answers) {
  const { keyBytes, lineBytes } = currentInput();
  const at = Module._malloc(keyBytes.length + lineBytes.length + 1);
  Module.HEAPU8.set(keyBytes, at);
  Module.HEAPU8.set(lineBytes, at + keyBytes.length);
  const html = moduleText(
    Module._nibring_worksheet(at, keyBytes.length, at + keyBytes.length, lineBytes.length, answers ? 1 : 0));
  Module._free(at);
  return html;
}

function open(answers, status) {
  if (typeof Module._nibring_worksheet !== "function" || !Module.calledRun) {
    status.textContent = "The module is still loading.";
    return;
  }
  const html = sheetOf(answers);
  if (html === "") {
    status.textContent = "No worksheet for this input: the cipher takes a line of 4 to 80 characters.";
    return;
  }
  status.textContent = "";
  const url = URL.createObjectURL(new Blob([html], { type: "text/html" }));
  // A blocked pop-up still gets the sheet, as a file to open and print.
  if (!window.open(url, "_blank")) {
    const link = document.createElement("a");
    link.href = url;
    link.download = answers ? "nibring-answers.html" : "nibring-worksheet.html";
    link.click();
  }
}

addView({
  name: "worksheet",
  mount() {
    const status = document.createElement("span");
    status.id = "worksheet-status";
    status.setAttribute("role", "status");
    const box = document.createElement("section");
    box.id = "worksheet";
    box.setAttribute("aria-labelledby", "worksheet-title");
    box.innerHTML =
      '<h2 id="worksheet-title">Worksheet</h2>' +
      '<p class="small">A printable worksheet for this key and line, with blank tables to fill in by hand, ' +
      "and its answer sheet. The same sheets come from the command line: <code>nibring-worksheet</code>.</p>";
    const buttons = document.createElement("p");
    for (const [label, answers] of [["Worksheet", false], ["Answers", true]]) {
      const b = document.createElement("button");
      b.type = "button";
      b.textContent = label;
      b.addEventListener("click", () => open(answers, status));
      buttons.append(b, " ");
    }
    buttons.append(status);
    box.append(buttons);
    $("page-extras").append(box);
  },
});
