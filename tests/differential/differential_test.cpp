// The program against the independent model on generated inputs: standard
// output and exit status byte for byte, through the real binary and through
// the in-process run.
#include "files.hpp"
#include "model.hpp"
#include "runner.hpp"

#include "console/console.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace {

using testsupport::escaped;

constexpr std::uint64_t BASE_SEED = 0x6E696272696E67; // "nibring"
constexpr int SHARDS = 10;
constexpr int INPUTS_PER_SHARD = 2000;

class generator {
  public:
    explicit generator(std::uint64_t seed) : random_(seed) {}

    std::string input() {
        std::string in = key_line();
        if (chance(3)) {
            return in; // end of input before the line, or inside the key line
        }
        in += line();
        if (chance(20)) {
            in += "more\n";
        }
        return in;
    }

  private:
    std::mt19937_64 random_;

    int below(int n) { return static_cast<int>(random_() % static_cast<std::uint64_t>(n)); }
    bool chance(int percent) { return below(100) < percent; }
    char byte() { return static_cast<char>(below(256)); }
    char hex_digit() { return "0123456789abcdefABCDEF"[below(22)]; }

    std::string white_space() {
        static const char* const pieces[] = {"\n", "\r\n", " ", "\t", "\v", "\f", "\r"};
        std::string s;
        for (int i = below(4); i > 0; --i) {
            s += pieces[below(7)];
        }
        return s;
    }

    int digit_count() {
        static const int counts[] = {0, 1, 2, 5, 9, 10, 10, 10, 11, 15, 16, 17, 20, 40, 70};
        return chance(20) ? below(71) : counts[below(15)];
    }

    std::string junk() {
        std::string s;
        switch (below(4)) {
        case 0:
            return " and words";
        case 1:
            for (int i = below(8); i > 0; --i) {
                char c = byte();
                s += c == '\n' ? 'n' : c;
            }
            return s;
        case 2:
            return std::string(1, '\0') + "\xff\r";
        default:
            return "";
        }
    }

    std::string line_end() {
        static const char* const ends[] = {"\n", "\n", "\r\n", "\r", "\r\r\n", ""};
        return ends[below(6)];
    }

    std::string key_line() {
        std::string s = white_space();
        if (chance(8)) {
            // Junk where the number should be.
            static const std::string starts[] = {"g12",
                                                 "x12",
                                                 std::string("\0"
                                                             "12",
                                                             3),
                                                 "\xff",
                                                 "- 5",
                                                 "--5",
                                                 "+",
                                                 "-",
                                                 "z"};
            s += starts[below(9)];
        } else {
            static const char* const signs[] = {"", "", "", "+", "-"};
            static const char* const prefixes[] = {"", "", "", "0x", "0X", "0", "x"};
            s += signs[below(5)];
            s += prefixes[below(7)];
            for (int i = digit_count(); i > 0; --i) {
                s += hex_digit();
            }
            s += junk();
        }
        return s + line_end();
    }

    std::string line() {
        std::string s;
        for (int i = below(3); i > 0; --i) {
            s += chance(50) ? "\n" : "\r\n";
        }
        const int length = chance(10) ? below(4) : below(121);
        const bool any_byte = chance(50);
        for (int i = 0; i < length; ++i) {
            char c = any_byte ? byte() : static_cast<char>(' ' + below(95));
            if (c == '\n' && !chance(10)) {
                c = '\0';
            }
            s += c;
        }
        return s + line_end();
    }
};

// Where two transcripts part, with a little context.
std::string difference(const std::string& got, const std::string& want) {
    std::size_t at = 0;
    while (at < got.size() && at < want.size() && got[at] == want[at]) {
        ++at;
    }
    const std::size_t from = at < 120 ? 0 : at - 120;
    return "at byte " + std::to_string(at) + "\n  program: " + escaped(got.substr(from, 240)) +
           "\n  model:   " + escaped(want.substr(from, 240));
}

class Differential : public testing::TestWithParam<int> {};

// A spawn costs about a hundred runs in process, so every input runs in
// process and one in BINARY_SAMPLE through the real binary as well, which
// keeps the binary's own standard input and output covered.
constexpr int BINARY_SAMPLE = 20;

