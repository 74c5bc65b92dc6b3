// The input section: the key as the console prints it, the standard input
// sent, and the messages that name every case where the console does
// something one might not expect; the inputs as values for print.
import { keyLineReading, parseHex, typedLineOf } from "./bytes.js";
import { addView, state } from "./state.js";
import { $, el, encoder, hexOf, quote, sayWhenSettled } from "./util.js";

export function lineWords(bytes) {
  const typed = typedLineOf(bytes);
  return typed === null ? "the bytes " + hexOf(bytes) : quote(typed);
}

export function keyMessages(t, reading) {
  const m = [];
  if (reading.kind === "blank") {
    let said = "The key line is blank: the console skips white space and empty lines before the key, so it reads the key from the next line, the text line.";
    if (!t.keyDigit) said += " That line has no hex digit where a number would start either, so the key is 0 (key entered 0000000000) and it becomes the line to encrypt.";
    else said += " The text line gives the key, and the line to encrypt comes after it: the console reads " + t.line.length + " bytes there.";
    m.push(said);
  } else if (reading.kind === "sign") {
    m.push("The key line holds only a sign (" + reading.sign + "): the console takes the sign, finds no hex digit behind it, keeps the key at 0 (key entered 0000000000) and reads the line to encrypt from the next line, the text line.");
  } else if (reading.kind === "stop") {
    m.push("The key line has no hex digit where the number starts: after the white space" + (reading.sign ? " and the sign " + reading.sign : "") +
      " comes " + ({ " ": "a blank", "\t": "a tab" }[reading.first] || quote(reading.first)) + ". The console keeps the key at 0 (key entered 0000000000), and the key line from that character on, " +
      quote(reading.rest) + ", becomes the line to encrypt; the text line is never read.");
  }
  return m;
}

function drawInputs(t) {
  const typedBytes = state.bytes;
  $("key-shown").textContent = " key entered is " + t.keyEntered + " \n key used is   " + t.keyUsed + " ";
  const stdin = [...encoder.encode(state.key), 10, ...typedBytes, 10];
  $("stdin-shown").textContent = hexOf(stdin);
  const reading = keyLineReading(state.key);
  const messages = [...state.linkNotes, ...keyMessages(t, reading)];
  if (t.note.length) messages.push("The console says on standard error: " + new TextDecoder().decode(Uint8Array.from(t.note)).replace(/\n$/, ""));
  if (state.source === "hex") {
    const parsed = parseHex(state.hexText);
    if (parsed.odd) messages.push("The hex field has an odd number of digits: the last digit waits for its pair and is left out.");
    if (parsed.bad.length) messages.push("Not hex digits, left out: " + parsed.bad.join(" "));
  }
  const n = t.line.length;
  const fromTextLine = reading.kind === "digits" || reading.kind === "sign";
  if (fromTextLine) {
    if (typedBytes.length === 0) {
      messages.push("The text line is empty: the console passes over empty lines, and the input ends with no line, so the line it reads has " + n + " bytes.");
    } else if (typedBytes.length > 80 && n === 80) {
      messages.push("The line has " + typedBytes.length + " bytes: the console takes the first 80 and drops the rest, as it cuts every longer line.");
    } else if (n !== typedBytes.length || t.line.some((b, i) => b !== typedBytes[i])) {
      messages.push("The console reads " + n + " bytes, not the " + typedBytes.length + " typed: a 0a byte ends the line, and 0d directly before it belongs to the line end.");
    }
  }
  if (t.refused) {
    messages.push("Refused by the console: " + String.fromCharCode(...t.refusal).trim() + " (the line has " + n + " bytes; exit status " + t.status + ").");
  }
  const list = $("messages");
  list.textContent = "";
  for (const m of messages) list.appendChild(el("li", {}, m));
  if (!messages.length) list.appendChild(el("li", { class: "none" }, "None: the console reads the key and the line as typed."));
  sayWhenSettled("messages-said", messages.length ? messages.length + (messages.length === 1 ? " message: " : " messages: ") + messages.join(" ") : "");

  const print = $("inputs-print");
  print.textContent = "";
  for (const [name, value] of [["Key line", quote(state.key)], ["Text line", lineWords(typedBytes)], ["Standard input sent", hexOf(stdin)]]) {
    print.appendChild(el("dt", {}, name));
    print.appendChild(el("dd", {}, value));
  }
}

addView({
  name: "inputs",
  draw(changes) {
    if (changes.has("run")) drawInputs(state.trace);
  },
});
