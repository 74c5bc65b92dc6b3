// The key's cycle through the sixteen nibble values, and its inverse.
#include "console/console.hpp"
#include "schedule/schedule.hpp"

namespace nibring {
namespace {

draw_report draw_receiver = nullptr;

void report_draw(const candidate_draw& draw) {
    if (draw_receiver != nullptr) {
        draw_receiver(draw);
    }
}

// Draws c1..c15 from a pool that holds, from b[16 - n] on, the n values not
// yet on the cycle; 0 starts the cycle and is never a candidate.
void draw_cycle(table& r, table& f, table& b) {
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
        report_draw({digit, n, pick, chosen, &b[start]});
        f[cur] = chosen;
        // The pool's first entry fills the hole; the pool start then moves on.
        b[start + pick] = b[start];
        cur = chosen;
    }
    report_draw({14, 1, 0, b[15], &b[15]});
    f[cur] = b[15];
    f[b[15]] = 0;
}

// Writes b as the inverse of f while walking the cycle from 0, and checks
// that the walk takes exactly sixteen steps to come back to 0.
void invert_and_check(const table& f, table& b) {
    std::uint32_t x = f[0];
    for (int step = 0; step < 15; ++step) {
        if (x == 0) {
            fail(" table build FAILURE \n", 1);
        }
        b[f[x]] = x;
        x = f[x];
    }
    b[f[0]] = 0;
    if (x != 0) {
        fail(" table BUILD FAILURE\n", 1);
    }
}

} // namespace

void set_draw_report(draw_report report) {
    draw_receiver = report;
}

void build_tables(table& r, table& f, table& b) {
    draw_cycle(r, f, b);
    invert_and_check(f, b);
}

void schedule_key(std::int64_t used) {
    key = used;
    split_key();
    build_tables(remainder_table, forward_table, backward_table);
}

} // namespace nibring
