// The keystream pass, encryption and decryption: their definitions on small
// cases, then the properties that hold for every length and byte value.
#include "cipher/cipher.hpp"
#include "console/console.hpp"
#include "runner.hpp"
#include "schedule/schedule.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace {

using bytes = std::vector<std::uint8_t>;

constexpr std::int64_t LARGEST_USED = nibring::KEY_WINDOW_FLOOR + (std::int64_t{1} << 40) - 1;

// Keys used across the window: both ends, 15!/2, the key of "0123456789".
const std::int64_t keys_used[] = {nibring::KEY_WINDOW_FLOOR, LARGEST_USED, 653837184000,
                                  0x10123456789};

// Runs the cipher with nobody listening; tests that listen build their own.
nibring::run_context quiet = nibring::silent_context();

void use_key(std::int64_t key_used) {
    ASSERT_FALSE(nibring::schedule_key(quiet, key_used).ended());
}

// A line buffer around a text: scratch byte, the text, terminator.
struct line {
    bytes buffer;
    explicit line(const bytes& text, std::uint8_t scratch = 0, std::uint8_t terminator = 0)
        : buffer(text.size() + 2) {
        buffer.front() = scratch;
        std::copy(text.begin(), text.end(), buffer.begin() + 1);
        buffer.back() = terminator;
    }
    std::uint8_t* text() { return buffer.data() + 1; }
    int n() const { return static_cast<int>(buffer.size() - 2); }
    std::uint32_t length() const { return static_cast<std::uint32_t>(n()); }
    bytes content() const { return {buffer.begin() + 1, buffer.end() - 1}; }
    std::uint8_t scratch() const { return buffer.front(); }
    std::uint8_t terminator() const { return buffer.back(); }
};

std::string hex(const bytes& b) { return testsupport::hex({reinterpret_cast<const char*>(b.data()), b.size()}); }

bytes random_bytes(std::mt19937& random, std::size_t n) {
    bytes b(n);
    for (std::uint8_t& x : b) {
        x = static_cast<std::uint8_t>(random() & 0xFF);
    }
    return b;
}

std::uint32_t f(std::uint32_t x) { return nibring::forward_table[x]; }

// ---- Keystream pass --------------------------------------------------------

TEST(Keystream, OneByteChangesOnlyItsHighNibble) {
    for (const std::int64_t k : keys_used) {
        use_key(k);
        for (int b = 0; b < 256; ++b) {
            const std::uint32_t a = static_cast<std::uint32_t>(b) & 15U;
            const std::uint32_t s0 = f(a) ^ f(f(a));
            line l({static_cast<std::uint8_t>(b)});
            nibring::keystream_pass(quiet, l.text(), 1);
            EXPECT_EQ(l.content()[0], static_cast<std::uint8_t>(b ^ static_cast<int>(s0 << 4)));
        }
    }
}

TEST(Keystream, TwoBytesTakeThreeStreamValuesInOrder) {
    use_key(0x10123456789);
    const bytes text = {0x00, 0x00};
    line l(text);
    nibring::keystream_pass(quiet, l.text(), 2);
    const std::uint32_t s0 = f(0) ^ f(f(0));
    const std::uint32_t s1 = f(s0);
    const std::uint32_t s2 = f(s1);
    EXPECT_EQ(hex(l.content()), hex({static_cast<std::uint8_t>(s2 << 4),
                                     static_cast<std::uint8_t>((s0 << 4) | s1)}));
}

// Position k of the ring gets stream value s(2n-1-k); position 0 none.
TEST(Keystream, StreamRunsFromTheEndOfTheRing) {
    const unsigned seed = 99;
    std::mt19937 random(seed);
    for (const std::int64_t k : keys_used) {
        use_key(k);
        for (std::size_t n = 1; n <= 80; ++n) {
            SCOPED_TRACE(testing::Message() << "n " << n << ", seed " << seed);
            const bytes text = random_bytes(random, n);
            const std::uint8_t scratch = static_cast<std::uint8_t>(random());
            const std::uint8_t terminator = static_cast<std::uint8_t>(random());
            line l(text, scratch, terminator);
            nibring::keystream_pass(quiet, l.text(), l.n());
            std::vector<std::uint32_t> stream;
            const std::uint32_t a = text[0] & 15U;
            stream.push_back(f(a) ^ f(f(a)));
            while (stream.size() < 2 * n) {
                stream.push_back(f(stream.back()));
            }
            bytes expected = text;
            for (std::size_t pos = 1; pos < 2 * n; ++pos) {
                const std::uint32_t s = stream[2 * n - 1 - pos];
                expected[pos / 2] = static_cast<std::uint8_t>(expected[pos / 2] ^ (pos % 2 ? s << 4 : s));
            }
            EXPECT_EQ(hex(l.content()), hex(expected));
            EXPECT_EQ(l.scratch(), scratch);
            EXPECT_EQ(l.terminator(), terminator);
            nibring::keystream_pass(quiet, l.text(), l.n());
            EXPECT_EQ(hex(l.content()), hex(text)) << "the pass is its own inverse";
        }
    }
}

