// Whole runs of the real binary through standard input: standard output and
// exit status byte for byte.
#include "files.hpp"
#include "runner.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace std::string_literals;
using testsupport::escaped;
using testsupport::Outcome;
using testsupport::run_binary;
using testsupport::run_in_process;

using testsupport::lines_of;
using testsupport::slurp;

// Transcripts worked out by the independent model, one file triple a run.
TEST(WholeRun, KnownTranscripts) {
    int checked = 0;
    for (const auto& entry : std::filesystem::directory_iterator(KNOWN_DIR)) {
        if (entry.path().extension() != ".in") {
            continue;
        }
        std::filesystem::path base = entry.path();
        base.replace_extension();
        SCOPED_TRACE(base.filename().string());
        const std::string input = slurp(entry.path());
        const std::string expected = slurp(base.string() + ".out");
        const int status = std::stoi(slurp(base.string() + ".status"));
        const Outcome binary = run_binary(input);
        EXPECT_EQ(escaped(binary.out), escaped(expected));
        EXPECT_EQ(binary.status, status);
        EXPECT_EQ(binary.err, "");
        const Outcome memory = run_in_process(input);
        EXPECT_EQ(escaped(memory.out), escaped(expected));
        EXPECT_EQ(memory.status, status);
        ++checked;
    }
    EXPECT_GE(checked, 3);
}

const std::string phases_one_to_three =
    "sizeof b4 4 \n"
    " enter a 10 digit hex password for 40 bit key \n"
    " key entered is 983BBBAC00 \n"
    " key used is   0983BBBAC00 \n"
    " build tables \n"
    "  THE REMAINDER TABLE\n"
    " 0 0 0 0 0 0 0 0 0 0 0 0 0 1 0 0\n"
    " THE FORWARD TABLE\n"
    " 1 2 3 4 5 6 7 8 9 a b c d f e 0\n"
    " THE BACKWARD TABLE\n"
    " e f d c b a 9 8 7 6 5 4 3 2 1 0\n"
    "Enter a line to be encrypted with key \n";

struct refusal_case {
    std::string line_input;  // what follows the key line
    std::string phase_four;  // what phase 4 shows
    const char* why;
};

// Lines too short for the cipher are shown, then refused with status 1.
const refusal_case refusals[] = {
    {"a\n", " i= 1\n string is 1 \"a\"\na|\n|61|\n", "one character"},
    {"ab\r\n", " i= 2\n string is 2 \"ab\"\na|b|\n|61|62|\n", "two characters and CR LF"},
    {"\n\nabc", " i= 3\n string is 3 \"abc\"\na|b|c|\n|61|62|63|\n", "three, end of input"},
    {"", " i= 0\n string is 0 \"\"\n\n|\n", "end of input before the line"},
    {"\n\r\n", " i= 0\n string is 0 \"\"\n\n|\n", "only empty lines"},
};

TEST(WholeRun, ShortLinesAreRefused) {
    for (const refusal_case& row : refusals) {
        SCOPED_TRACE(row.why);
        const Outcome run = run_binary("983BBBAC00\n" + row.line_input);
        const std::string expected =
            phases_one_to_three + row.phase_four + " this method for 4 or more characters only \n";
        EXPECT_EQ(escaped(run.out), escaped(expected));
        EXPECT_EQ(run.status, 1);
    }
}

// Input that ends before the key: the key is zero, the line missing.
TEST(WholeRun, NoInputAtAll) {
    const Outcome run = run_binary("");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.out.find(" key entered is 0000000000 \n key used is   10000000000 \n"),
              std::string::npos);
    const std::string tail = " i= 0\n string is 0 \"\"\n\n|\n this method for 4 or more characters only \n";
    ASSERT_GE(run.out.size(), tail.size());
    EXPECT_EQ(run.out.substr(run.out.size() - tail.size()), tail);
}

