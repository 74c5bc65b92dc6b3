// Tests of the reference model against the documented examples, hand-worked
// values and the properties every run must have. Expected values are worked
// out here by hand, never pasted from the model's output.
#include "files.hpp"
#include "model.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;
using Table = std::array<std::uint32_t, 16>;

constexpr std::uint64_t TWO_40 = std::uint64_t{1} << 40;
constexpr std::int64_t FACT_15 = 1307674368000;

Bytes bytes(std::string_view s) { return Bytes(s.begin(), s.end()); }

// Tables of the worked example: key line 0123456789.
//   key entered 0x0123456789 = 4,886,718,345, below the floor 104,081,370,111,
//   so key used = 4,886,718,345 + 1,099,511,627,776 = 1,104,398,346,121 = 0x10123456789.
//   1104398346121 = 15 * 73626556408 + 1      R0 = 1
//     73626556408 = 14 * 5259039743  + 6      R1 = 6
//      5259039743 = 13 * 404541518   + 9      R2 = 9
//       404541518 = 12 * 33711793    + 2      R3 = 2
//        33711793 = 11 * 3064708     + 5      R4 = 5
//         3064708 = 10 * 306470      + 8      R5 = 8
//          306470 =  9 * 34052       + 2      R6 = 2
//           34052 =  8 * 4256        + 4      R7 = 4
//            4256 =  7 * 608         + 0      R8 = 0
//             608 =  6 * 101         + 2      R9 = 2
//             101 =  5 * 20          + 1      R10 = 1
//              20 =  4 * 5           + 0      R11 = 0
//               5 =  3 * 1           + 2      R12 = 2
//               1 =  2 * 0           + 1      R13 = 1,  R14 = R15 = 0
// Candidate list 1..15, each pick replaced by the head, head dropped:
//   r=1 -> 2, r=6 -> 8, r=9 -> 12, r=2 -> 6, r=5 -> 10, r=8 -> 14, r=2 -> 9,
//   r=4 -> 3, r=0 -> 7, r=2 -> 1, r=1 -> 5, r=0 -> 11, r=2 -> 15, r=1 -> 13, left 4.
// Cycle 0 2 8 c 6 a e 9 3 7 1 5 b f d 4.
const Table WORKED_DIGITS{1, 6, 9, 2, 5, 8, 2, 4, 0, 2, 1, 0, 2, 1, 0, 0};
const std::vector<std::uint32_t> WORKED_CYCLE{0, 2, 8, 12, 6, 10, 14, 9, 3, 7, 1, 5, 11, 15, 13, 4};

model::Tables worked_tables() {
    model::Tables t{};
    for (std::size_t i = 0; i < 16; ++i) {
        t.forward[WORKED_CYCLE[i]] = WORKED_CYCLE[(i + 1) % 16];
        t.backward[WORKED_CYCLE[(i + 1) % 16]] = WORKED_CYCLE[i];
    }
    return t;
}

// "abcd" under the worked tables, by hand:
//   low(0) = 1, s0 = F[1] ^ F[5] = 5 ^ 11 = 14, then 9, 3, 7, 1, 5, 11
//   ring 1 6 2 6 3 6 4 6, positions 7..1 XORed -> 1 d 7 7 4 5 d 8
const Bytes ABCD_AFTER_KEYSTREAM{0xd1, 0x77, 0x54, 0x8d};
//   substitution k=0..7: F[(13+(8^1))%16]=F[6]=10, F[(7+(10^13))]=F[14]=9,
//   F[(7+(9^7))%16]=F[5]=11, F[(4+(11^7))%16]=F[0]=2, F[5+(2^4)]=F[11]=15,
//   F[(13+(15^5))%16]=F[7]=1, F[(8+(1^13))%16]=F[4]=0, F[(10+(0^8))%16]=F[2]=8
const Bytes ABCD_AFTER_SUBSTITUTION{0x9a, 0x2b, 0x1f, 0x80};
//   V = 0x801f2b9a rotated right by 2 = 0x2007cae6 | (2 << 30) = 0xa007cae6
const Bytes ABCD_AFTER_PASS_1{0xe6, 0xca, 0x07, 0xa0};

Bytes random_bytes(std::mt19937& gen, std::size_t n) {
    std::uniform_int_distribution<int> d(0, 255);
    Bytes b(n);
    for (auto& x : b) x = static_cast<std::uint8_t>(d(gen));
    return b;
}

bool is_single_cycle(const Table& f) {
    std::set<std::uint32_t> seen;
    std::uint32_t v = 0;
    for (int i = 0; i < 16; ++i) {
        if (v > 15 || !seen.insert(v).second) return false;
        v = f[v];
    }
    return v == 0 && seen.size() == 16;
}

std::int64_t recombine(const Table& r) {
    std::int64_t key = 0;
    std::int64_t weight = 1;
    for (std::size_t i = 0; i < 14; ++i) {
        key += static_cast<std::int64_t>(r[i]) * weight;
        weight *= static_cast<std::int64_t>(15 - i);
    }
    return key;
}

