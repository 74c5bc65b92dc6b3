// The avalanche tool: its key reading, its silent use of the cipher, the
// figures it derives, and its command line.
#include "diffusion.hpp"

#include "cipher/cipher.hpp"
#include "console/console.hpp"
#include "files.hpp"
#include "model.hpp"
#include "runner.hpp"
#include "schedule/schedule.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

using diffusion::bytes;

constexpr std::int64_t FLOOR = nibring::KEY_WINDOW_FLOOR;
constexpr std::int64_t SHIFT = std::int64_t{1} << 40;

bytes text_bytes(std::string_view text) {
    return bytes(text.begin(), text.end());
}

// Bytes of every value from a fixed little generator, so cases are repeatable.
bytes some_line(std::size_t n, std::uint32_t seed) {
    bytes line(n);
    for (auto& b : line) {
        seed = seed * 1664525U + 1013904223U;
        b = static_cast<std::uint8_t>(seed >> 24);
    }
    return line;
}

int nibble(const bytes& text, std::size_t k) {
    return k % 2 == 0 ? text[k / 2] & 15 : text[k / 2] >> 4;
}

std::size_t bits_differing(const bytes& a, const bytes& b) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        count += static_cast<std::size_t>(std::popcount(static_cast<unsigned>(a[i] ^ b[i])));
    }
    return count;
}

bytes flip_bit(bytes line, std::size_t bit) {
    line[bit / 8] = static_cast<std::uint8_t>(line[bit / 8] ^ (1U << (bit % 8)));
    return line;
}

// s0 = F[a] ^ F[F[a]], then each stream value is F of the one before.
std::vector<std::uint32_t> stream(std::uint32_t a, std::size_t count) {
    const auto& f = nibring::forward_table;
    std::vector<std::uint32_t> s{f[a] ^ f[f[a]]};
    while (s.size() < count) {
        s.push_back(f[s.back()]);
    }
    return s;
}

const std::int64_t KEYS[] = {0x10123456789, FLOOR, FLOOR + SHIFT - 1, 0xFFFFFFFFFF, 0x8000000000};

// ---- The key, read and windowed as the run does ---------------------------

TEST(DiffusionKey, ReadsTheKeyLineAsTheRunDoes) {
    struct Case {
        const char* text;
        std::int64_t entered;
        std::int64_t used;
    };
    const Case cases[] = {
        {"0123456789", 0x0123456789, 0x10123456789}, // below the floor: moved up by 2^40
        {"0x183BBBABFF", FLOOR, FLOOR},              // the floor itself stays
        {"183bbbabfe", FLOOR - 1, FLOOR - 1 + SHIFT},
        {"FFFFFFFFFF", 0xFFFFFFFFFF, 0xFFFFFFFFFF},
        {"-1", 0xFFFFFFFFFF, 0xFFFFFFFFFF}, // all 64 bits set, then masked
        {" \t\n\nabcdef0123456789 rest", 0x0123456789, 0x10123456789}, // the last ten digits
        {"12\r\n", 0x12, 0x12 + SHIFT},
        {"", 0, SHIFT}, // no digit: the key keeps its start value 0
        {"zz", 0, SHIFT},
    };
    for (const auto& c : cases) {
        const diffusion::key_pair k = diffusion::read_key_text(c.text);
        EXPECT_EQ(k.entered, c.entered) << testsupport::escaped(c.text);
        EXPECT_EQ(k.used, c.used) << testsupport::escaped(c.text);
    }
}

// ---- Silent encryption through the stage report ---------------------------

