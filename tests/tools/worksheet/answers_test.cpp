// Every value an answer sheet shows, against the independent model: each
// answer cell, diagram label and given value the sheet names (data-v, data-g)
// is worked out here from the model and the sheet's own rules, none may be
// missing and none unknown; each section's check value follows its rule; the
// known pair of the attack and the keys that fit are the model's; and "What
// nibring prints" is the model's transcript, byte for byte.
// g++ 12 reports -Wrestrict inside std::string's operator+ on short strings
// (GCC bug 105329); this file builds its text by concatenation.
#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ == 12
#pragma GCC diagnostic ignored "-Wrestrict"
#endif

#include "worksheet.hpp"

#include "model.hpp"
#include "run_cases.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

using bytes = std::vector<std::uint8_t>;

std::string decode_entities(std::string text) {
    const std::pair<const char*, const char*> entities[] = {{"&lt;", "<"},
                                                            {"&gt;", ">"},
                                                            {"&quot;", "\""},
                                                            {"&#65533;", "\xEF\xBF\xBD"},
                                                            {"&amp;", "&"}};
    for (const auto& [from, to] : entities) {
        for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at)) {
            text.replace(at, std::string(from).size(), to);
            at += std::string(to).size();
        }
    }
    return text;
}

std::string without_tags(const std::string& html) {
    std::string out;
    bool in_tag = false;
    for (char c : html) {
        if (c == '<') {
            in_tag = true;
        } else if (c == '>') {
            in_tag = false;
        } else if (!in_tag) {
            out += c;
        }
    }
    return decode_entities(out);
}

// Every element carrying attribute="NAME": NAME and what it shows, up to the
// element's own closing tag.
std::multimap<std::string, std::string> named(const std::string& html, const std::string& attr) {
    std::multimap<std::string, std::string> found;
    const std::string key = " " + attr + "=\"";
    for (std::size_t at = html.find(key); at != std::string::npos; at = html.find(key, at + 1)) {
        const std::size_t open = html.rfind('<', at);
        const std::string tag = html.substr(open + 1, html.find_first_of(" >", open) - open - 1);
        const std::size_t name_at = at + key.size();
        const std::string name = html.substr(name_at, html.find('"', name_at) - name_at);
        const std::size_t body = html.find('>', at) + 1;
        const std::size_t close = html.find("</" + tag + ">", body);
        found.emplace(name, html.substr(body, close - body));
    }
    return found;
}

std::string hex_digit(unsigned v) {
    return std::string(1, "0123456789abcdef"[v & 15U]);
}

std::string hex2(unsigned v) {
    return hex_digit(v >> 4U) + hex_digit(v);
}

std::string bits(unsigned v) {
    std::string b;
    for (int bit = 3; bit >= 0; --bit) {
        b += ((v >> bit) & 1U) != 0 ? '1' : '0';
    }
    return b;
}

std::string upper_hex(std::uint64_t v, int digits) {
    char text[24];
    std::snprintf(text, sizeof text, "%0*llX", digits, static_cast<unsigned long long>(v));
    return text;
}

std::string dump_of(const bytes& text) {
    std::string out = "|";
    for (std::uint8_t b : text) {
        out += hex2(b) + "|";
    }
    return out;
}

// The pool as the rule on the sheet has it: position r chosen, the first entry
// moved into its place, the first place dropped.
std::vector<std::vector<unsigned>> pools_before(const std::array<std::uint32_t, 16>& digits) {
    std::vector<unsigned> pool = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
    std::vector<std::vector<unsigned>> before;
    for (std::size_t j = 0; j < 15; ++j) {
        before.push_back(pool);
        const std::size_t r = j < 14 ? digits[j] % pool.size() : 0;
        pool[r] = pool[0];
        pool.erase(pool.begin());
    }
    return before;
}

struct model_run {
    std::string input;
    std::uint64_t entered;
    std::int64_t used;
    std::array<std::uint32_t, 16> digits;
    model::Tables t;
    bytes line;
    std::vector<bytes> stages;
};

