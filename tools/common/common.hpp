// What the companion tools share, written once: hex and cycle rendering,
// decimal option values, the atomic file write, and the terminal they may
// draw progress on.
#pragma once

#include "schedule/schedule.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace toolsupport {

// value as exactly `digits` uppercase hex digits with leading zeros, the way
// the console prints its keys (%010llX, %011llX).
std::string hex_of(std::int64_t value, int digits);

// " %x" for entry 0 of t and each of its fifteen successors: the console's
// cycle line without its newlines. Every entry must lie in 0..15.
std::string cycle_text(const nibring::table& t);

// A decimal number of digits alone: no sign, no blank, no 0x, and no value
// beyond 2^64 - 1. Tools read counts and seeds this way, never as octal or hex.
std::optional<std::uint64_t> whole_number(std::string_view text);

// Empty when text is a whole number from low to high, else why not, in words
// an option's error line can end with.
std::string whole_number_refusal(std::string_view text, std::uint64_t low, std::uint64_t high);

// text with every control byte (below 0x20, and 0x7F) written as \xHH, so that
// a message that quotes what the user gave stays one line and moves no cursor.
std::string escaped(std::string_view text);

// Writes content to path through a new hidden file in the same folder,
// flushed to the disk and then renamed into place, so that a reader or a
// second writer sees the old file or the new one, never a part. Empty on
// success, else why not, in words an error line can end with (the temporary
// file is then removed and path left as it was).
std::string write_file_atomically(const std::string& path, std::string_view content);

// Whether standard error is a terminal, so that a progress line may be drawn
// there and wiped again.
bool stderr_is_terminal();

// The width of the terminal on standard error in columns, 80 when it cannot
// be asked.
int terminal_width();

// A tool's main: body(argc, argv), with anything that escapes it said in one
// line on standard error behind the program's name and ended with
// failure_status, so that no tool ever ends on an uncaught exception.
int run_program(const char* program, int (*body)(int, char**), int argc, char** argv,
                int failure_status);

} // namespace toolsupport
