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

// Writes content to path through a temporary file in the same folder that is
// then renamed into place, so that path never holds half a file. Empty on
// success, else why not, in words an error line can end with.
std::string write_file_atomically(const std::string& path, std::string_view content);

// Whether standard error is a terminal, so that a progress line may be drawn
// there and wiped again.
bool stderr_is_terminal();

// The width of the terminal on standard error in columns, 80 when it cannot
// be asked.
int terminal_width();

} // namespace toolsupport
