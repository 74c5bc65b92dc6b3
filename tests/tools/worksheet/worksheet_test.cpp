// The worksheet tool: the worksheet holds no answer, the answer sheet holds
// what the program prints (judged by the independent model), a class set is
// distinct, reproducible and complete, the documents are well-formed, and the
// command line refuses what it cannot do in one line naming the program.
#include "worksheet.hpp"

#include "files.hpp"
#include "model.hpp"
#include "run_cases.hpp"
#include "runner.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <linux/fs.h>
#include <map>
#include <set>
#include <string>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

const std::string BINARY = NIBRING_WORKSHEET_BINARY;

// What a reader sees: tags become blanks, entities their characters, and runs
// of white space one blank.
std::string visible_text(const std::string& html) {
    std::string raw;
    bool in_tag = false;
    for (char c : html) {
        if (c == '<') {
            in_tag = true;
            raw += ' ';
        } else if (c == '>') {
            in_tag = false;
        } else if (!in_tag) {
            raw += c;
        }
    }
    const std::pair<const char*, const char*> entities[] = {
        {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&amp;", "&"}};
    for (const auto& [from, to] : entities) {
        for (std::size_t at = raw.find(from); at != std::string::npos; at = raw.find(from, at)) {
            raw.replace(at, std::string(from).size(), to);
            at += std::string(to).size();
        }
    }
    std::string out;
    for (char c : raw) {
        const bool space = c == ' ' || c == '\n' || c == '\t';
        if (!space) {
            out += c;
        } else if (!out.empty() && out.back() != ' ') {
            out += ' ';
        }
    }
    return out;
}

std::string without_newlines(std::string text) {
    std::erase(text, '\n');
    return text;
}

// The values the model says the program prints for a key line and a line.
struct expected {
    std::string key_used;  // eleven hex digits
    std::string digits;    // the remainder line
    std::string forward;   // the forward cycle line
    std::string backward;  // the backward cycle line
    std::string stream;    // the first keystream values, "j position s(j)" rows
    std::string encrypted; // the dump of the encrypted bytes
    std::string line;      // what the run encrypts
};

expected model_of(const std::string& key_line, const std::string& text_line) {
    const std::string input = model::text_mode(key_line + "\n" + text_line + "\n");
    std::size_t pos = 0;
    const std::uint64_t read = model::read_key(input, pos);
    const std::int64_t used = model::key_used(model::key_entered(read));
    const auto digits = model::remainder_digits(used);
    const model::Tables t = model::tables_from_digits(digits);
    const std::vector<std::uint8_t> line = model::read_line(input, pos);

    expected e;
    char hex[16];
    std::snprintf(hex, sizeof hex, "%011llX", static_cast<unsigned long long>(used));
    e.key_used = hex;
    e.digits = without_newlines(model::print_table(digits));
    e.forward = without_newlines(model::print_cycle(t.forward));
    e.backward = without_newlines(model::print_cycle(t.backward));
    const std::size_t n = line.size();
    // The first 16 stream values as the keystream table's s(j) row shows them.
    const std::size_t count = std::min<std::size_t>(16, 2 * n - 1);
    const auto s = model::keystream(line[0] & 15U, t, count);
    e.stream = "s(j) (hex)";
    for (std::size_t j = 0; j < count; ++j) {
        char value[8];
        std::snprintf(value, sizeof value, " %x", static_cast<unsigned>(s[j]));
        e.stream += value;
    }
    e.encrypted = without_newlines(model::dump_hex(model::encrypt_stages(line, t).back()));
    e.line.assign(line.begin(), line.end());
    return e;
}

// The bytes of a dump, as a worksheet would show them in a row of boxes.
std::string boxes_of(const std::string& dump) {
    std::string out;
    for (char c : dump) {
        out += c == '|' ? ' ' : c;
    }
    return out.substr(1, out.size() - 2);
}

using worksheet_cases::run_case;
const auto& CASES = worksheet_cases::SAMPLE_RUNS;

class hidden_answers : public testing::TestWithParam<run_case> {};

TEST_P(hidden_answers, worksheet_holds_none_and_answers_hold_what_the_program_prints) {
    const run_case c = GetParam();
    const expected e = model_of(c.key, c.line);
    const worksheet::run_values v = worksheet::work_out(c.key, c.line);
    ASSERT_EQ(worksheet::refusal(v), "");
    const std::string sheet = visible_text(worksheet::render_document(v, false));
    const std::string answers = visible_text(worksheet::render_document(v, true));

    EXPECT_NE(sheet.find(e.line), std::string::npos) << "the line to encrypt is given";
    // The key used beside its label: key 0's is 2^40, a constant the sheet gives.
    const std::string key_row = "key used (11 hex digits) " + e.key_used;
    for (const std::string& answer :
         {key_row, e.forward, e.backward, e.encrypted, boxes_of(e.encrypted), e.stream}) {
        EXPECT_EQ(sheet.find(answer), std::string::npos) << "worksheet gives away: " << answer;
    }
    for (const std::string& answer :
         {key_row, e.digits, e.forward, e.backward, e.encrypted, e.stream, e.line}) {
        EXPECT_NE(answers.find(answer), std::string::npos) << "answer sheet lacks: " << answer;
    }
    // No answer cell of the worksheet holds anything, and none is named.
    const std::string raw = worksheet::render_document(v, false);
    EXPECT_EQ(raw.find("data-v="), std::string::npos) << "a worksheet names no answer";
    EXPECT_EQ(raw.find("class=\"answer\""), std::string::npos);
    for (std::size_t at = raw.find("<td class=\"blank"); at != std::string::npos;
         at = raw.find("<td class=\"blank", at + 1)) {
        const std::size_t end = raw.find('>', at) + 1;
        EXPECT_EQ(raw.substr(end, 5), "</td>") << "a blank holds: " << raw.substr(at, 80);
    }
    // Its check values are the answer sheet's, which the model holds.
    const auto checks_of = [](const std::string& html) {
        std::vector<std::string> found;
        const std::string mark = "data-check=\"";
        for (std::size_t at = html.find(mark); at != std::string::npos;
             at = html.find(mark, at + 1)) {
            const std::size_t body = html.find('>', at) + 1;
            found.push_back(html.substr(at, html.find('<', body) - at));
        }
        return found;
    };
    const std::vector<std::string> sheet_checks = checks_of(raw);
    EXPECT_EQ(sheet_checks.size(), 11U) << "a check value for each of sections 1 to 11";
    EXPECT_EQ(sheet_checks, checks_of(worksheet::render_document(v, true)));
    // Nor does a blank diagram, nor the run command and the run unless asked for.
    EXPECT_EQ(sheet.find("Run it:"), std::string::npos);
    EXPECT_EQ(sheet.find("What nibring prints"), std::string::npos);
}

std::string bits_of(unsigned v) {
    std::string b;
    for (int bit = 3; bit >= 0; --bit) {
        b += ((v >> bit) & 1U) != 0 ? '1' : '0';
    }
    return b;
}

std::string hex_digit(unsigned v) {
    return std::string(1, "0123456789abcdef"[v & 15U]);
}

// The three worked steps of the answer sheet, each as the model has it: the
// substitution at k = 0 of pass 1, the rotation of positions 0 and 1, and the
// inverse step that undoes pass 1's substitution at k = 1.
TEST_P(hidden_answers, worked_steps_are_the_models) {
    const run_case c = GetParam();
    const std::string input = model::text_mode(std::string(c.key) + "\n" + c.line + "\n");
    std::size_t pos = 0;
    const auto digits =
        model::remainder_digits(model::key_used(model::key_entered(model::read_key(input, pos))));
    const model::Tables t = model::tables_from_digits(digits);
    const std::vector<std::uint8_t> line = model::read_line(input, pos);
    const auto stages = model::encrypt_stages(line, t);
    const auto substituted = model::to_ring(model::substitute(stages[1], t));
    const auto rotated = model::to_ring(stages[2]);
    const std::size_t last = 2 * line.size() - 1;

    const std::string answers =
        visible_text(worksheet::render_document(worksheet::work_out(c.key, c.line), true));
    const auto keyed = model::to_ring(stages[1]);
    const unsigned mixed = keyed[last] ^ keyed[0];
    // Row k = 0 of the substitution table: k, left, x, right, left XOR x, the
    // sum in decimal, mod 16, y.
    const std::string step = "y = F[that] (hex) 0 " + hex_digit(keyed[last]) + " " +
                             hex_digit(keyed[0]) + " " + hex_digit(keyed[1]) + " " +
                             hex_digit(mixed) + " " + std::to_string(keyed[1] + mixed) + " " +
                             hex_digit((keyed[1] + mixed) % 16) + " " + hex_digit(substituted[0]);
    const std::string rotation =
        "position 0 after the substitution, in bits " + bits_of(substituted[0]) +
        " position 1 after the substitution, in bits " + bits_of(substituted[1]) +
        " position 0 after the rotation, in bits " + bits_of(rotated[0]);
    // The inverse step undoes the substitution at k = 1: y, then B[y].
    const std::string inverse = "y (hex) " + hex_digit(substituted[1]) + " B[y] (hex) " +
                                hex_digit(t.backward[substituted[1]]) + " right (hex) " +
                                hex_digit(keyed[2]);
    const std::string restored = "x = left XOR that (hex) " + hex_digit(keyed[1]);
    for (const std::string& worked : {step, rotation, inverse, restored}) {
        EXPECT_NE(answers.find(worked), std::string::npos) << "answer sheet lacks: " << worked;
    }
}

// The page without what is drawn from the key on purpose: each check value
// and the attack's paragraph.
std::string without_key_parts(std::string page) {
    const std::pair<std::string, std::string> parts[] = {
        {"<strong class=\"checkvalue\"", "</strong>"}, {"<p class=\"attack\">", "</p>"}};
    for (const auto& [open, close] : parts) {
        for (std::size_t at = page.find(open); at != std::string::npos;
             at = page.find(open, at + 1)) {
            page.erase(at, page.find(close, at) + close.size() - at);
        }
    }
    return page;
}

// Any value computed from the key would tell two keys' worksheets apart: apart
// from where the key line itself stands, they must be the same page.
// A key line that starts with no hex digit is itself the line to encrypt, so
// only the cases with a key take part.
TEST(hidden_answers_across_keys, worksheet_is_the_same_page_for_another_key) {
    for (const run_case& c : CASES) {
        const worksheet::run_values v = worksheet::work_out(c.key, c.line);
        if (!v.key_digit) {
            continue;
        }
        SCOPED_TRACE(std::string("key line '") + c.key + "'");
        const std::string other_key = "0000000001";
        const worksheet::run_values w = worksheet::work_out(other_key, c.line);
        std::string sheet = worksheet::render_document(v, false);
        for (const std::string& where : {std::string("Key line: <code>"), std::string("'")}) {
            const std::string from = where + c.key;
            for (std::size_t at = sheet.find(from); at != std::string::npos;
                 at = sheet.find(from, at)) {
                sheet.replace(at, from.size(), where + other_key);
            }
        }
        std::string expected_sheet = worksheet::render_document(w, false);
        // The check values and the attack's known pair come from the key by
        // design; everything else must be the same page.
        for (std::string* page : {&sheet, &expected_sheet}) {
            *page = without_key_parts(*page);
        }
        const auto differ =
            std::mismatch(sheet.begin(), sheet.end(), expected_sheet.begin(), expected_sheet.end());
        EXPECT_TRUE(sheet == expected_sheet)
            << "the worksheets differ at: "
            << sheet.substr(static_cast<std::size_t>(differ.first - sheet.begin()), 200);
    }
}

INSTANTIATE_TEST_SUITE_P(runs, hidden_answers, testing::ValuesIn(CASES));

TEST(worksheet, key_line_without_a_hex_digit_first_is_the_line_and_says_why) {
    const worksheet::run_values v = worksheet::work_out("g123", "abcd");
    const std::string sheet = visible_text(worksheet::render_document(v, false));
    EXPECT_NE(sheet.find("Line to encrypt: g123"), std::string::npos) << sheet.substr(0, 400);
    EXPECT_NE(sheet.find("does not start with a hex digit"), std::string::npos);
    // decade starts with a hex digit: a key of its own, and abcd is the line.
    const worksheet::run_values d = worksheet::work_out("decade", "abcd");
    const std::string answers = visible_text(worksheet::render_document(d, true));
    EXPECT_NE(answers.find("key entered is 0000DECADE"), std::string::npos);
    EXPECT_NE(answers.find("Line to encrypt: abcd"), std::string::npos);
    EXPECT_EQ(answers.find("does not start with a hex digit"), std::string::npos);
}

TEST(worksheet, refuses_a_line_the_cipher_refuses) {
    // "abc" as a key line holds digits, so the line is "xy": too short.
    const worksheet::run_values v = worksheet::work_out("abc", "xy");
    EXPECT_NE(worksheet::refusal(v).find("too short: the cipher takes 4 to 80 characters"),
              std::string::npos)
        << worksheet::refusal(v);
}

TEST(worksheet, names_of_a_class_list) {
    const std::vector<std::string> names =
        worksheet::names_of("  Ada Lovelace \r\n\n\tAlan Turing\nGrace\r\n   \nLast Line");
    EXPECT_EQ(names,
              (std::vector<std::string>{"Ada Lovelace", "Alan Turing", "Grace", "Last Line"}));
    EXPECT_TRUE(worksheet::names_of("\n \r\n").empty());
}

// ---- The command line ----------------------------------------------------------

using testsupport::slurp;

// A fresh empty folder, removed again at the end of the test.
struct scratch_dir : testsupport::scratch_dir {
    scratch_dir() : testsupport::scratch_dir("worksheet_test_") {}
};

// Well-formed XML, checked by xmllint (Debian package libxml2-utils).
bool xmllint_present() {
    return std::system("xmllint --version >/dev/null 2>&1") == 0;
}

void expect_well_formed(const fs::path& file) {
    const std::string command = "xmllint --noout '" + file.string() + "' 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << file << " is not well-formed XML";
}

TEST(command_line, writes_the_worksheet_and_answers_for_a_sample_run) {
    const testsupport::Outcome sheet =
        testsupport::run_tool_binary(BINARY, {"--key", "0123456789", "--line", "abcd"});
    const testsupport::Outcome answers = testsupport::run_tool_binary(
        BINARY, {"--key", "0123456789", "--line", "abcd", "--answers"});
    ASSERT_EQ(sheet.status, 0) << sheet.err;
    ASSERT_EQ(answers.status, 0) << answers.err;
    EXPECT_EQ(sheet.err, "");
    const expected e = model_of("0123456789", "abcd");
    EXPECT_EQ(sheet.out.find(e.forward), std::string::npos);
    EXPECT_NE(visible_text(answers.out).find(e.forward), std::string::npos);
    EXPECT_NE(visible_text(answers.out).find(e.encrypted), std::string::npos);
    EXPECT_EQ(sheet.out.rfind("<!DOCTYPE html>", 0), 0U);
    EXPECT_NE(sheet.out.find("<svg"), std::string::npos) << "the diagrams are inline";
    EXPECT_EQ(sheet.out.find("src="), std::string::npos) << "self-contained: nothing to fetch";
    EXPECT_EQ(sheet.out.find("href="), std::string::npos) << "self-contained: nothing to fetch";

    if (!xmllint_present()) {
        GTEST_SKIP() << "xmllint not found (Debian package libxml2-utils)";
    }
    scratch_dir dir;
    std::ofstream(dir.path() / "sheet.html", std::ios::binary) << sheet.out;
    std::ofstream(dir.path() / "answers.html", std::ios::binary) << answers.out;
    expect_well_formed(dir.path() / "sheet.html");
    expect_well_formed(dir.path() / "answers.html");
}

TEST(command_line, output_replaces_the_file_whole_and_leaves_no_temporary) {
    scratch_dir dir;
    const fs::path file = dir.path() / "sheet.html";
    std::ofstream(file) << "old";
    const testsupport::Outcome o = testsupport::run_tool_binary(
        BINARY, {"--key", "0123456789", "--line", "abcd", "--answers", "--output", file.string()});
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.out, "");
    const std::string written = slurp(file);
    EXPECT_NE(visible_text(written).find(model_of("0123456789", "abcd").encrypted),
              std::string::npos);
    EXPECT_NE(written.find("</html>"), std::string::npos);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1)
        << "only the file itself is left in its folder";
}