// The run documented in the README: key 0123456789, line abcd.
TEST(DiffusionStages, RecordsTheFiveStagesOfTheDocumentedRun) {
    diffusion::use_key(diffusion::read_key_text("0123456789").used);
    const std::uint32_t cycle[16] = {2, 8, 0xc, 6, 0xa, 0xe, 9, 3, 7, 1, 5, 0xb, 0xf, 0xd, 4, 0};
    std::uint32_t x = 0;
    for (const auto next : cycle) {
        EXPECT_EQ(nibring::forward_table[x], next);
        x = next;
    }
    const diffusion::stage_texts st = diffusion::encrypt_stages(text_bytes("abcd"));
    const bytes expected[diffusion::STAGES] = {{0xd1, 0x77, 0x54, 0x8d},
                                               {0xe6, 0xca, 0x07, 0xa0},
                                               {0xbb, 0xac, 0x29, 0xb0},
                                               {0x0b, 0xb7, 0x72, 0xcc},
                                               {0x9b, 0x19, 0xb4, 0xe4}};
    for (std::size_t s = 0; s < diffusion::STAGES; ++s) {
        EXPECT_EQ(st[s], expected[s]) << diffusion::STAGE_NAMES[s];
    }
}

// The tool's encryption prints nothing, and a run after it in the same
// process prints the whole transcript of the model with none of the
// recorder's events: the two runs never see each other's listeners.
TEST(DiffusionStages, PrintsNothingAndLeavesTheCipherSilent) {
    testing::internal::CaptureStdout();
    diffusion::use_key(0x10123456789);
    diffusion::encrypt_stages(some_line(20, 1));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    const std::string input = "0123456789\nabcdefgh\n";
    EXPECT_EQ(testsupport::run_in_process(input).out, model::run(input).out);
}

TEST(DiffusionStages, RefusesLengthsEncryptionWouldNotTake) {
    diffusion::use_key(FLOOR);
    for (const std::size_t n : {0U, 1U, 3U, 81U, 200U}) {
        EXPECT_THROW(diffusion::encrypt_stages(bytes(n, 'a')), std::length_error) << n;
        EXPECT_FALSE(diffusion::length_refusal(n).empty()) << n;
    }
    for (const std::size_t n : {4U, 80U}) {
        EXPECT_TRUE(diffusion::length_refusal(n).empty()) << n;
        EXPECT_NO_THROW(diffusion::encrypt_stages(bytes(n, 'a'))) << n;
    }
    EXPECT_NE(diffusion::length_refusal(3).find('4'), std::string::npos);
    EXPECT_NE(diffusion::length_refusal(81).find("80"), std::string::npos);
}

// ---- The first keystream pass, worked out from its definition -------------

// Outside low(0) the pass XORs each nibble with a stream drawn from low(0)
// alone: the flip goes through as it is.
TEST(DiffusionKeystream, AFlipOutsideLowZeroChangesOnlyThatBit) {
    for (const std::int64_t key : KEYS) {
        diffusion::use_key(key);
        for (const std::size_t n : {4U, 5U, 17U, 80U}) {
            const bytes line = some_line(n, static_cast<std::uint32_t>(n + 7));
            const bytes base = diffusion::encrypt_stages(line)[0];
            for (std::size_t bit = 4; bit < 8 * n; ++bit) {
                const bytes after = diffusion::encrypt_stages(flip_bit(line, bit))[0];
                ASSERT_EQ(after, flip_bit(base, bit))
                    << "key " << key << " n " << n << " bit " << bit;
            }
        }
    }
}

// A flip in low(0) changes the stream's seed a to a'. Ring position k >= 1
// is XORed with s(2n-1-k); F is one cycle, so streams that start apart stay
// apart at every position, and streams that start together are equal.
TEST(DiffusionKeystream, AFlipInLowZeroMovesEveryNibbleOrNone) {
    const std::size_t n = 9;
    bool seen_same_seed = false;
    bool seen_other_seed = false;
    for (std::int64_t key = FLOOR; key < FLOOR + 2000 && !(seen_same_seed && seen_other_seed);
         key += 37) {
        diffusion::use_key(key);
        for (std::uint32_t a = 0; a < 16; ++a) {
            for (unsigned t = 0; t < 4; ++t) {
                const std::uint32_t other = a ^ (1U << t);
                const auto s = stream(a, 2 * n - 1);
                const auto s_other = stream(other, 2 * n - 1);
                bytes line = some_line(n, a * 4 + t);
                line[0] = static_cast<std::uint8_t>((line[0] & 0xF0) | a);
                const bytes base = diffusion::encrypt_stages(line)[0];
                const bytes after = diffusion::encrypt_stages(flip_bit(line, t))[0];
                EXPECT_EQ(nibble(base, 0) ^ nibble(after, 0), 1 << t);
                for (std::size_t k = 1; k < 2 * n; ++k) {
                    const auto j = 2 * n - 1 - k;
                    ASSERT_EQ(static_cast<std::uint32_t>(nibble(base, k) ^ nibble(after, k)),
                              s[j] ^ s_other[j])
                        << "key " << key << " a " << a << " t " << t << " k " << k;
                    if (s[0] != s_other[0]) {
                        ASSERT_NE(nibble(base, k), nibble(after, k));
                    }
                }
                if (s[0] == s_other[0]) {
                    seen_same_seed = true;
                    EXPECT_EQ(bits_differing(base, after), 1U);
                } else {
                    seen_other_seed = true;
                }
            }
        }
    }
    EXPECT_TRUE(seen_same_seed) << "no key in the search gave two low(0) values one s0";
    EXPECT_TRUE(seen_other_seed);
}