// ---------------------------------------------------------------- key read

struct KeyCase {
    std::string input;
    std::uint64_t value;
    std::string left;  // what stays in the input for the line reader
};

TEST(ModelKeyRead, GrammarCases) {
    const std::vector<KeyCase> cases{
        {"0123456789\nabcd\n", 0x0123456789, "\nabcd\n"},
        {"ABCDEF0123\n", 0xABCDEF0123, "\n"},
        {"abcdef0123\n", 0xABCDEF0123, "\n"},
        {"12\n", 0x12, "\n"},
        {"112233445566\n", 0x112233445566, "\n"},
        {"123456789abcdef0123\n", 0x456789ABCDEF0123, "\n"},
        {"0x1234\n", 0x1234, "\n"},
        {"0X1234\n", 0x1234, "\n"},
        {"+ab\n", 0xAB, "\n"},
        {"-5\n", 0 - std::uint64_t{5}, "\n"},
        {"-0x5\n", 0 - std::uint64_t{5}, "\n"},
        {"-0\n", 0, "\n"},
        {"  \n\n\t\v\f 77 trailing junk\nnext", 0x77, "\nnext"},
        {"\r5\n", 5, "\n"},
        {"5 tail", 5, ""},
        {"g123\n", 0, "g123\n"},
        {"  x12\n", 0, "x12\n"},
        {"-g\n", 0, "g\n"},
        {"+ 5\n", 0, " 5\n"},
        {"0xg rest\nline", 0, "\nline"},
        {"0x\nline", 0, "\nline"},
        {"0x", 0, ""},
        {"00x5 z\n", 0, "\n"},
        {"\x80" "12\n", 0, "\x80" "12\n"},
        {"", 0, ""},
        {"  \n ", 0, ""},
        {"-", 0, ""},
    };
    for (const auto& c : cases) {
        std::size_t pos = 0;
        const std::uint64_t v = model::read_key(c.input, pos);
        EXPECT_EQ(v, c.value) << "input: " << c.input;
        EXPECT_EQ(c.input.substr(pos), c.left) << "input: " << c.input;
    }
}

TEST(ModelKeyRead, EmbeddedNulIsANonDigit) {
    const std::string in("5\0zz\nq", 6);
    std::size_t pos = 0;
    EXPECT_EQ(model::read_key(in, pos), 5U);
    EXPECT_EQ(in.substr(pos), "\nq");
}

TEST(ModelKeyRead, ManyDigitsKeepTheLastSixteen) {
    std::string in(300, '7');
    in += "fedcba9876543210 and more\nnext";
    std::size_t pos = 0;
    EXPECT_EQ(model::read_key(in, pos), 0xFEDCBA9876543210U);
    EXPECT_EQ(in.substr(pos), "\nnext");
}

TEST(ModelKeyRead, LongTailOfTheKeyLineIsThrownAway) {
    std::string in = "42" + std::string(10000, 'z') + "\nline\n";
    std::size_t pos = 0;
    EXPECT_EQ(model::read_key(in, pos), 0x42U);
    EXPECT_EQ(in.substr(pos), "\nline\n");
}

// ------------------------------------------------------------ key window

TEST(ModelKeyWindow, MaskAndWindow) {
    EXPECT_EQ(model::key_entered(0xFFFFFF0123456789ULL), 0x0123456789U);
    EXPECT_EQ(model::key_entered(0 - std::uint64_t{5}), TWO_40 - 5);
    struct Case { std::uint64_t entered; std::int64_t used; };
    const std::vector<Case> cases{
        {0, std::int64_t{1} << 40},
        {0x183BBBABFF, 104081370111},
        {0x183BBBABFE, 104081370110 + (std::int64_t{1} << 40)},
        {TWO_40 - 1, static_cast<std::int64_t>(TWO_40 - 1)},
        {0x0123456789, 1104398346121},
    };
    for (const auto& c : cases) EXPECT_EQ(model::key_used(c.entered), c.used) << c.entered;
    // the largest key used, one below the floor moved up, is (15! + 2^40)/2 - 2
    EXPECT_EQ(model::key_used(0x183BBBABFE), (FACT_15 + (std::int64_t{1} << 40)) / 2 - 2);
}

TEST(ModelKeyWindow, WindowIsOneToOneOntoItsRange) {
    std::mt19937_64 gen(7);
    for (int i = 0; i < 20000; ++i) {
        const std::uint64_t e = gen() & (TWO_40 - 1);
        const std::int64_t u = model::key_used(e);
        ASSERT_GE(u, model::KEY_WINDOW_FLOOR);
        ASSERT_LE(u, model::KEY_WINDOW_FLOOR + static_cast<std::int64_t>(TWO_40) - 1);
        ASSERT_LT(u, FACT_15);
        ASSERT_EQ(static_cast<std::uint64_t>(u) & (TWO_40 - 1), e);  // only bit 40 may be added
    }
}

