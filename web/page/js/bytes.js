// What the fields hold, read as the console would meet it: a typed line's
// bytes, the hex field's bytes, and how the key read meets the key line.

const strictUtf8 = new TextDecoder("utf-8", { fatal: true });

// Bytes a typed line can stand for: valid UTF-8 with no control characters.
export function typedLineOf(bytes) {
  let text;
  try {
    text = strictUtf8.decode(bytes instanceof Uint8Array ? bytes : Uint8Array.from(bytes));
  } catch (e) {
    return null;
  }
  return /[\u0000-\u001f\u007f]/.test(text) ? null : text;
}

// The hex field's bytes, and what in it could not be taken.
export function parseHex(text) {
  const digits = [];
  const bad = new Set();
  for (const c of text) {
    if (/[0-9a-fA-F]/.test(c)) digits.push(c);
    else if (!/\s/.test(c)) bad.add(c);
  }
  const bytes = new Uint8Array(Math.floor(digits.length / 2));
  for (let i = 0; i < bytes.length; ++i) bytes[i] = parseInt(digits[2 * i] + digits[2 * i + 1], 16);
  return { bytes, odd: digits.length % 2 === 1, bad: Array.from(bad) };
}

// How the console's key read meets the key line: it skips white space
// (newlines too), takes an optional sign, then wants a hex digit.
export function keyLineReading(text) {
  const m = /^[ \t\v\f\r]*([+-]?)(.?)/su.exec(text);
  const sign = m[1];
  const first = m[2];
  if (first === "" && sign === "") return { kind: "blank" };
  if (first === "") return { kind: "sign", sign };
  if (/[0-9a-fA-F]/.test(first)) return { kind: "digits" };
  return { kind: "stop", sign, first, rest: text.slice(m.index + m[0].length - first.length) };
}
