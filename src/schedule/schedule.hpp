// Key schedule: the key window, the key used taken apart into mixed-radix
// digits, and the cycle of the sixteen nibble values that those digits select.
#pragma once

#include "run_context.hpp"

#include <array>
#include <cstdint>

namespace nibring {

// Sixteen entries; the remainder, forward and backward tables share this shape.
using table = std::array<std::uint32_t, 16>;

// Keys entered below this are moved up by 2^40, so that the 2^40 keys map one
// to one onto keys used from the floor to floor + 2^40 - 1, all below 15!.
inline constexpr std::int64_t KEY_WINDOW_FLOOR = 0x183BBBABFF;
inline constexpr std::int64_t KEY_WINDOW_SIZE = std::int64_t{1} << 40;

// The key entered for a number read: its low 40 bits.
constexpr std::int64_t key_entered_of(std::int64_t number) {
    return number & (KEY_WINDOW_SIZE - 1);
}

// The key used for a key entered: moved up by 2^40 when below the floor. The
// key entered is never negative, so the signed comparison decides.
constexpr std::int64_t key_used_of(std::int64_t entered) {
    return entered < KEY_WINDOW_FLOOR ? entered + KEY_WINDOW_SIZE : entered;
}

// The key: the number read, then the key entered, then the key used; split_key
// divides it down to zero. Zero at program start, and a run starts it from zero.
extern std::int64_t key;

// Digit i of the key used, radix 15 - i for i = 0..13 and 1 for i = 14, 15.
extern table remainder_table;

// forward_table[x] is the successor of x on the key's cycle, backward_table[x]
// its predecessor. Only the cipher reads them once built.
extern table forward_table;
extern table backward_table;

// What the checks of the cycle print when they refuse: the walk from 0 came
// back to 0 too soon, or did not come back after sixteen steps.
inline constexpr const char* CYCLE_TOO_SHORT = " table build FAILURE \n";
inline constexpr const char* CYCLE_NOT_CLOSED = " table BUILD FAILURE\n";

// Takes the key apart into remainder_table with the divisors 15, 14, ..., 2,
// 1, 1, low digit first, and leaves 0 in the key. Needs 0 <= key < 15!.
void split_key();

// Builds the forward table from the digits r[0..13] by drawing from a
// shrinking pool of candidates, stores each digit back reduced modulo its
// pool size, tells run.on_draw of each draw, and then checks f with
// check_cycle, writing b as its inverse. Every value of r gives a single
// cycle, so the check never refuses what this draws. r[14] and r[15] are
// neither read nor written. Touches no program-wide state of its own: with a
// silent context and the caller's own tables it may run on any thread.
run_status build_tables(run_context& run, table& r, table& f, table& b);

// Writes b as the inverse of f while walking the cycle from 0, and checks
// that the walk takes exactly sixteen steps to come back to 0: it refuses
// with CYCLE_TOO_SHORT when it meets 0 earlier and with CYCLE_NOT_CLOSED when
// it is not back at 0 after them. Every entry of f must lie in 0..15.
run_status check_cycle(run_context& run, const table& f, table& b);

// The whole schedule for a key used, as the run builds it but silent:
// split_key, then build_tables on the program-wide tables, with run's draw
// listener. Needs 0 <= used < 15!.
run_status schedule_key(run_context& run, std::int64_t used);

} // namespace nibring