model_run model_of(const std::string& key_line, const std::string& text_line) {
    model_run m;
    m.input = key_line + "\n" + text_line + "\n";
    const std::string in = model::text_mode(m.input);
    std::size_t pos = 0;
    m.entered = model::key_entered(model::read_key(in, pos));
    m.used = model::key_used(m.entered);
    m.digits = model::remainder_digits(m.used);
    m.t = model::tables_from_digits(m.digits);
    m.line = model::read_line(in, pos);
    m.stages = model::encrypt_stages(m.line, m.t);
    return m;
}

unsigned sum_mod(const std::vector<unsigned>& values, unsigned modulus) {
    unsigned total = 0;
    for (unsigned v : values) {
        total += v;
    }
    return total % modulus;
}

// What each named value must be, from the model and the sheet's rules.
std::map<std::string, std::string> expected_values(const model_run& m) {
    std::map<std::string, std::string> e;
    const std::string used_hex = upper_hex(static_cast<std::uint64_t>(m.used), 11);
    e["key.entered"] = upper_hex(m.entered, 10);
    e["key.below"] = static_cast<std::int64_t>(m.entered) < model::KEY_WINDOW_FLOOR ? "yes" : "no";
    e["key.used"] = used_hex;
    // H and L: the first five and the last six hex digits, read in decimal.
    const std::uint64_t high = std::stoull(used_hex.substr(0, 5), nullptr, 16);
    const std::uint64_t low = std::stoull(used_hex.substr(5), nullptr, 16);
    e["split.H"] = std::to_string(high);
    e["split.L"] = std::to_string(low);
    std::uint64_t quotient = static_cast<std::uint64_t>(m.used);
    for (unsigned i = 0; i < 14; ++i) {
        const std::string at = std::to_string(i);
        const unsigned radix = 15 - i;
        const std::uint64_t h = quotient >> 24U;
        const std::uint64_t l = quotient & 0xFFFFFFU;
        e["div.r" + at] = std::to_string(radix);
        e["div.H" + at] = std::to_string(h);
        e["div.L" + at] = std::to_string(l);
        e["div.c" + at] = std::to_string(h % radix);
        e["div.M" + at] = std::to_string((h % radix) * 16777216U + l);
        e["div.R" + at] = hex_digit(m.digits[i]);
        quotient /= radix;
    }
    std::vector<unsigned> cycle{0};
    for (int j = 1; j < 16; ++j) {
        cycle.push_back(m.t.forward[cycle.back()]);
    }
    const auto pools = pools_before(m.digits);
    for (unsigned j = 1; j <= 15; ++j) {
        const std::string at = std::to_string(j);
        e["pool.n" + at] = std::to_string(16 - j);
        if (j < 15) {
            e["pool.R" + at] = hex_digit(m.digits[j - 1]);
            e["pool.r" + at] = std::to_string(m.digits[j - 1] % (16 - j));
        }
        if (j > 1) {
            std::string pool;
            for (unsigned p : pools[j - 1]) {
                pool += (pool.empty() ? "" : " ") + hex_digit(p);
            }
            e["pool.before" + at] = pool;
        }
        e["pool.chosen" + at] = hex_digit(cycle[j]);
    }
    for (unsigned x = 0; x < 16; ++x) {
        e["F" + hex_digit(x)] = hex_digit(m.t.forward[x]);
        e["B" + hex_digit(x)] = hex_digit(m.t.backward[x]);
        e["cycle.c" + std::to_string(x)] = hex_digit(cycle[x]);
    }
    const std::size_t n = m.line.size();
    const std::size_t last = 2 * n - 1;
    const bytes ring = model::to_ring(m.line);
    for (std::size_t i = 0; i < n; ++i) {
        const std::string at = std::to_string(i);
        e["line.hex" + at] = hex2(m.line[i]);
        e["line.low" + at] = hex_digit(m.line[i]);
        e["line.high" + at] = hex_digit(m.line[i] >> 4U);
    }
    for (std::size_t k = 0; k < 2 * n; ++k) {
        e["ring." + std::to_string(k)] = hex_digit(ring[k]);
    }
    const unsigned a = ring[0];
    const unsigned fa = m.t.forward[a];
    const unsigned ffa = m.t.forward[fa];
    e["ks.a"] = hex_digit(a);
    e["ks.Fa"] = hex_digit(fa) + " = " + bits(fa);
    e["ks.FFa"] = hex_digit(ffa) + " = " + bits(ffa);
    const auto stream = model::keystream(static_cast<std::uint8_t>(a), m.t, last);
    for (std::size_t j = 0; j < last; ++j) {
        e["ks.s" + std::to_string(j)] = hex_digit(stream[j]);
        e["ks.pos" + std::to_string(j)] = std::to_string(last - j);
    }
    const bytes keyed = model::to_ring(m.stages[1]);
    e["ks.p" + std::to_string(last)] = hex_digit(keyed[last]);
    e["ks.p1"] = hex_digit(keyed[1]);
    e["ks.p2"] = hex_digit(keyed[2]);
    const bytes substituted = model::to_ring(model::substitute(m.stages[1], m.t));
    const unsigned lefts[2] = {keyed[last], substituted[0]};
    for (unsigned k = 0; k < 2; ++k) {
        const std::string at = std::to_string(k);
        const unsigned mixed = lefts[k] ^ keyed[k];
        e["sub.left" + at] = hex_digit(lefts[k]);
        e["sub.x" + at] = hex_digit(keyed[k]);
        e["sub.right" + at] = hex_digit(keyed[k + 1]);
        e["sub.xor" + at] = hex_digit(mixed);
        e["sub.sum" + at] = std::to_string(keyed[k + 1] + mixed);
        e["sub.mod" + at] = hex_digit((keyed[k + 1] + mixed) % 16);
        e["sub.y" + at] = hex_digit(substituted[k]);
    }
    const unsigned rotated = model::to_ring(m.stages[2])[0];
    e["rot.low"] = bits(substituted[0]);
    e["rot.high"] = bits(substituted[1]);
    e["rot.after"] = bits(rotated);
    e["rot.hex"] = hex_digit(rotated);
    for (unsigned b = 0; b < 4; ++b) {
        e["rotd.low" + std::to_string(b)] = std::to_string((substituted[0] >> b) & 1U);
        e["rotd.high" + std::to_string(b)] = std::to_string((substituted[1] >> b) & 1U);
        e["rotd.after" + std::to_string(b)] = std::to_string((rotated >> b) & 1U);
    }
    const unsigned y = substituted[1];
    const unsigned back = m.t.backward[y];
    const unsigned diff = (back + 16 - keyed[2]) % 16;
    e["inv.y"] = hex_digit(y);
    e["inv.B"] = hex_digit(back);
    e["inv.right"] = hex_digit(keyed[2]);
    e["inv.diff"] = hex_digit(diff);
    e["inv.left"] = hex_digit(substituted[0]);
    e["inv.x"] = hex_digit(substituted[0] ^ diff);
    const char* texts[] = {"text.ks", "text.p1", "text.p2", "text.p3", "text.enc"};
    for (std::size_t s = 0; s < 5; ++s) {
        for (std::size_t i = 0; i < n; ++i) {
            e[std::string(texts[s]) + "." + std::to_string(i)] = hex2(m.stages[s + 1][i]);
        }
    }

    // Each section's minutes as docs/worksheet.md counts them: its operations
    // at 15 seconds each, rounded up to a minute, and a minute to read it.
    const int bytes_n = static_cast<int>(n);
    const int operations[] = {
        3, 11, 43, 43, 32, 2 * bytes_n, 2 * bytes_n + 5, 14, 4, 6, 36 * bytes_n - 1, 259};
    int core = 0;
    int extensions = 0;
    for (int section = 1; section <= 12; ++section) {
        const int minutes = (operations[section - 1] * 15 + 59) / 60 + 1;
        e["time." + std::to_string(section)] = std::to_string(minutes);
        (section <= 9 ? core : extensions) += section == 12 ? 0 : minutes;
    }
    e["time.core"] = std::to_string(core);
    e["time.extensions"] = std::to_string(extensions);

    // The check values, each by the rule its sheet prints.
    std::vector<unsigned> used_digits;
    for (char c : used_hex) {
        used_digits.push_back(static_cast<unsigned>(std::stoul(std::string(1, c), nullptr, 16)));
    }
    e["check1"] = hex_digit(sum_mod(used_digits, 16));
    e["check2"] = std::to_string((high + low) % 10);
    e["check3"] =
        hex_digit(sum_mod(std::vector<unsigned>(m.digits.begin(), m.digits.begin() + 14), 16));
    e["check4"] =
        hex_digit(sum_mod(std::vector<unsigned>(cycle.begin() + 1, cycle.begin() + 8), 16));
    std::vector<unsigned> tables;
    for (unsigned x = 0; x < 8; ++x) {
        tables.push_back(m.t.forward[x]);
        tables.push_back(m.t.backward[x]);
    }
    e["check5"] = hex_digit(sum_mod(tables, 16));
    e["check6"] = hex_digit(sum_mod(std::vector<unsigned>(ring.begin(), ring.end()), 16));
    e["check7"] = hex_digit(sum_mod(std::vector<unsigned>(stream.begin(), stream.end()), 16));
    e["check8"] = hex_digit(
        sum_mod({lefts[0] ^ keyed[0], substituted[0], lefts[1] ^ keyed[1], substituted[1]}, 16));
    e["check9"] = std::to_string(rotated % 3);
    e["check10"] = std::to_string(back % 3);
    const bytes encrypted = model::to_ring(m.stages[5]);
    e["check11"] =
        hex_digit(sum_mod(std::vector<unsigned>(encrypted.begin(), encrypted.end()), 16));
    return e;
}

