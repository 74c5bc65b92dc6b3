// The key schedule: the mixed-radix digits of the key used and the cycle they
// select.
#include "console/console.hpp"
#include "runner.hpp"
#include "schedule/schedule.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <set>
#include <vector>

namespace {

constexpr std::int64_t FACTORIAL_15 = 1307674368000;
constexpr std::int64_t HALF = FACTORIAL_15 / 2;
constexpr std::int64_t LARGEST_USED = nibring::KEY_WINDOW_FLOOR + (std::int64_t{1} << 40) - 1;

// Weight of digit i: 15! / (15 - i)!.
std::int64_t weight(int i) {
    std::int64_t w = 1;
    for (int d = 15; d > 15 - i; --d) {
        w *= d;
    }
    return w;
}

nibring::table split(std::int64_t key_used) {
    nibring::key = key_used;
    nibring::split_key();
    EXPECT_EQ(nibring::key, 0) << "the key is divided down to zero";
    return nibring::remainder_table;
}

std::int64_t recombine(const nibring::table& r) {
    std::int64_t sum = 0;
    for (int i = 0; i < 14; ++i) {
        sum += static_cast<std::int64_t>(r[static_cast<std::size_t>(i)]) * weight(i);
    }
    return sum;
}

void expect_digits_in_range(const nibring::table& r) {
    for (int i = 0; i < 14; ++i) {
        EXPECT_LE(r[static_cast<std::size_t>(i)], static_cast<std::uint32_t>(14 - i)) << "digit " << i;
    }
    EXPECT_EQ(r[14], 0U);
    EXPECT_EQ(r[15], 0U);
}

struct digits_case {
    std::int64_t key_used;
    nibring::table digits;
    const char* why;
};

// 15!/2 is the weight of digit 13 alone; one less is every digit at its
// largest, as in any mixed radix.
const digits_case digits_cases[] = {
    {0, {}, "zero"},
    {1, {1}, "one"},
    {14, {14}, "largest first digit"},
    {15, {0, 1}, "first carry"},
    {210, {0, 0, 1}, "weight of digit 2 is 15 * 14"},
    {HALF, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}, "15!/2"},
    {HALF - 1, {14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 0}, "just below 15!/2"},
    {FACTORIAL_15 - 1, {14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1}, "15! - 1"},
};

TEST(SplitKey, KnownDigits) {
    for (const digits_case& row : digits_cases) {
        SCOPED_TRACE(row.why);
        EXPECT_EQ(split(row.key_used), row.digits);
    }
}

TEST(SplitKey, DigitsRecombineToTheKeyUsed) {
    std::vector<std::int64_t> keys = {nibring::KEY_WINDOW_FLOOR, LARGEST_USED, HALF - 1, HALF};
    const std::uint32_t seed = 20261222;
    std::mt19937_64 random(seed);
    std::uniform_int_distribution<std::int64_t> in_window(nibring::KEY_WINDOW_FLOOR, LARGEST_USED);
    for (int i = 0; i < 2000; ++i) {
        keys.push_back(in_window(random));
    }
    std::set<nibring::table> seen;
    for (const std::int64_t k : keys) {
        SCOPED_TRACE(testing::Message() << "key used " << k << ", seed " << seed);
        const nibring::table r = split(k);
        expect_digits_in_range(r);
        EXPECT_EQ(recombine(r), k);
        seen.insert(r);
    }
    std::set<std::int64_t> distinct(keys.begin(), keys.end());
    EXPECT_EQ(seen.size(), distinct.size()) << "two keys used never share a remainder table";
    EXPECT_EQ(split(HALF - 1)[13], 0U);
    EXPECT_EQ(split(HALF)[13], 1U);
}

// The construction told as a list: the entry at position r joins the cycle,
// the list's first entry takes its place, and the first position is dropped.
std::vector<std::uint32_t> cycle_by_list(const nibring::table& r) {
    std::vector<std::uint32_t> candidates;
    for (std::uint32_t v = 1; v <= 15; ++v) {
        candidates.push_back(v);
    }
    std::vector<std::uint32_t> cycle = {0};
    for (int i = 0; i < 14; ++i) {
        const std::size_t pick = r[static_cast<std::size_t>(i)] % candidates.size();
        cycle.push_back(candidates[pick]);
        candidates[pick] = candidates.front();
        candidates.erase(candidates.begin());
    }
    cycle.push_back(candidates.front());
    return cycle;
}

struct built {
    nibring::table r, f, b;
    int status;
    std::string out;
};

built build(nibring::table r) {
    built t{r, {}, {}, -1, {}};
    testsupport::memory_run m;
    t.status = nibring::build_tables(m.context, t.r, t.f, t.b).code;
    t.out = m.out();
    return t;
}

void expect_one_cycle_and_inverse(const built& t, const std::vector<std::uint32_t>& cycle) {
    EXPECT_EQ(t.status, 0) << "no check may fail";
    EXPECT_EQ(t.out, "") << "build_tables prints nothing when it succeeds";
    for (std::size_t i = 0; i < 16; ++i) {
        EXPECT_EQ(t.f[cycle[i]], cycle[(i + 1) % 16]) << "successor of " << cycle[i];
        EXPECT_EQ(t.b[cycle[(i + 1) % 16]], cycle[i]) << "predecessor of " << cycle[(i + 1) % 16];
    }
    for (std::uint32_t x = 0; x < 16; ++x) {
        EXPECT_EQ(t.b[t.f[x]], x);
        EXPECT_EQ(t.f[t.b[x]], x);
    }
}