struct refusal_case {
    std::vector<std::string> args;
    const char* words; // what the error must say
    bool own = false;  // the tool's own refusal, past the options, not ending in "see --help"
};

TEST(command_line, refusals_say_what_is_wrong_with_status_2) {
    const std::string missing = "/nonexistent-folder-of-worksheet-test/sheet.html";
    const refusal_case cases[] = {
        {{"--key", "0123456789", "--line", "abc"}, "takes 4 to 80 characters, not 3"},
        {{"--key", "0123456789", "--line", std::string(81, 'x')},
         "takes 4 to 80 characters, not 81"},
        {{"--key", "0123456789", "--line", "abcd", "--output", missing},
         "cannot write /nonexistent-folder-of-worksheet-test/sheet.html: ",
         true},
        {{"--key", "0123456789"}, "--line"},
        {{}, "--key and --line, or --class"},
        {{"--class", "/nonexistent-class-list.txt", "--output-dir", "/tmp"},
         "cannot read /nonexistent-class-list.txt: No such file or directory",
         true},
        {{"--class", "x.txt"}, "--output-dir"},
        {{"--output-dir", "x"}, "--class"},
        {{"--key", "1", "--line", "abcd", "--seed", "7"}, "--class"},
        {{"--class", "x.txt", "--output-dir", "d", "--seed", "0x10"}, "wants a whole number"},
        {{"--key", "01", "--line", "two\nlines"}, "must be one line"},
        // A blank key line would send the key read on to the line.
        {{"--key", " \t ", "--line", "abcd"}, "--key: must hold something besides white space"},
        // A key line without a digit is the line the run reads, under the key 0.
        {{"--key", "zz", "--line", "abcd"},
         "the line the run read, \"zz\" (2 characters), is too short",
         true},
        {{"--key", "01", "--line", "abcd", "--vectors", "--answers"}, "--answers"},
        {{"--key", "01", "--line", "abcd", "--vectors", "--vectors-csv"}, "--vectors-csv"},
        {{"--class", "x.txt", "--output-dir", "d", "--vectors"}, "--vectors"},
        {{"--frobnicate"}, "frobnicate"},
    };
    for (const refusal_case& c : cases) {
        const testsupport::Outcome o = testsupport::run_tool_binary(BINARY, c.args);
        const std::string shown = c.args.empty() ? "(no arguments)" : c.args.front();
        EXPECT_EQ(o.status, 2) << shown << ": " << o.err;
        EXPECT_NE(o.err.find(c.words), std::string::npos) << shown << ": " << o.err;
        // Every refusal is one line naming the program; a bad option's ends in
        // where the help is.
        EXPECT_EQ(o.err.rfind("nibring-worksheet: ", 0), 0U) << o.err;
        EXPECT_EQ(o.err.find('\n'), o.err.size() - 1) << o.err;
        EXPECT_EQ(o.err.find("; see --help\n") != std::string::npos, !c.own) << o.err;
    }
}

