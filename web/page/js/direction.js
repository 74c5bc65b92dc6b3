// Either direction: a ciphertext typed in hex is decrypted by the program's
// own decrypt_line (the module's nibring_decrypt), and shown in the same
// detail as a line encrypted: its trace is a whole run, stages 0 to 5 the
// recovered text's encryption, which ends in the ciphertext, 6 to 10 the
// decryption of the ciphertext (its view is directionview.js). Also the key
// window: why the key used differs from the key entered.
import { parseHex } from "./bytes.js";
import { state } from "./state.js";
import { moduleText } from "./util.js";

const utf8 = new TextDecoder();
const bytesText = (list) => utf8.decode(Uint8Array.from(list));

// Why the key used is not the key entered, in words, or "" when they are one.
export function keyWindowWords(t) {
  const entered = BigInt("0x" + t.keyEntered);
  const used = BigInt("0x" + t.keyUsed);
  if (entered === used) return "The key used is the key entered: it lies in the key window, which starts at " + t.keyWindowFloor + ".";
  return "The key used differs from the key entered: the key window starts at " + t.keyWindowFloor + ", and a key entered below it is moved up by 2^40 (10000000000 in hex), so " +
    t.keyEntered + " is used as " + t.keyUsed + ". Every key entered has its own key used, and every key used lies below 15!, as the schedule needs.";
}

// The messages of decryption: the hex typed, the key line read alone, the
// cipher's refusal and why the console cannot run the recovered text.
export function decryptMessages(t) {
  const m = [];
  const parsed = parseHex(state.cipherText);
  if (parsed.odd) m.push("The ciphertext has an odd number of hex digits: the last digit waits for its pair and is left out.");
  if (parsed.bad.length) m.push("Not hex digits, left out of the ciphertext: " + parsed.bad.join(" "));
  if (!t.keyDigit) m.push("The key line has no hex digit where the number starts, so the key is 0 (key entered 0000000000): decryption reads the key line alone.");
  if (t.refused) m.push("Not decrypted: " + bytesText(t.refusal).trim() + " (the ciphertext has " + parsed.bytes.length + (parsed.bytes.length === 1 ? " byte)." : " bytes)."));
  else if (!t.consoleRun) m.push(bytesText(t.noRun));
  return m;
}

// One run in the module on the key line and the ciphertext's bytes.
export function computeDecrypt(keyBytes, cipherBytes) {
  const size = keyBytes.length + cipherBytes.length;
  const at = Module._malloc(size + 1);
  Module.HEAPU8.set(keyBytes, at);
  Module.HEAPU8.set(cipherBytes, at + keyBytes.length);
  const t = JSON.parse(moduleText(Module._nibring_decrypt(at, keyBytes.length, at + keyBytes.length, cipherBytes.length)));
  Module._free(at);
  return t;
}

