// The cipher's definitions written out for the page's tests: the ring order,
// the 2-bit turns, one pass of the chained substitution and of its undoing,
// the keystream, and the key's draws of the cycle. Expected values come from
// these, never from the page.
export const ringOf = (bytes) => bytes.flatMap((b) => [b & 15, b >> 4]);
export const rotateRight = (r) => r.map((v, k) => (v >> 2) | ((r[(k + 1) % r.length] & 3) << 2));
export const rotateLeft = (r) => r.map((v, k) => ((v & 3) << 2) | (r[(k - 1 + r.length) % r.length] >> 2));

export function substitution(ring, F) {
  const r = [...ring];
  const m = r.length;
  const steps = [];
  for (let k = 0; k < m; ++k) {
    const left = r[(k - 1 + m) % m], right = r[(k + 1) % m], x = r[k];
    const index = (right + (left ^ x)) % 16;
    r[k] = F[index];
    steps.push({ left, right, x, index, out: r[k] });
  }
  return steps;
}

export function unsubstitution(ring, B) {
  const r = [...ring];
  const m = r.length;
  const steps = [];
  for (let k = m - 1; k >= 0; --k) {
    const left = r[(k - 1 + m) % m], right = r[(k + 1) % m], y = r[k];
    r[k] = (left ^ ((B[y] - right) & 15)) & 15;
    steps[k] = { left, right, y, out: r[k] };
  }
  return steps;
}

// The stream value at every ring position (position 0 takes none): s0 =
// F[x] XOR F[F[x]] for x at position 0, each next value F of the one before,
// from the last position down to 1.
export function streamOf(ring, F) {
  const m = ring.length;
  const s = new Array(m).fill(0);
  let v = F[ring[0]] ^ F[F[ring[0]]];
  for (let k = m - 1; k >= 1; --k) {
    s[k] = v;
    v = F[v];
  }
  return s;
}

// The remainder digits of a key used (radices 15 down to 2, then 1, 1) and
// the draws they make: each from the candidates not yet on the cycle, the
// chosen one's place taken by the first, which then leaves the pool.
export function drawsOf(keyUsed) {
  let key = BigInt(keyUsed);
  const digits = [];
  for (let i = 0; i < 16; ++i) {
    const radix = BigInt(Math.max(1, 15 - i));
    digits.push(Number(key % radix));
    key /= radix;
  }
  const pool = Array.from({ length: 15 }, (_, i) => i + 1);
  const draws = [];
  for (let i = 0; i < 15; ++i) {
    const pick = i < 14 ? digits[i] % pool.length : 0;
    draws.push({ digit: digits[i], pool: [...pool], chosen: pool[pick] });
    pool[pick] = pool[0];
    pool.shift();
  }
  return { digits, draws };
}
