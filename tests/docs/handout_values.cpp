#include "handout_values.hpp"

#include "console/console.hpp"
#include "runner.hpp"

#include <stdexcept>

namespace handout {
namespace {

worked_run* recording = nullptr;
bool decrypting = false;

void record_stage(nibring::stage at, unsigned pass, const std::uint8_t* text, int n) {
    (decrypting ? recording->decryption : recording->encryption)
        .push_back({at, pass, bytes(text, text + n)});
}

void record_step(const nibring::substitution_step& step) {
    recording->steps.push_back(step);
}

// The cycle from 0 that build_tables makes of a digit table, c1 first.
std::vector<unsigned> cycle_of(nibring::table digits) {
    nibring::table f{};
    nibring::table b{};
    nibring::build_tables(digits, f, b);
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
    nibring::set_stage_report(nullptr);
    nibring::keystream_pass(t, n);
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
    const testsupport::Outcome outcome = testsupport::run_in_process(run.input);
    run.out = outcome.out;
    run.err = outcome.err;
    run.status = outcome.status;

    run.entered = nibring::key_entered_of(nibring::read_key_text(
        reinterpret_cast<const std::uint8_t*>(key_line.data()), key_line.size()));
    run.used = nibring::key_used_of(run.entered);
    nibring::reset_schedule();
    nibring::key = run.used;
    nibring::split_key();
    run.remainder = nibring::remainder_table;
    for (unsigned j = 0; j < 14; ++j) {
        const std::vector<unsigned> pool = pool_before(run.remainder, j);
        run.pool.push_back({15 - j, run.remainder[j], pool, pool[run.remainder[j] % (15 - j)]});
    }
    nibring::build_tables(nibring::remainder_table, nibring::forward_table,
                          nibring::backward_table);
    run.forward = nibring::forward_table;
    run.backward = nibring::backward_table;
    run.last = cycle_of(run.remainder).back();

    run.line.assign(line.begin(), line.end());
    const int n = static_cast<int>(line.size());
    nibring::line_buffer buffer{};
    std::uint8_t* const t = nibring::text_of(buffer);
    for (int i = 0; i < n; ++i) {
        t[i] = run.line[static_cast<std::size_t>(i)];
    }
    recording = &run;
    nibring::set_stage_report(record_stage);
    nibring::set_step_report(record_step);
    decrypting = false;
    nibring::encrypt_line(t, static_cast<std::uint32_t>(n));
    run.encrypted.assign(t, t + n);
    decrypting = true;
    nibring::decrypt_line(t, static_cast<std::uint32_t>(n));
    decrypting = false;
    run.decrypted.assign(t, t + n);
    nibring::reset_cipher();
    recording = nullptr;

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
