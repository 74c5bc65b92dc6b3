// The key read: what " %llx%*[^\n]" reads, with every digit kept modulo 2^64.
#include "console/console.hpp"

namespace nibring {
namespace {

bool is_white_space(int c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Throws away the rest of the key line; its newline stays for the line reader.
void skip_rest_of_line(input_source& in) {
    while (peek_char(in) != '\n' && peek_char(in) != END_OF_INPUT) {
        take_char(in);
    }
}

// The read itself, on any source: the number goes to value only if a digit
// was taken, and then the rest of the line is thrown away.
bool take_number(input_source& in, std::uint64_t& value) {
    while (is_white_space(peek_char(in))) {
        take_char(in);
    }
    bool negative = false;
    if (peek_char(in) == '+' || peek_char(in) == '-') {
        negative = take_char(in) == '-';
    }
    std::uint64_t number = 0;
    bool took_digit = false;
    if (peek_char(in) == '0') {
        take_char(in);
        took_digit = true;
        if (peek_char(in) == 'x' || peek_char(in) == 'X') {
            take_char(in);
        }
    }
    for (int digit = hex_digit(peek_char(in)); digit >= 0; digit = hex_digit(peek_char(in))) {
        take_char(in);
        took_digit = true;
        number = number * 16U + static_cast<std::uint64_t>(digit);
    }
    if (!took_digit) {
        return false;
    }
    value = negative ? 0U - number : number;
    skip_rest_of_line(in);
    return true;
}

} // namespace

int hex_digit(int c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

bool read_key(run_context& run) {
    flush_transcript(run);
    std::uint64_t value = 0;
    if (!take_number(run.input, value)) {
        return false;
    }
    key = static_cast<std::int64_t>(value);
    return true;
}

std::int64_t read_key_text(const std::uint8_t* text, std::size_t size, bool* took_digit) {
    input_source in = memory_input(text, size);
    std::uint64_t value = 0;
    const bool took = take_number(in, value);
    if (took_digit != nullptr) {
        *took_digit = took;
    }
    return static_cast<std::int64_t>(value);
}

} // namespace nibring
