// The class set a teacher prints: keys drawn from the seed and each name (a
// student added anywhere changes nobody else's), identical names numbered,
// a byte-order mark dropped, names and lines shown as written, each student's
// pages even in number, the roster equal to the sheets, and the test vectors
// the model's; and --with-run, --vectors and --vectors-csv through the
// command line.
// g++ 12 reports -Wrestrict inside std::string's operator+ on short strings
// (GCC bug 105329); this file builds its text by concatenation.
#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ == 12
#pragma GCC diagnostic ignored "-Wrestrict"
#endif

#include "worksheet.hpp"

#include "files.hpp"
#include "model.hpp"
#include "runner.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const std::string BINARY = NIBRING_WORKSHEET_BINARY;

struct scratch_dir : testsupport::scratch_dir {
    scratch_dir() : testsupport::scratch_dir("class_set_test_") {}
};

void write_list(const fs::path& file, const std::string& content) {
    std::ofstream(file, std::ios::binary) << content;
}

testsupport::Outcome make_set(const fs::path& list, const fs::path& dir, const char* seed) {
    return testsupport::run_tool_binary(
        BINARY, {"--class", list.string(), "--output-dir", dir.string(), "--seed", seed});
}

// Each sheet's name, key line and line, in order, as the worksheets show them.
struct shown_run {
    std::string name, key, line;
};

std::vector<shown_run> runs_on(const std::string& html) {
    std::vector<shown_run> runs;
    const std::regex given(
        "<p>Name: <strong>(.*?)</strong></p>\n(?:<p>Class set seed: <code>.*?</code></p>\n)?"
        "<p>Key line: <code>(.*?)</code></p>\n<p>Line to encrypt: <code>(.*?)</code>");
    for (std::sregex_iterator it(html.begin(), html.end(), given), end; it != end; ++it) {
        runs.push_back({(*it)[1], (*it)[2], (*it)[3]});
    }
    return runs;
}

std::string hex2(unsigned v) {
    char text[4];
    std::snprintf(text, sizeof text, "%02x", v & 0xFFU);
    return text;
}

std::string hex_of(const std::vector<std::uint8_t>& text) {
    std::string out;
    for (std::uint8_t b : text) {
        out += hex2(b);
    }
    return out;
}

// A name with letters beyond ASCII, one that comes twice, and one with
// HTML's specials; a byte-order mark before the first and CR LF ends.
const char* const LIST = "\xEF\xBB\xBFZo\xC3\xAB \xC3\x85ngstr\xC3\xB6m\r\nAnn\r\n"
                         "Grace <Hopper> & co\r\n\r\nAnn\r\nKen\r\n";

TEST(class_set, names_as_written_identical_names_numbered_and_keys_from_each_name) {
    scratch_dir dir;
    write_list(dir.path() / "class.txt", LIST);
    // The same class with a late student first and one more in the middle.
    write_list(dir.path() / "more.txt",
               std::string("\xEF\xBB\xBFLate Comer\n") + (LIST + 3) + "Edsger\n");
    const testsupport::Outcome a = make_set(dir.path() / "class.txt", dir.path() / "a", "42");
    const testsupport::Outcome b = make_set(dir.path() / "more.txt", dir.path() / "b", "42");
    ASSERT_EQ(a.status, 0) << a.err;
    ASSERT_EQ(b.status, 0) << b.err;

    const std::vector<shown_run> first =
        runs_on(testsupport::slurp(dir.path() / "a" / "worksheets.html"));
    const std::vector<shown_run> more =
        runs_on(testsupport::slurp(dir.path() / "b" / "worksheets.html"));
    std::vector<std::string> names;
    for (const shown_run& r : first) {
        names.push_back(r.name);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"Zo\xC3\xAB \xC3\x85ngstr\xC3\xB6m", "Ann (1)",
                                               "Grace &lt;Hopper&gt; &amp; co", "Ann (2)", "Ken"}));
    std::map<std::string, std::pair<std::string, std::string>> by_name;
    for (const shown_run& r : more) {
        by_name[r.name] = {r.key, r.line};
    }
    ASSERT_EQ(more.size(), first.size() + 2);
    std::set<std::string> keys;
    for (const shown_run& r : first) {
        EXPECT_EQ(by_name[r.name], std::make_pair(r.key, r.line))
            << r.name << ": adding students changed this student's key or line";
        keys.insert(r.key);
        EXPECT_EQ(r.key.size(), 10U);
        EXPECT_GE(r.line.size(), 4U);
        EXPECT_LE(r.line.size(), 10U) << "a line the core fits a lesson with";
    }
    EXPECT_EQ(keys.size(), first.size()) << "every student a key of their own";
    const std::string sheets = testsupport::slurp(dir.path() / "a" / "worksheets.html");
    EXPECT_EQ(sheets.find("\\x"), std::string::npos) << "no byte shown as an escape";
    EXPECT_EQ(sheets.find("\xEF\xBB\xBF"), std::string::npos) << "the byte-order mark is dropped";
}

