#include "handout_values.hpp"

#include "console/console.hpp"
#include "runner.hpp"

#include <stdexcept>

namespace handout {
namespace {

// The run's listeners: what the console prints, and every stage and step
// recorded beside it. Encryption's stages end with its second keystream_out.
struct recorder {
    worked_run* run;
    int keystream_outs = 0;
};

void record_stage(nibring::run_context& context, nibring::stage at, unsigned pass,
                  const std::uint8_t* text, int n) {
    nibring::print_stage(context, at, pass, text, n);
    auto& r = *static_cast<recorder*>(context.user);
    (r.keystream_outs < 2 ? r.run->encryption : r.run->decryption)
        .push_back({at, pass, bytes(text, text + n)});
    if (at == nibring::stage::keystream_out) {
        ++r.keystream_outs;
    }
}

void record_step(nibring::run_context& context, const nibring::substitution_step& step) {
    static_cast<recorder*>(context.user)->run->steps.push_back(step);
}

// The cycle from 0 that build_tables makes of a digit table, c1 first.
std::vector<unsigned> cycle_of(nibring::table digits) {
    nibring::table f{};
    nibring::table b{};
    nibring::run_context silent = nibring::silent_context();
    if (nibring::build_tables(silent, digits, f, b).ended()) {
        throw std::logic_error("cycle_of: the cycle failed its check");
    }
    std::vector<unsigned> cycle;
    for (std::uint32_t v = f[0]; v != 0; v = f[v]) {
        cycle.push_back(v);
    }
    return cycle;
}

// The pool before draw j, in its order: entry p is what draw j picks when its
// digit is p and the earlier digits are the key's, as build_tables says.
std::vector<unsigned> pool_before(const nibring::table& remainder, unsigned j) {
    std::vector<unsigned> pool;
    for (std::uint32_t p = 0; p < 15 - j; ++p) {
        nibring::table digits{};
        for (unsigned i = 0; i < j; ++i) {
            digits[i] = remainder[i];
        }
        digits[j] = p;
        pool.push_back(cycle_of(digits)[j]);
    }
    return pool;
}

} // namespace

int ring_nibble(const bytes& text, int k) {
    nibring::line_buffer buffer{};
    std::uint8_t* const t = nibring::text_of(buffer);
    for (std::size_t i = 0; i < text.size(); ++i) {
        t[i] = text[i];
    }
    return nibring::get_ring_nibble(t, static_cast<int>(text.size()), k);
}

std::vector<int> keystream_of(int a, int count) {
    const int n = (count + 2) / 2;
    if (n > nibring::MAX_LINE) {
        throw std::invalid_argument("keystream_of: more values than a line holds");
    }
    nibring::line_buffer buffer{};
    std::uint8_t* const t = nibring::text_of(buffer);
    nibring::put_nibble(t, 0, 0, a);
    nibring::run_context silent = nibring::silent_context();
    nibring::keystream_pass(silent, t, n);
    // Position k receives s(2n - 1 - k).
    std::vector<int> stream;
    for (int j = 0; j < count; ++j) {
        stream.push_back(nibring::get_ring_nibble(t, n, 2 * n - 1 - j));
    }
    return stream;
}

std::int64_t key_used_for(std::string_view key_line) {
    const std::int64_t number = nibring::read_key_text(
        reinterpret_cast<const std::uint8_t*>(key_line.data()), key_line.size());
    return nibring::key_used_of(nibring::key_entered_of(number));
}

worked_run work_out(std::string_view key_line, std::string_view line) {
    worked_run run;
    run.input = std::string(key_line) + "\n" + std::string(line) + "\n";
    // One run: its transcript, its stages and steps, and the tables it leaves.
    testsupport::memory_run m(run.input);
    recorder r{&run};
    m.context.on_stage = record_stage;
    m.context.on_step = record_step;
    m.context.user = &r;
    run.status = nibring::run(m.context);
    run.out = m.out();
    run.err = m.notes();
    run.remainder = nibring::remainder_table;
    run.forward = nibring::forward_table;
    run.backward = nibring::backward_table;

    run.entered = nibring::key_entered_of(nibring::read_key_text(
        reinterpret_cast<const std::uint8_t*>(key_line.data()), key_line.size()));
    run.used = nibring::key_used_of(run.entered);
    for (unsigned j = 0; j < 14; ++j) {
        const std::vector<unsigned> pool = pool_before(run.remainder, j);
        run.pool.push_back({15 - j, run.remainder[j], pool, pool[run.remainder[j] % (15 - j)]});
    }
    run.last = cycle_of(run.remainder).back();

    run.line.assign(line.begin(), line.end());
    const int n = static_cast<int>(line.size());
    if (run.encryption.size() != 7 || run.decryption.size() != 7) {
        throw std::logic_error("work_out: the run did not encrypt and decrypt its line");
    }
    run.encrypted = run.encryption.back().text;
    run.decrypted = run.decryption.back().text;

    // Pass 1's substitution writes every ring position once; its outputs are
    // the text that the rotation then receives.
    nibring::line_buffer before{};
    std::uint8_t* const b = nibring::text_of(before);
    for (const nibring::substitution_step& step : run.steps) {
        if (!step.inverse && step.pass == 1) {
            nibring::put_ring_nibble(b, n, step.position, step.out);
        }
    }
    run.substituted_1.assign(b, b + n);
    nibring::rotate_right(b, n);
    run.rotated_1.assign(b, b + n);
    return run;
}

} // namespace handout
