// What the run tells it read, on inputs a user types: the key line's bytes,
// whether a digit was taken, the note, the line, and the refused check.
#include "console/console.hpp"
#include "runner.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

using testsupport::escaped;

constexpr const char* SAME_LINE =
    "nibring: the key line does not start with a hex digit, so the key "
    "is 0 and the rest of this line becomes the line to encrypt\n";
constexpr const char* NEXT_LINE =
    "nibring: the key line does not start with a hex digit, so the key "
    "is 0 and the next line becomes the line to encrypt\n";

struct read_case {
    const char* name;
    std::string input;
    std::string key_line; // the bytes the key read took
    bool took_digit;
    std::int64_t read;
    const char* note; // "" for none
    std::string line;
    bool refused;
};

// Keys entered and used come from the key window: 0x3A7F1C9E42 is above its
// floor and used as it is; 0 and 0x12 lie below and are used shifted up.
const read_case CASES[] = {
    {"plain", "3A7F1C9E42\nabcdefg\n", "3A7F1C9E42", true, 0x3A7F1C9E42, "", "abcdefg", false},
    {"crlf_drops_its_cr_from_neither", "  -0x12 junk\r\nabcd\r\n", "  -0x12 junk", true, -0x12, "",
     "abcd", false},
    {"word_as_key_is_the_line", "zz\nabcd\n", "", false, 0, SAME_LINE, "zz", true},
    {"sign_alone_sends_the_next_line", "+\nabcdef\n", "+", false, 0, NEXT_LINE, "abcdef", false},
    {"blank_lines_before_the_key", "\n\r\n 12 \r\n\n\nwxyz\n", "\n\r\n 12 ", true, 0x12, "", "wxyz",
     false},
    {"lone_cr_stays_in_the_key_line", "12\r\r\nab\r\n", "12\r", true, 0x12, "", "ab", true},
    {"input_ends_in_the_key", "0x", "0x", true, 0, "", "", true},
};

class ReadEvents : public testing::TestWithParam<read_case> {};

TEST_P(ReadEvents, TheRunTellsWhatItRead) {
    const read_case& c = GetParam();
    testsupport::heard_reads h;
    testsupport::memory_run run(c.input);
    testsupport::listen_to_reads(run.context, h);
    const int status = nibring::run(run.context);

    ASSERT_EQ(h.keys, 1);
    EXPECT_EQ(escaped(h.key_line), escaped(c.key_line));
    EXPECT_EQ(h.key.size, c.key_line.size());
    EXPECT_EQ(h.key.took_digit, c.took_digit);
    EXPECT_EQ(h.key.read, c.read);
    EXPECT_EQ(h.key.entered, nibring::key_entered_of(c.read));
    EXPECT_EQ(h.key.used, nibring::key_used_of(nibring::key_entered_of(c.read)));
    EXPECT_EQ(h.note, c.note);
    EXPECT_EQ(run.notes(), c.note);
    ASSERT_EQ(h.lines, 1);
    EXPECT_EQ(escaped(h.line), escaped(c.line));
    EXPECT_EQ(h.refusals, c.refused ? 1 : 0);
    EXPECT_EQ(status, c.refused ? 1 : 0);
    if (c.refused) {
        EXPECT_EQ(h.refused.which, nibring::check::line_too_short);
        EXPECT_STREQ(h.refused.words, " this method for 4 or more characters only \n");
        // The refusal's words are the transcript's last line.
        const std::string out = run.out();
        EXPECT_EQ(out.substr(out.size() - std::string(h.refused.words).size()), h.refused.words);
    }
}

INSTANTIATE_TEST_SUITE_P(Inputs, ReadEvents, testing::ValuesIn(CASES),
                         [](const testing::TestParamInfo<read_case>& param) {
                             return std::string(param.param.name);
                         });

// A refused cycle is told with its own check; every key's cycle closes, so
// the check is driven here on a table that does not.
TEST(ReadEvents, ARefusedCycleIsToldWithItsCheck) {
    testsupport::heard_reads h;
    nibring::run_context run = nibring::silent_context();
    testsupport::listen_to_reads(run, h);
    nibring::table f{};
    nibring::table b{};
    f[0] = 1; // 0 -> 1 -> 0: the cycle meets 0 after two steps
    EXPECT_EQ(nibring::check_cycle(run, f, b).code, nibring::CHECK_FAILED);
    ASSERT_EQ(h.refusals, 1);
    EXPECT_EQ(h.refused.which, nibring::check::cycle_too_short);
    EXPECT_STREQ(h.refused.words, nibring::CYCLE_TOO_SHORT);
}

} // namespace