TEST(command_line, help_names_every_option) {
    const testsupport::Outcome o = testsupport::run_tool_binary(BINARY, {"--help"});
    EXPECT_EQ(o.status, 0);
    for (const char* option :
         {"--key", "--line", "--answers", "--with-run", "--vectors", "--vectors-csv", "--output",
          "--class", "--output-dir", "--seed", "roster.html", "NAME.json"}) {
        EXPECT_NE(o.out.find(option), std::string::npos) << option;
    }
}

// ---- A class set ---------------------------------------------------------------

struct class_files {
    std::string worksheets;
    std::string answers;
    std::string out;
};

class_files class_set(const fs::path& list, const fs::path& dir, const char* seed) {
    std::vector<std::string> args{"--class", list.string(), "--output-dir", dir.string()};
    if (seed != nullptr) {
        args.insert(args.end(), {"--seed", seed});
    }
    const testsupport::Outcome o = testsupport::run_tool_binary(BINARY, args);
    EXPECT_EQ(o.status, 0) << o.err;
    return {slurp(dir / "worksheets.html"), slurp(dir / "answers.html"), o.out};
}

// The values between "Key line:" and the next field, one per sheet.
std::vector<std::string> fields_after(const std::string& text, const std::string& label) {
    std::vector<std::string> found;
    for (std::size_t at = text.find(label); at != std::string::npos;
         at = text.find(label, at + 1)) {
        const std::size_t start = at + label.size();
        found.push_back(text.substr(start, text.find(" Line to encrypt", start) - start));
    }
    return found;
}

