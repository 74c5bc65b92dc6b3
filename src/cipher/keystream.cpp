// The outer layer of the cipher, and the seam through which passes show the
// text.
#include "cipher/cipher.hpp"
#include "schedule/schedule.hpp"

namespace nibring {
namespace {

stage_report receiver = nullptr;
step_report step_receiver = nullptr;

} // namespace

void set_stage_report(stage_report report) {
    receiver = report;
}

void report_stage(stage at, unsigned pass, const std::uint8_t* text, int n) {
    if (receiver != nullptr) {
        receiver(at, pass, text, n);
    }
}

void set_step_report(step_report report) {
    step_receiver = report;
}

void report_step(const substitution_step& step) {
    if (step_receiver != nullptr) {
        step_receiver(step);
    }
}

bool step_report_installed() {
    return step_receiver != nullptr;
}

void reset_cipher() {
    pair_scratch = 0;
    receiver = nullptr;
    step_receiver = nullptr;
}

void keystream_pass(std::uint8_t* text, int n) {
    report_stage(stage::keystream_in, 0, text, n);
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
    report_stage(stage::keystream_out, 0, text, n);
}

} // namespace nibring
