// Decryption: the steps of encryption undone in the reverse order, with the
// backward table.
#include "cipher/cipher.hpp"
#include "schedule/schedule.hpp"

namespace nibring {
namespace {

// Walking down, the right neighbour is already restored (at k = 2n-1 it is
// low(0) as the rotation left it) and the left one is not (at k = 0 it is the
// high(n-1) restored first). A negative difference keeps its low 4 bits.
void unsubstitute(run_context& run, std::uint8_t* text, int n, unsigned pass) {
    const step_listener steps = run.on_step;
    for (int k = 2 * n - 1; k >= 0; --k) {
        const int left = get_ring_nibble(text, n, k - 1);
        const int right = get_ring_nibble(text, n, k + 1);
        const int y = get_ring_nibble(text, n, k);
        const int difference = static_cast<int>(backward_table[static_cast<unsigned>(y)]) - right;
        put_ring_nibble(text, n, k, left ^ difference);
        if (steps != nullptr) {
            steps(run, {true, pass, k, left, right, y, static_cast<unsigned>(y),
                        (left ^ difference) & 15});
        }
    }
}

} // namespace

run_status decrypt_line(run_context& run, std::uint8_t* text, std::uint32_t n) {
    if (const run_status refused = require_cipher_length(run, n); refused.ended()) {
        return refused;
    }
    const int length = static_cast<int>(n);
    keystream_pass(run, text, length);
    for (unsigned pass = 1; pass <= 3; ++pass) {
        rotate_left(text, length);
        unsubstitute(run, text, length, pass);
        tell_stage(run, stage::inverse_pass_done, pass, text, length);
    }
    keystream_pass(run, text, length);
    put_nibble(text, length, 0, 0);
    put_nibble(text, length, 1, 0);
    return GO_ON;
}

} // namespace nibring
