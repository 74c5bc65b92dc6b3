// The line reader: what it stores, what it prints and what it leaves unread.
#include "console/console.hpp"
#include "runner.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace std::string_literals;

struct line_case {
    std::string input;  // what standard input holds when the reader starts
    std::string line;   // the text it stores, n = its length
    std::string rest;   // what stays unread
    const char* why;
};

const std::string eighty(80, 'e');
const std::string seventy_nine(79, 's');

const line_case line_cases[] = {
    {"abcd\n", "abcd", "", "a plain line"},
    {"\nabcd\nnext\n", "abcd", "next\n", "the key line's newline is passed over"},
    {"\n\n\r\n\nabcd\n", "abcd", "", "empty lines, CR LF among them"},
    {"  ab\t\n", "  ab\t", "", "blanks and tabs belong to the line"},
    {"ab\r\n", "ab", "", "CR LF ends the line"},
    {"a\rb\n", "a\rb", "", "a lone CR is a character"},
    {"ab\r", "ab\r", "", "a CR at the end of input is a character"},
    {"ab\r\r\n", "ab\r", "", "only the CR next to the newline goes"},
    {"ab\0cd\n"s, "ab\0cd"s, "", "NUL is a character"},
    {"\xff\xfe\x80\n", "\xff\xfe\x80", "", "bytes above 0x7f, 0xFF among them"},
    {"abcd", "abcd", "", "end of input ends the line"},
    {"\n\nab", "ab", "", "end of input after empty lines"},
    {"", "", "", "no input: n = 0"},
    {"\n\n\r\n", "", "", "only empty lines: n = 0"},
    {"x\n", "x", "", "one character"},
    {eighty + "\nnext", eighty, "next", "80 characters: the newline is consumed"},
    {eighty + "\r\nnext", eighty, "next", "80 characters and CR LF"},
    {seventy_nine + "\r\n", seventy_nine, "", "79 characters and CR LF"},
    {eighty + "X\nnext", eighty, "\nnext", "the 81st character is dropped"},
    {eighty + "XYZ\n", eighty, "YZ\n", "the rest of a long line stays unread"},
    {eighty, eighty, "", "80 characters and end of input"},
};

TEST(LineEntry, ReadsOneLine) {
    for (const line_case& row : line_cases) {
        SCOPED_TRACE(row.why);
        testsupport::memory_run m(row.input);
        nibring::line_buffer buffer;
        buffer.fill(0xEE);
        const int n = nibring::read_line(m.context, nibring::text_of(buffer));
        const std::string out = m.out();
        const std::string text(reinterpret_cast<const char*>(buffer.data() + 1),
                               static_cast<std::size_t>(n < 0 ? 0 : n));
        EXPECT_EQ(n, static_cast<int>(row.line.size()));
        EXPECT_EQ(testsupport::hex(text), testsupport::hex(row.line));
        EXPECT_EQ(buffer[static_cast<std::size_t>(n) + 1], 0) << "terminator";
        EXPECT_EQ(buffer[0], 0xEE) << "the scratch byte is never touched";
        EXPECT_EQ(out, " i= " + std::to_string(row.line.size()) + "\n");
        EXPECT_EQ(testsupport::hex(m.rest_of_input()), testsupport::hex(row.rest));
    }
}

// Phase 4 on top of the reader: the prompt, the count, the string, both dumps.
TEST(LineEntry, ShowsTheLineThreeWays) {
    const testsupport::Outcome run = testsupport::run_in_process("0123456789\nab\0cd\n"s);
    const std::string expected = "Enter a line to be encrypted with key \n"
                                 " i= 5\n"
                                 " string is 5 \"ab\"\n"
                                 "a|b|\0|c|d|\n"
                                 "|61|62|00|63|64|\n"s;
    const std::size_t at = run.out.find("Enter a line");
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(testsupport::escaped(run.out.substr(at, expected.size())),
              testsupport::escaped(expected));
}

// When the key read takes no digit, the line starts where it stopped.
TEST(LineEntry, TakesTheRestOfAKeyLineWithoutDigits) {
    const testsupport::Outcome run = testsupport::run_in_process("  hello world\nnext\n");
    EXPECT_NE(run.out.find(" key entered is 0000000000 \n"), std::string::npos);
    EXPECT_NE(run.out.find(" i= 11\n string is 11 \"hello world\"\n"), std::string::npos);
}

} // namespace
