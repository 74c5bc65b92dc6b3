// The handout's worked values, taken from the program, held to the
// independent model and to the rules that the handout states.
#include "files.hpp"
#include "handout_text.hpp"
#include "handout_values.hpp"
#include "model.hpp"
#include "runner.hpp"
#include "worksheet.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

using handout::bytes;
using handout::worked_run;
using nibring::stage;

std::string hex(const bytes& b) {
    return testsupport::hex(std::string(b.begin(), b.end()));
}

struct handout_case {
    const char* key_line;
    const char* line;
};

// The handout's own run, the README's, and lines long enough to wrap the
// keystream; the keys lie below the window floor and above it.
const handout_case cases[] = {
    {"0123456789", "abcd"},
    {"aaaaaaaaaa", "abcd"},
    {"0123456789", "aaaaaaaaaaaaaaaaaaaaaaaa"},
    {"ffffffffff", "Hello, world! \x01\x7f\x80\xff"},
};

class Handout : public testing::TestWithParam<handout_case> {
  protected:
    void SetUp() override {
        run = handout::work_out(GetParam().key_line, GetParam().line);
        const model::Outcome m = model::run(run.input);
        expected_out = m.out;
        expected_status = m.status;
        used = model::key_used(model::key_entered(std::stoull(GetParam().key_line, nullptr, 16)));
        digits = model::remainder_digits(used);
        tables = model::tables_from_digits(digits);
    }
    worked_run run;
    std::string expected_out;
    int expected_status = -1;
    std::int64_t used = 0;
    std::array<std::uint32_t, 16> digits{};
    model::Tables tables{};
};

TEST_P(Handout, RunAndScheduleAreTheModels) {
    EXPECT_EQ(testsupport::hex(run.out), testsupport::hex(expected_out));
    EXPECT_EQ(run.status, expected_status);
    EXPECT_EQ(run.used, used);
    EXPECT_EQ(run.remainder, digits);
    EXPECT_EQ(run.forward, tables.forward);
    EXPECT_EQ(run.backward, tables.backward);
}

// Draw j picks c(j+1) of the model's cycle, the pool holds exactly the values
// not yet placed, and the next pool is this one with its first entry moved
// into the chosen place and then dropped.
TEST_P(Handout, PoolDrawsFollowTheRule) {
    ASSERT_EQ(run.pool.size(), 14U);
    std::set<unsigned> placed;
    std::uint32_t c = 0;
    for (std::size_t j = 0; j < run.pool.size(); ++j) {
        SCOPED_TRACE("draw " + std::to_string(j + 1));
        const handout::pool_step& s = run.pool[j];
        c = tables.forward[c];
        EXPECT_EQ(s.size, 15 - j);
        EXPECT_EQ(s.chosen, c);
        std::set<unsigned> remaining;
        for (unsigned x = 1; x < 16; ++x) {
            if (placed.count(x) == 0) {
                remaining.insert(x);
            }
        }
        EXPECT_EQ(std::set<unsigned>(s.pool.begin(), s.pool.end()), remaining);
        if (j + 1 < run.pool.size()) {
            std::vector<unsigned> next = s.pool;
            next[s.digit % s.size] = next[0];
            next.erase(next.begin());
            EXPECT_EQ(run.pool[j + 1].pool, next);
        }
        placed.insert(c);
    }
    EXPECT_EQ(run.last, tables.forward[c]);
    EXPECT_EQ(tables.forward[run.last], 0U);
}