TEST_P(Differential, ProgramAgreesWithTheModel) {
    const int shard = GetParam();
    int mismatches = 0;
    for (int i = 0; i < INPUTS_PER_SHARD && mismatches < 3; ++i) {
        const std::uint64_t seed =
            BASE_SEED + static_cast<std::uint64_t>(shard * INPUTS_PER_SHARD + i);
        const std::string input = generator(seed).input();
        const model::Outcome want = model::run(input);
        const testsupport::Outcome memory = testsupport::run_in_process(input);
        const bool sampled = seed % BINARY_SAMPLE == 0;
        const testsupport::Outcome binary =
            sampled ? testsupport::run_binary(input)
                    : testsupport::Outcome{memory.out, "", memory.status};
        const bool same = binary.out == want.out && binary.status == want.status &&
                          memory.out == want.out && memory.status == want.status;
        if (!same) {
            ++mismatches;
            ADD_FAILURE() << "seed " << seed << ", input " << escaped(input) << "\nstatus: binary "
                          << binary.status << ", in-process " << memory.status << ", model "
                          << want.status << "\nbinary " << difference(binary.out, want.out)
                          << "\nin-process " << difference(memory.out, want.out);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Shards, Differential, testing::Range(0, SHARDS));

// The bytes of input whose text-mode form is read: the shortest such prefix,
// so that a carriage return of the newline behind it is not counted.
std::string raw_prefix(const std::string& input, const std::string& read) {
    for (std::size_t size = read.size(); size <= input.size(); ++size) {
        if (model::text_mode(input.substr(0, size)) == read) {
            return input.substr(0, size);
        }
    }
    return "(no prefix of the input reads as this)";
}

// What the run tells it read is what the model reads: the key line's bytes,
// the number, the key entered and used, the line, and a refusal exactly when
// the line is shorter than the cipher takes.
TEST(Differential, WhatTheRunSaysItReadIsTheModels) {
    for (int i = 0; i < INPUTS_PER_SHARD; ++i) {
        const std::string input = generator(BASE_SEED + 7U * static_cast<std::uint64_t>(i)).input();
        SCOPED_TRACE(escaped(input));
        const std::string text = model::text_mode(input);
        std::size_t pos = 0;
        const std::uint64_t number = model::read_key(text, pos);
        const std::string key_text = text.substr(0, pos);
        const std::vector<std::uint8_t> line = model::read_line(text, pos);

        testsupport::heard_reads e;
        testsupport::memory_run run(input);
        testsupport::listen_to_reads(run.context, e);
        const int status = nibring::run(run.context);

        ASSERT_EQ(e.keys, 1);
        EXPECT_EQ(escaped(e.key_line), escaped(raw_prefix(input, key_text)));
        EXPECT_EQ(static_cast<std::uint64_t>(e.key.read), number);
        EXPECT_EQ(static_cast<std::uint64_t>(e.key.entered), model::key_entered(number));
        EXPECT_EQ(e.key.used, model::key_used(model::key_entered(number)));
        ASSERT_EQ(e.lines, 1);
        EXPECT_EQ(escaped(e.line), escaped(std::string(line.begin(), line.end())));
        const bool too_short = line.size() < 4;
        ASSERT_EQ(e.refusals, too_short ? 1 : 0);
        EXPECT_EQ(status, too_short ? 1 : 0);
        if (too_short) {
            EXPECT_EQ(e.refused.which, nibring::check::line_too_short);
            EXPECT_STREQ(e.refused.words, " this method for 4 or more characters only \n");
        }
    }
}

// Every input that ever found a fault, replayed against the model.
TEST(Regression, InputsThatOnceFoundAFault) {
    int replayed = 0;
    for (const auto& entry : std::filesystem::directory_iterator(REGRESSION_DIR)) {
        const std::string input = testsupport::slurp(entry.path());
        SCOPED_TRACE(entry.path().filename().string() + ": " + escaped(input));
        const model::Outcome want = model::run(input);
        const testsupport::Outcome binary = testsupport::run_binary(input);
        const testsupport::Outcome memory = testsupport::run_in_process(input);
        EXPECT_EQ(binary.status, want.status);
        EXPECT_EQ(memory.status, want.status);
        EXPECT_TRUE(binary.out == want.out) << "binary " << difference(binary.out, want.out);
        EXPECT_TRUE(memory.out == want.out) << "in-process " << difference(memory.out, want.out);
        ++replayed;
    }
    EXPECT_GT(replayed, 0);
}

} // namespace
