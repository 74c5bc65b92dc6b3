// The note on standard error for a key line whose first character after white
// space and a sign is not a hex digit: the transcript stays the model's to the
// byte, and the note is the only addition. Hex digits later on the line do
// not count: the read stops at the first character it cannot take.
#include "model.hpp"
#include "runner.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

using testsupport::escaped;
using testsupport::hex;

const std::string this_line = "nibring: the key line does not start with a hex digit, so the key "
                              "is 0 and the rest of this line becomes the line to encrypt\n";
const std::string next_line = "nibring: the key line does not start with a hex digit, so the key "
                              "is 0 and the next line becomes the line to encrypt\n";

struct note_case {
    std::string input;
    std::string note; // all of standard error
    const char* why;
};

const note_case note_cases[] = {
    {"secret\n", this_line, "a word typed as the password, although it holds e, c, e"},
    {"g123\nabcd\n", this_line, "digits behind a letter do not count"},
    {"decade\nabcd\n", "", "a word made only of hex digits is the key 0000DECADE"},
    {"+secret\nabcd\n", this_line, "a sign, then a word: the word is the line"},
    {"\n \t\r\n  secret word\r\nabcd\n", this_line, "after white space and empty lines, CR LF"},
    {"xyz\n", this_line, "a word too short to encrypt: refused, noted all the same"},
    {"x0123456789\nabcd\n", this_line, "an x that no 0 precedes"},
    {"-g1234567\n", this_line, "a sign, then a letter"},
    {"+ 0123456789\n", this_line, "a sign, then a blank"},
    {"+\nabcd\n", next_line, "a sign alone on the key line"},
    {"-\r\nabcd\n", next_line, "a sign alone, CR LF"},
    {"0123456789\nabcd\n", "", "ten digits"},
    {"cafe\nabcd\n", "", "a word made of hex digits is a key"},
    {"0x\nabcd\n", "", "0x alone: its 0 is a digit"},
    {"0xg secret\nabcd\n", "", "0x before a letter"},
    {"-5 secret\nabcd\n", "", "a digit behind the sign"},
    {"", "", "end of input before any key"},
    {" \n\n\t", "", "white space, then end of input"},
    {"-", "", "a sign, then end of input"},
};

TEST(KeyNote, OnlyOnStandardErrorAndOnlyWithoutADigit) {
    for (const note_case& row : note_cases) {
        SCOPED_TRACE(row.why + std::string(": ") + escaped(row.input));
        const model::Outcome expected = model::run(row.input);
        const testsupport::Outcome binary = testsupport::run_binary(row.input);
        EXPECT_EQ(hex(binary.out), hex(expected.out));
        EXPECT_EQ(binary.status, expected.status);
        EXPECT_EQ(binary.err, row.note);
        const testsupport::Outcome memory = testsupport::run_in_process(row.input);
        EXPECT_EQ(hex(memory.out), hex(expected.out));
        EXPECT_EQ(memory.err, row.note);
    }
}

} // namespace
