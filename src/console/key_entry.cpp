// The key read: what " %llx%*[^\n]" reads, with every digit kept modulo 2^64.
#include "console/console.hpp"

namespace nibring {
namespace {

bool is_white_space(int c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Throws away the rest of the key line; its newline stays for the line reader.
void skip_rest_of_line() {
    while (peek_char() != '\n' && peek_char() != END_OF_INPUT) {
        take_char();
    }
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

bool read_key() {
    flush_console();
    while (is_white_space(peek_char())) {
        take_char();
    }
    bool negative = false;
    if (peek_char() == '+' || peek_char() == '-') {
        negative = take_char() == '-';
    }
    std::uint64_t value = 0;
    bool took_digit = false;
    if (peek_char() == '0') {
        take_char();
        took_digit = true;
        if (peek_char() == 'x' || peek_char() == 'X') {
            take_char();
        }
    }
    for (int digit = hex_digit(peek_char()); digit >= 0; digit = hex_digit(peek_char())) {
        take_char();
        took_digit = true;
        value = value * 16U + static_cast<std::uint64_t>(digit);
    }
    if (!took_digit) {
        return false;
    }
    if (negative) {
        value = 0U - value;
    }
    key = static_cast<std::int64_t>(value);
    skip_rest_of_line();
    return true;
}

std::int64_t read_key_text(const std::uint8_t* text, std::size_t size) {
    key = 0;
    read_from_memory(text, size);
    read_key();
    read_from_stdin();
    return key;
}

} // namespace nibring