// -------------------------------------------------------- remainder table

TEST(ModelRemainder, WorkedExampleByHand) {
    EXPECT_EQ(model::remainder_digits(1104398346121), WORKED_DIGITS);
}

TEST(ModelRemainder, HalfFactorialBoundary) {
    // 15!/2 is the weight of digit 13 alone; one less is every lower digit at its maximum
    Table at_half{};
    at_half[13] = 1;
    EXPECT_EQ(model::remainder_digits(FACT_15 / 2), at_half);
    Table below_half{};
    for (std::size_t i = 0; i < 13; ++i) below_half[i] = static_cast<std::uint32_t>(14 - i);
    EXPECT_EQ(model::remainder_digits(FACT_15 / 2 - 1), below_half);
}

TEST(ModelRemainder, DigitsRecombineAndStayInRange) {
    std::mt19937_64 gen(11);
    std::vector<std::int64_t> keys{model::KEY_WINDOW_FLOOR,
                                   model::KEY_WINDOW_FLOOR + static_cast<std::int64_t>(TWO_40) - 1};
    for (int i = 0; i < 5000; ++i) keys.push_back(model::key_used(gen() & (TWO_40 - 1)));
    for (std::int64_t k : keys) {
        const Table r = model::remainder_digits(k);
        for (std::size_t i = 0; i < 14; ++i) ASSERT_LE(r[i], 14 - i) << k;
        ASSERT_EQ(r[14], 0U);
        ASSERT_EQ(r[15], 0U);
        ASSERT_EQ(recombine(r), k);
        ASSERT_EQ(r[0], static_cast<std::uint32_t>(k % 15));
    }
}

// ------------------------------------------------------------------ tables

TEST(ModelTables, AllZeroDigitsGiveTheCounting) {
    const auto t = model::tables_from_digits(Table{});
    for (std::uint32_t x = 0; x < 16; ++x) {
        EXPECT_EQ(t.forward[x], (x + 1) % 16);
        EXPECT_EQ(t.backward[x], (x + 15) % 16);
    }
}

TEST(ModelTables, MaximaGiveFifteenFirst) {
    Table r{};
    for (std::size_t i = 0; i < 14; ++i) r[i] = static_cast<std::uint32_t>(14 - i);
    const auto t = model::tables_from_digits(r);
    EXPECT_EQ(model::print_cycle(t.forward), "\n f 1 2 3 4 5 6 7 8 9 a b c d e 0\n");
}

TEST(ModelTables, WorkedExampleByHand) {
    const auto t = model::tables_from_digits(WORKED_DIGITS);
    const auto w = worked_tables();
    EXPECT_EQ(t.forward, w.forward);
    EXPECT_EQ(t.backward, w.backward);
    EXPECT_EQ(model::print_cycle(t.forward), "\n 2 8 c 6 a e 9 3 7 1 5 b f d 4 0\n");
    EXPECT_EQ(model::print_cycle(t.backward), "\n 4 d f b 5 1 7 3 9 e a 6 c 8 2 0\n");
}

TEST(ModelTables, OversizedDigitsAreReducedModuloThePool) {
    Table huge;
    huge.fill(0xFFFFFFFFU);
    Table reduced{};
    for (std::size_t i = 0; i < 14; ++i) reduced[i] = 0xFFFFFFFFU % static_cast<std::uint32_t>(15 - i);
    const auto a = model::tables_from_digits(huge);
    const auto b = model::tables_from_digits(reduced);
    EXPECT_TRUE(is_single_cycle(a.forward));
    EXPECT_EQ(a.forward, b.forward);
    // 2^32 - 1 mod 15 = 0, so the first pick is the head of 1..15
    EXPECT_EQ(a.forward[0], 1U);
}

TEST(ModelTables, EveryKeyGivesOneCycleAndItsInverse) {
    std::mt19937_64 gen(3);
    std::set<Table> cycles;
    for (int i = 0; i < 3000; ++i) {
        const Table r = model::remainder_digits(model::key_used(gen() & (TWO_40 - 1)));
        const auto t = model::tables_from_digits(r);
        ASSERT_TRUE(is_single_cycle(t.forward));
        for (std::uint32_t x = 0; x < 16; ++x) {
            ASSERT_NE(t.forward[x], x);
            ASSERT_EQ(t.backward[t.forward[x]], x);
            ASSERT_EQ(t.forward[t.backward[x]], x);
        }
        ASSERT_EQ(t.forward[0], r[0] + 1);
        // the backward line is the forward line reversed, apart from the closing 0
        const std::string f = model::print_cycle(t.forward);
        const std::string b = model::print_cycle(t.backward);
        std::string f_rev = "\n";
        for (std::size_t j = 15; j-- > 0;) f_rev += std::string(" ") + f[2 + 2 * j];
        ASSERT_EQ(b, f_rev + " 0\n");
        cycles.insert(t.forward);
    }
    EXPECT_EQ(cycles.size(), 3000U);  // different keys, different cycles (no collision in a sample)
}

