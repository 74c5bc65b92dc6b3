// The four dumps, byte for byte.
#include "console/console.hpp"
#include "runner.hpp"

#include <gtest/gtest.h>

#include <numeric>
#include <string>
#include <vector>

namespace {

using namespace std::string_literals;

// What body printed on the stream it was handed.
template <typename Body> std::string printed(Body body) {
    testsupport::memory_file out;
    body(out.file());
    return out.text();
}

std::vector<std::uint8_t> bytes(std::string_view s) { return {s.begin(), s.end()}; }

struct text_case {
    std::string text;
    std::string hex;    // what dump_hex prints
    std::string chars;  // what dump_chars prints
    const char* why;
};

const text_case text_cases[] = {
    {"abcd", "|61|62|63|64|\n", "a|b|c|d|\n", "plain letters"},
    {"\x00\x7f\x80\xff"s, "|00|7f|80|ff|\n", "\x00|\x7f|\x80|\xff|\n"s,
     "two digits for every byte, lowercase"},
    {"", "|\n", "\n", "no bytes"},
    {" \t\r\n", "|20|09|0d|0a|\n", " |\t|\r|\n|\n", "blanks and control characters as they are"},
    {"\xab\xcd\xef"s, "|ab|cd|ef|\n", "\xab|\xcd|\xef|\n", "letters of the high half"},
};

TEST(Dumps, HexAndCharacters) {
    for (const text_case& row : text_cases) {
        SCOPED_TRACE(row.why);
        // One byte more than shown, so that reading past n would show.
        std::vector<std::uint8_t> text = bytes(row.text);
        text.push_back(0x99);
        const int n = static_cast<int>(row.text.size());
        EXPECT_EQ(testsupport::escaped(printed([&](std::FILE* out) { nibring::dump_hex(out, text.data(), n); })),
                  testsupport::escaped(row.hex));
        EXPECT_EQ(testsupport::escaped(printed([&](std::FILE* out) { nibring::dump_chars(out, text.data(), n); })),
                  testsupport::escaped(row.chars));
    }
}

TEST(Dumps, EveryByteValueInHex) {
    std::vector<std::uint8_t> all(256);
    std::iota(all.begin(), all.end(), 0);
    std::string expected = "|";
    const char* digits = "0123456789abcdef";
    for (int b = 0; b < 256; ++b) {
        expected += digits[b / 16];
        expected += digits[b % 16];
        expected += '|';
    }
    expected += '\n';
    EXPECT_EQ(printed([&](std::FILE* out) { nibring::dump_hex(out, all.data(), 256); }), expected);
}

TEST(Dumps, TableInIndexOrder) {
    nibring::table identity{};
    std::iota(identity.begin(), identity.end(), 0U);
    EXPECT_EQ(printed([&](std::FILE* out) { nibring::print_table(out, identity); }),
              "\n 0 1 2 3 4 5 6 7 8 9 a b c d e f\n");

    // Entries above 15 print with the digits they need.
    nibring::table wide{};
    wide[0] = 0x10;
    wide[1] = 0xFFFFFFFF;
    wide[15] = 0xabc;
    EXPECT_EQ(printed([&](std::FILE* out) { nibring::print_table(out, wide); }),
              "\n 10 ffffffff 0 0 0 0 0 0 0 0 0 0 0 0 0 abc\n");
}

TEST(Dumps, CycleFollowsTheSuccessors) {
    nibring::table next{};
    for (std::uint32_t x = 0; x < 15; ++x) {
        next[x] = x + 1;
    }
    next[15] = 0;
    EXPECT_EQ(printed([&](std::FILE* out) { nibring::print_cycle(out, next); }),
              "\n 1 2 3 4 5 6 7 8 9 a b c d e f 0\n");

    // The cycle 0 -> 15 -> 1 -> 2 -> ... -> 14 -> 0, told entry by entry.
    nibring::table odd{};
    odd[0] = 15;
    odd[15] = 1;
    for (std::uint32_t x = 1; x < 14; ++x) {
        odd[x] = x + 1;
    }
    odd[14] = 0;
    EXPECT_EQ(printed([&](std::FILE* out) { nibring::print_cycle(out, odd); }),
              "\n f 1 2 3 4 5 6 7 8 9 a b c d e 0\n");

    // A table that is no single cycle still prints sixteen steps.
    nibring::table pairs{};
    for (std::uint32_t x = 0; x < 16; ++x) {
        pairs[x] = x ^ 1U;
    }
    EXPECT_EQ(printed([&](std::FILE* out) { nibring::print_cycle(out, pairs); }),
              "\n 1 0 1 0 1 0 1 0 1 0 1 0 1 0 1 0\n");
}

} // namespace
