// Console run: the six phases in their order, the key and line entry on top
// of one input layer, the diagnostic dumps, and the one way a run ends early.
#pragma once

#include "cipher/cipher.hpp"
#include "schedule/schedule.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace nibring {

inline constexpr int MAX_LINE = 80;

// Keys entered below this are moved up by 2^40, so that the 2^40 keys map one
// to one onto keys used from the floor to floor + 2^40 - 1, all below 15!.
inline constexpr std::int64_t KEY_WINDOW_FLOOR = 0x183BBBABFF;
inline constexpr std::int64_t KEY_WINDOW_SIZE = std::int64_t{1} << 40;

// The key entered for a number read: its low 40 bits.
constexpr std::int64_t key_entered_of(std::int64_t number) {
    return number & (KEY_WINDOW_SIZE - 1);
}

// The key used for a key entered: moved up by 2^40 when below the floor. The
// key entered is never negative, so the signed comparison decides.
constexpr std::int64_t key_used_of(std::int64_t entered) {
    return entered < KEY_WINDOW_FLOOR ? entered + KEY_WINDOW_SIZE : entered;
}

// One scratch byte, MAX_LINE text bytes and the terminator.
using line_buffer = std::array<std::uint8_t, MAX_LINE + 2>;

// Text byte 0 of a line buffer: what every reader, dump and pass receives.
inline std::uint8_t* text_of(line_buffer& buffer) {
    return buffer.data() + 1;
}

// ---- Input layer -----------------------------------------------------------

inline constexpr int END_OF_INPUT = -1;

// Reads from standard input (the program-start source).
void read_from_stdin();

// Reads from size bytes at data instead; the bytes must outlive the run.
void read_from_memory(const std::uint8_t* data, std::size_t size);

// The next character as 0..255, or END_OF_INPUT for ever once the input has
// ended or failed. A carriage return directly before a newline is dropped.
int take_char();

// The character take_char would return next, left in the input.
int peek_char();

// ---- Output and failure ------------------------------------------------------

// Where the transcript goes: standard output unless a test or tool says else.
std::FILE* console();
void set_console(std::FILE* sink);

// Where the run's notes to the user go, never into the transcript: standard
// error at program start; nullptr drops them. reset_console leaves it alone,
// so that a caller of run_from_memory can set it once.
std::FILE* note_sink();
void set_note_sink(std::FILE* sink);

// Pushes the transcript out before a read that may wait for the user. A sink
// that cannot be written is remembered: the run goes on and its end reports it.
void flush_console();

// What ends a run early with a status; it must not return. The program-start
// handler flushes and ends the process with std::exit.
using run_end = void (*)(int status);
void set_run_end(run_end handler);

// Prints message as it stands on the console and ends the run with status;
// a transcript that could not be written is named on standard error too.
[[noreturn]] void fail(const char* message, int status);

// Flushes the transcript at the end of a complete run: 0 when all of it was
// written, else 2 after naming the error on standard error.
int finish_console();

// Puts the input layer, the console sink and the run end back to their
// program-start state.
void reset_console();

// ---- Dumps -----------------------------------------------------------------

// A newline, then " %x" for each entry in index order, then a newline.
void print_table(const table& t);

// A newline, then " %x" for entry 0 and each of its fifteen successors along
// the table, then a newline. Every entry must lie in 0..15.
void print_cycle(const table& t);

// A bar, then each byte as two lowercase hex digits and a bar, then a newline.
void dump_hex(const std::uint8_t* text, int n);

// Each byte as it is, NUL and control characters included, then a bar; then
// a newline.
void dump_chars(const std::uint8_t* text, int n);

// The receiver of the cipher's stages that the run installs: " before Morv "
// and the dump, then " after  Morv " before the pass changes the text and the
// dump behind it after; "after pass %u" and the dump after each pass; nothing
// for decryption's inverse passes.
void print_stage(stage at, unsigned pass, const std::uint8_t* text, int n);

// ---- Entry and the run -------------------------------------------------------

// The value of a hexadecimal digit (0-9, a-f, A-F), or -1 for any other
// character: the digits the key read takes.
int hex_digit(int c);

// Reads a hexadecimal number as " %llx%*[^\n]" would, but with every digit
// counting modulo 2^64: white space skipped, optional sign, optional 0x, the
// rest of the line thrown away. Stores it in key only if a digit was taken,
// and says whether one was.
bool read_key();

// The number that the key read takes from size bytes at text, as if they were
// typed at the key prompt: 0 when they hold no digit. Leaves it in key too; the
// input layer goes back to standard input.
std::int64_t read_key_text(const std::uint8_t* text, std::size_t size);

// Reads the line to encrypt into text (room for MAX_LINE + 1 bytes), passing
// over empty lines, cut to MAX_LINE characters, zero-terminated; end of input
// ends it. Prints " i= %u" with its length and returns that length, 0..80.
int read_line(std::uint8_t* text);

// The whole run, phases 1 to 6; returns the exit status of a complete run.
// A key line without a hex digit gets one note on the note sink: the key is 0
// and that line (the next one, when only a sign stood on it) is the line to
// encrypt. Input that ends before any key gets none: no line was typed, and the
// length check ends the run.
int run();

// The whole run on size bytes of standard input at input, its transcript
// written to out, a failing check ending the run instead of the process.
// Returns the exit status the program would have. The schedule, the cipher
// and the console start from zero and the console is put back afterwards.
int run_from_memory(const std::uint8_t* input, std::size_t size, std::FILE* out);

} // namespace nibring