// F is one cycle: no fixed point, so s0 is never 0; any sixteen consecutive
// stream values are 0..15 once each, and the seventeenth is s0 again. Read
// from the pass itself: on a text of zeros but low(0), every other nibble
// comes out as the stream value it was XORed with, s0 at high(n-1) and on
// down the ring.
TEST(Keystream, StreamNeverStartsAtZeroAndHasPeriodSixteen) {
    constexpr int n = 9; // 17 nibbles after low(0): s0 to s16
    for (const std::int64_t k : keys_used) {
        use_key(k);
        for (std::uint8_t a = 0; a < 16; ++a) {
            bytes text(n, 0);
            text[0] = a;
            line l(text);
            nibring::keystream_pass(quiet, l.text(), l.n());
            const bytes out = l.content();
            ASSERT_EQ(out[0] & 15U, a) << "low(0) is never changed";
            std::vector<std::uint32_t> stream;
            for (int pos = 2 * n - 1; pos >= 1; --pos) {
                const std::uint8_t b = out[static_cast<std::size_t>(pos / 2)];
                stream.push_back(pos % 2 != 0 ? b >> 4U : b & 15U);
            }
            SCOPED_TRACE(testing::Message() << "key used " << k << ", low(0) " << int{a});
            EXPECT_NE(stream[0], 0U);
            std::uint32_t seen = 0;
            for (int j = 0; j < 16; ++j) {
                seen |= 1U << stream[static_cast<std::size_t>(j)];
            }
            EXPECT_EQ(seen, 0xFFFFU) << "sixteen values in a row are not 0..15";
            EXPECT_EQ(stream[16], stream[0]) << "the period is not sixteen";
        }
    }
}

// ---- Stage reports ---------------------------------------------------------

struct report {
    nibring::stage at;
    unsigned pass;
    bytes text;
};

std::vector<report> reports;

void record(nibring::run_context& /*run*/, nibring::stage at, unsigned pass, const std::uint8_t* text, int n) {
    reports.push_back({at, pass, bytes(text, text + n)});
}

TEST(Stages, EncryptionAndDecryptionShowTheTextInOrder) {
    using nibring::stage;
    use_key(LARGEST_USED);
    const std::string plain = "The quick brown fox";
    const bytes text(plain.begin(), plain.end());
    line l(text);
    nibring::run_context run = nibring::silent_context();
    run.on_stage = record;
    reports.clear();
    EXPECT_FALSE(nibring::encrypt_line(run, l.text(), l.length()).ended());
    const std::vector<report> encryption = reports;
    const bytes encrypted = l.content();
    reports.clear();
    EXPECT_FALSE(nibring::decrypt_line(run, l.text(), l.length()).ended());
    const std::vector<report> decryption = reports;

    ASSERT_EQ(encryption.size(), 7U);
    const stage order[] = {stage::keystream_in, stage::keystream_out, stage::pass_done,
                           stage::pass_done,    stage::pass_done,     stage::keystream_in,
                           stage::keystream_out};
    const unsigned passes[] = {0, 0, 1, 2, 3, 0, 0};
    for (std::size_t i = 0; i < 7; ++i) {
        EXPECT_EQ(encryption[i].at, order[i]) << i;
        EXPECT_EQ(encryption[i].pass, passes[i]) << i;
    }
    EXPECT_EQ(encryption[0].text, text);
    EXPECT_EQ(encryption[5].text, encryption[4].text) << "pass 3 feeds the last keystream pass";
    EXPECT_EQ(encryption[6].text, encrypted);

    ASSERT_EQ(decryption.size(), 7U);
    const stage inverse_order[] = {stage::keystream_in,      stage::keystream_out,
                                   stage::inverse_pass_done, stage::inverse_pass_done,
                                   stage::inverse_pass_done, stage::keystream_in,
                                   stage::keystream_out};
    for (std::size_t i = 0; i < 7; ++i) {
        EXPECT_EQ(decryption[i].at, inverse_order[i]) << i;
        EXPECT_EQ(decryption[i].pass, passes[i]) << i;
    }
    EXPECT_EQ(decryption[0].text, encrypted);
    EXPECT_EQ(decryption[1].text, encryption[4].text) << "undoes the last keystream pass";
    // Inverse pass p undoes pass 4 - p, leaving what came before it.
    EXPECT_EQ(decryption[2].text, encryption[3].text) << "undoes pass 3";
    EXPECT_EQ(decryption[3].text, encryption[2].text) << "undoes pass 2";
    EXPECT_EQ(decryption[4].text, encryption[1].text) << "undoes pass 1";
    EXPECT_EQ(decryption[5].text, encryption[1].text);
    EXPECT_EQ(decryption[6].text, text);
    EXPECT_EQ(l.content(), text);
}