// ------------------------------------------------------------------- dumps

TEST(ModelDumps, DocumentedRenderings) {
    EXPECT_EQ(model::dump_hex(bytes("abcd")), "|61|62|63|64|\n");
    EXPECT_EQ(model::dump_chars(bytes("abcd")), "a|b|c|d|\n");
    EXPECT_EQ(model::dump_hex(Bytes{0x00, 0x7F, 0x80, 0xFF}), "|00|7f|80|ff|\n");
    EXPECT_EQ(model::dump_hex(Bytes{}), "|\n");
    EXPECT_EQ(model::dump_chars(Bytes{}), "\n");
    EXPECT_EQ(model::dump_chars(Bytes{0x00, 0x0A, 0xFF}), std::string("\0|\n|\xff|\n", 7));

    Table id;
    for (std::uint32_t i = 0; i < 16; ++i) id[i] = i;
    EXPECT_EQ(model::print_table(id), "\n 0 1 2 3 4 5 6 7 8 9 a b c d e f\n");
    Table succ;
    for (std::uint32_t i = 0; i < 16; ++i) succ[i] = (i + 1) % 16;
    EXPECT_EQ(model::print_cycle(succ), "\n 1 2 3 4 5 6 7 8 9 a b c d e f 0\n");
    Table wide{};
    wide[0] = 0x1234ABCD;
    wide[15] = 16;
    EXPECT_EQ(model::print_table(wide), "\n 1234abcd 0 0 0 0 0 0 0 0 0 0 0 0 0 0 10\n");
}

// ------------------------------------------------------------ line reader

struct LineCase {
    std::string input;
    std::string line;
    std::string left;
};

TEST(ModelLineRead, Cases) {
    const std::string s80(80, 'q');
    const std::vector<LineCase> cases{
        {"\nabcd\n", "abcd", ""},
        {"\n\n\nabc\nnext\n", "abc", "next\n"},
        {" \tab \n", " \tab ", ""},
        {s80 + "\nz", s80, "z"},
        {s80 + "XYZ\n", s80, "YZ\n"},
        {"abcd", "abcd", ""},
        {"\nab", "ab", ""},
        {"", "", ""},
        {"\n\n", "", ""},
        {"\xff\x80z\n", "\xff\x80z", ""},
        {"a\rb\n", "a\rb", ""},
    };
    for (const auto& c : cases) {
        std::size_t pos = 0;
        EXPECT_EQ(model::read_line(c.input, pos), bytes(c.line)) << c.input;
        EXPECT_EQ(c.input.substr(pos), c.left) << c.input;
    }
}

TEST(ModelLineRead, CarriageReturnOnlyBeforeNewlineIsDropped) {
    EXPECT_EQ(model::text_mode("ab\r\ncd\r\n"), "ab\ncd\n");
    EXPECT_EQ(model::text_mode("a\rb\r"), "a\rb\r");
    EXPECT_EQ(model::text_mode("\r\r\n"), "\r\n");
}

// ------------------------------------------------------ nibbles, rotations

TEST(ModelNibbles, RingOrderAndPairing) {
    EXPECT_EQ(model::to_ring(Bytes{0xA5, 0xF0}), (Bytes{5, 10, 0, 15}));
    EXPECT_EQ(model::from_ring(Bytes{5, 10, 0, 15}), (Bytes{0xA5, 0xF0}));
    EXPECT_EQ(model::pairing(13, 6), 11);
    for (std::uint8_t a = 0; a < 16; ++a)
        for (std::uint8_t b = 0; b < 16; ++b)
            ASSERT_EQ(model::pairing(a, b), ((a >> 2) | ((b & 3) << 2)));
}

TEST(ModelRotation, SingleByte) {
    for (unsigned b = 0; b < 256; ++b) {
        const Bytes one{static_cast<std::uint8_t>(b)};
        const Bytes r = model::rotate_right2(one);
        ASSERT_EQ(r[0], static_cast<std::uint8_t>((b >> 2) | ((b & 3U) << 6)));
        ASSERT_EQ(model::rotate_right2(model::rotate_right2(model::rotate_right2(r))), one);
        ASSERT_EQ(model::rotate_left2(r), one);
    }
}

