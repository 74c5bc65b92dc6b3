// The key's cycle through the sixteen nibble values, and its inverse.
#include "schedule/schedule.hpp"

namespace nibring {
namespace {

// Draws c1..c15 from a pool that holds, from b[16 - n] on, the n values not
// yet on the cycle; 0 starts the cycle and is never a candidate.
void draw_cycle(run_context& run, table& r, table& f, table& b) {
    for (std::uint32_t i = 0; i < 16; ++i) {
        b[i] = i;
    }
    std::uint32_t cur = 0;
    for (std::uint32_t n = 15; n >= 2; --n) {
        const std::uint32_t digit = 15 - n;
        const std::uint32_t start = 16 - n;
        const std::uint32_t pick = r[digit] % n;
        r[digit] = pick;
        const std::uint32_t chosen = b[start + pick];
        tell_draw(run, {digit, n, pick, chosen, &b[start]});
        f[cur] = chosen;
        // The pool's first entry fills the hole; the pool start then moves on.
        b[start + pick] = b[start];
        cur = chosen;
    }
    tell_draw(run, {14, 1, 0, b[15], &b[15]});
    f[cur] = b[15];
    f[b[15]] = 0;
}

} // namespace

run_status check_cycle(run_context& run, const table& f, table& b) {
    std::uint32_t x = f[0];
    for (int step = 0; step < 15; ++step) {
        if (x == 0) {
            return fail(run, check::cycle_too_short, CYCLE_TOO_SHORT);
        }
        b[f[x]] = x;
        x = f[x];
    }
    b[f[0]] = 0;
    if (x != 0) {
        return fail(run, check::cycle_not_closed, CYCLE_NOT_CLOSED);
    }
    return GO_ON;
}

run_status build_tables(run_context& run, table& r, table& f, table& b) {
    draw_cycle(run, r, f, b);
    return check_cycle(run, f, b);
}

run_status schedule_key(run_context& run, std::int64_t used) {
    key = used;
    split_key();
    return build_tables(run, remainder_table, forward_table, backward_table);
}

} // namespace nibring
