// The direction's view: the choice of encrypting a line or decrypting a
// ciphertext, the ciphertext's field, the key window's words beside the key
// entered and used, and in decryption what the transcript pane shows: the
// console's run of the recovered text when the console takes it as its
// line, else why there is none.
import { keyWindowWords } from "./direction.js";
import { lineWords } from "./inputs.js";
import { addView, state } from "./state.js";
import { $, hex2, hexOf } from "./util.js";

const utf8 = new TextDecoder();
const bytesText = (list) => utf8.decode(Uint8Array.from(list));
// A sentence the module writes, continued after a colon.
const lowerFirst = (s) => s.charAt(0).toLowerCase() + s.slice(1);

function drawDirection(t) {
  const decrypting = state.direction === "decrypt";
  $("dir-encrypt").checked = !decrypting;
  $("dir-decrypt").checked = decrypting;
  for (const id of ["line", "hex"]) $(id).closest(".field").hidden = decrypting;
  $("cipher").closest(".field").hidden = !decrypting;
  if (document.activeElement !== $("cipher")) $("cipher").value = state.cipherText;
  $("key-why").textContent = keyWindowWords(t);
  const said = $("direction-said");
  const stagesSaid = $("direction-stages");
  if (!decrypting) { said.textContent = ""; stagesSaid.textContent = ""; said.hidden = stagesSaid.hidden = true; return; }
  said.hidden = stagesSaid.hidden = false;
  stagesSaid.textContent = t.refused ? "" : "Decrypting the ciphertext typed: stage 5 is the ciphertext and stages 6 to 10 its decryption, by the program's own decryption code; " +
    "stages 0 to 5 are the encryption of the recovered text, which gives the ciphertext back.";
  if (t.refused) said.textContent = "No console run: the ciphertext was not decrypted.";
  else if (t.consoleRun) said.textContent = "The console's run of the recovered text, " + lineWords(t.recovered) + ": it encrypts it into the ciphertext typed, " + hexOf(t.ciphertext) + ", and decrypts it back.";
  else said.textContent = "No console run: " + lowerFirst(bytesText(t.noRun));
  if (!t.consoleRun) {
    $("transcript").textContent = "(no console run of this text)";
    $("exit-status").textContent = "";
    $("stderr").textContent = "(nothing)";
  }
}

addView({
  name: "direction",
  mount(page) {
    const choose = document.createElement("fieldset");
    choose.id = "direction";
    choose.innerHTML = '<legend>Direction</legend><span class="check"><input type="radio" name="direction" id="dir-encrypt" value="encrypt"> <label for="dir-encrypt">encrypt a line</label></span> ' +
      '<span class="check"><input type="radio" name="direction" id="dir-decrypt" value="decrypt"> <label for="dir-decrypt">decrypt a ciphertext</label></span>';
    const why = document.createElement("p");
    why.id = "key-why";
    why.className = "small";
    $("key-shown").after(why);
    // After the text's fields, so that Tab goes from the key line to the text line.
    $("hex").closest(".field").after(choose);
    const field = document.createElement("div");
    field.className = "field";
    field.innerHTML = '<label for="cipher">Ciphertext as hex bytes <span class="hint">(4 to 80 bytes, two hex digits each)</span></label>' +
      '<input id="cipher" type="text" autocomplete="off" spellcheck="false">';
    choose.after(field);
    const said = document.createElement("p");
    said.id = "direction-said";
    said.className = "small";
    $("exit-status").parentElement.before(said);
    const stagesSaid = document.createElement("p");
    stagesSaid.id = "direction-stages";
    stagesSaid.className = "small";
    $("timeline").before(stagesSaid);
    const turn = (to) => {
      if (state.direction === to) return;
      // The ciphertext to start from: the text's encryption as it stands.
      if (to === "decrypt" && state.cipherText === "" && state.trace.stages.length > 5) state.cipherText = Array.from(state.trace.stages[5].bytes, hex2).join(" ");
      state.direction = to;
      // Decrypting starts at the ciphertext, stage 5, and the place stays wished for while the ciphertext is
      // typed; back to encrypting, the run stays where it stood, the two timelines being alike.
      state.wish = to === "decrypt" ? { phase: "stage", stage: 5, k: null, draw: null } : { phase: state.phase, stage: state.stage, k: state.k, draw: state.draw };
      page.recompute(true);
    };
    $("dir-encrypt").addEventListener("change", () => turn("encrypt"));
    $("dir-decrypt").addEventListener("change", () => turn("decrypt"));
    $("cipher").addEventListener("input", () => { state.cipherText = $("cipher").value; page.recompute(false); });
  },
  draw(changes) { if (changes.has("run")) drawDirection(state.trace); },
});
