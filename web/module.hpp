// The page's module: one run of the program on the bytes a terminal would
// send for a key line and a text line, as the exact transcript and as a
// structured trace, both taken from the program's own code through its
// run context. Built natively for the tests and with em++ for the page.
#pragma once

#include "cipher/cipher.hpp"
#include "schedule/schedule.hpp"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace nibring::web {

// What a UTF-8 terminal sends for the two lines typed: the key line, a
// newline, the text line, a newline.
std::string terminal_input(std::string_view key_line, std::string_view text_line);

// The console's bytes on standard output, its note on standard error (a key
// line without a hex digit) and its exit status for that input.
struct transcript {
    std::string bytes;
    std::string note;
    int status = 0;
};

// One draw of the cycle: the candidates in pool order and the one chosen.
struct draw {
    unsigned digit = 0;
    unsigned pool_size = 0;
    std::uint32_t pick = 0;
    std::uint32_t chosen = 0;
    std::vector<std::uint32_t> pool;
};

// The text as one stage report showed it: its bytes and its ring of 2n
// nibbles (ring position order), and which ring positions differ from the
// stage before.
struct stage_view {
    bool decrypting = false;
    stage at = stage::keystream_in;
    unsigned pass = 0;
    std::vector<std::uint8_t> bytes;
    std::vector<int> ring;
    std::vector<int> changed;
};

// The run as the page shows it. Stages: the text as read, then every stage
// report that leaves a new text (the keystream passes' out reports, the three
// passes, the three inverse passes): 6 of encryption, then 5 of decryption.
// Steps: every substitution step in the order computed, 2n for each of the six
// passes (encryption's three, then the three inverse passes).
struct trace {
    bool key_digit = false;    // the key read took a digit
    std::int64_t key_read = 0; // all 64 bits of the number read
    std::int64_t key_entered = 0;
    std::int64_t key_used = 0;
    table remainder{}; // as build_tables leaves it
    table forward{};
    table backward{};
    std::vector<draw> draws;        // 15, in the order drawn
    std::vector<std::uint8_t> line; // the text as read_line took it
    bool refused = false;           // the cipher's length guard ended the run
    std::string refusal;            // what the run printed when it ended early
    std::vector<stage_view> stages;
    std::vector<substitution_step> steps;
};
// One run of the program on input, through the run's own entry with a
// context of the module's own: the transcript and the trace come from the
// same run, whose stage listener prints as the console does and records.
struct page_run {
    trace view;
    transcript out;
};
page_run run_page(std::string_view input);

// The two halves of run_page, for callers that need one of them.
transcript run_transcript(std::string_view input);
trace run_trace(std::string_view input);

// The trace and the transcript as one JSON object for the page (json.cpp).
// Byte strings are arrays of numbers, so every byte value passes unchanged.
std::string to_json(const trace& t, const transcript& out);

// A ciphertext decrypted with the key of a key line, by the program's own
// schedule and decrypt_line. view holds the key, the tables and the draws,
// and the eleven stages of a run: 0 to 5 the encryption (encrypt_line) of
// the recovered text, which ends in the ciphertext, 6 to 10 the decryption
// of the ciphertext; its line is the recovered text, its steps encryption's
// three passes and the three inverse passes. A ciphertext the cipher refuses
// (fewer than 4 bytes), or one longer than the console's 80, leaves refused
// and the words why. When the recovered text is a line the console reads
// back as itself behind that key line, out is the console's run of it;
// otherwise no_run says why.
struct decrypt_run {
    trace view;
    std::vector<std::uint8_t> ciphertext;
    std::vector<std::uint8_t> recovered;
    bool console_run = false;
    std::string no_run;
    transcript out;
};
decrypt_run decrypt_page(std::string_view key_line, std::string_view ciphertext);

// The characters the page shows by a visible name instead of as they are,
// the same list as the worksheet's: a JSON array of [first, last] code
// point ranges, in order.
std::string marks_to_json();

// The decryption as one JSON object for the page, the trace's fields with
// the recovered text and its console run beside them.
std::string to_json(const decrypt_run& d);

} // namespace nibring::web