// The bytes "What nibring prints" stands for: its text as written, each mark
// replaced by the bytes it names.
std::string transcript_bytes(std::string pre) {
    std::string out;
    const std::string mark = "<span class=\"mark\" data-b=\"";
    std::size_t at = 0;
    for (std::size_t found = pre.find(mark); found != std::string::npos;
         found = pre.find(mark, at)) {
        out += decode_entities(pre.substr(at, found - at));
        const std::size_t hex = found + mark.size();
        const std::string b = pre.substr(hex, pre.find('"', hex) - hex);
        for (std::size_t i = 0; i + 1 < b.size(); i += 2) {
            out += static_cast<char>(std::stoi(b.substr(i, 2), nullptr, 16));
        }
        at = pre.find("</span>", hex) + 7;
    }
    return out + decode_entities(pre.substr(at));
}

using worksheet_cases::run_case;

// The sample runs, and a key at the window's top with lines beyond ASCII,
// with control bytes and with a byte that is no UTF-8; a key with 0x before it.
std::vector<run_case> answer_cases() {
    std::vector<run_case> cases(std::begin(worksheet_cases::SAMPLE_RUNS),
                                std::end(worksheet_cases::SAMPLE_RUNS));
    cases.push_back({"F3E5FE32B0", "mask xor"});
    cases.push_back({"-1", "caf\xc3\xa9 cr\xc3\xa8me\x0e\xff"});
    cases.push_back({"0x00000ABCDE", "\x7f\x01"
                                     "ab"});
    return cases;
}