TEST(ModelRotation, MatchesIntegerRotationAndNibblePairing) {
    std::mt19937 gen(5);
    for (int i = 0; i < 2000; ++i) {
        const Bytes t = random_bytes(gen, 8);
        std::uint64_t v = 0;
        for (std::size_t j = 0; j < 8; ++j) v |= std::uint64_t{t[j]} << (8 * j);
        const std::uint64_t right = (v >> 2) | (v << 62);
        const std::uint64_t left = (v << 2) | (v >> 62);
        Bytes want_r(8), want_l(8);
        for (std::size_t j = 0; j < 8; ++j) {
            want_r[j] = static_cast<std::uint8_t>(right >> (8 * j));
            want_l[j] = static_cast<std::uint8_t>(left >> (8 * j));
        }
        ASSERT_EQ(model::rotate_right2(t), want_r);
        ASSERT_EQ(model::rotate_left2(t), want_l);
    }
    // the ring form: every nibble paired with its upper neighbour (right) or lower one (left)
    for (std::size_t n = 1; n <= 80; ++n) {
        const Bytes t = random_bytes(gen, n);
        const Bytes ring = model::to_ring(t);
        const std::size_t m = ring.size();
        Bytes r(m), l(m);
        for (std::size_t k = 0; k < m; ++k) {
            r[k] = model::pairing(ring[k], ring[(k + 1) % m]);
            l[k] = model::pairing(ring[(k + m - 1) % m], ring[k]);
        }
        ASSERT_EQ(model::rotate_right2(t), model::from_ring(r)) << n;
        ASSERT_EQ(model::rotate_left2(t), model::from_ring(l)) << n;
        ASSERT_EQ(model::rotate_left2(model::rotate_right2(t)), t) << n;
    }
    EXPECT_EQ(model::rotate_right2(ABCD_AFTER_SUBSTITUTION), ABCD_AFTER_PASS_1);
}

// --------------------------------------------------------------- keystream

TEST(ModelKeystream, WorkedExampleByHand) {
    const auto t = worked_tables();
    EXPECT_EQ(model::keystream(1, t, 7), (Bytes{14, 9, 3, 7, 1, 5, 11}));
    EXPECT_EQ(model::keystream_pass(bytes("abcd"), t), ABCD_AFTER_KEYSTREAM);
}

TEST(ModelKeystream, StreamProperties) {
    std::mt19937_64 gen(9);
    for (int i = 0; i < 500; ++i) {
        const auto t = model::tables_from_digits(model::remainder_digits(model::key_used(gen() & (TWO_40 - 1))));
        for (std::uint8_t a = 0; a < 16; ++a) {
            const Bytes s = model::keystream(a, t, 40);
            ASSERT_NE(s[0], 0);
            ASSERT_EQ(s[0], t.forward[a] ^ t.forward[t.forward[a]]);
            const std::set<std::uint8_t> window(s.begin() + 3, s.begin() + 19);
            ASSERT_EQ(window.size(), 16U);
            for (std::size_t j = 0; j + 16 < s.size(); ++j) ASSERT_EQ(s[j], s[j + 16]);
        }
    }
}

TEST(ModelKeystream, ShortTextsAndSelfInverse) {
    const auto t = worked_tables();
    // n = 1: only high(0) changes, by s0 = 14 for low nibble 1
    EXPECT_EQ(model::keystream_pass(Bytes{0x31}, t), (Bytes{0xD1}));
    // n = 2: high(1), low(1), high(0) take s0, s1, s2 = 14, 9, 3
    EXPECT_EQ(model::keystream_pass(Bytes{0x01, 0x00}, t), (Bytes{0x31, 0xE9}));
    std::mt19937 gen(1);
    for (std::size_t n = 1; n <= 80; ++n) {
        Bytes x = random_bytes(gen, n);
        const Bytes once = model::keystream_pass(x, t);
        ASSERT_EQ(once[0] & 15, x[0] & 15);
        ASSERT_NE(once[n - 1] >> 4, x[n - 1] >> 4);  // s0 is never 0
        ASSERT_EQ(model::keystream_pass(once, t), x);
        // same low(0), same stream: the XOR difference does not depend on the rest
        Bytes y = random_bytes(gen, n);
        y[0] = static_cast<std::uint8_t>((y[0] & 0xF0) | (x[0] & 0x0F));
        const Bytes once_y = model::keystream_pass(y, t);
        for (std::size_t j = 0; j < n; ++j) ASSERT_EQ(once[j] ^ x[j], once_y[j] ^ y[j]);
    }
}

// -------------------------------------------------------------- substitution

TEST(ModelSubstitution, WorkedExampleByHand) {
    const auto t = worked_tables();
    EXPECT_EQ(model::substitute(ABCD_AFTER_KEYSTREAM, t), ABCD_AFTER_SUBSTITUTION);
    EXPECT_EQ(model::unsubstitute(ABCD_AFTER_SUBSTITUTION, t), ABCD_AFTER_KEYSTREAM);
}

TEST(ModelSubstitution, NegativeDifferenceKeepsLowBits) {
    // counting cycle: B[3] = 2 against right neighbour 5 gives -3 -> 13, so 5 ^ 13 = 8;
    // then B[5] = 4 against the restored 8 gives -4 -> 12, 8 ^ 12 = 4.
    const auto t = model::tables_from_digits(Table{});
    EXPECT_EQ(model::unsubstitute(Bytes{0x35}, t), (Bytes{0x84}));
    EXPECT_EQ(model::substitute(Bytes{0x84}, t), (Bytes{0x35}));
}

