// Fuzz target: the whole run on arbitrary standard-input bytes, in process.
//
// Whatever the input, the run ends with status 0 or 1, the transcript starts
// with the opening line, and phase 4 shows the line consistently (its hex dump
// is the hex of its character dump). A line of fewer than 4 characters ends
// the run with status 1 and the length message; any longer one runs to the end
// with status 0, and the decrypted text, dump and string alike, is the line.
#include "fuzz_support.hpp"
#include "cipher/cipher.hpp"
#include "console/console.hpp"
#include "schedule/schedule.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

using fuzzsupport::check;

struct transcript {
    std::string out;
    int status = -1;
};

transcript run_from_memory(const std::uint8_t* data, std::size_t size) {
    char* buffer = nullptr;
    std::size_t length = 0;
    std::FILE* memory = ::open_memstream(&buffer, &length);
    check(memory != nullptr, "open_memstream");
    // The note on a key without a digit is for a person, not for every input.
    nibring::run_context run = nibring::memory_context(data, size, memory, nullptr);
    const int status = nibring::run(run);
    std::fclose(memory);
    transcript result;
    result.out.assign(buffer, length);
    result.status = status;
    std::free(buffer);
    return result;
}

// The bytes as dump_hex shows them: |xx|xx|...| with lowercase digits.
std::string hex_line(std::string_view bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string line = "|";
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        line += digits[b >> 4U];
        line += digits[b & 15U];
        line += '|';
    }
    return line;
}

// Takes the text up to the next newline (left out) from rest, or traps.
std::string_view take_line(std::string_view& rest) {
    const std::size_t end = rest.find('\n');
    check(end != std::string_view::npos, "a transcript line ends in a newline");
    const std::string_view line = rest.substr(0, end);
    rest.remove_prefix(end + 1);
    return line;
}

void take_prefix(std::string_view& rest, std::string_view prefix, const char* what) {
    check(rest.starts_with(prefix), what);
    rest.remove_prefix(prefix.size());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const transcript run = run_from_memory(data, size);
    check(run.status == 0 || run.status == 1, "status is 0 or 1");
    std::string_view rest = run.out;
    take_prefix(rest, "sizeof b4 4 \n", "transcript starts with the opening line");

    // The key and the tables are fixed in shape and hold no input bytes, so
    // the first line entry prompt is the real one.
    const std::string_view prompt = "\nEnter a line to be encrypted with key \n i= ";
    const std::size_t at = rest.find(prompt);
    check(at != std::string_view::npos, "the run reaches the line entry");
    rest.remove_prefix(at + prompt.size());
    const std::string_view count = take_line(rest);
    check(!count.empty() && count.size() <= 2 &&
              count.find_first_not_of("0123456789") == std::string_view::npos,
          "the line length is a decimal number");
    int n = 0;
    for (const char digit : count) {
        n = n * 10 + (digit - '0');
    }
    check(n >= 0 && n <= nibring::MAX_LINE, "the line length is 0..80");

    // " string is N \"...\"": the line up to its first zero byte; the line
    // holds no newline, so neither does this.
    take_prefix(rest, " string is " + std::string(count) + " \"", "phase 4 string line");
    const std::string_view quoted = take_line(rest);
    check(quoted.ends_with('"'), "phase 4 string line ends in a quote");
    const std::string_view shown = quoted.substr(0, quoted.size() - 1);

    // The character dump: each byte as it is and a bar, 2n bytes in all.
    const std::size_t chars_size = 2 * static_cast<std::size_t>(n);
    check(rest.size() > chars_size && rest[chars_size] == '\n',
          "character dump is 2n bytes and a newline");
    std::string line;
    for (std::size_t i = 0; i < chars_size; i += 2) {
        check(rest[i + 1] == '|', "character dump has a bar behind each byte");
        line += rest[i];
    }
    rest.remove_prefix(chars_size + 1);
    check(shown == std::string_view(line).substr(0, line.find('\0')),
          "phase 4 string is the line up to a zero byte");

    const std::string_view dump = take_line(rest);
    check(dump == hex_line(line), "phase 4 hex dump is the hex of the character dump");

    if (n < static_cast<int>(nibring::MIN_CIPHER_LENGTH)) {
        check(run.status == 1, "a line under 4 characters ends the run with status 1");
        check(rest == " this method for 4 or more characters only \n",
              "the length message ends the transcript");
        return 0;
    }
    check(run.status == 0, "a line of 4 or more characters runs to the end with status 0");
    // A correct decryption puts back a line with no newline, so the last
    // "  decrypted " found is the real one.
    const std::string expected_end = "\n  decrypted " + std::string(dump) + "\n string is " +
                                     std::string(count) + " \"" + std::string(shown) + "\" \n";
    check(run.out.ends_with(expected_end), "the decrypted text is the line");
    return 0;
}
