// The input section: the key as the console prints it, the standard input
// sent, and the messages that name every case where the console does
// something one might not expect; the inputs as values for print.
import { keyLineReading, parseHex, typedLineOf } from "./bytes.js";
import { decryptMessages } from "./direction.js";
import { markedText, pageRanges } from "./marks.js";
import { addView, state } from "./state.js";
import { $, count, el, encoder, hexOf, quote, sayWhenSettled, setText } from "./util.js";

export function lineWords(bytes) {
  const typed = typedLineOf(bytes);
  // Marked by name: a bidi control in the line must not turn the sentence around it.
  return typed === null ? "the bytes " + hexOf(bytes) : quote(markedText(typed, pageRanges()));
}

export function keyMessages(t, reading) {
  const m = [];
  if (reading.kind === "blank") {
    let said = "The key line is blank: the console skips white space and empty lines before the key, so it reads the key from the next line, the text line.";
    if (!t.keyDigit) said += " That line has no hex digit where a number would start either, so the key is 0 (key entered 0000000000) and it becomes the line to encrypt.";
    else said += " The text line gives the key, and the line to encrypt comes after it: the console reads " + count(t.line.length, "byte") + " there.";
    m.push(said);
  } else if (reading.kind === "sign") {
    m.push("The key line holds only a sign (" + reading.sign + "): the console takes the sign, finds no hex digit behind it, keeps the key at 0 (key entered 0000000000) and reads the line to encrypt from the next line, the text line.");
  } else if (reading.kind === "stop") {
    m.push("The key line has no hex digit where the number starts: after the white space" + (reading.sign ? " and the sign " + reading.sign : "") +
      " comes " + ({ " ": "a blank", "\t": "a tab" }[reading.first] || quote(reading.first)) + ". The console keeps the key at 0 (key entered 0000000000), and the key line from that character on, " +
      quote(markedText(reading.rest, pageRanges())) + ", becomes the line to encrypt; the text line is never read.");
  }
  return m;
}

function drawInputs(t) {
  const decrypting = state.direction === "decrypt";
  // Decrypting, the console's input is the key line and the recovered text.
  const typedBytes = decrypting ? t.recovered : state.bytes;
  $("key-shown").textContent = " key entered is " + t.keyEntered + " \n key used is   " + t.keyUsed + " ";
  const stdin = [...encoder.encode(state.key), 10, ...typedBytes, 10];
  $("stdin-shown").textContent = decrypting && !t.consoleRun ? "(no console run)" : hexOf(stdin);
  const reading = keyLineReading(state.key);
  const messages = [...state.linkNotes, ...(decrypting ? decryptMessages(t) : keyMessages(t, reading))];
  if (t.note.length) messages.push("The console says on standard error: " + new TextDecoder().decode(Uint8Array.from(t.note)).replace(/\n$/, ""));
  if (state.source === "hex" && !decrypting) {
    const parsed = parseHex(state.hexText);
    if (parsed.odd) messages.push("The hex field has an odd number of digits: the last digit waits for its pair and is left out.");
    if (parsed.bad.length) messages.push("Not hex digits, left out: " + parsed.bad.join(" "));
  }
  const n = t.line.length;
  const fromTextLine = !decrypting && (reading.kind === "digits" || reading.kind === "sign");
  if (fromTextLine) {
    if (typedBytes.length === 0) {
      messages.push("The text line is empty: the console passes over empty lines, and the input ends with no line, so the line it reads has " + count(n, "byte") + ".");
    } else if (typedBytes.length > 80 && n === 80) {
      messages.push("The line has " + typedBytes.length + " bytes: the console takes the first 80 and drops the rest, as it cuts every longer line.");
    } else if (n !== typedBytes.length || t.line.some((b, i) => b !== typedBytes[i])) {
      messages.push("The console reads " + count(n, "byte") + ", not the " + typedBytes.length + " typed: a 0a byte ends the line, and 0d directly before it belongs to the line end.");
    }
  }
  if (t.refused && !decrypting) {
    messages.push("Refused by the console: " + String.fromCharCode(...t.refusal).trim() + " (the line has " + count(n, "byte") + "; exit status " + t.status + ").");
  }
  // Every message marks what it quotes: a bidi control in a link or a field must not turn the sentence around it.
  const ranges = pageRanges();
  messages.forEach((m, i) => { messages[i] = markedText(m, ranges); });
  // Rebuilt only when the messages change: an edit that leaves them as they were lays nothing out here.
  const list = $("messages");
  const said = JSON.stringify([decrypting, messages]);
  if (list.drawnHtml !== said) {
    list.drawnHtml = said;
    list.textContent = "";
    for (const m of messages) list.appendChild(el("li", {}, m));
    if (!messages.length) list.appendChild(el("li", { class: "none" }, decrypting ? "None: the ciphertext is decrypted as typed." : "None: the console reads the key and the line as typed."));
  }
  sayWhenSettled("messages-said", messages.length ? messages.length + (messages.length === 1 ? " message: " : " messages: ") + messages.join(" ") : "");

  const print = $("inputs-print");
  const values = [["Key line", quote(markedText(state.key, ranges))], decrypting ? ["Ciphertext", "the bytes " + hexOf(parseHex(state.cipherText).bytes)] : ["Text line", lineWords(typedBytes)], ["Standard input sent", $("stdin-shown").textContent]];
  // Each value's text changed in place: the list is made once.
  if (print.children.length !== 2 * values.length) {
    print.textContent = "";
    for (const [name] of values) {
      print.appendChild(el("dt", {}, name));
      print.appendChild(el("dd", {}, ""));
    }
  }
  values.forEach(([name, value], i) => {
    setText(print.children[2 * i], name);
    setText(print.children[2 * i + 1], value);
  });
}

addView({
  name: "inputs",
  draw(changes) {
    if (changes.has("run")) drawInputs(state.trace);
  },
});