// Every "page i of N" head of one student's sheet: i runs 1 to N, and N is even.
TEST(class_set, each_students_pages_are_even_for_two_sided_printing) {
    scratch_dir dir;
    write_list(dir.path() / "class.txt", "One\nTwo\nThree\n");
    ASSERT_EQ(make_set(dir.path() / "class.txt", dir.path() / "set", "7").status, 0);
    for (const char* file : {"worksheets.html", "answers.html"}) {
        const std::string html = testsupport::slurp(dir.path() / "set" / file);
        const std::regex head(
            "<p class=\"pagehead\">([^<]*?) &#183; [^<]* &#183; page ([0-9]+) of ([0-9]+)</p>");
        std::map<std::string, std::vector<int>> pages;
        std::map<std::string, int> total;
        for (std::sregex_iterator it(html.begin(), html.end(), head), end; it != end; ++it) {
            pages[(*it)[1]].push_back(std::stoi((*it)[2]));
            total[(*it)[1]] = std::stoi((*it)[3]);
        }
        ASSERT_EQ(pages.size(), 3U) << file;
        for (const auto& [name, numbers] : pages) {
            EXPECT_EQ(total[name] % 2, 0) << file << ", " << name;
            std::vector<int> expected;
            for (int p = 1; p <= total[name]; ++p) {
                expected.push_back(p);
            }
            EXPECT_EQ(numbers, expected) << file << ", " << name;
        }
    }
}

// The roster's row of each student is what that student's answer sheet
// says, and what the model says for that key and line.
TEST(class_set, roster_equals_the_sheets_and_the_model) {
    scratch_dir dir;
    write_list(dir.path() / "class.txt", "Ada\nAlan\nGrace\nEdsger\n");
    ASSERT_EQ(make_set(dir.path() / "class.txt", dir.path() / "set", "20261225").status, 0);
    const std::string roster = testsupport::slurp(dir.path() / "set" / "roster.html");
    const std::vector<shown_run> sheets =
        runs_on(testsupport::slurp(dir.path() / "set" / "worksheets.html"));
    const std::regex row(
        "<tr><td data-r=\"name\">(.*?)</td><td data-r=\"key\"><code>(.*?)</code></td>"
        "<td data-r=\"line\"><code>(.*?)</code></td><td data-r=\"used\"><code>(.*?)</code></td>"
        "<td data-r=\"F\"><code>(.*?)</code></td><td data-r=\"y0\"><code>(.*?)</code></td>"
        "<td data-r=\"rot\"><code>(.*?)</code></td><td "
        "data-r=\"enc\"><code>(.*?)</code></td></tr>");
    std::vector<std::smatch> rows;
    for (std::sregex_iterator it(roster.begin(), roster.end(), row), end; it != end; ++it) {
        rows.push_back(*it);
    }
    ASSERT_EQ(rows.size(), sheets.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const std::smatch& r = rows[i];
        EXPECT_EQ(r[1], sheets[i].name);
        EXPECT_EQ(r[2], sheets[i].key);
        EXPECT_EQ(r[3], sheets[i].line);
        const std::string input = model::text_mode(sheets[i].key + "\n" + sheets[i].line + "\n");
        std::size_t pos = 0;
        const std::int64_t used = model::key_used(model::key_entered(model::read_key(input, pos)));
        const model::Tables t = model::tables_from_digits(model::remainder_digits(used));
        const std::vector<std::uint8_t> line = model::read_line(input, pos);
        char used_hex[16];
        std::snprintf(used_hex, sizeof used_hex, "%011llX", static_cast<unsigned long long>(used));
        EXPECT_EQ(r[4], used_hex);
        std::string forward;
        for (std::uint32_t f : t.forward) {
            forward += "0123456789abcdef"[f];
        }
        EXPECT_EQ(r[5], forward);
        const auto stages = model::encrypt_stages(line, t);
        const auto substituted = model::to_ring(model::substitute(stages[1], t));
        EXPECT_EQ(r[6], std::string(1, "0123456789abcdef"[substituted[0]]));
        EXPECT_EQ(r[7], std::string(1, "0123456789abcdef"[model::to_ring(stages[2])[0]]));
        std::string dump = model::dump_hex(stages.back());
        dump.pop_back();
        EXPECT_EQ(r[8], dump);
    }
}