TEST_P(Handout, StagesAreTheModels) {
    const std::vector<std::vector<std::uint8_t>> enc = model::encrypt_stages(run.line, tables);
    // The model's decryption shows its inverse passes only together; each one
    // is its left rotation and the undoing of the substitution.
    const std::vector<std::vector<std::uint8_t>> shown =
        model::decrypt_stages(run.encrypted, tables);
    ASSERT_EQ(shown.size(), 4U);
    std::vector<std::vector<std::uint8_t>> dec = {shown[0], shown[1]};
    for (int p = 0; p < 3; ++p) {
        dec.push_back(model::unsubstitute(model::rotate_left2(dec.back()), tables));
    }
    EXPECT_EQ(hex(dec.back()), hex(shown[2]));
    dec.push_back(shown[3]);
    const stage order[] = {stage::keystream_in, stage::keystream_out, stage::pass_done,
                           stage::pass_done,    stage::pass_done,     stage::keystream_in,
                           stage::keystream_out};
    const stage inverse_order[] = {stage::keystream_in,      stage::keystream_out,
                                   stage::inverse_pass_done, stage::inverse_pass_done,
                                   stage::inverse_pass_done, stage::keystream_in,
                                   stage::keystream_out};
    // Model states for each report: the sixth report repeats the fifth state.
    const std::size_t state_of[] = {0, 1, 2, 3, 4, 4, 5};
    ASSERT_EQ(run.encryption.size(), 7U);
    ASSERT_EQ(run.decryption.size(), 7U);
    ASSERT_EQ(enc.size(), 6U);
    ASSERT_EQ(dec.size(), 6U);
    for (std::size_t i = 0; i < 7; ++i) {
        SCOPED_TRACE("report " + std::to_string(i));
        EXPECT_EQ(run.encryption[i].at, order[i]);
        EXPECT_EQ(hex(run.encryption[i].text), hex(enc[state_of[i]]));
        EXPECT_EQ(run.decryption[i].at, inverse_order[i]);
        EXPECT_EQ(hex(run.decryption[i].text), hex(dec[state_of[i]]));
    }
    EXPECT_EQ(hex(run.decrypted), hex(run.line));
}

// Every reported step obeys the formula that the handout works by hand, with
// the model's tables.
TEST_P(Handout, StepsObeyTheHandoutsFormulas) {
    const std::size_t n = run.line.size();
    ASSERT_EQ(run.steps.size(), 2 * 3 * 2 * n);
    for (const nibring::substitution_step& s : run.steps) {
        SCOPED_TRACE((s.inverse ? "inverse pass " : "pass ") + std::to_string(s.pass) +
                     ", position " + std::to_string(s.position));
        if (s.inverse) {
            EXPECT_EQ(s.index, static_cast<unsigned>(s.in));
            const unsigned diff = (tables.backward[s.index] - static_cast<unsigned>(s.right)) & 15U;
            EXPECT_EQ(static_cast<unsigned>(s.out), (static_cast<unsigned>(s.left) ^ diff) & 15U);
        } else {
            EXPECT_EQ(s.index,
                      (static_cast<unsigned>(s.right) + static_cast<unsigned>(s.left ^ s.in)) %
                          16U);
            EXPECT_EQ(static_cast<unsigned>(s.out), tables.forward[s.index]);
        }
    }
    const std::vector<std::uint8_t> after_keystream = model::encrypt_stages(run.line, tables)[1];
    EXPECT_EQ(hex(run.substituted_1), hex(model::substitute(after_keystream, tables)));
    EXPECT_EQ(hex(run.rotated_1), hex(model::rotate_right2(run.substituted_1)));
}

TEST_P(Handout, KeystreamIsTheModels) {
    const auto a = static_cast<std::uint8_t>(run.line[0] & 15U);
    const int count = static_cast<int>(2 * run.line.size() - 1);
    const std::vector<std::uint8_t> expected =
        model::keystream(a, tables, static_cast<std::size_t>(count));
    const std::vector<int> got = handout::keystream_of(a, count);
    ASSERT_EQ(got.size(), expected.size());
    for (std::size_t j = 0; j < got.size(); ++j) {
        EXPECT_EQ(got[j], expected[j]) << "s" << j;
    }
}

INSTANTIATE_TEST_SUITE_P(Runs, Handout, testing::ValuesIn(cases));

// The figures that the issue reported for the key 0123456789: read as an
// ordinary Lehmer code the digits give 4 where the program has 6.
TEST(HandoutText, LehmerReadingPartsFromThePoolAsReported) {
    const std::map<std::string, std::string> v = handout::placeholders();
    EXPECT_EQ(v.at("lehmer_program"), "6");
    EXPECT_EQ(v.at("lehmer_pick"), "4");
    EXPECT_EQ(v.at("used"), "10123456789");
    EXPECT_EQ(v.at("remainder_line"), " 1 6 9 2 5 8 2 4 0 2 1 0 2 1 0 0");
}