class answer_sheet : public testing::TestWithParam<run_case> {};

// Every named value of a sheet and what it shows.
std::map<std::string, std::string> shown_values(const std::string& html) {
    std::map<std::string, std::string> shown;
    for (const char* attr : {"data-v", "data-g"}) {
        for (const auto& [name, body] : named(html, attr)) {
            EXPECT_EQ(shown.count(name), 0U) << name << " is shown twice";
            shown[name] = without_tags(body);
        }
    }
    for (const auto& [name, body] : named(html, "data-check")) {
        shown["check" + name] = without_tags(body);
    }
    return shown;
}

void expect_every_value(const std::string& key, const std::string& line) {
    const model_run m = model_of(key, line);
    const worksheet::run_values v = worksheet::work_out(key, line);
    ASSERT_EQ(worksheet::refusal(v), "");
    const std::string html = worksheet::render_document(v, true);
    const std::map<std::string, std::string> expected = expected_values(m);
    const std::map<std::string, std::string> shown = shown_values(html);
    for (const auto& [name, value] : expected) {
        const auto at = shown.find(name);
        if (at == shown.end()) {
            ADD_FAILURE() << name << " is not on the answer sheet";
        } else {
            EXPECT_EQ(at->second, value) << name;
        }
    }
    for (const auto& [name, value] : shown) {
        if (name != "transcript" && name.rfind("attack.", 0) != 0) {
            EXPECT_EQ(expected.count(name), 1U)
                << name << " = " << value << " is checked by nobody";
        }
    }
    EXPECT_EQ(transcript_bytes(named(html, "data-v").find("transcript")->second),
              model::run(m.input).out)
        << "What nibring prints is the run's transcript";
    // Every decimal the student works out fits a 10-digit calculator.
    for (const auto& [name, value] : shown) {
        if (name.rfind("div.", 0) == 0 || name.rfind("split.", 0) == 0 ||
            name.rfind("sub.sum", 0) == 0) {
            EXPECT_LE(value.size(), 10U) << name << " = " << value;
        }
    }
}