TEST(BuildTables, AllZeroDigitsGiveTheIdentityCycle) {
    const built t = build({});
    std::vector<std::uint32_t> cycle;
    for (std::uint32_t v = 0; v < 16; ++v) {
        cycle.push_back(v);
    }
    expect_one_cycle_and_inverse(t, cycle);
    EXPECT_EQ(t.b[0], 15U);
}

TEST(BuildTables, DigitsAtTheirMaxima) {
    const built t = build({14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1});
    expect_one_cycle_and_inverse(t, {0, 15, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14});
}

// Digits at or above their radix are reduced modulo the pool size, and the
// reduced digit replaces the entry; the last two entries are left alone.
TEST(BuildTables, DigitsAboveTheirRadixAreReducedInPlace) {
    const std::uint32_t fills[] = {15, 16, 255, 0x80000000U, 0xFFFFFFFFU};
    for (const std::uint32_t fill : fills) {
        SCOPED_TRACE(testing::Message() << "every digit " << fill);
        nibring::table r;
        r.fill(fill);
        const built t = build(r);
        nibring::table reduced = r;
        for (std::uint32_t pool = 15; pool >= 2; --pool) {
            reduced[15 - pool] = fill % pool;
        }
        EXPECT_EQ(t.r, reduced);
        expect_one_cycle_and_inverse(t, cycle_by_list(reduced));
    }
}

TEST(BuildTables, EveryKeyUsedGivesItsOwnSingleCycle) {
    const std::uint32_t seed = 7;
    std::mt19937_64 random(seed);
    std::uniform_int_distribution<std::int64_t> in_window(nibring::KEY_WINDOW_FLOOR, LARGEST_USED);
    std::set<nibring::table> cycles;
    const int keys = 3000;
    for (int i = 0; i < keys; ++i) {
        const std::int64_t k = i == 0 ? nibring::KEY_WINDOW_FLOOR : i == 1 ? LARGEST_USED : in_window(random);
        SCOPED_TRACE(testing::Message() << "key used " << k << ", seed " << seed);
        const nibring::table digits = split(k);
        const built t = build(digits);
        EXPECT_EQ(t.r, digits) << "a key used's digits are already reduced";
        expect_one_cycle_and_inverse(t, cycle_by_list(digits));
        EXPECT_EQ(t.f[0], digits[0] + 1);
        for (std::uint32_t x = 0; x < 16; ++x) {
            EXPECT_NE(t.f[x], x) << "no fixed point";
        }
        cycles.insert(t.f);
    }
    EXPECT_EQ(cycles.size(), static_cast<std::size_t>(keys)) << "each key used its own cycle";
}

// Phases 2 and 3 as the console shows them for the key used 15!/2 =
// 653837184000 = 0x983BBBAC00, inside the window: only digit 13 is 1, so the
// first thirteen draws take 1..13 in order and the last draw from {14, 15}
// takes position 1, giving the cycle 0, 1, ..., 13, 15, 14.
TEST(BuildTables, PhasesTwoAndThreeOnTheConsole) {
    const testsupport::Outcome run = testsupport::run_in_process("983BBBAC00\n");
    const std::string expected = " key used is   0983BBBAC00 \n"
                                 " build tables \n"
                                 "  THE REMAINDER TABLE\n"
                                 " 0 0 0 0 0 0 0 0 0 0 0 0 0 1 0 0\n"
                                 " THE FORWARD TABLE\n"
                                 " 1 2 3 4 5 6 7 8 9 a b c d f e 0\n"
                                 " THE BACKWARD TABLE\n"
                                 " e f d c b a 9 8 7 6 5 4 3 2 1 0\n";
    const std::size_t at = run.out.find(" key used is");
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(run.out.substr(at, expected.size()), expected);
}

// The cycle check on tables that no draw can make: each is refused with the
// message of the first fault the walk from 0 meets, and a true cycle passes.
struct cycle_case {
    nibring::table f;
    int status;
    const char* printed;
    const char* why;
};

const cycle_case cycle_cases[] = {
    {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 0}, 0, "", "one cycle through all sixteen"},
    {{1, 0, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 2}, 1, " table build FAILURE \n",
     "0 -> 1 -> 0: back at 0 after two steps"},
    {{0, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 1}, 1, " table build FAILURE \n",
     "0 is its own successor"},
    {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 0, 15}, 1, " table build FAILURE \n",
     "a cycle of fifteen, 15 left out"},
    {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 15}, 1, " table BUILD FAILURE\n",
     "the walk ends in 15 -> 15 and never comes back"},
    {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 1}, 1, " table BUILD FAILURE\n",
     "the walk runs into the loop 1 .. 15 and never comes back to 0"},
};

TEST(CycleCheck, RefusesBrokenCyclesWithTheirMessage) {
    for (const cycle_case& row : cycle_cases) {
        SCOPED_TRACE(row.why);
        testsupport::memory_run m;
        nibring::table b{};
        EXPECT_EQ(nibring::check_cycle(m.context, row.f, b).code, row.status);
        EXPECT_EQ(m.out(), row.printed);
        if (row.status == 0) {
            for (std::uint32_t x = 0; x < 16; ++x) {
                EXPECT_EQ(b[row.f[x]], x) << "the backward table inverts the cycle";
            }
        }
    }
}

// A silent context prints nothing, and the check still refuses.
TEST(CycleCheck, ASilentContextStillRefuses) {
    nibring::run_context silent = nibring::silent_context();
    nibring::table b{};
    EXPECT_EQ(nibring::check_cycle(silent, cycle_cases[1].f, b).code, 1);
}

} // namespace
