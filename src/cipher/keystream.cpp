// The outer layer of the cipher: a keystream drawn from low(0) and F alone.
#include "cipher/cipher.hpp"
#include "schedule/schedule.hpp"

namespace nibring {

void keystream_pass(run_context& run, std::uint8_t* text, int n) {
    tell_stage(run, stage::keystream_in, 0, text, n);
    // low(0) seeds the stream and is never changed, so a second pass draws the
    // same stream and undoes the first.
    const std::uint32_t a = static_cast<std::uint32_t>(get_nibble(text, 0, 0));
    std::uint32_t s = forward_table[a] ^ forward_table[forward_table[a]];
    for (int i = n - 1; i >= 1; --i) {
        put_nibble(text, i, 1, get_nibble(text, i, 1) ^ static_cast<int>(s));
        s = forward_table[s];
        put_nibble(text, i, 0, get_nibble(text, i, 0) ^ static_cast<int>(s));
        s = forward_table[s];
    }
    put_nibble(text, 0, 1, get_nibble(text, 0, 1) ^ static_cast<int>(s));
    tell_stage(run, stage::keystream_out, 0, text, n);
}

} // namespace nibring