// ----------------------------------------------------------- whole cipher

TEST(ModelCipher, WorkedExamplePassOne) {
    const auto st = model::encrypt_stages(bytes("abcd"), worked_tables());
    ASSERT_EQ(st.size(), 6U);
    EXPECT_EQ(st[0], bytes("abcd"));
    EXPECT_EQ(st[1], ABCD_AFTER_KEYSTREAM);
    EXPECT_EQ(st[2], ABCD_AFTER_PASS_1);
}

TEST(ModelCipher, RoundTripEveryLengthBothWays) {
    std::mt19937_64 kg(21);
    std::mt19937 gen(22);
    for (std::size_t n = 1; n <= 80; ++n) {
        const auto t = model::tables_from_digits(model::remainder_digits(model::key_used(kg() & (TWO_40 - 1))));
        const Bytes x = random_bytes(gen, n);
        const auto e = model::encrypt_stages(x, t);
        const auto d = model::decrypt_stages(e.back(), t);
        ASSERT_EQ(d.back(), x) << n;
        ASSERT_EQ(d[1], e[4]) << n;  // undoing the last keystream pass
        ASSERT_EQ(d[2], e[1]) << n;  // undoing the three passes
        ASSERT_EQ(e.back().size(), n);
        ASSERT_EQ(model::encrypt(model::decrypt(x, t), t), x) << n;
    }
    // every byte value in every position of an 80-byte text
    const auto t = worked_tables();
    for (unsigned v = 0; v < 256; ++v) {
        Bytes x(80, static_cast<std::uint8_t>(v));
        x[static_cast<std::size_t>(v) % 80] = static_cast<std::uint8_t>(255 - v);
        ASSERT_EQ(model::decrypt(model::encrypt(x, t), t), x) << v;
    }
}

TEST(ModelCipher, WrapAroundsMatter) {
    // a change in the last byte reaches byte 0 through the wrap-around within one pass
    const auto t = worked_tables();
    Bytes a = bytes("abcdefgh");
    Bytes b = a;
    b[7] ^= 0x40;
    EXPECT_NE(model::substitute(a, t)[0], model::substitute(b, t)[0]);
}

// -------------------------------------------------------------- whole run

// Finds the title from pos on and returns the dump line behind it.
std::string dump_after(const std::string& out, const std::string& title, std::size_t& pos) {
    const std::size_t at = out.find(title, pos);
    if (at == std::string::npos) return "<missing " + title + ">";
    const std::size_t start = at + title.size();
    const std::size_t end = out.find('\n', start);
    pos = end + 1;
    return out.substr(start, end + 1 - start);
}

Bytes parse_dump(const std::string& d) {
    Bytes b;
    for (std::size_t i = 1; i + 2 < d.size(); i += 3)
        b.push_back(static_cast<std::uint8_t>(std::stoi(d.substr(i, 2), nullptr, 16)));
    return b;
}

TEST(ModelRun, WorkedExampleTranscriptByHand) {
    const auto o = model::run("0123456789\nabcd\n");
    EXPECT_EQ(o.status, 0);
    const std::string want_start =
        "sizeof b4 4 \n"
        " enter a 10 digit hex password for 40 bit key \n"
        " key entered is 0123456789 \n"
        " key used is   10123456789 \n"
        " build tables \n"
        "  THE REMAINDER TABLE\n"
        " 1 6 9 2 5 8 2 4 0 2 1 0 2 1 0 0\n"
        " THE FORWARD TABLE\n"
        " 2 8 c 6 a e 9 3 7 1 5 b f d 4 0\n"
        " THE BACKWARD TABLE\n"
        " 4 d f b 5 1 7 3 9 e a 6 c 8 2 0\n"
        "Enter a line to be encrypted with key \n"
        " i= 4\n"
        " string is 4 \"abcd\"\n"
        "a|b|c|d|\n"
        "|61|62|63|64|\n"
        " before Morv |61|62|63|64|\n"
        " after  Morv |d1|77|54|8d|\n"
        "after pass 1|e6|ca|07|a0|\n"
        "after pass 2|";
    EXPECT_EQ(o.out.substr(0, want_start.size()), want_start);
    const std::string want_end =
        " after  Morv |61|62|63|64|\n"
        "  decrypted |61|62|63|64|\n"
        " string is 4 \"abcd\" \n";
    ASSERT_GE(o.out.size(), want_end.size());
    EXPECT_EQ(o.out.substr(o.out.size() - want_end.size()), want_end);
}