// The dumps of phases 5 and 6 repeat each other as the cipher's steps undo
// each other, whatever the line.
TEST(WholeRun, DumpRelationsOfEncryptionAndDecryption) {
    const std::string lines[] = {"abcd", "    ", std::string(80, '~'), "\x01\x02\x7f\x80\xfe\xff",
                                 "Hello, world!"};
    for (const std::string& line : lines) {
        SCOPED_TRACE(escaped(line));
        const Outcome run = run_binary("0123456789\n" + line + "\n");
        ASSERT_EQ(run.status, 0);
        const std::vector<std::string> l = lines_of(run.out);
        // Phase 4 ends at line 16 (its hex dump); phase 5 has nine lines (the
        // last one may be broken up by control bytes), phase 6 six.
        ASSERT_GE(l.size(), 31U);
        const std::string entered = l[15];
        ASSERT_EQ(entered.substr(0, 1), "|");
        auto dump = [](const std::string& s, const std::string& title) {
            EXPECT_EQ(s.substr(0, title.size()), title);
            return s.substr(title.size());
        };
        EXPECT_EQ(dump(l[16], " before Morv "), entered);
        const std::string first_keystream = dump(l[17], " after  Morv ");
        dump(l[18], "after pass 1");
        dump(l[19], "after pass 2");
        const std::string pass3 = dump(l[20], "after pass 3");
        EXPECT_EQ(dump(l[21], " before Morv "), pass3);
        const std::string encrypted = dump(l[22], " after  Morv ");
        EXPECT_EQ(dump(l[23], "  encrypted "), encrypted);
        EXPECT_EQ(encrypted.size(), entered.size());
        // The encrypted string line may span lines; phase 6 is the last six.
        const std::size_t end = l.size();
        EXPECT_EQ(dump(l[end - 6], " before Morv "), encrypted);
        EXPECT_EQ(dump(l[end - 5], " after  Morv "), pass3);
        EXPECT_EQ(dump(l[end - 4], " before Morv "), first_keystream);
        EXPECT_EQ(dump(l[end - 3], " after  Morv "), entered);
        EXPECT_EQ(dump(l[end - 2], "  decrypted "), entered);
        const std::string count = std::to_string(line.size());
        std::string shown = line.substr(0, line.find('\0'));
        EXPECT_EQ(l[end - 1], " string is " + count + " \"" + shown + "\" ");
        EXPECT_EQ(l[13], " string is " + count + " \"" + shown + "\"");
    }
}

// Lines end the same whether with LF or CR LF, and empty lines before the
// key or the line change nothing.
TEST(WholeRun, LineEndsAndEmptyLinesDoNotShow) {
    const Outcome plain = run_binary("0123456789\nsome text\n");
    ASSERT_EQ(plain.status, 0);
    const std::string variants[] = {
        "0123456789\r\nsome text\r\n",
        "\n\r\n  0123456789\n\n\r\n\nsome text\n",
        "0123456789 ignored words\nsome text",
        "0x0123456789\nsome text\nmore lines\n",
        "fedcba0123456789\nsome text\n",
    };
    for (const std::string& input : variants) {
        SCOPED_TRACE(escaped(input));
        const Outcome run = run_binary(input);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(escaped(run.out), escaped(plain.out));
    }
}

TEST(WholeRun, LongLinesAreCutToEighty) {
    const std::string eighty(80, 'q');
    const Outcome exact = run_binary("0123456789\n" + eighty + "\n");
    const Outcome longer = run_binary("0123456789\n" + eighty + "and more\n");
    EXPECT_EQ(exact.status, 0);
    EXPECT_NE(exact.out.find(" i= 80\n string is 80 \"" + eighty + "\"\n"), std::string::npos);
    EXPECT_EQ(escaped(longer.out), escaped(exact.out));
    std::string endless = "0123456789\n";
    endless.append(1 << 20, 'q');
    EXPECT_EQ(escaped(run_binary(endless).out), escaped(exact.out));
}

// A transcript that cannot be written is no success; the guard keeps its 1.
TEST(WholeRun, WriteErrorsAreReported) {
    struct write_case {
        testsupport::sink to;
        std::string input;
        int status;
        const char* error;
    };
    const write_case cases[] = {
        {testsupport::sink::dev_full, "0123456789\nabcd\n", 2, "No space left on device"},
        {testsupport::sink::closed, "0123456789\nabcd\n", 2, "Bad file descriptor"},
        {testsupport::sink::dev_full, "0123456789\nab\n", 1, "No space left on device"},
    };
    for (const write_case& row : cases) {
        const Outcome run = run_binary(row.input, row.to);
        EXPECT_EQ(run.status, row.status);
        if (row.error != nullptr) {
            EXPECT_EQ(run.err, "nibring: cannot write the transcript: "s + row.error + "\n");
        }
    }
}

} // namespace