TEST(class_set, distinct_keys_every_name_and_the_same_set_from_the_same_seed) {
    scratch_dir dir;
    const fs::path list = dir.path() / "class.txt";
    const std::vector<std::string> names = {"Ada Lovelace", "Alan Turing", "Grace <Hopper> & co",
                                            "Edsger",       "Barbara",     "Ken"};
    {
        std::ofstream out(list, std::ios::binary);
        for (const std::string& name : names) {
            out << name << "\r\n\n";
        }
    }
    const class_files first = class_set(list, dir.path() / "a", "20261224");
    const class_files again = class_set(list, dir.path() / "b", "20261224");
    const class_files other = class_set(list, dir.path() / "c", "7");
    EXPECT_EQ(first.worksheets, again.worksheets);
    EXPECT_EQ(first.answers, again.answers);
    EXPECT_NE(first.worksheets, other.worksheets);
    EXPECT_NE(first.out.find("seed 20261224: 6 worksheets"), std::string::npos) << first.out;

    const std::string sheets = visible_text(first.worksheets);
    const std::string answers = visible_text(first.answers);
    for (const std::string& name : names) {
        EXPECT_NE(sheets.find("Name: " + name), std::string::npos) << name;
        EXPECT_NE(answers.find("Name: " + name), std::string::npos) << name;
    }
    EXPECT_NE(sheets.find("Class set seed: 20261224"), std::string::npos);

    const std::vector<std::string> keys = fields_after(sheets, "Key line: ");
    ASSERT_EQ(keys.size(), names.size());
    EXPECT_EQ(std::set<std::string>(keys.begin(), keys.end()).size(), keys.size()) << "distinct";
    const std::vector<std::string> lines = fields_after(sheets, "Line to encrypt: ");
    // Each student's answers are the model's for that student's key and line.
    const std::vector<std::string> answer_keys = fields_after(answers, "Key line: ");
    ASSERT_EQ(answer_keys, keys) << "the answers come in the order of the sheets";
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const std::string line = lines[i].substr(0, lines[i].find(" (n = "));
        const expected e = model_of(keys[i], line);
        EXPECT_NE(answers.find(e.forward), std::string::npos) << names[i];
        EXPECT_NE(answers.find(e.encrypted), std::string::npos) << names[i];
        EXPECT_EQ(sheets.find(e.encrypted), std::string::npos) << names[i];
    }
    if (xmllint_present()) {
        expect_well_formed(dir.path() / "a" / "worksheets.html");
        expect_well_formed(dir.path() / "a" / "answers.html");
    }
}

