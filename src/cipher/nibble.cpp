// Nibble access, the pair scratch and the two 2-bit rotations of the ring.
#include "cipher/cipher.hpp"

namespace nibring {

std::uint8_t pair_scratch = 0;

namespace {

// Ring positions count modulo 2n, from either side.
int ring_position(int n, int k) { return (k % (2 * n) + 2 * n) % (2 * n); }

} // namespace

int get_nibble(const std::uint8_t* text, int index, int half) {
    const unsigned byte = text[index];
    return static_cast<int>(half == 0 ? byte & 15U : byte >> 4);
}

void put_nibble(std::uint8_t* text, int index, int half, int value) {
    // Masking the unsigned form keeps the low 4 bits of the two's complement.
    const unsigned nibble = static_cast<unsigned>(value) & 15U;
    const unsigned byte = text[index];
    const unsigned kept = half == 0 ? byte & 0xF0U : byte & 0x0FU;
    const unsigned placed = half == 0 ? nibble : nibble << 4;
    text[index] = static_cast<std::uint8_t>(kept | placed);
}

int get_ring_nibble(const std::uint8_t* text, int n, int k) {
    const int position = ring_position(n, k);
    return get_nibble(text, position / 2, position % 2);
}

void put_ring_nibble(std::uint8_t* text, int n, int k, int value) {
    const int position = ring_position(n, k);
    put_nibble(text, position / 2, position % 2, value);
}

int pair_nibbles(int lower, int upper) {
    put_nibble(&pair_scratch, 0, 0, lower);
    put_nibble(&pair_scratch, 0, 1, upper);
    return (pair_scratch >> 2) & 15;
}

void rotate_right(std::uint8_t* text, int n) {
    // The walk goes up and overwrites low(0) first; the wrap-around reads the
    // copy in the terminator instead.
    put_nibble(text, n, 0, get_nibble(text, 0, 0));
    for (int i = 0; i < n; ++i) {
        put_nibble(text, i, 0, pair_nibbles(get_nibble(text, i, 0), get_nibble(text, i, 1)));
        put_nibble(text, i, 1, pair_nibbles(get_nibble(text, i, 1), get_nibble(text, i + 1, 0)));
    }
}

void rotate_left(std::uint8_t* text, int n) {
    // The walk goes down and overwrites high(n-1) first; the wrap-around reads
    // the copy in the scratch byte instead.
    put_nibble(text, -1, 1, get_nibble(text, n - 1, 1));
    for (int i = n - 1; i >= 0; --i) {
        put_nibble(text, i, 1, pair_nibbles(get_nibble(text, i, 0), get_nibble(text, i, 1)));
        put_nibble(text, i, 0, pair_nibbles(get_nibble(text, i - 1, 1), get_nibble(text, i, 0)));
    }
}

} // namespace nibring
