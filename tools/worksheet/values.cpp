// The worksheet's values: one whole run of the program, its stages, steps and
// draws recorded through the run context's listeners, its tables as it leaves
// them. Nothing here computes a value of the cipher on its own.
// g++ 12 reports -Wrestrict inside std::string's operator+ on short strings
// (GCC bug 105329); this file builds its text by concatenation.
#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ == 12
#pragma GCC diagnostic ignored "-Wrestrict"
#endif

#include "worksheet.hpp"

#include "console/console.hpp"

#include <algorithm>
#include <cstdio>

namespace worksheet {
namespace {

// The transcript is not shown; the run needs somewhere to write it.
#ifdef _WIN32
constexpr const char* NULL_DEVICE = "NUL";
#else
constexpr const char* NULL_DEVICE = "/dev/null";
#endif

struct recorder {
    run_values* v;
    int keystream_outs = 0; // encryption's stages end with its second keystream_out
};

recorder& of(nibring::run_context& run) {
    return *static_cast<recorder*>(run.user);
}

void record_stage(nibring::run_context& run, nibring::stage at, unsigned pass,
                  const std::uint8_t* text, int n) {
    recorder& r = of(run);
    r.v->stages.push_back({r.keystream_outs >= 2, at, pass, bytes(text, text + n)});
    if (at == nibring::stage::keystream_out) {
        ++r.keystream_outs;
    }
}

void record_step(nibring::run_context& run, const nibring::substitution_step& step) {
    of(run).v->steps.push_back(step);
}

void record_draw(nibring::run_context& run, const nibring::candidate_draw& d) {
    of(run).v->draws.push_back(
        {d.digit, d.pool_size, d.pick, d.chosen, {d.pool, d.pool + d.pool_size}});
}

void record_key(nibring::run_context& run, const nibring::key_read& read) {
    run_values& v = *of(run).v;
    v.key_digit = read.took_digit;
    v.entered = read.entered;
    v.used = read.used;
}

void record_line(nibring::run_context& run, const std::uint8_t* text, int n) {
    of(run).v->line.assign(text, text + n);
}

void record_refusal(nibring::run_context& run, const nibring::refusal& refused) {
    of(run).v->refusal = refused.words;
}

const bytes& text_at(const run_values& v, bool decrypting, nibring::stage at, unsigned pass) {
    const auto found = std::find_if(v.stages.begin(), v.stages.end(), [&](const stage_text& s) {
        return s.decrypting == decrypting && s.at == at && s.pass == pass;
    });
    static const bytes none;
    return found != v.stages.end() ? found->text : none;
}

} // namespace

run_values work_out(std::string_view key_line, std::string_view text_line) {
    run_values v;
    v.key_line = key_line;
    v.text_line = text_line;
    const std::string input = v.key_line + "\n" + v.text_line + "\n";

    std::FILE* sink = std::fopen(NULL_DEVICE, "wb");
    if (sink == nullptr) {
        return v;
    }
    nibring::run_context run = nibring::memory_context(
        reinterpret_cast<const std::uint8_t*>(input.data()), input.size(), sink, nullptr);
    recorder r{&v};
    run.on_stage = record_stage;
    run.on_step = record_step;
    run.on_draw = record_draw;
    run.on_key = record_key;
    run.on_line = record_line;
    run.on_refusal = record_refusal;
    run.user = &r;
    v.status = nibring::run(run);
    std::fclose(sink);

    v.remainder = nibring::remainder_table;
    v.forward = nibring::forward_table;
    v.backward = nibring::backward_table;
    return v;
}

bool complete(const run_values& v) {
    return v.status == 0 && v.line.size() >= nibring::MIN_CIPHER_LENGTH && v.draws.size() == 15;
}

std::vector<bytes> encryption_texts(const run_values& v) {
    using nibring::stage;
    std::vector<bytes> texts;
    for (const stage_text& s : v.stages) {
        if (!s.decrypting && (s.at == stage::keystream_out || s.at == stage::pass_done)) {
            texts.push_back(s.text);
        }
    }
    return texts;
}

std::vector<int> first_stream(const run_values& v, int count) {
    using nibring::stage;
    const bytes& in = text_at(v, false, stage::keystream_in, 0);
    const bytes& out = text_at(v, false, stage::keystream_out, 0);
    const int n = static_cast<int>(in.size());
    std::vector<int> stream;
    // Position 2n - 1 - j took s(j); what the pass changed is the stream value.
    for (int j = 0; j < count && j < 2 * n - 1; ++j) {
        const int k = 2 * n - 1 - j;
        stream.push_back(ring_nibble(in, k) ^ ring_nibble(out, k));
    }
    return stream;
}

bytes substituted_1(const run_values& v) {
    const int n = static_cast<int>(v.line.size());
    nibring::line_buffer buffer{};
    std::uint8_t* const t = nibring::text_of(buffer);
    for (const nibring::substitution_step& step : v.steps) {
        if (!step.inverse && step.pass == 1) {
            nibring::put_ring_nibble(t, n, step.position, step.out);
        }
    }
    return {t, t + n};
}

int ring_nibble(const bytes& text, int k) {
    // The cipher's own ring order; it reads only the n text bytes.
    return nibring::get_ring_nibble(text.data(), static_cast<int>(text.size()), k);
}

} // namespace worksheet
