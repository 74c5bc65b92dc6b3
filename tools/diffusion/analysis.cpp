// The analysis: the key read and windowed, silent encryption through the
// stage listener, the figures of every flip, and the sampling plan.
#include "diffusion.hpp"

#include "cipher/cipher.hpp"
#include "console/console.hpp"
#include "schedule/schedule.hpp"

#include <algorithm>
#include <bit>
#include <stdexcept>
#include <utility>

namespace diffusion {
namespace {

// ---- The recorder behind the stage listener ------------------------------------

// An encryption reports seven stages; the tool keeps five of them. The sixth
// (entry to the last keystream pass) repeats the text after pass 3.
constexpr int REPORTS = 7;
constexpr std::array<std::pair<nibring::stage, unsigned>, REPORTS> REPORT_ORDER{{
    {nibring::stage::keystream_in, 0},
    {nibring::stage::keystream_out, 0},
    {nibring::stage::pass_done, 1},
    {nibring::stage::pass_done, 2},
    {nibring::stage::pass_done, 3},
    {nibring::stage::keystream_in, 0},
    {nibring::stage::keystream_out, 0},
}};
constexpr std::array<int, STAGES> KEPT_REPORT{1, 2, 3, 4, 6};

struct recording {
    std::array<bytes, REPORTS> seen{};
    int count = 0;
    bool out_of_order = false;
};

// Runs inside the cipher, which is built without exceptions: it only notes
// what it sees, and the caller judges afterwards.
void record(nibring::run_context& run, nibring::stage at, unsigned pass, const std::uint8_t* text,
            int n) {
    auto& r = *static_cast<recording*>(run.user);
    if (r.count >= REPORTS ||
        REPORT_ORDER[static_cast<std::size_t>(r.count)] != std::make_pair(at, pass)) {
        r.out_of_order = true;
        return;
    }
    r.seen[static_cast<std::size_t>(r.count++)].assign(text, text + n);
}

int nibble_of(const bytes& text, std::size_t k) {
    const unsigned byte = text[k / 2];
    return static_cast<int>(k % 2 == 0 ? byte & 15U : byte >> 4);
}

} // namespace

const std::array<const char*, STAGES> STAGE_NAMES{"keystream pass (Morv)", "after pass 1",
                                                  "after pass 2", "after pass 3",
                                                  "keystream pass (Morv) again"};

// ---- Key -----------------------------------------------------------------------

key_pair window_key(std::int64_t number) {
    key_pair k;
    k.entered = nibring::key_entered_of(number);
    k.used = nibring::key_used_of(k.entered);
    return k;
}

key_pair read_key_text(std::string_view text) {
    return window_key(
        nibring::read_key_text(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

void use_key(std::int64_t used) {
    if (used < nibring::KEY_WINDOW_FLOOR ||
        used >= nibring::KEY_WINDOW_FLOOR + nibring::KEY_WINDOW_SIZE) {
        throw std::out_of_range("key used outside the key window");
    }
    nibring::run_context silent = nibring::silent_context();
    if (nibring::schedule_key(silent, used).ended()) {
        throw std::logic_error("the key's cycle failed its check");
    }
}

// ---- Silent encryption -------------------------------------------------------

std::string length_refusal(std::size_t n) {
    std::string why;
    if (n < MIN_LENGTH) {
        appendf(why, "a line of %zu characters is refused: encryption takes %zu or more", n,
                MIN_LENGTH);
    } else if (n > MAX_LENGTH) {
        appendf(why, "a line of %zu characters is too long: the run would cut it to %zu", n,
                MAX_LENGTH);
    }
    return why;
}

stage_texts encrypt_stages(const bytes& line) {
    const std::string refusal = length_refusal(line.size());
    if (!refusal.empty()) {
        // encrypt_line would end the process on a short line: refuse it here.
        throw std::length_error(refusal);
    }
    nibring::line_buffer buffer{};
    std::copy(line.begin(), line.end(), nibring::text_of(buffer));
    recording r;
    nibring::run_context run = nibring::silent_context();
    run.on_stage = record;
    run.user = &r;
    const nibring::run_status done =
        nibring::encrypt_line(run, nibring::text_of(buffer), static_cast<std::uint32_t>(line.size()));
    if (done.ended() || r.out_of_order || r.count != REPORTS) {
        throw std::logic_error("the cipher reported its stages in an unexpected order");
    }
    stage_texts kept;
    for (std::size_t s = 0; s < STAGES; ++s) {
        kept[s] = std::move(r.seen[static_cast<std::size_t>(KEPT_REPORT[s])]);
    }
    return kept;
}

// ---- The analysis --------------------------------------------------------------

void summary::add(double value) {
    sum += value;
    min = std::min(min, value);
    max = std::max(max, value);
    ++count;
}

analysis::analysis(std::size_t length) : n_(length) {
    const std::string refusal = length_refusal(length);
    if (!refusal.empty()) {
        throw std::length_error(refusal);
    }
    for (auto& h : heat_) {
        h.assign(2 * n_ * 8 * n_, 0);
    }
}

// NOLINTNEXTLINE(readability-function-cognitive-complexity): one sample's sweeps (nibble, bit, stage; then key bit) read best as one
void analysis::add_sample(const key_pair& key, const bytes& line) {
    if (line.size() != n_) {
        throw std::length_error("sample line of another length");
    }
    const std::size_t bits = 8 * n_;
    const std::size_t nibbles = 2 * n_;
    use_key(key.used);
    const stage_texts base = encrypt_stages(line);

    std::array<std::vector<bool>, STAGES> reached;
    for (std::size_t j = 0; j < nibbles; ++j) {
        for (auto& r : reached) {
            r.assign(nibbles, false);
        }
        for (std::size_t b = 4 * j; b < 4 * j + 4; ++b) {
            bytes flipped = line;
            flipped[b / 8] = static_cast<std::uint8_t>(flipped[b / 8] ^ (1U << (b % 8)));
            const stage_texts other = encrypt_stages(flipped);
            for (std::size_t s = 0; s < STAGES; ++s) {
                unsigned changed = 0;
                for (std::size_t k = 0; k < nibbles; ++k) {
                    const auto d =
                        static_cast<unsigned>(nibble_of(base[s], k) ^ nibble_of(other[s], k));
                    const auto c = static_cast<unsigned>(std::popcount(d));
                    heat_[s][k * bits + b] += c;
                    changed += c;
                    if (d != 0) {
                        reached[s][k] = true;
                    }
                }
                stages_[s].bits.add(static_cast<double>(changed) / static_cast<double>(bits));
                stages_[s].one_bit += changed == 1 ? 1U : 0U;
            }
        }
        for (std::size_t s = 0; s < STAGES; ++s) {
            const auto count = std::count(reached[s].begin(), reached[s].end(), true);
            stages_[s].reach.add(static_cast<double>(count) / static_cast<double>(nibbles));
        }
    }

    for (int kb = 0; kb < KEY_BITS; ++kb) {
        const key_pair flipped = window_key(key.entered ^ (std::int64_t{1} << kb));
        use_key(flipped.used);
        const bytes result = encrypt_stages(line)[STAGES - 1];
        unsigned changed = 0;
        unsigned nibbles_changed = 0;
        for (std::size_t k = 0; k < nibbles; ++k) {
            const auto d =
                static_cast<unsigned>(nibble_of(base[STAGES - 1], k) ^ nibble_of(result, k));
            changed += static_cast<unsigned>(std::popcount(d));
            nibbles_changed += d != 0 ? 1U : 0U;
        }
        key_.bits.add(static_cast<double>(changed) / static_cast<double>(bits));
        key_.one_bit += changed == 1 ? 1U : 0U;
        key_.reach.add(static_cast<double>(nibbles_changed) / static_cast<double>(nibbles));
    }
    use_key(key.used);
    ++samples_;
}

double analysis::heat(int s, std::size_t nibble, std::size_t bit) const {
    if (samples_ == 0) {
        return 0;
    }
    const auto sum = heat_[static_cast<std::size_t>(s)][nibble * 8 * n_ + bit];
    return static_cast<double>(sum) / (4.0 * static_cast<double>(samples_));
}

// ---- Sampling ------------------------------------------------------------------

analysis run_plan(const plan& p, const progress_report& report) {
    const std::size_t n = p.fixed_line ? p.line.size() : p.length;
    analysis a(n);
    std::mt19937_64 draw(p.seed);
    const std::size_t samples = p.fixed_key && p.fixed_line ? 1 : p.samples;
    for (std::size_t i = 0; i < samples; ++i) {
        const key_pair key =
            p.fixed_key ? p.key : window_key(static_cast<std::int64_t>(draw() >> 24));
        bytes line = p.line;
        if (!p.fixed_line) {
            line.resize(n);
            std::generate(line.begin(), line.end(),
                          [&draw] { return static_cast<std::uint8_t>(draw() >> 56); });
        }
        a.add_sample(key, line);
        if (report) {
            report(i + 1, samples);
        }
    }
    return a;
}

} // namespace diffusion