TEST(class_set, a_drawn_seed_is_printed_and_makes_the_same_set_again) {
    scratch_dir dir;
    const fs::path list = dir.path() / "class.txt";
    std::ofstream(list) << "One\nTwo\n";
    const class_files drawn = class_set(list, dir.path() / "a", nullptr);
    const std::size_t at = drawn.out.find("seed ");
    ASSERT_EQ(at, 0U) << drawn.out;
    const std::string seed = drawn.out.substr(5, drawn.out.find(':') - 5);
    EXPECT_NE(visible_text(drawn.worksheets).find("Class set seed: " + seed), std::string::npos);
    const class_files again = class_set(list, dir.path() / "b", seed.c_str());
    EXPECT_EQ(drawn.worksheets, again.worksheets);
    EXPECT_EQ(drawn.answers, again.answers);
}

// A class list past the caps is refused before any sheet is made, with the
// cap in the error's words.
TEST(class_set, a_list_past_the_caps_is_refused) {
    struct cap_case {
        std::string list;
        std::string words;
    };
    std::string many;
    for (int i = 0; i <= 1000; ++i) {
        many += "Student " + std::to_string(i) + "\n";
    }
    const cap_case cases[] = {
        {std::string(256 * 1024 + 1, 'x'),
         " is over 256 KiB; a class list holds one student's name a line"},
        {"Ada\n" + std::string(101, 'y') + "\nAlan\n",
         " holds a name of 101 bytes (\"yyyyyyyyyyyyyyyyyyyy...\"); a name takes at most 100"},
        {"Ada\n\x1b[2J" + std::string(200, 'z') + "\n",
         " holds a name of 204 bytes (\"\\x1B[2Jzzzzzzzzzzzzzzzz...\"); a name takes at most 100"},
        {many, " holds 1001 names; a class set takes at most 1000"},
    };
    for (const cap_case& c : cases) {
        scratch_dir dir;
        const fs::path list = dir.path() / "class.txt";
        std::ofstream(list, std::ios::binary) << c.list;
        const testsupport::Outcome o = testsupport::run_tool_binary(
            BINARY, {"--class", list.string(), "--output-dir", (dir.path() / "out").string()});
        EXPECT_EQ(o.status, 2) << c.words;
        EXPECT_EQ(o.err, "nibring-worksheet: " + list.string() + c.words + "\n");
        EXPECT_FALSE(fs::exists(dir.path() / "out" / "worksheets.html")) << c.words;
    }
    // Right at the caps, the set is made.
    scratch_dir dir;
    const fs::path list = dir.path() / "class.txt";
    std::ofstream(list, std::ios::binary) << std::string(100, 'n') << "\n";
    const class_files made = class_set(list, dir.path() / "out", "5");
    EXPECT_NE(visible_text(made.worksheets).find("Name: " + std::string(100, 'n')),
              std::string::npos);
    EXPECT_NE(made.out.find("seed 5: 1 worksheet in "), std::string::npos) << made.out;
}

