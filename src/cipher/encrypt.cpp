// Encryption: three chained substitutions through the forward table, each
// followed by a right rotation, inside two keystream passes.
#include "cipher/cipher.hpp"
#include "console/console.hpp"
#include "schedule/schedule.hpp"

namespace nibring {
namespace {

// Walking up, the left neighbour is already replaced (at k = 0 it is the
// untouched high(n-1)) and the right one is not (at k = 2n-1 it is the new
// low(0)).
void substitute(std::uint8_t* text, int n, unsigned pass) {
    const bool steps = step_report_installed();
    for (int k = 0; k < 2 * n; ++k) {
        const int left = get_ring_nibble(text, n, k - 1);
        const int right = get_ring_nibble(text, n, k + 1);
        const int x = get_ring_nibble(text, n, k);
        const std::uint32_t sum = static_cast<std::uint32_t>(right + (left ^ x)) % 16U;
        const int y = static_cast<int>(forward_table[sum]);
        put_ring_nibble(text, n, k, y);
        if (steps) {
            report_step({false, pass, k, left, right, x, sum, y});
        }
    }
}

} // namespace

void require_cipher_length(std::uint32_t n) {
    if (n < MIN_CIPHER_LENGTH) {
        fail(" this method for 4 or more characters only \n", 1);
    }
}

void encrypt_line(std::uint8_t* text, std::uint32_t n) {
    require_cipher_length(n);
    const int length = static_cast<int>(n);
    keystream_pass(text, length);
    for (unsigned pass = 1; pass <= 3; ++pass) {
        substitute(text, length, pass);
        rotate_right(text, length);
        report_stage(stage::pass_done, pass, text, length);
    }
    keystream_pass(text, length);
    put_nibble(text, length, 0, 0);
    put_nibble(text, length, 1, 0);
}

} // namespace nibring