// ---- The figures of one sample --------------------------------------------

TEST(DiffusionAnalysis, FirstStageFiguresFollowFromTheKeystream) {
    const std::size_t n = 6;
    const std::size_t bits = 8 * n;
    const std::size_t nibbles = 2 * n;
    for (const std::int64_t key : KEYS) {
        const diffusion::key_pair k = diffusion::window_key(key);
        const bytes line = some_line(n, static_cast<std::uint32_t>(key));
        diffusion::analysis a(n);
        a.add_sample(k, line);
        ASSERT_EQ(a.samples(), 1U);

        const std::uint32_t low0 = line[0] & 15U;
        unsigned same_seed = 0;
        for (unsigned t = 0; t < 4; ++t) {
            same_seed += stream(low0, 1)[0] == stream(low0 ^ (1U << t), 1)[0] ? 1U : 0U;
        }
        // Each column outside low(0) has one changed bit, in its own nibble.
        for (std::size_t b = 4; b < bits; ++b) {
            for (std::size_t row = 0; row < nibbles; ++row) {
                EXPECT_DOUBLE_EQ(a.heat(0, row, b), row == b / 4 ? 0.25 : 0.0)
                    << "bit " << b << " nibble " << row;
            }
        }
        // A flip of bit t of low(0) changes it by that bit, and ring position
        // k >= 1 by the difference of the two streams at s(2n-1-k).
        for (unsigned t = 0; t < 4; ++t) {
            const auto s = stream(low0, nibbles - 1);
            const auto s_other = stream(low0 ^ (1U << t), nibbles - 1);
            EXPECT_DOUBLE_EQ(a.heat(0, 0, t), 0.25);
            for (std::size_t row = 1; row < nibbles; ++row) {
                const auto j = nibbles - 1 - row;
                EXPECT_DOUBLE_EQ(a.heat(0, row, t), std::popcount(s[j] ^ s_other[j]) / 4.0)
                    << "bit " << t << " nibble " << row;
            }
        }
        const auto& first = a.stage(0);
        EXPECT_EQ(first.bits.count, bits);
        EXPECT_DOUBLE_EQ(first.bits.min, 1.0 / static_cast<double>(bits));
        EXPECT_EQ(first.one_bit, bits - 4 + same_seed);
        // Input nibble 0 reaches everything unless all four flips keep s0.
        const double reach0 = same_seed == 4 ? 1.0 : static_cast<double>(nibbles);
        const double expected_reach =
            (static_cast<double>(nibbles - 1) + reach0) / static_cast<double>(nibbles * nibbles);
        EXPECT_NEAR(first.reach.mean(), expected_reach, 1e-12);
        EXPECT_EQ(first.reach.count, nibbles);
        EXPECT_EQ(a.key_flips().bits.count, 40U);
        // The analysis leaves the sample's own tables in place.
        nibring::table f = nibring::forward_table;
        diffusion::use_key(k.used);
        EXPECT_EQ(f, nibring::forward_table);
    }
}

