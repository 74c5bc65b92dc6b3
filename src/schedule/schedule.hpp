// Key schedule: the key used, taken apart into mixed-radix digits, and the
// cycle of the sixteen nibble values that those digits select.
#pragma once

#include <array>
#include <cstdint>

namespace nibring {

// Sixteen entries; the remainder, forward and backward tables share this shape.
using table = std::array<std::uint32_t, 16>;

// The key: the number read, then the key entered, then the key used; split_key
// divides it down to zero. Zero at program start.
extern std::int64_t key;

// Digit i of the key used, radix 15 - i for i = 0..13 and 1 for i = 14, 15.
extern table remainder_table;

// forward_table[x] is the successor of x on the key's cycle, backward_table[x]
// its predecessor. Only the cipher reads them once built.
extern table forward_table;
extern table backward_table;

// Puts the key, the three tables and nothing else back to their program-start
// value of zero, so that a test or a second in-process run starts clean.
void reset_schedule();

// Takes the key apart into remainder_table with the divisors 15, 14, ..., 2,
// 1, 1, low digit first, and leaves 0 in the key. Needs 0 <= key < 15!.
void split_key();

// Builds the forward table from the digits r[0..13] by drawing from a
// shrinking pool of candidates, stores each digit back reduced modulo its
// pool size, writes the backward table as the inverse, and verifies that the
// cycle through 0 has length 16. Every value of r gives a single cycle; if the
// check ever fails it reports " table build FAILURE " (cycle too short) or
// " table BUILD FAILURE" (not back at 0) and ends the run with status 1.
// r[14] and r[15] are neither read nor written.
void build_tables(table& r, table& f, table& b);

// The whole schedule for a key used, as phases 2 and 3 build it but silent:
// split_key, then build_tables on the program-wide tables. Needs
// 0 <= used < 15!.
void schedule_key(std::int64_t used);

} // namespace nibring