TEST(class_set, a_list_without_names_is_refused) {
    scratch_dir dir;
    const fs::path list = dir.path() / "empty.txt";
    std::ofstream(list) << "\n  \n";
    const testsupport::Outcome o = testsupport::run_tool_binary(
        BINARY, {"--class", list.string(), "--output-dir", (dir.path() / "out").string()});
    EXPECT_EQ(o.status, 2);
    EXPECT_NE(o.err.find("holds no names (one student's name a line)"), std::string::npos) << o.err;
}

// Sets or clears the immutable flag, with which a file can be neither renamed
// nor linked; false when this file system or this user cannot.
bool set_immutable(const fs::path& file, bool on) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    int flags = 0;
    bool done = fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
    done = done && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    if (fd >= 0) {
        ::close(fd);
    }
    return done;
}

// Fills the disk that holds dir, then frees `room` bytes again.
void fill_leaving(const fs::path& dir, std::size_t room) {
    const fs::path filler = dir / "filler";
    std::FILE* f = std::fopen(filler.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    const std::string block(4096, 'x');
    while (std::fwrite(block.data(), 1, block.size(), f) == block.size() && std::fflush(f) == 0) {
    }
    std::fclose(f);
    const auto size = fs::file_size(filler);
    ASSERT_GT(size, room);
    fs::resize_file(filler, size - room);
}

// What one --class run writes is one set: when writing it fails anywhere, the
// old sheets and the old answers are both left, never one of each seed. The
// set lies on a small disk of its own where one can be mounted.
TEST(class_set, a_failure_half_way_leaves_every_old_file) {
    struct new_set {
        std::size_t worksheets;
        std::size_t answers;
    };
    struct failure_case {
        const char* what;
        // Spoils the set's folder; empty when done, else why it cannot be done here.
        std::function<std::string(const fs::path& lab, const new_set& sizes)> spoil;
        const char* failing; // the file the error names
        const char* why;     // and the reason it gives
        const char* extra;   // a name the spoiling adds to the folder
        std::function<void(const fs::path& lab)> mend = [](const fs::path&) {};
    };
    const failure_case cases[] = {
        // Room for the new worksheets, and half the new answers: the disk
        // fills while the second file is written.
        {"a disk that fills after the first file",
         [](const fs::path& lab, const new_set& sizes) {
             fill_leaving(lab.parent_path(), sizes.worksheets + sizes.answers / 2);
             return std::string();
         },
         "answers.html", "No space left on device", nullptr},
        // Both new files are written; the answers cannot be renamed in, so the
        // worksheets already renamed must get the old ones back.
        {"old answers that cannot be replaced",
         [](const fs::path& lab, const new_set&) {
             return set_immutable(lab / "answers.html", true)
                        ? std::string()
                        : std::string("the immutable flag cannot be set here");
         },
         "answers.html", "Operation not permitted", nullptr,
         [](const fs::path& lab) { set_immutable(lab / "answers.html", false); }},
        // A second link would be written in place, past undoing: refused first.
        {"old worksheets with a second link",
         [](const fs::path& lab, const new_set&) {
             fs::create_hard_link(lab / "worksheets.html", lab / "copy.html");
             return std::string();
         },
         "worksheets.html",
         "a set replaces whole files only, and this is a device, a FIFO or a file with several "
         "links",
         "copy.html"},
    };
    const scratch_dir outside;
    const fs::path list = outside.path() / "class.txt";
    std::ofstream(list) << "Ada\nAlan\nGrace\n";
    const class_files fresh = class_set(list, outside.path() / "new", "2");
    const new_set sizes{fresh.worksheets.size(), fresh.answers.size()};

    for (const failure_case& c : cases) {
        const scratch_dir dir;
        const fs::path disk = dir.path() / "disk";
        fs::create_directory(disk);
        const bool mounted = ::mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=1m,mode=0700") == 0;
        struct unmount_at_end {
            const fs::path& at;
            bool mounted;
            ~unmount_at_end() {
                if (mounted) {
                    ::umount2(at.c_str(), MNT_DETACH);
                }
            }
        } unmount{disk, mounted};
        if (!mounted && std::string(c.why) == "No space left on device") {
            std::fprintf(stderr, "%s: skipped, a small tmpfs cannot be mounted here (%s)\n", c.what,
                         std::strerror(errno));
            continue;
        }
        const fs::path lab = disk / "lab";
        const class_files old = class_set(list, lab, "1");
        ASSERT_NE(old.worksheets, fresh.worksheets);
        // Every file of the old set (sheets, answers, roster, each student's
        // vectors), as it was.
        std::map<std::string, std::string> old_files;
        for (const auto& entry : fs::directory_iterator(lab)) {
            old_files[entry.path().filename().string()] = slurp(entry.path());
        }
        if (const std::string cannot = c.spoil(lab, sizes); !cannot.empty()) {
            std::fprintf(stderr, "%s: skipped, %s\n", c.what, cannot.c_str());
            continue;
        }
        const testsupport::Outcome o = testsupport::run_tool_binary(
            BINARY, {"--class", list.string(), "--output-dir", lab.string(), "--seed", "2"});
        c.mend(lab);
        EXPECT_EQ(o.status, 2) << c.what;
        EXPECT_EQ(o.err, "nibring-worksheet: cannot write " + (lab / c.failing).string() + ": " +
                             c.why + "\n")
            << c.what;
        EXPECT_TRUE(slurp(lab / "worksheets.html") == old.worksheets) << c.what << ": new sheets";
        EXPECT_TRUE(slurp(lab / "answers.html") == old.answers) << c.what << ": new answers";
        std::set<std::string> names;
        for (const auto& [name, content] : old_files) {
            names.insert(name);
            EXPECT_TRUE(slurp(lab / name) == content) << c.what << ": a new " << name;
        }
        if (c.extra != nullptr) {
            names.insert(c.extra);
        }
        std::set<std::string> left;
        for (const auto& entry : fs::directory_iterator(lab)) {
            left.insert(entry.path().filename().string());
        }
        EXPECT_EQ(left, names) << c.what << ": a temporary or an old copy is left";
    }
}

} // namespace