// The vectors of one run, JSON and CSV, hold the model's values, and a class
// set writes each student's beside the sheets.
std::map<std::string, std::string> model_vectors(const std::string& key, const std::string& text) {
    const std::string input = model::text_mode(key + "\n" + text + "\n");
    std::size_t pos = 0;
    const std::uint64_t entered = model::key_entered(model::read_key(input, pos));
    const std::int64_t used = model::key_used(entered);
    const auto digits = model::remainder_digits(used);
    const model::Tables t = model::tables_from_digits(digits);
    const std::vector<std::uint8_t> line = model::read_line(input, pos);
    const auto stages = model::encrypt_stages(line, t);
    char hex[16];
    std::map<std::string, std::string> v;
    v["key_line"] = key;
    std::snprintf(hex, sizeof hex, "%010llX", static_cast<unsigned long long>(entered));
    v["key_entered"] = hex;
    std::snprintf(hex, sizeof hex, "%011llX", static_cast<unsigned long long>(used));
    v["key_used"] = hex;
    std::string r;
    for (std::uint32_t d : digits) {
        r += "0123456789abcdef"[d];
    }
    v["remainder"] = r;
    std::string cycle = "0";
    for (std::uint32_t x = t.forward[0]; x != 0; x = t.forward[x]) {
        cycle += "0123456789abcdef"[x];
    }
    v["cycle"] = cycle;
    v["line"] = std::string(line.begin(), line.end());
    v["line_hex"] = hex_of(line);
    std::string stream;
    for (std::uint8_t s : model::keystream(line[0] & 15U, t, 2 * line.size() - 1)) {
        stream += "0123456789abcdef"[s];
    }
    v["stream"] = stream;
    v["after_keystream"] = hex_of(stages[1]);
    v["after_pass_1"] = hex_of(stages[2]);
    v["after_pass_2"] = hex_of(stages[3]);
    v["after_pass_3"] = hex_of(stages[4]);
    v["ciphertext"] = hex_of(stages[5]);
    return v;
}

std::map<std::string, std::string> json_fields(const std::string& json) {
    std::map<std::string, std::string> fields;
    const std::regex field("\"([a-z_0-9]+)\": \"((?:[^\"\\\\]|\\\\.)*)\"");
    for (std::sregex_iterator it(json.begin(), json.end(), field), end; it != end; ++it) {
        fields[(*it)[1]] = std::regex_replace(std::string((*it)[2]), std::regex("\\\\(.)"), "$1");
    }
    return fields;
}

std::map<std::string, std::string> csv_fields(const std::string& csv) {
    std::map<std::string, std::string> fields;
    const std::size_t first_end = csv.find("\r\n");
    std::vector<std::string> names;
    std::string name;
    for (char c : csv.substr(0, first_end)) {
        if (c == ',') {
            names.push_back(name);
            name.clear();
        } else {
            name += c;
        }
    }
    names.push_back(name);
    const std::string values = csv.substr(first_end + 2);
    std::size_t at = 0;
    for (const std::string& n : names) {
        std::string value;
        EXPECT_EQ(values[at], '"');
        for (++at; !(values[at] == '"' && values[at + 1] != '"'); ++at) {
            value += values[at];
            at += values[at] == '"' ? 1 : 0;
        }
        fields[n] = value;
        at += 2;
    }
    return fields;
}

TEST(vectors, json_and_csv_hold_the_models_values) {
    const std::pair<const char*, const char*> runs[] = {
        {"0123456789", "abcd"}, {"183BBBABFE", "say \"hi\", then go"}, {"secret", "ignored"}};
    for (const auto& [key, line] : runs) {
        const testsupport::Outcome json =
            testsupport::run_tool_binary(BINARY, {"--key", key, "--line", line, "--vectors"});
        const testsupport::Outcome csv =
            testsupport::run_tool_binary(BINARY, {"--key", key, "--line", line, "--vectors-csv"});
        ASSERT_EQ(json.status, 0) << json.err;
        ASSERT_EQ(csv.status, 0) << csv.err;
        const auto expected = model_vectors(key, line);
        EXPECT_EQ(json_fields(json.out), expected) << key;
        EXPECT_EQ(csv_fields(csv.out), expected) << key;
    }
}