TEST(DiffusionAnalysis, SamplesFollowThePlan) {
    diffusion::plan p;
    p.fixed_key = true;
    p.key = diffusion::window_key(0x0123456789);
    p.fixed_line = true;
    p.line = text_bytes("abcd");
    p.samples = 50;
    EXPECT_EQ(diffusion::run_plan(p).samples(), 1U); // nothing left to draw
    p.fixed_line = false;
    p.length = 5;
    p.samples = 3;
    const diffusion::analysis a = diffusion::run_plan(p);
    EXPECT_EQ(a.samples(), 3U);
    EXPECT_EQ(a.length(), 5U);
    EXPECT_EQ(a.stage(4).bits.count, 3U * 40U);
    EXPECT_EQ(a.key_flips().bits.count, 3U * 40U);
}

// ---- The run's transcript is untouched by the tool ------------------------

using testsupport::slurp;

TEST(DiffusionSeam, TheRunStillPrintsItsTranscript) {
    // Use the tool's seam first, so that anything it left behind would show.
    diffusion::use_key(FLOOR);
    diffusion::encrypt_stages(some_line(12, 3));

    const testsupport::Outcome o = testsupport::run_in_process("0123456789\nabcd\n");
    EXPECT_EQ(o.status, 0);
    const char* titles[] = {" before Morv ", " after  Morv ", "after pass 1",
                            "after pass 2",  "after pass 3",  " before Morv ",
                            " after  Morv ", "  encrypted ",  " string is 4 "};
    std::size_t at = o.out.find(" i= 4\n");
    ASSERT_NE(at, std::string::npos) << testsupport::escaped(o.out);
    for (const char* title : titles) {
        at = o.out.find(std::string("\n") + title, at);
        ASSERT_NE(at, std::string::npos) << title << "\n" << testsupport::escaped(o.out);
        ++at;
    }

    const std::filesystem::path known = NIBRING_KNOWN_DIR;
    if (!std::filesystem::is_directory(known)) {
        return; // no expected transcripts yet: the titles above are the check
    }
    int compared = 0;
    for (const auto& entry : std::filesystem::directory_iterator(known)) {
        if (entry.path().extension() != ".in") {
            continue;
        }
        auto out_path = entry.path();
        auto status_path = entry.path();
        out_path.replace_extension(".out");
        status_path.replace_extension(".status");
        if (!std::filesystem::exists(out_path) || !std::filesystem::exists(status_path)) {
            continue;
        }
        diffusion::encrypt_stages(some_line(30, 4));
        const auto run = testsupport::run_in_process(slurp(entry.path()));
        EXPECT_EQ(run.out, slurp(out_path)) << entry.path();
        EXPECT_EQ(run.status, std::atoi(slurp(status_path).c_str())) << entry.path();
        ++compared;
    }
    RecordProperty("known_transcripts", compared);
}

// ---- The command line -------------------------------------------------------

using tool_run = testsupport::Outcome;

// Standard output and error go to files, or to the devices given.
tool_run run_tool(std::vector<std::string> args, const char* err_device = nullptr,
                  const char* out_device = nullptr) {
    testsupport::tool_start how;
    how.err_device = err_device;
    how.out_device = out_device;
    return testsupport::run_tool_binary(NIBRING_DIFFUSION_BINARY, std::move(args), how);
}