void expect_dump_relations(const std::string& input) {
    const auto o = model::run(input);
    ASSERT_EQ(o.status, 0) << input;
    const std::string& out = o.out;
    std::size_t pos = out.find("Enter a line to be encrypted with key \n");
    ASSERT_NE(pos, std::string::npos);
    const std::size_t n_at = out.find(" i= ", pos) + 4;
    const std::string n = out.substr(n_at, out.find('\n', n_at) - n_at);
    // phase 4: string line, char dump, hex dump
    const std::size_t str_at = out.find(" string is " + n + " \"", pos);
    ASSERT_NE(str_at, std::string::npos);
    std::size_t p = out.find(" before Morv ", str_at);
    const std::size_t hex_start = out.rfind('\n', p - 2) + 1;
    const std::string phase4_hex = out.substr(hex_start, p - hex_start);
    const Bytes line = parse_dump(phase4_hex);
    ASSERT_EQ(std::to_string(line.size()), n);
    EXPECT_EQ(out.substr(hex_start - model::dump_chars(line).size(), model::dump_chars(line).size()),
              model::dump_chars(line));

    std::size_t q = str_at;
    const std::string b1 = dump_after(out, " before Morv ", q);
    const std::string a1 = dump_after(out, " after  Morv ", q);
    const std::string p1 = dump_after(out, "after pass 1", q);
    const std::string p2 = dump_after(out, "after pass 2", q);
    const std::string p3 = dump_after(out, "after pass 3", q);
    const std::string b2 = dump_after(out, " before Morv ", q);
    const std::string a2 = dump_after(out, " after  Morv ", q);
    const std::string enc = dump_after(out, "  encrypted ", q);
    const Bytes e = parse_dump(enc);
    std::string enc_str;
    for (std::uint8_t c : e) {
        if (c == 0) break;
        enc_str.push_back(static_cast<char>(c));
    }
    const std::string enc_line = " string is " + n + " \"" + enc_str + "\" \n";
    ASSERT_EQ(out.substr(q, enc_line.size()), enc_line);
    q += enc_line.size();
    const std::string db1 = dump_after(out, " before Morv ", q);
    const std::string da1 = dump_after(out, " after  Morv ", q);
    const std::string db2 = dump_after(out, " before Morv ", q);
    const std::string da2 = dump_after(out, " after  Morv ", q);
    const std::string dec = dump_after(out, "  decrypted ", q);

    EXPECT_EQ(b1, phase4_hex);
    EXPECT_EQ(b2, p3);
    EXPECT_EQ(enc, a2);
    EXPECT_EQ(db1, enc);
    EXPECT_EQ(da1, p3);
    EXPECT_EQ(db2, a1);
    EXPECT_EQ(da2, phase4_hex);
    EXPECT_EQ(dec, phase4_hex);
    EXPECT_NE(a1, b1);  // s0 is never 0: high(n-1) always changes
    EXPECT_NE(p1, a1);
    EXPECT_NE(p2, p1);
    std::string dec_str;
    for (std::uint8_t c : line) {
        if (c == 0) break;
        dec_str.push_back(static_cast<char>(c));
    }
    EXPECT_EQ(out.substr(q), " string is " + n + " \"" + dec_str + "\" \n");
}

TEST(ModelRun, DumpRelationsHold) {
    std::string with_zero = "0x5a5a5a5a5a\nab";
    with_zero.push_back('\0');
    with_zero += "cd\n";
    const std::vector<std::string> inputs{
        "0123456789\nabcd\n",
        "183BBBABFF\nThe quick brown fox jumps over the lazy dog\n",
        "-1\n" + std::string(80, '~') + "\n",
        with_zero,
        "ffffffffff\n\xff\x80\x81 high bytes \xfe\n",
    };
    for (const auto& in : inputs) expect_dump_relations(in);
}

TEST(ModelRun, KeyLines) {
    struct Case { std::string input; std::string entered, used; };
    const std::vector<Case> cases{
        {"FFFFFFFFFF\nabcd\n", "FFFFFFFFFF", "0FFFFFFFFFF"},
        {"0\nabcd\n", "0000000000", "10000000000"},
        {"g123\n", "0000000000", "10000000000"},
        {"183bbbabff\nabcd\n", "183BBBABFF", "0183BBBABFF"},
        {"183bbbabfe\nabcd\n", "183BBBABFE", "1183BBBABFE"},
        {"-1\nabcd\n", "FFFFFFFFFF", "0FFFFFFFFFF"},
        {"abcdef0123456789\nabcd\n", "0123456789", "10123456789"},
        {"77aabbccddee\nabcd\n", "AABBCCDDEE", "0AABBCCDDEE"},
        {"", "0000000000", "10000000000"},
    };
    for (const auto& c : cases) {
        const auto o = model::run(c.input);
        EXPECT_NE(o.out.find(" key entered is " + c.entered + " \n key used is   " + c.used + " \n"),
                  std::string::npos)
            << c.input;
    }
}