TEST(HandoutText, TemplateNamesAreChecked) {
    const std::map<std::string, std::string> v = {{"a", "1"}, {"b", "2"}};
    EXPECT_EQ(handout::fill("x{{a}}y{{b}}z", v), "x1y2z");
    EXPECT_THROW(handout::fill("{{a}}{{c}}{{b}}", v), std::runtime_error);
    EXPECT_THROW(handout::fill("{{a}}", v), std::runtime_error);
    EXPECT_THROW(handout::fill("{{a}}{{b", v), std::runtime_error);
}

} // namespace

namespace {

// The manual page repeats two of the handout's values; they must be the
// program's too.
TEST(HandoutText, ManualPageQuotesTheProgram) {
    const std::string page = testsupport::slurp(NIBRING_MANUAL_PAGE);
    ASSERT_FALSE(page.empty()) << NIBRING_MANUAL_PAGE;
    const std::map<std::string, std::string> v = handout::placeholders();
    EXPECT_NE(page.find("the pool\n" + v.at("lehmer_pool") + ", which is " +
                        v.at("lehmer_program") +
                        "; the values left in increasing order\nwould give " + v.at("lehmer_pick")),
              std::string::npos);
    EXPECT_NE(page.find("\n" + v.at("secret_note") + "\n"), std::string::npos);
}

} // namespace

namespace {

// The handout's table of the key-line rule: each row's key entered, key used
// and line to encrypt are the model's for that key line followed by abcd.
TEST(HandoutText, KeyLineRuleTableIsTheModels) {
    const std::string table = handout::placeholders().at("rule_table");
    for (const char* key : {"secret", "decade", "g123"}) {
        const std::string input = model::text_mode(std::string(key) + "\nabcd\n");
        std::size_t pos = 0;
        const std::uint64_t entered = model::key_entered(model::read_key(input, pos));
        const std::vector<std::uint8_t> line = model::read_line(input, pos);
        char row[160];
        std::snprintf(row, sizeof row, "| `%s` | `%010llX` | `%011llX` | `%s` |", key,
                      static_cast<unsigned long long>(entered),
                      static_cast<unsigned long long>(model::key_used(entered)),
                      std::string(line.begin(), line.end()).c_str());
        EXPECT_NE(table.find(row), std::string::npos) << "no row " << row << " in\n" << table;
    }
    // Only the lines that take no digit get the note.
    EXPECT_NE(table.find("`decade` | `0000DECADE` | `10000DECADE` | `abcd` | none"),
              std::string::npos)
        << table;
    EXPECT_NE(table.find("`secret` | one line |"), std::string::npos) << table;
    EXPECT_NE(table.find("`g123` | one line |"), std::string::npos) << table;
}

} // namespace

namespace {

// The minutes a worksheet prints for a section, read off the sheet itself.
int sheet_minutes(const std::string& sheet, int section) {
    const std::string mark = "data-g=\"time." + std::to_string(section) + "\">";
    const std::size_t at = sheet.find(mark);
    return at == std::string::npos ? -1 : std::stoi(sheet.substr(at + mark.size()));
}

// The 90-minute plan follows a worksheet for a line of 8 characters: each
// group of sections takes the minutes the sheet prints for it, from minute 10.
TEST(HandoutText, PlanMatchesTheWorksheetsMinutes) {
    const std::string sheet =
        worksheet::render_document(worksheet::work_out("0123456789", "abcdefgh"), false);
    const std::string plan = handout::placeholders().at("plan_table");
    const int groups[][2] = {{1, 3}, {4, 5}, {6, 7}, {8, 9}};
    int at = 10;
    for (const auto& group : groups) {
        int minutes = 0;
        for (int s = group[0]; s <= group[1]; ++s) {
            ASSERT_GT(sheet_minutes(sheet, s), 0) << "section " << s;
            minutes += sheet_minutes(sheet, s);
        }
        const std::string row =
            "| " + std::to_string(at) + "–" + std::to_string(at + minutes) + " |";
        EXPECT_NE(plan.find(row), std::string::npos) << "no row " << row << " in\n" << plan;
        at += minutes;
    }
    EXPECT_LE(at, 80) << "the core leaves ten minutes to check with nibring";
    EXPECT_NE(plan.find("| " + std::to_string(at) + "–80 | check each section with `nibring`"),
              std::string::npos)
        << plan;
}

} // namespace