TEST(vectors, a_class_set_writes_each_students_beside_the_sheets) {
    scratch_dir dir;
    write_list(dir.path() / "class.txt", "Ada Lovelace\nAnn\nAnn\n");
    ASSERT_EQ(make_set(dir.path() / "class.txt", dir.path() / "set", "5").status, 0);
    const std::vector<shown_run> sheets =
        runs_on(testsupport::slurp(dir.path() / "set" / "worksheets.html"));
    const char* files[] = {"Ada_Lovelace", "Ann__1_", "Ann__2_"};
    ASSERT_EQ(sheets.size(), 3U);
    for (std::size_t i = 0; i < 3; ++i) {
        const auto expected = model_vectors(sheets[i].key, sheets[i].line);
        EXPECT_EQ(
            json_fields(testsupport::slurp(dir.path() / "set" / (std::string(files[i]) + ".json"))),
            expected);
        EXPECT_EQ(
            csv_fields(testsupport::slurp(dir.path() / "set" / (std::string(files[i]) + ".csv"))),
            expected);
    }
}

// Names whose file names meet: the same after their other characters become
// '_', the same but for letter case, one that is another's name with its
// place added, a bidi override and a byte that is no UTF-8. Every student's
// vectors are kept, each in a file of its own in any letter case, under a
// name that reads as the student's.
TEST(vectors, every_student_keeps_a_file_of_their_own) {
    const std::pair<const char*, std::vector<std::string>> cases[] = {
        {"Ann Lee-3\nAnn Lee\nAnn.Lee\n", {"Ann_Lee-3", "Ann_Lee", "Ann_Lee-3-2"}},
        {"Ken\nKEN\nken\n", {"Ken", "KEN-2", "ken-3"}},
        {"Ev\xE2\x80\xAEil\nBad\xFF\xFE\nZo\xC3\xAB\n", {"Ev_il", "Bad__", "Zo\xC3\xAB"}},
    };
    for (const auto& [list, expected] : cases) {
        scratch_dir dir;
        write_list(dir.path() / "class.txt", list);
        ASSERT_EQ(make_set(dir.path() / "class.txt", dir.path() / "set", "5").status, 0);
        const std::vector<shown_run> sheets =
            runs_on(testsupport::slurp(dir.path() / "set" / "worksheets.html"));
        ASSERT_EQ(sheets.size(), expected.size()) << list;
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir.path() / "set")) {
            if (entry.path().extension() == ".json") {
                names.insert(entry.path().stem().string());
            }
        }
        EXPECT_EQ(names, std::set<std::string>(expected.begin(), expected.end())) << list;
        for (std::size_t i = 0; i < expected.size(); ++i) {
            const fs::path file = dir.path() / "set" / (expected[i] + ".json");
            EXPECT_EQ(json_fields(testsupport::slurp(file)).at("key_line"), sheets[i].key) << file;
        }
    }
}