TEST(ModelRun, InputVariantsGiveTheSameRun) {
    const std::string base = model::run("0123456789\nabcd\n").out;
    const std::vector<std::string> same{
        "0123456789\r\nabcd\r\n",
        "0123456789\nabcd",
        "\n\n  \t0123456789\n\n\r\n\nabcd\n",
        "0x0123456789 anything at all here\nabcd\nmore lines\n",
        "0123456789\nabcd\nnot read\n",
    };
    for (const auto& in : same) {
        const auto o = model::run(in);
        EXPECT_EQ(o.status, 0);
        EXPECT_EQ(o.out, base) << in;
    }
}

TEST(ModelRun, KeyNotTakenLeavesTheLineToEncrypt) {
    const auto o = model::run("g123\n");
    EXPECT_EQ(o.status, 0);
    EXPECT_NE(o.out.find(" i= 4\n string is 4 \"g123\"\ng|1|2|3|\n|67|31|32|33|\n"), std::string::npos);
}

TEST(ModelRun, LoneCarriageReturnBelongsToTheLine) {
    const auto o = model::run("1\nab\rc\n");
    EXPECT_NE(o.out.find(" i= 4\n string is 4 \"ab\rc\"\na|b|\r|c|\n|61|62|0d|63|\n"), std::string::npos);
}

TEST(ModelRun, LongLineIsCut) {
    const std::string line(100, 'm');
    const auto o = model::run("1\n" + line + "\n");
    EXPECT_EQ(o.status, 0);
    EXPECT_NE(o.out.find(" i= 80\n string is 80 \"" + std::string(80, 'm') + "\"\n"), std::string::npos);
}

TEST(ModelRun, ZeroByteCutsOnlyTheStringLine) {
    const auto o = model::run(std::string("1\nab\0cd\n", 8));
    EXPECT_NE(o.out.find(std::string(" i= 5\n string is 5 \"ab\"\na|b|\0|c|d|\n|61|62|00|63|64|\n", 40)),
              std::string::npos);
    EXPECT_NE(o.out.find("  decrypted |61|62|00|63|64|\n string is 5 \"ab\" \n"), std::string::npos);
}

TEST(ModelRun, ShortLinesAreRefused) {
    const std::string tail = " this method for 4 or more characters only \n";
    struct Case { std::string input; std::string phase4; };
    const std::vector<Case> cases{
        {"1\nx\n", " i= 1\n string is 1 \"x\"\nx|\n|78|\n"},
        {"1\nxy\n", " i= 2\n string is 2 \"xy\"\nx|y|\n|78|79|\n"},
        {"1\nxyz\r\n", " i= 3\n string is 3 \"xyz\"\nx|y|z|\n|78|79|7a|\n"},
        {"1\n", " i= 0\n string is 0 \"\"\n\n|\n"},
        {"1\n\n\r\n", " i= 0\n string is 0 \"\"\n\n|\n"},
        {"", " i= 0\n string is 0 \"\"\n\n|\n"},
    };
    for (const auto& c : cases) {
        const auto o = model::run(c.input);
        EXPECT_EQ(o.status, 1) << c.input;
        const std::string want = "Enter a line to be encrypted with key \n" + c.phase4 + tail;
        ASSERT_GE(o.out.size(), want.size());
        EXPECT_EQ(o.out.substr(o.out.size() - want.size()), want) << c.input;
    }
}

// ------------------------------------------------------------ known answers

using testsupport::slurp;

TEST(ModelKnown, FilesAreConsistentWithTheirCases) {
    const std::string dir = NIBRING_MODEL_KNOWN_DIR;
    struct Case { const char* name; int status; };
    for (const Case c : {Case{"abcd", 0}, Case{"high_bytes", 0}, Case{"refused", 1}, Case{"zero_first", 0}}) {
        const std::string in = slurp(dir + "/" + c.name + ".in");
        const std::string out = slurp(dir + "/" + c.name + ".out");
        const std::string status = slurp(dir + "/" + c.name + ".status");
        ASSERT_FALSE(in.empty()) << c.name;
        EXPECT_EQ(std::stoi(status), c.status) << c.name;
        const auto o = model::run(in);
        EXPECT_EQ(o.out, out) << c.name;
        EXPECT_EQ(o.status, c.status) << c.name;
        if (c.status == 0) expect_dump_relations(in);
    }
    // the zero-first case shows empty quotes for the encrypted string
    const std::string z = slurp(dir + "/zero_first.out");
    const std::size_t n_at = z.find(" i= ") + 4;
    const std::string n = z.substr(n_at, z.find('\n', n_at) - n_at);
    const std::size_t enc = z.find("  encrypted |00|");
    ASSERT_NE(enc, std::string::npos);
    const std::size_t next = z.find('\n', enc) + 1;
    EXPECT_EQ(z.substr(next, 16 + n.size()), " string is " + n + " \"\" \n");
    // the high-byte case: a 0x key and 20 bytes with some at 0x80 and above
    const std::string h = slurp(dir + "/high_bytes.in");
    EXPECT_EQ(h.substr(0, 2), "0x");
    EXPECT_NE(slurp(dir + "/high_bytes.out").find(" i= 20\n"), std::string::npos);
}

}  // namespace
