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

// Puts the key, the three tables and the draw report back to their
// program-start values, so that a test or a second in-process run starts clean.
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

// One draw of build_tables, as it is made: pool holds the pool_size candidates
// not yet on the cycle, in pool order, and pool[pick] is chosen as the
// successor of the value before it (0 at the first draw). Draws 0..13 take
// pick = r[digit] % pool_size; draw 14 is the last candidate, taken with no
// digit (pool_size 1, pick 0), which closes the cycle back at 0.
struct candidate_draw {
    unsigned digit;            // 0..14, the draw's number and its digit's index
    unsigned pool_size;        // 15 - digit
    std::uint32_t pick;        // position of the chosen candidate in the pool
    std::uint32_t chosen;      // pool[pick]
    const std::uint32_t* pool; // valid only during the report
};

// Receives every draw; nullptr (the program-start value) reports none. Only
// tools that explain the schedule install one.
using draw_report = void (*)(const candidate_draw& draw);
void set_draw_report(draw_report report);

// The whole schedule for a key used, as phases 2 and 3 build it but silent:
// split_key, then build_tables on the program-wide tables. Needs
// 0 <= used < 15!.
void schedule_key(std::int64_t used);

} // namespace nibring
