// The run: six phases, each one call, in the order the transcript shows them.
#include "console/console.hpp"

#include <cstring>

namespace nibring {
namespace {

unsigned long long key_bits() {
    return static_cast<unsigned long long>(key);
}

void note(run_context& run, const char* text) {
    if (run.notes != nullptr) {
        std::fputs(text, run.notes);
    }
}

// A word typed as the password is read as the line to encrypt under the key
// 0; the transcript must not change, so the note goes beside it. Returns the
// note, or nullptr when there is none.
const char* note_key_without_digit(run_context& run) {
    const int next = peek_char(run.input);
    if (next == END_OF_INPUT) {
        return nullptr;
    }
    const char* const text =
        next == '\n' ? "nibring: the key line does not start with a hex digit, so the key "
                       "is 0 and the next line becomes the line to encrypt\n"
                     : "nibring: the key line does not start with a hex digit, so the key "
                       "is 0 and the rest of this line becomes the line to encrypt\n";
    note(run, text);
    return text;
}

void enter_key(run_context& run) {
    std::fprintf(run.transcript, OPENING_FORMAT, 4U);
    std::fputs(KEY_PROMPT, run.transcript);
    const std::size_t start = run.input.taken;
    const bool took_digit = read_key(run);
    const char* const noted = took_digit ? nullptr : note_key_without_digit(run);
    const std::int64_t read = key;
    key = key_entered_of(key);
    std::fprintf(run.transcript, KEY_ENTERED_FORMAT, key_bits());
    const std::int64_t entered = key;
    key = key_used_of(key);
    std::fprintf(run.transcript, KEY_USED_FORMAT, key_bits());
    const input_source& in = run.input;
    tell_key(run, {in.from_memory ? in.data + start : nullptr, in.taken - start, took_digit, read,
                   entered, key, noted});
}

void take_key_apart(run_context& run) {
    std::fputs(BUILD_TABLES_TITLE, run.transcript);
    split_key();
    std::fputs(REMAINDER_TITLE, run.transcript);
    print_table(run.transcript, remainder_table);
}

run_status build_cycle(run_context& run) {
    if (const run_status built = build_tables(run, remainder_table, forward_table, backward_table);
        built.ended()) {
        return built;
    }
    std::fputs(FORWARD_TITLE, run.transcript);
    print_cycle(run.transcript, forward_table);
    std::fputs(BACKWARD_TITLE, run.transcript);
    print_cycle(run.transcript, backward_table);
    return GO_ON;
}

int enter_line(run_context& run, std::uint8_t* text) {
    std::fputs(LINE_PROMPT, run.transcript);
    const int n = read_line(run, text);
    std::fprintf(run.transcript, LINE_STRING_FORMAT, static_cast<unsigned>(n),
                 reinterpret_cast<const char*>(text));
    dump_chars(run.transcript, text, n);
    dump_hex(run.transcript, text, n);
    return n;
}

void show_result(run_context& run, const char* title, const std::uint8_t* text, int n) {
    std::fputs(title, run.transcript);
    dump_hex(run.transcript, text, n);
    std::fprintf(run.transcript, RESULT_STRING_FORMAT, static_cast<unsigned>(n),
                 reinterpret_cast<const char*>(text));
}

using cipher_pass = run_status (*)(run_context&, std::uint8_t*, std::uint32_t);

// Phase 5 or 6: one direction of the cipher in place, then its result.
run_status cipher_phase(run_context& run, cipher_pass pass, const char* title, std::uint8_t* text,
                        int n) {
    if (const run_status done = pass(run, text, static_cast<std::uint32_t>(n)); done.ended()) {
        return done;
    }
    show_result(run, title, text, n);
    return GO_ON;
}

// Phases 1 to 6; the first check that refuses ends them with its status.
run_status phases(run_context& run) {
    line_buffer line{};
    std::uint8_t* const text = text_of(line);
    enter_key(run);
    take_key_apart(run);
    if (const run_status built = build_cycle(run); built.ended()) {
        return built;
    }
    const int n = enter_line(run, text);
    if (const run_status encrypted = cipher_phase(run, encrypt_line, ENCRYPTED_TITLE, text, n);
        encrypted.ended()) {
        return encrypted;
    }
    return cipher_phase(run, decrypt_line, DECRYPTED_TITLE, text, n);
}

// The state the run's design names starts from zero, so that every run in a
// process, not only the first, is the program's run.
void start_from_zero() {
    key = 0;
    remainder_table = {};
    forward_table = {};
    backward_table = {};
    pair_scratch = 0;
}

// A failed check keeps its own status even when the transcript is lost; the
// write error is named on the notes either way.
int finish(run_context& run, run_status ended) {
    flush_transcript(run);
    if (run.input.read_error != 0 && run.notes != nullptr) {
        std::fprintf(run.notes, "nibring: cannot read standard input: %s\n",
                     std::strerror(run.input.read_error));
    }
    if (run.write_failed) {
        if (run.notes != nullptr) {
            std::fprintf(run.notes, "nibring: cannot write the transcript: %s\n",
                         run.write_error != 0 ? std::strerror(run.write_error) : "write error");
        }
        return ended.ended() ? ended.code : WRITE_FAILED;
    }
    return ended.code;
}

} // namespace

void print_stage(run_context& run, stage at, unsigned pass, const std::uint8_t* text, int n) {
    switch (at) {
    case stage::keystream_in:
        std::fputs(KEYSTREAM_BEFORE_TITLE, run.transcript);
        dump_hex(run.transcript, text, n);
        std::fputs(KEYSTREAM_AFTER_TITLE, run.transcript);
        break;
    case stage::keystream_out:
        dump_hex(run.transcript, text, n);
        break;
    case stage::pass_done:
        std::fprintf(run.transcript, PASS_FORMAT, pass);
        dump_hex(run.transcript, text, n);
        break;
    case stage::inverse_pass_done:
        // The transcript shows decryption's keystream passes only.
        break;
    }
}

int run(run_context& context) {
    start_from_zero();
    return finish(context, phases(context));
}

} // namespace nibring
