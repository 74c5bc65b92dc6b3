// What the companion tools share, written once: hex and cycle rendering,
// decimal option values, the careful output writes, and the terminal they may
// draw progress on.
#pragma once

#include "schedule/schedule.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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

// n and the word for one of it or for many: "1 key", "2 keys", "0 keys".
std::string counted(std::uint64_t n, std::string_view one, std::string_view many);

// Writes content where path names, as a careful tool writes an output:
// - a new path, or a plain file with one link, is replaced whole: a new hidden
//   file in the same folder, flushed to the disk, with the old file's mode and
//   (where this process may give it) owner, renamed into place, so that a
//   reader or a second writer sees the old file or the new one, never a part;
// - a symbolic link is followed, a chain of them too, and the file it leads
//   to is replaced in that file's own folder;
// - a file with several links is written in place, so that they stay one file;
// - a device, a FIFO, a socket, this process's own descriptors (/dev/stdout,
//   /dev/fd/N) and "-" for standard output are written in place.
// Empty on success, else why not, in words an error line can end with; every
// failed write, the last flush and close too, is such a failure.
std::string write_output(const std::string& path, std::string_view content);

// One file of a set: its name in the set's folder, and what it holds.
struct named_content {
    std::string name;
    std::string content;
};

// Writes every file into folder so that, whatever fails, they are all the old
// files or all the new ones, never a mix (a file that was not there before
// counts as old when it is still not there). First each new file is written
// to a hidden file beside its place (links followed as write_output does);
// a failure there removes them and leaves every old file untouched. Then,
// with Ctrl-C and the stop signals held back, each old file is kept under a
// second hidden name and the new one renamed over it; when a rename fails,
// the files already renamed get their old ones back. Only a machine that
// stops inside those few renames can leave a mix, with the old files beside
// it under their hidden names. A device, a FIFO or a file with several links
// cannot be replaced that way and is refused before anything is written.
// Empty on success, else "PATH: why" for the file that failed.
std::string write_set(const std::string& folder, const std::vector<named_content>& files);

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

// Whether everything printed on standard output so far got out: flushed now,
// and no earlier write to it failed (a stream that flushed as it went, as
// CLI11's help and version do, fails at that write and flushes clean later).
bool stdout_written();

// What --version prints: "PROGRAM (nibring) VERSION", the project's version.
std::string version_line(const char* program);

// A bad option in one line naming the program, "PROGRAM: WHAT; see --help",
// with the newline; control bytes in what are escaped, so that it stays one.
std::string option_error_line(const char* program, std::string_view what);

} // namespace toolsupport
