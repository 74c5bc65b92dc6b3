// Console run: the six phases in their order, the key and line entry on top
// of one input layer, the diagnostic dumps, the transcript's titles, and the
// contexts that the console and its embedders run with.
#pragma once

#include "cipher/cipher.hpp"
#include "run_context.hpp"
#include "schedule/schedule.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace nibring {

inline constexpr int MAX_LINE = 80;

// One scratch byte, MAX_LINE text bytes and the terminator.
using line_buffer = std::array<std::uint8_t, MAX_LINE + 2>;

// Text byte 0 of a line buffer: what every reader, dump and pass receives.
inline std::uint8_t* text_of(line_buffer& buffer) {
    return buffer.data() + 1;
}

// ---- The transcript's fixed texts --------------------------------------------
// Written by the run exactly as they stand; a reader of saved transcripts
// compares against these, never against a second spelling.

inline constexpr const char* OPENING_FORMAT = "sizeof b4 %u \n";
inline constexpr const char* KEY_PROMPT = " enter a 10 digit hex password for 40 bit key \n";
inline constexpr const char* KEY_ENTERED_FORMAT = " key entered is %010llX \n";
inline constexpr const char* KEY_USED_FORMAT = " key used is   %011llX \n";
// The blank behind the newline leads the remainder table's title line.
inline constexpr const char* BUILD_TABLES_TITLE = " build tables \n ";
inline constexpr const char* REMAINDER_TITLE = " THE REMAINDER TABLE";
inline constexpr const char* FORWARD_TITLE = " THE FORWARD TABLE";
inline constexpr const char* BACKWARD_TITLE = " THE BACKWARD TABLE";
inline constexpr const char* LINE_PROMPT = "Enter a line to be encrypted with key \n";
inline constexpr const char* LINE_COUNT_FORMAT = " i= %u\n";
inline constexpr const char* LINE_STRING_FORMAT = " string is %u \"%s\"\n";
inline constexpr const char* KEYSTREAM_BEFORE_TITLE = " before Morv ";
inline constexpr const char* KEYSTREAM_AFTER_TITLE = " after  Morv ";
inline constexpr const char* PASS_FORMAT = "after pass %u";
inline constexpr const char* ENCRYPTED_TITLE = "  encrypted ";
inline constexpr const char* DECRYPTED_TITLE = "  decrypted ";
inline constexpr const char* RESULT_STRING_FORMAT = " string is %u \"%s\" \n";

// ---- Input layer -----------------------------------------------------------

inline constexpr int END_OF_INPUT = -1;

// Standard input as the source.
input_source stdin_input();

// size bytes at data as the source; they must outlive the run.
input_source memory_input(const std::uint8_t* data, std::size_t size);

// The next character as 0..255, or END_OF_INPUT for ever once the input has
// ended or failed; a failed read of standard input keeps its errno in
// read_error. A carriage return directly before a newline is dropped.
int take_char(input_source& in);

// The character take_char would return next, left in the input. in.taken
// counts the source bytes behind the characters taken, not the peeked one.
int peek_char(input_source& in);

// ---- Contexts ------------------------------------------------------------------

// The console's: standard input, the transcript on standard output, notes on
// standard error, and print_stage listening to the cipher.
run_context console_context();

// The same run on size bytes at input instead of standard input, its
// transcript to transcript and its notes to notes (nullptr drops them).
run_context memory_context(const std::uint8_t* input, std::size_t size, std::FILE* transcript,
                           std::FILE* notes);

// ---- Dumps -----------------------------------------------------------------

// A newline, then " %x" for each entry in index order, then a newline.
void print_table(std::FILE* out, const table& t);

// A newline, then " %x" for entry 0 and each of its fifteen successors along
// the table, then a newline. Every entry must lie in 0..15.
void print_cycle(std::FILE* out, const table& t);

// A bar, then each byte as two lowercase hex digits and a bar, then a newline.
void dump_hex(std::FILE* out, const std::uint8_t* text, int n);

// Each byte as it is, NUL and control characters included, then a bar; then
// a newline.
void dump_chars(std::FILE* out, const std::uint8_t* text, int n);

// The console's stage listener, on run.transcript: " before Morv " and the
// dump, then " after  Morv " before the pass changes the text and the dump
// behind it after; "after pass %u" and the dump after each pass; nothing for
// decryption's inverse passes. A listener that records may call it to print.
void print_stage(run_context& run, stage at, unsigned pass, const std::uint8_t* text, int n);

// ---- Entry and the run -------------------------------------------------------

// The value of a hexadecimal digit (0-9, a-f, A-F), or -1 for any other
// character: the digits the key read takes.
int hex_digit(int c);

// Reads a hexadecimal number from run.input as " %llx%*[^\n]" would, but with
// every digit counting modulo 2^64: white space skipped, optional sign,
// optional 0x, the rest of the line thrown away. Flushes the transcript
// first, since the read may wait for the user. Stores the number in key only
// if a digit was taken, and says whether one was.
bool read_key(run_context& run);

// The number that the key read takes from size bytes at text, as if they were
// typed at the key prompt: 0 when they hold no digit; took_digit, when given,
// says whether a digit was taken. Touches no program-wide state.
std::int64_t read_key_text(const std::uint8_t* text, std::size_t size, bool* took_digit = nullptr);

// Reads the line to encrypt from run.input into text (room for MAX_LINE + 1
// bytes), passing over empty lines, cut to MAX_LINE characters,
// zero-terminated; end of input ends it. Prints " i= %u" with its length,
// tells the line to run.on_line and returns that length, 0..80.
int read_line(run_context& run, std::uint8_t* text);

// Pushes the transcript out before a read that may wait for the user. A
// transcript that cannot be written is remembered in run: the run goes on
// and its end reports it.
void flush_transcript(run_context& run);

// The whole run, phases 1 to 6, with run's input, transcript, notes and
// listeners; returns the exit status: 0 after a complete run, the failed
// check's status (1) after an early end, 2 when the transcript of a complete
// run could not be written (named on the notes). It starts the key, the three
// tables and the pair scratch from zero.
//
// Notes: a key line whose first character after white space and a sign is
// not a hex digit gets one, since the key is then 0 and that line (the next
// one, when only a sign stood on it) is the line to encrypt; input that ends
// before any key gets none. A failed read of standard input gets one naming
// its error; the run takes it for the end of input.
int run(run_context& context);

} // namespace nibring
