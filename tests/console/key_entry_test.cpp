// The key read: what it stores and what it leaves in the input for the line
// reader, for every shape of key line.
#include "console/console.hpp"
#include "runner.hpp"
#include "schedule/schedule.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace {

using namespace std::string_literals;

// Marks "nothing stored": the read must leave the key exactly as it found it.
constexpr std::int64_t UNTOUCHED = 0x5A5A5A;

struct key_case {
    std::string line;       // the standard input from the start
    bool stores;            // whether a digit was taken
    std::uint64_t value;    // what the key holds then, all 64 bits
    std::string rest;       // what is left for the line reader
    const char* why;
};

// Values follow from the grammar: value = value * 16 + digit modulo 2^64,
// a minus negates modulo 2^64, the rest of the line up to its newline goes.
const key_case key_cases[] = {
    {"0123456789\n", true, 0x0123456789, "\n", "ten digits"},
    {"abcdefABCD\n", true, 0xABCDEFABCD, "\n", "both cases of digits"},
    {"ABCDEFabcd\nline\n", true, 0xABCDEFABCD, "\nline\n", "the next line stays"},
    {"5\n", true, 5, "\n", "fewer than ten digits"},
    {"0x1F\n", true, 0x1F, "\n", "0x prefix"},
    {"0X1f\n", true, 0x1F, "\n", "0X prefix"},
    {"+12\n", true, 0x12, "\n", "plus sign"},
    {"-1\n", true, 0xFFFFFFFFFFFFFFFF, "\n", "minus negates modulo 2^64"},
    {"-0x10\n", true, 0xFFFFFFFFFFFFFFF0, "\n", "minus with prefix"},
    {"-0\n", true, 0, "\n", "minus zero"},
    {"123456789abcdef01\n", true, 0x23456789ABCDEF01, "\n", "17 digits: the first falls out"},
    {"ffffffffffffffffff\n", true, 0xFFFFFFFFFFFFFFFF, "\n", "18 digits do not saturate"},
    {"\n\n \t\v\f\r\n0123456789\n", true, 0x0123456789, "\n", "white space and empty lines first"},
    {"0123456789 and some words\nline\n", true, 0x0123456789, "\nline\n", "text behind"},
    {"0123456789\r\nline\n", true, 0x0123456789, "\nline\n", "CR LF line end"},
    {"\r\n\r\n12\r\n", true, 0x12, "\n", "CR LF empty lines first"},
    {"12\rzz\n", true, 0x12, "\n", "a lone CR is text behind"},
    {"\r9876543210\n", true, 0x9876543210, "\n", "a lone CR ahead is white space"},
    {"\r\0"s, false, 0, "\0"s, "a lone CR ahead of a NUL"},
    {"12\0zz\n"s, true, 0x12, "\n", "NUL behind the number"},
    {"12\xff\xfe\n", true, 0x12, "\n", "bytes above 0x7f behind"},
    {"12", true, 0x12, "", "end of input inside the number"},
    {"12 junk", true, 0x12, "", "end of input inside the junk"},
    {"0x\n", true, 0, "\n", "0x and no digit: the 0 counts"},
    {"0xg12\nline\n", true, 0, "\nline\n", "0x then junk: rest of line goes"},
    {"0x0x5\n", true, 0, "\n", "a second x ends the number"},
    {"g123\n", false, 0, "g123\n", "a letter that is no digit"},
    {"x12\n", false, 0, "x12\n", "an x with no 0 before"},
    {"   hello\n", false, 0, "hello\n", "white space is skipped even then"},
    {"-\n", false, 0, "\n", "a sign alone is gone"},
    {"-\r\n", false, 0, "\n", "a sign alone before CR LF"},
    {"- 5\n", false, 0, " 5\n", "a blank after the sign stops the read"},
    {"--5\n", false, 0, "-5\n", "a second sign stops the read"},
    {"- 5\r\r\n", false, 0, " 5\r\n", "a CR before CR LF stays a character"},
    {"+", false, 0, "", "a sign at the end of input"},
    {"", false, 0, "", "no input at all"},
    {" \n\t ", false, 0, "", "only white space"},
    {"\0" "12\n"s, false, 0, "\0" "12\n"s, "NUL first"},
    {"\xff" "12\n", false, 0, "\xff" "12\n", "0xFF first"},
};