std::vector<nibring::substitution_step> steps;

void record_step(nibring::run_context& /*run*/, const nibring::substitution_step& step) { steps.push_back(step); }

int ring_nibble(const bytes& text, std::size_t k) {
    const std::size_t at = k % (2 * text.size());
    return (text[at / 2] >> (4 * (at % 2))) & 15;
}

// Each step is the substitution y = F[(right + (left ^ x)) mod 16] at its ring
// position, fed by the text before the pass, and decryption's steps give back
// exactly what encryption's took.
TEST(Steps, ReportEverySubstitutionAsTheCipherComputedIt) {
    use_key(0x10123456789);
    const bytes text = {'S', 't', 'e', 'p', 0x00, 0xff, 0x80};
    const std::size_t ring = 2 * text.size();
    line l(text);
    nibring::run_context run = nibring::silent_context();
    run.on_stage = record;
    run.on_step = record_step;
    reports.clear();
    steps.clear();
    EXPECT_FALSE(nibring::encrypt_line(run, l.text(), l.length()).ended());
    const std::vector<report> encryption = reports;
    const std::vector<nibring::substitution_step> forward = steps;
    steps.clear();
    EXPECT_FALSE(nibring::decrypt_line(run, l.text(), l.length()).ended());
    const std::vector<nibring::substitution_step> inverse = steps;

    ASSERT_EQ(forward.size(), 3 * ring);
    ASSERT_EQ(inverse.size(), 3 * ring);
    for (unsigned pass = 1; pass <= 3; ++pass) {
        // Stage 1 is the first keystream pass's result; pass p reads stage p.
        const bytes& before = encryption[pass].text;
        for (std::size_t k = 0; k < ring; ++k) {
            const auto& step = forward[(pass - 1) * ring + k];
            SCOPED_TRACE(testing::Message() << "pass " << pass << " position " << k);
            EXPECT_FALSE(step.inverse);
            EXPECT_EQ(step.pass, pass);
            EXPECT_EQ(step.position, static_cast<int>(k));
            EXPECT_EQ(step.in, ring_nibble(before, k));
            const int left = k == 0 ? ring_nibble(before, ring - 1) : forward[(pass - 1) * ring + k - 1].out;
            const int right = k + 1 == ring ? forward[(pass - 1) * ring].out : ring_nibble(before, k + 1);
            EXPECT_EQ(step.left, left);
            EXPECT_EQ(step.right, right);
            EXPECT_EQ(step.index, static_cast<unsigned>((right + (left ^ step.in)) % 16));
            EXPECT_EQ(static_cast<std::uint32_t>(step.out), nibring::forward_table[step.index]);

            // Inverse pass 4 - p walks down the ring and undoes this step.
            const auto& undo = inverse[(3 - pass) * ring + (ring - 1 - k)];
            EXPECT_TRUE(undo.inverse);
            EXPECT_EQ(undo.pass, 4 - pass);
            EXPECT_EQ(undo.position, static_cast<int>(k));
            EXPECT_EQ(undo.in, step.out);
            EXPECT_EQ(undo.out, step.in);
            EXPECT_EQ(undo.left, step.left);
            EXPECT_EQ(undo.right, step.right);
            EXPECT_EQ(undo.index, static_cast<unsigned>(step.out));
        }
    }
}

// ---- Length guard ----------------------------------------------------------