// One line naming the program, the error, and where to find the help.
TEST(DiffusionTool, BadOptionsGiveTheErrorAndStatusTwo) {
    struct Case {
        std::vector<std::string> args;
        const char* says; // a word the message must hold
    };
    const std::string long_line(81, 'x');
    const Case cases[] = {
        {{"--frobnicate"}, "--frobnicate"},
        {{"stray"}, "stray"},
        {{"--key"}, "--key"},
        {{"--samples", "0"}, "--samples"},
        {{"--samples", "100001"}, "100000"},
        {{"--samples", "many"}, "--samples"},
        {{"--seed", "-3"}, "--seed"},
        {{"--seed", "0x10"}, "--seed"}, // decimal only, as the seed always was
        {{"--seed", "18446744073709551616"}, "--seed"},
        {{"--length", "3"}, "4"},
        {{"--length", "81"}, "80"},
        {{"--length", "ten"}, "--length"},
        {{"--length", "016x"}, "--length"},
        {{"--line", "abc"}, "4"},                // encryption refuses it
        {{"--line", long_line}, "cut it to 80"}, // the run would cut it
        {{"--line", "abcdef", "--length", "6"}, "--length"},
        {{"--svg", ""}, "--svg"},
        // Only the last of a repeated option counts, and it is checked.
        {{"--samples", "2", "--samples", "0"}, "not '0'"},
        {{"--length", "6", "--length", "3"}, "3 characters"},
    };
    for (const auto& c : cases) {
        const tool_run r = run_tool(c.args);
        const std::string shown = c.args[0] + (c.args.size() > 1 ? " " + c.args[1] : "");
        EXPECT_EQ(r.status, 2) << shown;
        EXPECT_EQ(r.out, "") << shown;
        const std::string name = "nibring-diffusion: ";
        const std::string hint = "; see --help\n";
        ASSERT_GT(r.err.size(), name.size() + hint.size()) << shown << ": " << r.err;
        EXPECT_EQ(r.err.substr(0, name.size()), name) << shown << ": " << r.err;
        EXPECT_EQ(r.err.substr(r.err.size() - hint.size()), hint) << shown << ": " << r.err;
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << shown << ": " << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << shown << ": " << r.err;
    }
}

// The options mean what they meant before CLI11 read them: decimal numbers,
// the key through the key grammar, the last of a repeated option.
TEST(DiffusionTool, OptionsKeepTheirMeaning) {
    struct Case {
        std::vector<std::string> args;
        std::vector<std::string> same_as;
    };
    const Case cases[] = {
        {{"--length", "6", "--seed", "010", "--samples", "2"},
         {"--length", "6", "--seed", "10", "--samples", "2"}},
        {{"--length=6", "--seed=7", "--samples=2"},
         {"--length", "6", "--seed", "7", "--samples", "2"}},
        {{"--key", "1", "--key", "0123456789", "--line", "abcd"},
         {"--key", "0123456789", "--line", "abcd"}},
        {{"--key", "0x0123456789", "--line", "abcd"}, {"--key", "0123456789", "--line", "abcd"}},
        {{"--length", "5", "--samples", "3", "--samples", "2"},
         {"--length", "5", "--samples", "2"}},
        // A refused value given first is overridden, not refused.
        {{"--length", "5", "--samples", "0", "--samples", "2"},
         {"--length", "5", "--samples", "2"}},
        {{"--length", "81", "--length", "5", "--samples", "2", "--seed", "x", "--seed", "3"},
         {"--length", "5", "--samples", "2", "--seed", "3"}},
        {{"--key", "0123456789", "--line", "ab", "--line", "abcd"},
         {"--key", "0123456789", "--line", "abcd"}},
    };
    for (const auto& c : cases) {
        const tool_run r = run_tool(c.args);
        const tool_run expected = run_tool(c.same_as);
        EXPECT_EQ(r.status, 0) << c.args[0] << ": " << r.err;
        EXPECT_EQ(expected.status, 0) << c.same_as[0] << ": " << expected.err;
        EXPECT_EQ(r.out, expected.out) << c.args[0] << " " << c.args[1];
    }
    // A value that starts with a sign is still the value, in both forms:
    // the key 2^40 - 0xabc, and the line as it stands.
    for (const auto& args : {std::vector<std::string>{"--key=-abc", "--line=-abc-"},
                             std::vector<std::string>{"--key", "-abc", "--line", "-abc-"}}) {
        const tool_run negative = run_tool(args);
        EXPECT_EQ(negative.status, 0) << args[0] << ": " << negative.err;
        EXPECT_NE(negative.out.find("entered FFFFFFF544, used 0FFFFFFF544"), std::string::npos)
            << negative.out;
        EXPECT_NE(negative.out.find("line: |2d|61|62|63|2d|"), std::string::npos) << negative.out;
    }
    const tool_run minus_one = run_tool({"--key", "-1", "--line", "abcd"});
    EXPECT_NE(minus_one.out.find("entered FFFFFFFFFF, used 0FFFFFFFFFF"), std::string::npos)
        << minus_one.err;
}