TEST(KeyRead, StoresTheNumberAndLeavesTheRest) {
    for (const key_case& row : key_cases) {
        SCOPED_TRACE(row.why);
        testsupport::memory_run m(row.line);
        nibring::key = UNTOUCHED;
        EXPECT_EQ(nibring::read_key(m.context), row.stores) << "whether a digit was taken";
        const std::uint64_t expected =
            row.stores ? row.value : static_cast<std::uint64_t>(UNTOUCHED);
        EXPECT_EQ(static_cast<std::uint64_t>(nibring::key), expected)
            << "input " << testsupport::hex(row.line);
        EXPECT_EQ(testsupport::hex(m.rest_of_input()), testsupport::hex(row.rest));

        // The same line read as a text gives the number, 0 for no digit, and
        // leaves the program-wide key alone.
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(row.line.data());
        nibring::key = UNTOUCHED;
        EXPECT_EQ(static_cast<std::uint64_t>(nibring::read_key_text(bytes, row.line.size())),
                  row.stores ? row.value : 0U);
        EXPECT_EQ(nibring::key, UNTOUCHED);
    }
    nibring::key = 0;
}

// Only the last sixteen digits can stay in a 64-bit value.
TEST(KeyRead, LongNumbersKeepTheirLastSixteenDigits) {
    for (const int digits : {16, 17, 40, 70, 1000}) {
        std::string number;
        for (int i = 0; i < digits; ++i) {
            number += "0123456789abcdef"[(i * 7 + 3) % 16];
        }
        std::string line = number;
        line.append(" tail\nnext");
        testsupport::memory_run m(line);
        EXPECT_TRUE(nibring::read_key(m.context));
        const std::uint64_t last16 = std::stoull(number.substr(number.size() - 16), nullptr, 16);
        EXPECT_EQ(static_cast<std::uint64_t>(nibring::key), last16) << digits << " digits";
        EXPECT_EQ(m.rest_of_input(), "\nnext");
    }
    nibring::key = 0;
}

// A key line of any length is thrown away without limit.
TEST(KeyRead, AnEndlessKeyLineIsThrownAway) {
    std::string line = "42";
    line.append(100000, 'z');
    line += "\nnext";
    testsupport::memory_run m(line);
    EXPECT_TRUE(nibring::read_key(m.context));
    EXPECT_EQ(nibring::key, 0x42);
    EXPECT_EQ(m.rest_of_input(), "\nnext");
    nibring::key = 0;
}

struct window_case {
    std::string key_line;
    const char* entered;  // as " key entered is %010llX " shows it
    const char* used;     // as " key used is   %011llX " shows it
    const char* why;
};

// Keys entered below 0x183BBBABFF move up by 2^40 = 0x10000000000.
const window_case window_cases[] = {
    {"0123456789\n", "0123456789", "10123456789", "below the floor"},
    {"183BBBABFF\n", "183BBBABFF", "0183BBBABFF", "the floor itself stays"},
    {"183bbbabfe\n", "183BBBABFE", "1183BBBABFE", "one below the floor: the largest key used"},
    {"183BBBAC00\n", "183BBBAC00", "0183BBBAC00", "one above the floor"},
    {"FFFFFFFFFF\n", "FFFFFFFFFF", "0FFFFFFFFFF", "all forty bits"},
    {"0\n", "0000000000", "10000000000", "zero"},
    {"-1\n", "FFFFFFFFFF", "0FFFFFFFFFF", "minus one masked to forty bits"},
    {"-10\n", "FFFFFFFFF0", "0FFFFFFFFF0", "2^40 minus the value"},
    {"-0\n", "0000000000", "10000000000", "minus zero"},
    {"abcdef0123456789\n", "0123456789", "10123456789", "the last ten digits count"},
    {"0x183BBBABFF\n", "183BBBABFF", "0183BBBABFF", "prefix gives the same key"},
    {"g\n", "0000000000", "10000000000", "no digit: zero"},
    {"", "0000000000", "10000000000", "no input: zero"},
};

TEST(KeyWindow, ShowsTheKeyEnteredAndTheKeyUsed) {
    for (const window_case& row : window_cases) {
        SCOPED_TRACE(row.why);
        const testsupport::Outcome run = testsupport::run_in_process(row.key_line);
        std::string expected = "sizeof b4 4 \n enter a 10 digit hex password for 40 bit key \n";
        expected.append(" key entered is ").append(row.entered).append(" \n");
        expected.append(" key used is   ").append(row.used).append(" \n");
        ASSERT_GE(run.out.size(), expected.size());
        EXPECT_EQ(run.out.substr(0, expected.size()), expected);
    }
}

} // namespace
