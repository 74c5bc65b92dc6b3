// Fuzz target: the key read alone, on arbitrary input bytes.
//
// The input is first seen as the input layer must deliver it, with each
// carriage return directly before a newline dropped. The key grammar is then
// walked over those characters step by step: white space, an optional sign,
// an optional 0 with an x behind it, hexadecimal digits modulo 2^64, and, if a
// digit was taken, the rest of the line up to its newline. read_key must store
// exactly that value (or leave the key alone when no digit was taken) and
// leave exactly the characters behind the walk in the input, nothing more and
// nothing less.
#include "console/console.hpp"
#include "schedule/schedule.hpp"
#include "fuzz_support.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

using fuzzsupport::check;

// The key before the read; a read that takes no digit must leave it so.
constexpr std::int64_t UNTOUCHED = 0x5a5a5a5a5a5a5a5a;

bool is_white_space(int c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

int hex_value(int c) {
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

struct expectation {
    std::int64_t key = UNTOUCHED;
    std::size_t rest = 0; // index of the first character left in the input
};

expectation expected_read(const std::vector<int>& in) {
    std::size_t i = 0;
    const auto at = [&in](std::size_t k) { return k < in.size() ? in[k] : nibring::END_OF_INPUT; };
    while (is_white_space(at(i))) {
        ++i;
    }
    bool negative = false;
    if (at(i) == '+' || at(i) == '-') {
        negative = at(i) == '-';
        ++i;
    }
    bool took_digit = false;
    std::uint64_t value = 0;
    if (at(i) == '0') {
        took_digit = true;
        ++i;
        if (at(i) == 'x' || at(i) == 'X') {
            ++i;
        }
    }
    while (hex_value(at(i)) >= 0) {
        took_digit = true;
        value = value * 16U + static_cast<std::uint64_t>(hex_value(at(i)));
        ++i;
    }
    expectation e;
    if (took_digit) {
        e.key = static_cast<std::int64_t>(negative ? 0U - value : value);
        while (at(i) != '\n' && at(i) != nibring::END_OF_INPUT) {
            ++i;
        }
    }
    e.rest = i;
    return e;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The key read prints nothing; its flush needs a transcript all the same.
    static std::FILE* const null_sink = std::fopen("/dev/null", "w");
    check(null_sink != nullptr, "open /dev/null");
    nibring::run_context run = nibring::memory_context(data, size, null_sink, nullptr);
    nibring::key = UNTOUCHED;

    nibring::read_key(run);

    const std::vector<int> in = fuzzsupport::text_mode(data, size);
    const expectation e = expected_read(in);
    check(nibring::key == e.key, "the key is the grammar's value, or untouched without a digit");
    for (std::size_t i = e.rest; i < in.size(); ++i) {
        check(nibring::peek_char(run.input) == in[i], "peek_char shows the next character left behind");
        check(nibring::take_char(run.input) == in[i], "the characters left behind come next, in order");
    }
    check(nibring::take_char(run.input) == nibring::END_OF_INPUT, "then the input has ended");
    check(nibring::peek_char(run.input) == nibring::END_OF_INPUT, "and stays ended");
    check(nibring::take_char(run.input) == nibring::END_OF_INPUT, "and stays ended");
    nibring::key = 0;
    return 0;
}