TEST(DiffusionTool, TakesLinesOfFourToEightyCharacters) {
    for (const std::size_t n : {4U, 80U}) {
        const tool_run r = run_tool({"--key", "0123456789", "--line", std::string(n, 'q')});
        EXPECT_EQ(r.status, 0) << n << r.err;
        EXPECT_EQ(r.err, "");
        EXPECT_NE(r.out.find("lines of " + std::to_string(n) + " bytes"), std::string::npos);
    }
}

TEST(DiffusionTool, PrintsTheTableAndNothingOfTheCipher) {
    const tool_run r = run_tool({"--key", "0123456789", "--line", "abcd"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("entered 0123456789, used 10123456789"), std::string::npos) << r.out;
    std::size_t at = 0;
    for (const char* name : diffusion::STAGE_NAMES) {
        at = r.out.find(std::string("\n") + name + " ", at);
        ASSERT_NE(at, std::string::npos) << name << "\n" << r.out;
    }
    EXPECT_NE(r.out.find("\nkey bit flip"), std::string::npos);
    EXPECT_NE(r.out.find("0.5"), std::string::npos); // the ideal is named
    // No dump line of the cipher's stages, as the run would print them.
    for (const char* dump :
         {" before Morv |", " after  Morv |", "after pass 1|", "after pass 3|"}) {
        EXPECT_EQ(r.out.find(dump), std::string::npos) << dump << "\n" << r.out;
    }

    for (const char* flag : {"--help", "-h"}) {
        const tool_run help = run_tool({flag});
        EXPECT_EQ(help.status, 0) << flag;
        EXPECT_EQ(help.err, "") << flag;
        EXPECT_EQ(help.out.rfind("Shows how nibring's cipher spreads a change", 0), 0U) << help.out;
        // Our own words only: CLI11 words its usage line differently from release to release.
        EXPECT_NE(help.out.find("nibring-diffusion"), std::string::npos) << help.out;
        EXPECT_NE(help.out.find("Each option takes the next argument as its value"),
                  std::string::npos)
            << help.out;
        for (const char* option : {"--key HEX", "--line TEXT", "--length N", "--seed S",
                                   "--samples K", "--svg FILE", "Exit status"}) {
            EXPECT_NE(help.out.find(option), std::string::npos) << option << "\n" << help.out;
        }
    }
}

TEST(DiffusionTool, AnOutputThatCannotBeWrittenGivesStatusOne) {
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--help"}, {"--key", "0123456789", "--line", "abcd"}}) {
        const tool_run r = run_tool(args, nullptr, "/dev/full");
        EXPECT_EQ(r.status, 1) << args[0];
        EXPECT_EQ(r.err, "nibring-diffusion: cannot write the output\n") << args[0];
    }
}

TEST(DiffusionTool, WritesThePictureOrSaysWhyNot) {
    const std::string path = ::testing::TempDir() + "nibring-diffusion-test.svg";
    const tool_run r = run_tool({"--length", "5", "--samples", "4", "--svg", path});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string svg = slurp(path);
    std::remove(path.c_str());
    EXPECT_EQ(svg.rfind("<svg xmlns=\"http://www.w3.org/2000/svg\"", 0), 0U);
    EXPECT_EQ(svg.substr(svg.size() - 7), "</svg>\n");
    // The panels in the console's words, in the order the console prints them.
    std::size_t at = 0;
    for (const char* title :
         {">1. keystream pass (Morv)<", ">2. after pass 1<", ">3. after pass 2<",
          ">4. after pass 3<", ">5. keystream pass (Morv) again<"}) {
        at = svg.find(title, at);
        EXPECT_NE(at, std::string::npos) << title;
    }
    for (const char* note :
         {"0.5 ideal", "a random key entered per sample", "nibble 0 is the low hex digit of byte 0",
          "high(4), is dark after pass 1", "across the seam"}) {
        EXPECT_NE(svg.find(note), std::string::npos) << note;
    }

    // One key and one line: every cell is a whole number of the nibble's four
    // bits, and half of them, the ideal, is drawn in the ramp's pale centre.
    const tool_run one = run_tool({"--key", "0123456789", "--line", "abcdefgh", "--svg", path});
    ASSERT_EQ(one.status, 0) << one.err;
    const std::string one_svg = slurp(path);
    std::remove(path.c_str());
    EXPECT_NE(one_svg.find("key entered 0123456789, key used 10123456789"), std::string::npos);
    EXPECT_NE(one_svg.find("<path fill=\"#ffffbf\""), std::string::npos);
    EXPECT_NE(one_svg.find("every cell is 0, 1/4, 1/2, 3/4 or 1"), std::string::npos);

    const tool_run bad =
        run_tool({"--length", "5", "--samples", "1", "--svg", "/nonexistent-dir/picture.svg"});
    EXPECT_EQ(bad.status, 1);
    EXPECT_EQ(bad.err.find('\n'), bad.err.size() - 1) << bad.err;
}

