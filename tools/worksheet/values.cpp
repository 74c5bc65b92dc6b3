// The worksheet's values: one whole run of the program, its stages, steps and
// draws recorded through the run context's listeners, its tables as it leaves
// them. Nothing here computes a value of the cipher on its own.
// g++ 12 reports -Wrestrict inside std::string's operator+ on short strings
// (GCC bug 105329); this file builds its text by concatenation.
#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ == 12
#pragma GCC diagnostic ignored "-Wrestrict"
#endif

#include "worksheet.hpp"

#include "common.hpp"
#include "console/console.hpp"

#include <algorithm>
#include <cstdio>
#include <numeric>

#ifdef _WIN32
#include <filesystem>
#include <random>
#include <string>
#endif

namespace worksheet {
namespace {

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
    // The transcript keeps its dumps: the answer sheet quotes it whole.
    nibring::print_stage(run, at, pass, text, n);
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

// A file the run's transcript goes to and is read back from, gone once
// closed. Windows' tmpfile() makes it in the drive's root, where a user may
// not write: there it goes in the temporary folder, deleted on close ("D").
std::FILE* scratch_file() {
#ifdef _WIN32
    static unsigned made = 0;
    std::error_code error;
    const std::filesystem::path folder = std::filesystem::temp_directory_path(error);
    if (error) {
        return nullptr;
    }
    std::random_device device;
    for (int attempt = 0; attempt < 16; ++attempt) {
        const std::filesystem::path name =
            folder / ("nibring-worksheet-" + std::to_string(device()) + "-" +
                      std::to_string(++made) + ".tmp");
        if (!std::filesystem::exists(name, error)) {
            if (std::FILE* f = std::fopen(name.string().c_str(), "w+bTD")) {
                return f;
            }
        }
    }
    return nullptr;
#else
    return std::tmpfile();
#endif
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

    // The transcript is kept, to be quoted on the answer sheet as it is.
    std::FILE* sink = scratch_file();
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
    std::fflush(sink);
    std::rewind(sink);
    char piece[4096];
    for (std::size_t got = 0; (got = std::fread(piece, 1, sizeof piece, sink)) > 0;) {
        v.transcript.append(piece, got);
    }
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

const nibring::substitution_step* step_at(const run_values& v, bool inverse, unsigned pass,
                                          int position) {
    const auto found =
        std::find_if(v.steps.begin(), v.steps.end(), [&](const nibring::substitution_step& s) {
            return s.inverse == inverse && s.pass == pass && s.position == position;
        });
    return found != v.steps.end() ? &*found : nullptr;
}

namespace {

// splitmix64's finaliser: the attack's key is spread from the sheet's own.
std::uint64_t spread(std::uint64_t z) {
    z += 0x9E3779B97F4A7C15ULL;
    z = (z ^ (z >> 30U)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27U)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31U);
}

// The line under the key used, through the program's schedule and cipher;
// empty when the schedule refuses the key.
bytes encrypted_under(std::int64_t used, const std::string& line) {
    nibring::run_context silent = nibring::silent_context();
    if (nibring::schedule_key(silent, used).ended()) {
        return {};
    }
    nibring::line_buffer buffer{};
    std::uint8_t* const text = nibring::text_of(buffer);
    std::copy(line.begin(), line.end(), text);
    const auto n = static_cast<std::uint32_t>(line.size());
    if (nibring::encrypt_line(silent, text, n).ended()) {
        return {};
    }
    return {text, text + n};
}

// Four-letter words for the known line.
constexpr const char* KNOWN_LINES[] = {"nibs", "ring", "pool", "seam",
                                       "byte", "bits", "lab!", "hexa"};

} // namespace

attack attack_for(const run_values& v) {
    const std::uint64_t hash =
        std::accumulate(v.line.begin(), v.line.end(), spread(static_cast<std::uint64_t>(v.used)),
                        [](std::uint64_t h, std::uint8_t byte) { return spread(h ^ byte); });
    const std::int64_t hidden = static_cast<std::int64_t>(hash & ((std::uint64_t{1} << 40U) - 1));
    attack a;
    a.prefix = toolsupport::hex_of(hidden >> 4U, 9);
    a.line = KNOWN_LINES[(hash >> 40U) % std::size(KNOWN_LINES)];
    a.encrypted = encrypted_under(nibring::key_used_of(hidden), a.line);
    for (std::int64_t d = 0; d < 16; ++d) {
        const std::int64_t entered = (hidden & ~std::int64_t{15}) | d;
        if (encrypted_under(nibring::key_used_of(entered), a.line) == a.encrypted) {
            a.fitting.push_back(toolsupport::hex_of(entered, 10));
        }
    }
    return a;
}

std::vector<section_time> section_times(int n) {
    // Operations a section asks for, counted from its blanks: see docs/worksheet.md.
    std::vector<section_time> t = {
        {1, "The key window", true, 3, 0},
        {2, "The key used in two parts", true, 11, 0},
        {3, "The remainder digits", true, 5 * 5 + 9 * 2, 0},
        {4, "The pool draws", true, 14 * 3 + 1, 0},
        // The circles of sections 5 and 6 repeat values already written: a
        // help to draw on, not counted.
        {5, "The forward and backward tables", true, 16 + 16, 0},
        {6, "The line as bytes and as a ring", true, 2 * n, 0},
        {7, "The keystream", true, 4 + (2 * n - 2) + 3, 0},
        {8, "Two substitution steps", true, 2 * 7, 0},
        {9, "The rotation of one pair", true, 4, 0},
        {10, "One inverse step", false, 6, 0},
        // The whole first keystream pass, three passes of 2n steps and a
        // rotation each, then the last keystream pass: 2n-1 XORs, 4 ops a
        // step and 2 a rotated nibble, 4n for the last pass.
        {11, "The three passes and the encrypted bytes", false,
         (2 * n - 1) + 3 * (2 * n * 4 + 2 * n) + 4 * n, 0},
        // Each key of the window: its split, digits, draws, F, and the known
        // line of 4 characters encrypted, the same count as sections 2-9 and 11.
        {12, "An attack by hand", false, 0, 0},
    };
    const int known = 4;
    t[11].operations = t[1].operations + t[2].operations + t[3].operations + 16 + (2 * known - 1) +
                       3 + 3 * (2 * known * 4 + 2 * known) + 4 * known;
    for (section_time& s : t) {
        s.minutes = (s.operations * SECONDS_AN_OPERATION + 59) / 60 + READING_MINUTES;
    }
    return t;
}

} // namespace worksheet