// Names and lines as written: UTF-8 as its characters, invisible and bidi
// characters by their names, a byte that is no UTF-8 as U+FFFD with a note
// naming it; only HTML's specials escaped.
TEST(names_as_written, characters_marks_and_bytes_that_are_no_utf8) {
    struct text_case {
        std::string text;
        std::string shown; // as it must stand in the HTML
        const char* note;  // nullptr: no note
    };
    const text_case cases[] = {
        {"caf\xC3\xA9 cr\xC3\xA8me", "caf\xC3\xA9 cr\xC3\xA8me", nullptr},
        {"a<b>&\"c\"", "a&lt;b&gt;&amp;&quot;c&quot;", nullptr},
        {"ab\xE2\x80\x8B"
         "cd",
         "ab<span class=\"mark\" data-b=\"e2808b\">&lt;U+200B&gt;</span>cd", nullptr},
        {"\xE2\x80\xAE"
         "evil",
         "<span class=\"mark\" data-b=\"e280ae\">&lt;U+202E&gt;</span>evil", nullptr},
        {"tab\there", "tab<span class=\"mark\" data-b=\"09\">^I</span>here", nullptr},
        {"x\xC2\xA0y", "x<span class=\"mark\" data-b=\"c2a0\">&lt;U+00A0&gt;</span>y", nullptr},
        {"bad\xFF!", "bad<span class=\"mark\" data-b=\"ff\">&#65533;</span>!",
         "&#65533; stands for the byte ff (hex), byte 4 of"},
        {"caf\xC3", "caf<span class=\"mark\" data-b=\"c3\">&#65533;</span>",
         "&#65533; stands for the byte c3 (hex), byte 4 of"},
    };
    for (const text_case& c : cases) {
        std::vector<std::string> notes;
        EXPECT_EQ(worksheet::as_written(c.text, &notes), c.shown);
        if (c.note == nullptr) {
            EXPECT_TRUE(notes.empty()) << c.shown;
        } else {
            ASSERT_EQ(notes.size(), 1U) << c.shown;
            EXPECT_NE(notes[0].find(c.note), std::string::npos) << notes[0];
            EXPECT_NE(notes[0].find("which is not UTF-8"), std::string::npos) << notes[0];
        }
    }
    // Through the tool: the name line and the line to encrypt, and the note.
    const testsupport::Outcome o = testsupport::run_tool_binary(
        BINARY, {"--key", "0123456789", "--line", "caf\xC3\xA9 \xFF\xE2\x80\x8B"});
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_NE(
        o.out.find(
            "Line to encrypt: <code>caf\xC3\xA9 <span class=\"mark\" data-b=\"ff\">&#65533;</span>"
            "<span class=\"mark\" data-b=\"e2808b\">&lt;U+200B&gt;</span></code> (n = 10 bytes)"),
        std::string::npos);
    EXPECT_NE(o.out.find("stands for the byte ff (hex), byte 7 of"), std::string::npos);
    // The character column names the character and gives its bytes.
    EXPECT_NE(
        o.out.find(
            "<td>\xC3\xA9 U+00E9, byte 1 of 2, given</td><td data-g=\"line.hex3\"><code>c3</code>"),
        std::string::npos);
}

// Any byte is a line the console takes, and the sheet stays well-formed XML
// for every one of them: controls, C1 controls, the two non-characters
// U+FFFE and U+FFFF, and bytes that are no UTF-8 (xmllint, libxml2-utils).
TEST(names_as_written, every_byte_leaves_the_sheet_well_formed) {
    if (std::system("xmllint --version >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "xmllint not found (Debian package libxml2-utils)";
    }
    scratch_dir dir;
    std::string all;
    for (int b = 1; b < 256; ++b) {
        if (b != '\n' && b != '\r') {
            all += static_cast<char>(b);
        }
    }
    const std::string lines[] = {all.substr(0, 80), all.substr(80, 80), all.substr(160, 80),
                                 all.substr(240),
                                 "\xEF\xBF\xBE\xEF\xBF\xBF\xED\xA0\x80\xF4\x90\x80\x80"};
    for (const std::string& line : lines) {
        const worksheet::run_values v = worksheet::work_out("0123456789", line);
        for (const bool answers : {false, true}) {
            const fs::path file = dir.path() / "sheet.html";
            std::ofstream(file, std::ios::binary) << worksheet::render_document(v, answers);
            const std::string command = "xmllint --noout '" + file.string() + "' 2>&1";
            EXPECT_EQ(std::system(command.c_str()), 0) << "not well-formed for the line " << line;
        }
    }
}

TEST(with_run, the_run_and_its_command_only_when_asked_for) {
    const testsupport::Outcome plain =
        testsupport::run_tool_binary(BINARY, {"--key", "0123456789", "--line", "abcd"});
    const testsupport::Outcome with = testsupport::run_tool_binary(
        BINARY, {"--key", "0123456789", "--line", "abcd", "--with-run"});
    ASSERT_EQ(with.status, 0) << with.err;
    const std::string run = model::run("0123456789\nabcd\n").out;
    // The line of the encrypted bytes, as the transcript prints it.
    const std::string encrypted =
        run.substr(run.find("  encrypted "),
                   run.find('\n', run.find("  encrypted ")) - run.find("  encrypted "));
    EXPECT_EQ(plain.out.find(encrypted), std::string::npos);
    EXPECT_EQ(plain.out.find("Run it:"), std::string::npos);
    EXPECT_NE(with.out.find(encrypted), std::string::npos);
    EXPECT_NE(
        with.out.find("Run it: <code>printf '%s\\n%s\\n' '0123456789' 'abcd' | nibring</code>"),
        std::string::npos);
}

} // namespace