// What the tool draws on a terminal of the given width while it runs args.
std::string progress_on_terminal(const std::vector<std::string>& args, unsigned short columns,
                                 tool_run& shown) {
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    EXPECT_GE(master, 0);
    EXPECT_EQ(::grantpt(master), 0);
    EXPECT_EQ(::unlockpt(master), 0);
    const winsize size{24, columns, 0, 0};
    EXPECT_EQ(::ioctl(master, TIOCSWINSZ, &size), 0);
    const std::string terminal = ::ptsname(master);
    // Held open here too, so that what the tool wrote stays readable after it ends.
    const int held = ::open(terminal.c_str(), O_RDWR | O_NOCTTY);
    EXPECT_GE(held, 0);
    shown = run_tool(args, terminal.c_str());
    std::string err;
    char chunk[4096];
    pollfd ready{master, POLLIN, 0};
    while (::poll(&ready, 1, 200) > 0) {
        const auto got = ::read(master, chunk, sizeof chunk);
        if (got <= 0) {
            break;
        }
        err.append(chunk, static_cast<std::size_t>(got));
    }
    ::close(held);
    ::close(master);
    return err;
}

// A run of over half a second (150 samples of 80 bytes take about a second
// here) shows how far it got on a terminal, in a line that fits its width
// (the full line is about 60 columns), and wipes the line at the end; the
// table is the same, and a file or pipe sees nothing of it.
TEST(DiffusionTool, ShowsProgressOnATerminalOnly) {
    const std::vector<std::string> args{"--length", "80", "--samples", "150"};
    const tool_run quiet = run_tool(args);
    EXPECT_EQ(quiet.status, 0);
    EXPECT_EQ(quiet.err, "");
    struct Case {
        unsigned short columns;
        const char* says; // the line's words at this width
    };
    for (const Case c : {Case{80, "\rnibring-diffusion: sample "}, Case{24, "/150 "}}) {
        tool_run shown;
        const std::string err = progress_on_terminal(args, c.columns, shown);
        const std::string seen =
            std::to_string(c.columns) + " columns: " + testsupport::escaped(err);
        EXPECT_EQ(shown.status, 0);
        EXPECT_EQ(shown.out, quiet.out);
        EXPECT_NE(err.find(c.says), std::string::npos) << seen;
        EXPECT_NE(err.find(" of 150 (") == std::string::npos, c.columns == 80) << seen;
        EXPECT_EQ(err.find('\n'), std::string::npos) << seen;
        // Every line drawn leaves the last column free, so that nothing wraps.
        for (std::size_t at = 0; at < err.size();) {
            const std::size_t next = std::min(err.find('\r', at + 1), err.size());
            EXPECT_LT(next - at - 1, c.columns) << seen;
            at = next;
        }
        // The wipe: blanks over the longest line, back to the start.
        const auto wipe = err.rfind('\r', err.size() - 2);
        ASSERT_NE(wipe, std::string::npos) << seen;
        EXPECT_EQ(err.back(), '\r');
        EXPECT_EQ(err.find_first_not_of(' ', wipe + 1), err.size() - 1) << seen;
        EXPECT_GE(err.size() - wipe - 2, err.find('\r', 1) - 1) << seen;
    }
}

} // namespace