TEST_P(answer_sheet, every_value_is_the_models) {
    expect_every_value(GetParam().key, GetParam().line);
}

// Generated runs: a class set's keys and lines, and random keys with lines of
// random bytes (all but the two line ends, a zero byte too) of every fourth length from 4 to 80.
TEST(answer_sheet_generated, every_value_is_the_models) {
    for (const std::uint64_t seed : {1ULL, 2ULL, 20261225ULL}) {
        std::vector<std::string> names;
        for (int i = 0; i < 6; ++i) {
            names.push_back("student " + std::to_string(i));
        }
        for (const worksheet::student_run& s : worksheet::draw_class(names, seed)) {
            SCOPED_TRACE(s.key_line + " / " + s.text_line);
            expect_every_value(s.key_line, s.text_line);
        }
    }
    std::mt19937_64 random(7);
    for (std::size_t n = 4; n <= 80; n += 4) {
        const std::string key = upper_hex(random() & 0xFFFFFFFFFFULL, 10);
        std::string line;
        while (line.size() < n) {
            const auto byte = static_cast<char>(random() % 256);
            if (byte != '\n' && byte != '\r') {
                line += byte;
            }
        }
        SCOPED_TRACE(key + ", a line of " + std::to_string(n) + " bytes");
        expect_every_value(key, line);
    }
}

// The known pair is the encryption of its line under one key of the window,
// and the keys listed are exactly those of the window that give it.
TEST_P(answer_sheet, attack_lists_every_key_that_fits) {
    const run_case c = GetParam();
    std::map<std::string, std::string> shown =
        shown_values(worksheet::render_document(worksheet::work_out(c.key, c.line), true));
    const std::string prefix = shown["attack.prefix"];
    const std::string line = shown["attack.line"];
    ASSERT_EQ(prefix.size(), 9U);
    ASSERT_EQ(line.size(), 4U);
    std::string fitting;
    for (unsigned d = 0; d < 16; ++d) {
        const std::string key = prefix + upper_hex(d, 1);
        const model::Tables t = model::tables_from_digits(
            model::remainder_digits(model::key_used(std::stoull(key, nullptr, 16))));
        if (dump_of(model::encrypt(bytes(line.begin(), line.end()), t)) ==
            shown["attack.encrypted"]) {
            fitting += (fitting.empty() ? "" : " ") + key;
        }
    }
    EXPECT_NE(fitting, "") << "the known pair comes from a key of the window";
    EXPECT_EQ(shown["attack.fits"], fitting);
    // The pair is made under another key than the sheet's own.
    EXPECT_EQ(fitting.find(upper_hex(model_of(c.key, c.line).entered, 10)), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(runs, answer_sheet, testing::ValuesIn(answer_cases()));

} // namespace