TEST(Guard, RefusesLengthsBelowFour) {
    use_key(0x10123456789);
    for (std::uint32_t n = 0; n <= 4; ++n) {
        for (const bool encrypting : {true, false}) {
            SCOPED_TRACE(testing::Message() << "n " << n << (encrypting ? " encrypt" : " decrypt"));
            const bytes text = {'w', 'x', 'y', 'z'};
            line l(bytes(text.begin(), text.begin() + n), 0x11, 0);
            testsupport::memory_run m;
            m.context.on_stage = record;
            reports.clear();
            const nibring::run_status ended =
                encrypting ? nibring::encrypt_line(m.context, l.text(), n)
                           : nibring::decrypt_line(m.context, l.text(), n);
            if (n < 4) {
                EXPECT_EQ(ended.code, 1);
                EXPECT_EQ(m.out(), " this method for 4 or more characters only \n");
                EXPECT_TRUE(reports.empty()) << "nothing else runs";
                EXPECT_EQ(l.content(), bytes(text.begin(), text.begin() + n)) << "text untouched";
            } else {
                EXPECT_EQ(ended.code, 0) << "four characters are the shortest line taken";
                EXPECT_EQ(m.out(), "");
            }
        }
    }
}

// ---- Round trips -------------------------------------------------------------

TEST(RoundTrip, EveryLengthAndByteValue) {
    for (const std::int64_t k : keys_used) {
        use_key(k);
        for (std::size_t n = 4; n <= 80; ++n) {
            for (int v = 0; v < 256; ++v) {
                const bytes text(n, static_cast<std::uint8_t>(v));
                line l(text, static_cast<std::uint8_t>(v ^ 0x5A));
                (void)nibring::encrypt_line(quiet, l.text(), l.length());
                ASSERT_EQ(l.terminator(), 0) << "n " << n << " byte " << v;
                (void)nibring::decrypt_line(quiet, l.text(), l.length());
                ASSERT_EQ(hex(l.content()), hex(text)) << "key " << k << " n " << n << " byte " << v;
                ASSERT_EQ(l.terminator(), 0);
                ASSERT_EQ(l.scratch() & 0x0F, (v ^ 0x5A) & 0x0F) << "scratch low half stays";
            }
        }
    }
}

// Neither the scratch byte nor the terminator on entry changes any text
// nibble, and both directions undo each other, whichever comes first.
TEST(RoundTrip, RandomTextsBothWaysAndWhateverSurroundsThem) {
    const unsigned seed = 4242;
    std::mt19937 random(seed);
    for (const std::int64_t k : keys_used) {
        use_key(k);
        for (std::size_t n = 4; n <= 80; ++n) {
            for (int trial = 0; trial < 10; ++trial) {
                SCOPED_TRACE(testing::Message() << "key " << k << " n " << n << ", seed " << seed);
                const bytes text = random_bytes(random, n);
                line clean(text);
                (void)nibring::encrypt_line(quiet, clean.text(), clean.length());
                line dirty(text, static_cast<std::uint8_t>(random()), static_cast<std::uint8_t>(random()));
                (void)nibring::encrypt_line(quiet, dirty.text(), dirty.length());
                EXPECT_EQ(hex(dirty.content()), hex(clean.content()));
                EXPECT_EQ(dirty.terminator(), 0);

                const std::uint8_t scratch = static_cast<std::uint8_t>(random());
                line back(clean.content(), scratch, static_cast<std::uint8_t>(random()));
                (void)nibring::decrypt_line(quiet, back.text(), back.length());
                EXPECT_EQ(hex(back.content()), hex(text));
                EXPECT_EQ(back.terminator(), 0);
                EXPECT_EQ(back.scratch() & 0x0F, scratch & 0x0F);

                line converse(text, static_cast<std::uint8_t>(random()));
                (void)nibring::decrypt_line(quiet, converse.text(), converse.length());
                (void)nibring::encrypt_line(quiet, converse.text(), converse.length());
                EXPECT_EQ(hex(converse.content()), hex(text)) << "encryption undoes decryption";
            }
        }
    }
}

// Different keys give different encryptions of the same line.
TEST(RoundTrip, KeysMatter) {
    const bytes text = {'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h'};
    std::vector<bytes> results;
    for (const std::int64_t k : keys_used) {
        use_key(k);
        line l(text);
        (void)nibring::encrypt_line(quiet, l.text(), l.length());
        for (const bytes& other : results) {
            EXPECT_NE(l.content(), other);
        }
        results.push_back(l.content());
    }
}

} // namespace
