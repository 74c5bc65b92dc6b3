// Encryption: three chained substitutions through the forward table, each
// followed by a right rotation, inside two keystream passes.
#include "cipher/cipher.hpp"
#include "schedule/schedule.hpp"

namespace nibring {
namespace {

// Walking up, the left neighbour is already replaced (at k = 0 it is the
// untouched high(n-1)) and the right one is not (at k = 2n-1 it is the new
// low(0)).
void substitute(run_context& run, std::uint8_t* text, int n, unsigned pass) {
    const step_listener steps = run.on_step;
    for (int k = 0; k < 2 * n; ++k) {
        const int left = get_ring_nibble(text, n, k - 1);
        const int right = get_ring_nibble(text, n, k + 1);
        const int x = get_ring_nibble(text, n, k);
        const std::uint32_t sum = static_cast<std::uint32_t>(right + (left ^ x)) % 16U;
        const int y = static_cast<int>(forward_table[sum]);
        put_ring_nibble(text, n, k, y);
        if (steps != nullptr) {
            steps(run, {false, pass, k, left, right, x, sum, y});
        }
    }
}

} // namespace

run_status require_cipher_length(run_context& run, std::uint32_t n) {
    if (n < MIN_CIPHER_LENGTH) {
        return fail(run, check::line_too_short, TOO_SHORT);
    }
    return GO_ON;
}

run_status encrypt_line(run_context& run, std::uint8_t* text, std::uint32_t n) {
    if (const run_status refused = require_cipher_length(run, n); refused.ended()) {
        return refused;
    }
    const int length = static_cast<int>(n);
    keystream_pass(run, text, length);
    for (unsigned pass = 1; pass <= 3; ++pass) {
        substitute(run, text, length, pass);
        rotate_right(text, length);
        tell_stage(run, stage::pass_done, pass, text, length);
    }
    keystream_pass(run, text, length);
    put_nibble(text, length, 0, 0);
    put_nibble(text, length, 1, 0);
    return GO_ON;
}

} // namespace nibring
