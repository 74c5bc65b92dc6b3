#include "handout_text.hpp"

// g++ 12 reports -Wrestrict inside std::string's operator+ on short strings
// (GCC bug 105329), and this file builds its text by concatenation.
#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ == 12
#pragma GCC diagnostic ignored "-Wrestrict"
#endif

#include "console/console.hpp"
#include "diffusion.hpp"
#include "handout_values.hpp"
#include "runner.hpp"
#include "worksheet.hpp"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <set>
#include <stdexcept>
#include <vector>

namespace handout {
namespace {

// The handout's run, and the lines of its exercises.
constexpr std::string_view KEY_LINE = "0123456789";
constexpr std::string_view LINE = "abcd";
constexpr std::string_view LONG_LINE = "aaaaaaaaaaaaaaaaaaaaaaaa";

std::string nibble_hex(unsigned v) {
    return std::string(1, "0123456789abcdef"[v & 15U]);
}

std::string byte_hex(unsigned v) {
    return nibble_hex(v >> 4) + nibble_hex(v);
}

std::string nibble_bits(unsigned v) {
    std::string b;
    for (int bit = 3; bit >= 0; --bit) {
        b += ((v >> bit) & 1U) != 0 ? '1' : '0';
    }
    return b;
}

std::string dump(const bytes& text) {
    std::string line = "|";
    for (const std::uint8_t b : text) {
        line += byte_hex(b) + "|";
    }
    return line;
}

// The bytes for a table cell, where a bar would end the cell.
std::string spaced(const bytes& text) {
    std::string cell;
    for (const std::uint8_t b : text) {
        cell += cell.empty() ? "" : " ";
        cell += byte_hex(b);
    }
    return "`" + cell + "`";
}

std::string printed(const char* format, unsigned long long value) {
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

std::string key_hex(std::int64_t key, int digits) {
    return printed(digits == 10 ? "%010llX" : "%011llX", static_cast<unsigned long long>(key));
}

// Decimal with a comma between groups of three, as the text reads numbers.
std::string decimal(unsigned long long value) {
    std::string plain = std::to_string(value);
    std::string grouped;
    for (std::size_t i = 0; i < plain.size(); ++i) {
        if (i > 0 && (plain.size() - i) % 3 == 0) {
            grouped += ',';
        }
        grouped += plain[i];
    }
    return grouped;
}

std::string bits(const bytes& text) {
    std::string b;
    for (std::size_t i = text.size(); i-- > 0;) {
        for (int bit = 7; bit >= 0; --bit) {
            b += ((text[i] >> bit) & 1U) != 0 ? '1' : '0';
        }
        if (i > 0) {
            b += ' ';
        }
    }
    return b;
}

std::string integer_view(const bytes& text) {
    std::string v = "0x";
    for (std::size_t i = text.size(); i-- > 0;) {
        v += byte_hex(text[i]);
    }
    return v;
}

// A transcript line as the reader can see it: control bytes and bytes above
// 0x7e as \xNN, the rest as they are.
std::string visible(std::string_view line) {
    std::string shown;
    for (const char c : line) {
        const auto b = static_cast<unsigned char>(c);
        if (b >= 0x20 && b < 0x7f) {
            shown += c;
        } else {
            shown += "\\x" + byte_hex(b);
        }
    }
    return shown;
}

using testsupport::lines_of;

std::string numbered(const std::string& out, std::size_t from, std::size_t to,
                     const std::string& indent = "") {
    const std::vector<std::string> lines = lines_of(out);
    std::string block = indent + "```\n";
    for (std::size_t i = from; i <= to && i <= lines.size(); ++i) {
        block += indent + printed("%2llu ", i) + visible(lines[i - 1]) + "\n";
    }
    return block + indent + "```";
}

// The text names transcript lines by number; they must hold what it says.
void check_line_numbers(const std::string& out) {
    const char* starts[] = {"sizeof b4 ",
                            " enter a 10 ",
                            " key entered is ",
                            " key used is ",
                            " build tables ",
                            "  THE REMAINDER TABLE",
                            " ",
                            " THE FORWARD TABLE",
                            " ",
                            " THE BACKWARD TABLE",
                            " ",
                            "Enter a line",
                            " i= ",
                            " string is ",
                            "",
                            "|",
                            " before Morv |",
                            " after  Morv |",
                            "after pass 1|",
                            "after pass 2|",
                            "after pass 3|",
                            " before Morv |",
                            " after  Morv |",
                            "  encrypted |",
                            " string is ",
                            " before Morv |",
                            " after  Morv |",
                            " before Morv |",
                            " after  Morv |",
                            "  decrypted |",
                            " string is "};
    const std::vector<std::string> lines = lines_of(out);
    if (lines.size() != std::size(starts)) {
        throw std::runtime_error("handout: the run has " + std::to_string(lines.size()) +
                                 " lines, the text explains 31");
    }
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].rfind(starts[i], 0) != 0) {
            throw std::runtime_error("handout: line " + std::to_string(i + 1) + " is not " +
                                     starts[i]);
        }
    }
}

std::string blank_ended(const std::string& out) {
    std::string list;
    const std::vector<std::string> lines = lines_of(out);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (!lines[i].empty() && lines[i].back() == ' ') {
            list += (list.empty() ? "" : ", ") + std::to_string(i + 1);
        }
    }
    return list;
}

std::string cycle_line(const nibring::table& t) {
    std::string line;
    std::uint32_t v = t[0];
    for (int i = 0; i < 16; ++i) {
        line += ' ';
        line += nibble_hex(v);
        v = t[v];
    }
    return line;
}

std::string cycle_arrows(const nibring::table& t) {
    std::string line = "0";
    std::uint32_t v = t[0];
    for (int i = 0; i < 16; ++i) {
        line += " → " + nibble_hex(v);
        v = t[v];
    }
    return line;
}

std::string list(const std::vector<unsigned>& values) {
    std::string text;
    for (const unsigned v : values) {
        text += text.empty() ? "" : " ";
        text += nibble_hex(v);
    }
    return text;
}

const shown_stage& find_stage(const std::vector<shown_stage>& stages, nibring::stage at,
                              unsigned pass, int nth = 0) {
    for (const shown_stage& s : stages) {
        if (s.at == at && s.pass == pass && nth-- == 0) {
            return s;
        }
    }
    throw std::runtime_error("handout: a stage that the cipher did not report");
}

const nibring::substitution_step& find_step(const worked_run& run, bool inverse, unsigned pass,
                                            int position) {
    for (const nibring::substitution_step& s : run.steps) {
        if (s.inverse == inverse && s.pass == pass && s.position == position) {
            return s;
        }
    }
    throw std::runtime_error("handout: a step that the cipher did not report");
}

std::string ring_name(int k) {
    return std::string(k % 2 == 0 ? "low(" : "high(") + std::to_string(k / 2) + ")";
}

void add_key(std::map<std::string, std::string>& v, const worked_run& run) {
    using nibring::KEY_WINDOW_FLOOR;
    using nibring::KEY_WINDOW_SIZE;
    unsigned long long fact15 = 1;
    for (unsigned long long f = 2; f <= 15; ++f) {
        fact15 *= f;
    }
    const auto size = static_cast<unsigned long long>(KEY_WINDOW_SIZE);
    const auto floor = static_cast<unsigned long long>(KEY_WINDOW_FLOOR);
    v["entered"] = key_hex(run.entered, 10);
    v["used"] = key_hex(run.used, 11);
    v["entered_dec"] = decimal(static_cast<unsigned long long>(run.entered));
    v["used_dec"] = decimal(static_cast<unsigned long long>(run.used));
    v["floor_hex"] = printed("0x%llX", floor);
    v["floor_dec"] = decimal(floor);
    v["window_size_dec"] = decimal(size);
    v["fact15_dec"] = decimal(fact15);
    v["half_gap_dec"] = decimal((fact15 - size) / 2);
    v["window_top_hex"] = printed("0x%llX", floor + size - 1);
    v["window_top_dec"] = decimal(floor + size - 1);
    v["top_room_dec"] = decimal(fact15 - (floor + size - 1));
}

void add_remainder(std::map<std::string, std::string>& v, const worked_run& run) {
    std::string line;
    std::string rows =
        "| i | radix | weight | digit R[i] | R[i] × weight |\n| --- | --- | --- | --- | --- |\n";
    unsigned long long weight = 1;
    unsigned long long sum = 0;
    for (unsigned i = 0; i < 16; ++i) {
        const unsigned radix = i < 14 ? 15 - i : 1;
        const std::uint32_t digit = run.remainder[i];
        line += ' ';
        line += nibble_hex(digit);
        rows += "| " + std::to_string(i) + " | " + std::to_string(radix) + " | " + decimal(weight) +
                " | " + std::to_string(digit) + " | " + decimal(digit * weight) + " |\n";
        sum += digit * weight;
        if (i < 14) {
            weight *= radix;
        }
    }
    rows += "| | | | sum | **" + decimal(sum) + "** |";
    v["remainder_line"] = line;
    v["remainder_table"] = rows;
    v["remainder_sum"] = decimal(sum);
    v["weight_13_dec"] = decimal(weight / 2);
}

void add_tables(std::map<std::string, std::string>& v, const worked_run& run) {
    v["forward_line"] = cycle_line(run.forward);
    v["backward_line"] = cycle_line(run.backward);
    v["forward_arrows"] = cycle_arrows(run.forward);
    v["backward_arrows"] = cycle_arrows(run.backward);
    std::string rows = "| x |";
    for (unsigned x = 0; x < 16; ++x) {
        rows += ' ';
        rows += nibble_hex(x);
        rows += " |";
    }
    rows += "\n| --- |";
    for (unsigned x = 0; x < 16; ++x) {
        rows += " --- |";
    }
    rows += "\n| F[x] |";
    for (unsigned x = 0; x < 16; ++x) {
        rows += ' ';
        rows += nibble_hex(run.forward[x]);
        rows += " |";
    }
    rows += "\n| B[x] |";
    for (unsigned x = 0; x < 16; ++x) {
        rows += ' ';
        rows += nibble_hex(run.backward[x]);
        rows += " |";
    }
    v["lookup_table"] = rows;
    for (unsigned x = 0; x < 16; ++x) {
        const char digit = nibble_hex(x)[0];
        v[std::string{'F', digit}] = nibble_hex(run.forward[x]);
        v[std::string{'B', digit}] = nibble_hex(run.backward[x]);
    }
    v["c1"] = nibble_hex(run.forward[0]);
    v["c2"] = nibble_hex(run.forward[run.forward[0]]);
    v["c15"] = nibble_hex(run.last);
}

void add_pool(std::map<std::string, std::string>& v, const worked_run& run) {
    std::string rows =
        "| draw | pool size n | digit R | R mod n | pool before the draw (the chosen "
        "entry in bold) | chosen |\n| --- | --- | --- | --- | --- | --- |\n";
    std::set<unsigned> placed;
    bool diverged = false;
    for (std::size_t j = 0; j < run.pool.size(); ++j) {
        const pool_step& s = run.pool[j];
        const unsigned pick = s.digit % s.size;
        std::string pool;
        for (std::size_t p = 0; p < s.pool.size(); ++p) {
            const std::string e = nibble_hex(s.pool[p]);
            pool += (p == 0 ? "" : " ") + (p == pick ? "**" + e + "**" : e);
        }
        rows += "| " + std::to_string(j + 1) + " | " + std::to_string(s.size) + " | " +
                std::to_string(s.digit) + " | " + std::to_string(pick) + " | " + pool + " | " +
                nibble_hex(s.chosen) + " |\n";
        // The same digits read as an ordinary Lehmer code: the values not yet
        // placed in increasing order, not the pool's own order.
        std::vector<unsigned> sorted;
        for (unsigned x = 1; x < 16; ++x) {
            if (placed.count(x) == 0) {
                sorted.push_back(x);
            }
        }
        if (!diverged && sorted[pick] != s.chosen) {
            diverged = true;
            v["lehmer_draw"] = std::to_string(j + 1);
            v["lehmer_digit"] = std::to_string(pick);
            v["lehmer_pool"] = list(s.pool);
            v["lehmer_sorted"] = list(sorted);
            v["lehmer_program"] = nibble_hex(s.chosen);
            v["lehmer_pick"] = nibble_hex(sorted[pick]);
        }
        placed.insert(s.chosen);
    }
    rows += "| 15 | 1 | | | **" + nibble_hex(run.last) + "** | " + nibble_hex(run.last) + " |";
    v["pool_table"] = rows;
    if (!diverged) {
        throw std::runtime_error("handout: the key's digits read the same as a Lehmer code");
    }
    const pool_step& first = run.pool[0];
    const pool_step& second = run.pool[1];
    v["pool1"] = list(first.pool);
    v["pool2"] = list(second.pool);
    v["draw1_pick"] = std::to_string(first.digit % first.size);
    v["draw1_chosen"] = nibble_hex(first.chosen);
    v["draw2_pick"] = std::to_string(second.digit % second.size);
    v["draw2_chosen"] = nibble_hex(second.chosen);
    v["pool3"] = list(run.pool[2].pool);
}

void add_ring(std::map<std::string, std::string>& v, const worked_run& run) {
    std::string rows = "| byte i | character | hex | low(i) = ring 2i | high(i) = ring 2i+1 |\n"
                       "| --- | --- | --- | --- | --- |\n";
    std::string ring;
    const int n = static_cast<int>(run.line.size());
    for (int i = 0; i < n; ++i) {
        const std::uint8_t b = run.line[static_cast<std::size_t>(i)];
        rows += "| " + std::to_string(i) + " | `" + std::string(1, static_cast<char>(b)) + "` | " +
                byte_hex(b) + " | " + nibble_hex(b & 15U) + " (position " + std::to_string(2 * i) +
                ") | " + nibble_hex(b >> 4) + " (position " + std::to_string(2 * i + 1) + ") |\n";
    }
    for (int k = 0; k < 2 * n; ++k) {
        ring += k == 0 ? "" : " ";
        ring += nibble_hex(static_cast<unsigned>(ring_nibble(run.line, k)));
    }
    rows.pop_back();
    v["ring_table"] = rows;
    v["ring_line"] = ring;
    v["n"] = std::to_string(n);
    v["n_minus_1"] = std::to_string(n - 1);
    v["two_n"] = std::to_string(2 * n);
    v["last_k"] = std::to_string(2 * n - 1);
    v["line_dump"] = dump(run.line);
    v["byte0"] = byte_hex(run.line[0]);
    v["byte0_low"] = nibble_hex(run.line[0] & 15U);
    v["byte0_high"] = nibble_hex(run.line[0] >> 4);
}

void add_keystream(std::map<std::string, std::string>& v, const worked_run& run) {
    const bytes& in = find_stage(run.encryption, nibring::stage::keystream_in, 0).text;
    const bytes& out = find_stage(run.encryption, nibring::stage::keystream_out, 0).text;
    const int n = static_cast<int>(in.size());
    const auto a = static_cast<unsigned>(ring_nibble(in, 0));
    const std::vector<int> stream = keystream_of(static_cast<int>(a), 2 * n - 1);
    const std::uint32_t fa = run.forward[a];
    const std::uint32_t ffa = run.forward[fa];
    if (static_cast<unsigned>(stream[0]) != (fa ^ ffa)) {
        throw std::runtime_error("handout: s0 is not F[a] ^ F[F[a]]");
    }
    std::string rows =
        "| position k | nibble | before | stream value | after (before XOR value) |\n"
        "| --- | --- | --- | --- | --- |\n";
    for (int k = 2 * n - 1; k >= 0; --k) {
        const auto before = static_cast<unsigned>(ring_nibble(in, k));
        const auto after = static_cast<unsigned>(ring_nibble(out, k));
        const std::string value = k == 0
                                      ? "none"
                                      : "s" + std::to_string(2 * n - 1 - k) + " = " +
                                            nibble_hex(static_cast<unsigned>(
                                                stream[static_cast<std::size_t>(2 * n - 1 - k)]));
        rows += "| " + std::to_string(k) + " | " + ring_name(k) + " | " + nibble_hex(before) +
                " | " + value + " | " + nibble_hex(after) + " |\n";
    }
    rows.pop_back();
    std::vector<unsigned> shown;
    for (const int s : stream) {
        shown.push_back(static_cast<unsigned>(s));
    }
    v["ks_a"] = nibble_hex(a);
    v["ks_Fa"] = nibble_hex(fa);
    v["ks_FFa"] = nibble_hex(ffa);
    v["ks_s0"] = nibble_hex(static_cast<unsigned>(stream[0]));
    v["ks_s1"] = nibble_hex(static_cast<unsigned>(stream[1]));
    v["ks_s2"] = nibble_hex(static_cast<unsigned>(stream[2]));
    v["ks_Fa_bits"] = nibble_bits(fa);
    v["ks_FFa_bits"] = nibble_bits(ffa);
    v["ks_s0_bits"] = nibble_bits(static_cast<unsigned>(stream[0]));
    v["ks_stream"] = list(shown);
    v["ks_table"] = rows;
    v["morv_in"] = dump(in);
    v["morv_out"] = dump(out);
}

void add_substitution(std::map<std::string, std::string>& v, const worked_run& run) {
    std::string rows =
        "| k | nibble | left (k−1) | x (k) | right (k+1) | left XOR x | index = (right + "
        "(left XOR x)) mod 16 | y = F[index] |\n| --- | --- | --- | --- | --- | --- | "
        "--- | --- |\n";
    const int n = static_cast<int>(run.line.size());
    for (int k = 0; k < 2 * n; ++k) {
        const nibring::substitution_step& s = find_step(run, false, 1, k);
        rows += "| " + std::to_string(k) + " | " + ring_name(k) + " | " +
                nibble_hex(static_cast<unsigned>(s.left)) + " | " +
                nibble_hex(static_cast<unsigned>(s.in)) + " | " +
                nibble_hex(static_cast<unsigned>(s.right)) + " | " +
                nibble_hex(static_cast<unsigned>(s.left ^ s.in)) + " | " + nibble_hex(s.index) +
                " | " + nibble_hex(static_cast<unsigned>(s.out)) + " |\n";
    }
    rows.pop_back();
    v["sub_table"] = rows;
    const nibring::substitution_step& s0 = find_step(run, false, 1, 0);
    const nibring::substitution_step& s1 = find_step(run, false, 1, 1);
    const nibring::substitution_step& last = find_step(run, false, 1, 2 * n - 1);
    const auto x0 = static_cast<unsigned>(s0.left ^ s0.in);
    v["sub0_left"] = nibble_hex(static_cast<unsigned>(s0.left));
    v["sub0_in"] = nibble_hex(static_cast<unsigned>(s0.in));
    v["sub0_right"] = nibble_hex(static_cast<unsigned>(s0.right));
    v["sub0_xor"] = nibble_hex(x0);
    v["sub0_sum_dec"] = std::to_string(static_cast<unsigned>(s0.right) + x0);
    v["sub0_index"] = nibble_hex(s0.index);
    v["sub0_out"] = nibble_hex(static_cast<unsigned>(s0.out));
    v["sub1_left"] = nibble_hex(static_cast<unsigned>(s1.left));
    v["sublast_right"] = nibble_hex(static_cast<unsigned>(last.right));
    v["sub_pass1_in"] = dump(find_stage(run.encryption, nibring::stage::keystream_out, 0).text);
}

void add_rotation(std::map<std::string, std::string>& v, const worked_run& run) {
    v["rot_before_dump"] = dump(run.substituted_1);
    v["rot_before_V"] = integer_view(run.substituted_1);
    v["rot_before_bits"] = bits(run.substituted_1);
    v["rot_after_V"] = integer_view(run.rotated_1);
    v["rot_after_bits"] = bits(run.rotated_1);
    v["rot_after_dump"] = dump(run.rotated_1);
    v["pass1"] = dump(find_stage(run.encryption, nibring::stage::pass_done, 1).text);
    if (v["pass1"] != v["rot_after_dump"]) {
        throw std::runtime_error("handout: pass 1 is not its substitution and rotation");
    }
    v["bits_total"] = std::to_string(8 * run.line.size());
}

void add_result(std::map<std::string, std::string>& v, const worked_run& run) {
    using nibring::stage;
    v["pass2"] = dump(find_stage(run.encryption, stage::pass_done, 2).text);
    v["pass3"] = dump(find_stage(run.encryption, stage::pass_done, 3).text);
    v["enc"] = dump(run.encrypted);
    v["enc_string"] = visible(std::string(run.encrypted.begin(), run.encrypted.end()));
    std::string low_bytes;
    for (const std::uint8_t b : run.encrypted) {
        if (b < 0x20 || b > 0x7e) {
            low_bytes += (low_bytes.empty() ? "" : ", ") + byte_hex(b);
        }
    }
    v["enc_unprintable"] = low_bytes;
    v["low0_pass3"] = nibble_hex(find_stage(run.encryption, stage::pass_done, 3).text[0] & 15U);
    v["low0_enc"] = nibble_hex(run.encrypted[0] & 15U);

    std::string rows = "| decryption step | text | the same text in encryption |\n"
                       "| --- | --- | --- |\n";
    rows += "| on entry | " + spaced(run.encrypted) + " | the encrypted line |\n";
    rows += "| first keystream pass (printed) | " +
            spaced(find_stage(run.decryption, stage::keystream_out, 0, 0).text) +
            " | after pass 3 |\n";
    const char* same[] = {"after pass 2", "after pass 1", "after the first keystream pass"};
    for (unsigned p = 1; p <= 3; ++p) {
        rows += "| inverse pass " + std::to_string(p) + " (not printed) | " +
                spaced(find_stage(run.decryption, stage::inverse_pass_done, p).text) + " | " +
                same[p - 1] + " |\n";
    }
    rows += "| last keystream pass (printed) | " + spaced(run.decrypted) + " | the line as read |";
    v["dec_table"] = rows;
    v["inv1"] = dump(find_stage(run.decryption, stage::inverse_pass_done, 1).text);

    const int n = static_cast<int>(run.line.size());
    const nibring::substitution_step& s = find_step(run, true, 1, 2 * n - 1);
    const std::uint32_t b = run.backward[static_cast<unsigned>(s.in)];
    v["inv_k"] = std::to_string(s.position);
    v["inv_nibble"] = ring_name(s.position);
    v["inv_y"] = nibble_hex(static_cast<unsigned>(s.in));
    v["inv_B"] = nibble_hex(b);
    v["inv_right"] = nibble_hex(static_cast<unsigned>(s.right));
    v["inv_left"] = nibble_hex(static_cast<unsigned>(s.left));
    v["inv_diff"] = nibble_hex((b - static_cast<unsigned>(s.right)) & 15U);
    v["inv_out"] = nibble_hex(static_cast<unsigned>(s.out));
    v["inv_from"] = dump(find_stage(run.decryption, stage::keystream_out, 0, 0).text);
    const nibring::substitution_step& matching = find_step(run, false, 3, 2 * n - 1);
    v["inv_matches_in"] = nibble_hex(static_cast<unsigned>(matching.in));
    if (matching.in != s.out) {
        throw std::runtime_error("handout: the inverse step does not give back pass 3's nibble");
    }
}

void add_strength(std::map<std::string, std::string>& v) {
    const worked_run long_run = work_out(KEY_LINE, LONG_LINE);
    const bytes& after = find_stage(long_run.encryption, nibring::stage::keystream_out, 0).text;
    v["long_line"] = std::string(LONG_LINE);
    v["long_n"] = std::to_string(LONG_LINE.size());
    v["long_morv_out"] = dump(after);
    std::vector<unsigned> stream;
    for (const int s : keystream_of(static_cast<int>(long_run.line[0] & 15U),
                                    static_cast<int>(2 * LONG_LINE.size() - 1))) {
        stream.push_back(static_cast<unsigned>(s));
    }
    std::string first16;
    std::string second16;
    for (std::size_t i = 0; i < 16; ++i) {
        first16 += i == 0 ? "" : " ";
        first16 += nibble_hex(stream[i]);
        second16 += i == 0 ? "" : " ";
        second16 += nibble_hex(stream[i + 16]);
    }
    if (first16 != second16) {
        throw std::runtime_error("handout: the keystream does not repeat after 16 values");
    }
    v["long_stream_16"] = first16;
    v["long_byte1"] = byte_hex(after[1]);
    v["long_byte9"] = byte_hex(after[9]);
    v["long_byte17"] = byte_hex(after[17]);
}

// The schedule's cost per key as docs/performance.md reports it (bench/run.sh);
// a measurement, so it is quoted here rather than computed.
constexpr double MEASURED_SCHEDULE_NS = 54.0;

void add_search(std::map<std::string, std::string>& v) {
    const double hours =
        static_cast<double>(nibring::KEY_WINDOW_SIZE) * MEASURED_SCHEDULE_NS * 1e-9 / 3600.0;
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", hours);
    v["schedule_hours"] = text;
    std::snprintf(text, sizeof text, "%.0f", MEASURED_SCHEDULE_NS);
    v["schedule_ns"] = text;
}

void add_exercises(std::map<std::string, std::string>& v, const worked_run& run) {
    v["ex1_used_1"] = key_hex(key_used_for("1"), 11);
    v["ex1_used_floor"] = key_hex(key_used_for(key_hex(nibring::KEY_WINDOW_FLOOR, 10)), 11);
    v["ex1_floor_10"] = key_hex(nibring::KEY_WINDOW_FLOOR, 10);
    v["ex1_below_10"] = key_hex(nibring::KEY_WINDOW_FLOOR - 1, 10);
    v["ex1_used_below"] = key_hex(key_used_for(key_hex(nibring::KEY_WINDOW_FLOOR - 1, 10)), 11);

    const unsigned h = static_cast<unsigned>('H') & 15U;
    const std::uint32_t fh = run.forward[h];
    const std::uint32_t ffh = run.forward[fh];
    const std::vector<int> stream = keystream_of(static_cast<int>(h), 1);
    if (static_cast<unsigned>(stream[0]) != (fh ^ ffh)) {
        throw std::runtime_error("handout: s0 for H is not F[a] ^ F[F[a]]");
    }
    v["ex3_byte"] = byte_hex('H');
    v["ex3_a"] = nibble_hex(h);
    v["ex3_Fa"] = nibble_hex(fh);
    v["ex3_FFa"] = nibble_hex(ffh);
    v["ex3_s0"] = nibble_hex(static_cast<unsigned>(stream[0]));

    const testsupport::Outcome secret = testsupport::run_in_process("secret\n");
    v["secret_lines"] = numbered(secret.out, 3, 14, "   ");
    v["secret_note"] = secret.err.substr(0, secret.err.size() - 1);

    // Exercise 8: one inverse step on nibbles of no stage the run prints, so
    // that its answer cannot be read off a dump; B is the run's own.
    const unsigned y = 3;
    const unsigned right = 12;
    const unsigned left = 5;
    const std::uint32_t b = run.backward[y];
    v["ex5_y"] = nibble_hex(y);
    v["ex5_left"] = nibble_hex(left);
    v["ex5_right"] = nibble_hex(right);
    v["ex5_B"] = nibble_hex(b);
    v["ex5_diff"] = nibble_hex((b - right) & 15U);
    v["ex5_out"] = nibble_hex(left ^ ((b - right) & 15U));
}

// The key of exercises 2 and 3, whose values the text does not work out.
constexpr std::string_view OTHER_KEY = "0000000001";

// A transcript line that starts with prefix, without its trailing blank.
std::string line_starting(const std::string& out, std::string_view prefix) {
    for (const std::string& line : lines_of(out)) {
        if (line.rfind(prefix, 0) == 0) {
            return line.substr(0, line.find_last_not_of(' ') + 1);
        }
    }
    throw std::runtime_error("handout: no transcript line starts with " + std::string(prefix));
}

void add_lab(std::map<std::string, std::string>& v, const worked_run& run) {
    const int n = static_cast<int>(run.line.size());
    v["last_k_1"] = std::to_string(2 * n - 2);
    v["line_number"] = integer_view(run.line);

    // The decryption step's input: the keystream pass's output, rotated left.
    const bytes& from = find_stage(run.decryption, nibring::stage::keystream_out, 0, 0).text;
    nibring::line_buffer buffer{};
    std::uint8_t* const t = nibring::text_of(buffer);
    std::copy(from.begin(), from.end(), t);
    nibring::rotate_left(t, n);
    v["inv_rotated"] = dump(bytes(t, t + n));

    // One nibble, high(0), through the five stages of encryption.
    std::string rows = "| stage | the text | high(0), ring position 1 |\n| --- | --- | --- |\n";
    rows += "| as read | " + spaced(run.line) + " | " +
            nibble_hex(static_cast<unsigned>(ring_nibble(run.line, 1))) + " |\n";
    const char* names[] = {"1: keystream pass", "2: pass 1", "3: pass 2", "4: pass 3",
                           "5: keystream pass"};
    std::size_t shown = 0;
    for (const shown_stage& st : run.encryption) {
        if (st.at == nibring::stage::keystream_out || st.at == nibring::stage::pass_done) {
            rows += std::string("| ") + names[shown++] + " | " + spaced(st.text) + " | " +
                    nibble_hex(static_cast<unsigned>(ring_nibble(st.text, 1))) + " |\n";
        }
    }
    if (shown != 5) {
        throw std::runtime_error("handout: encryption did not show five stages");
    }
    rows.pop_back();
    v["nibble_trace"] = rows;

    // The key-line rule on three key lines, each with abcd as the next line.
    // Indented to stand inside the answer's list item.
    std::string rule = "   | key line | key entered | key used | line to encrypt | note |\n"
                       "   | --- | --- | --- | --- | --- |\n";
    for (const char* key : {"secret", "decade", "g123"}) {
        const testsupport::Outcome o = testsupport::run_in_process(std::string(key) + "\nabcd\n");
        const std::string entered = line_starting(o.out, " key entered is ");
        const std::string used = line_starting(o.out, " key used is ");
        const std::string shown_line = line_starting(o.out, " string is ");
        const std::size_t quote = shown_line.find('"');
        rule += std::string("   | `") + key + "` | `" + entered.substr(entered.rfind(' ') + 1) +
                "` | `" + used.substr(used.rfind(' ') + 1) + "` | `" +
                shown_line.substr(quote + 1, shown_line.size() - quote - 2) + "` | " +
                (o.err.empty() ? "none" : "one line") + " |\n";
    }
    rule.pop_back();
    v["rule_table"] = rule;

    // Exercises 2 and 3: the digits and tables of another key.
    const worked_run other = work_out(OTHER_KEY, "abcd");
    v["other_key"] = std::string(OTHER_KEY);
    v["other_used"] = key_hex(other.used, 11);
    std::string digits;
    unsigned long long weight = 1;
    unsigned long long sum = 0;
    std::string terms;
    for (unsigned i = 0; i < 16; ++i) {
        digits += " " + nibble_hex(other.remainder[i]);
        if (other.remainder[i] != 0) {
            terms += terms.empty() ? "" : " + ";
            terms += std::to_string(other.remainder[i]) + " × " + decimal(weight);
        }
        sum += other.remainder[i] * weight;
        weight *= i < 14 ? 15 - i : 1;
    }
    if (static_cast<std::int64_t>(sum) != other.used) {
        throw std::runtime_error("handout: the other key's digits do not add up");
    }
    v["other_digits"] = digits;
    v["other_terms"] = terms;
    v["other_sum"] = decimal(sum);
    v["other_forward"] = cycle_line(other.forward);
    v["other_backward"] = cycle_line(other.backward);
    v["other_F7"] = nibble_hex(other.forward[7]);
    v["other_B7"] = nibble_hex(other.backward[7]);

    // Exercise 6: the first two steps of pass 2, which no line prints (line
    // 20 shows the pass after its rotation).
    for (int k = 0; k < 2; ++k) {
        const nibring::substitution_step& s = find_step(run, false, 2, k);
        const std::string at = k == 0 ? "exs0_" : "exs_";
        v[at + "left"] = nibble_hex(static_cast<unsigned>(s.left));
        v[at + "in"] = nibble_hex(static_cast<unsigned>(s.in));
        v[at + "right"] = nibble_hex(static_cast<unsigned>(s.right));
        v[at + "xor"] = nibble_hex(static_cast<unsigned>(s.left ^ s.in));
        v[at + "sum"] = std::to_string(s.right + (s.left ^ s.in));
        v[at + "index"] = nibble_hex(s.index);
        v[at + "out"] = nibble_hex(static_cast<unsigned>(s.out));
    }

    // Exercise 7: the rotation of two nibbles of no printed stage, through
    // the cipher's own pairing.
    const unsigned low = 6;
    const unsigned high = 11;
    const auto rotated =
        static_cast<unsigned>(nibring::pair_nibbles(static_cast<int>(low), static_cast<int>(high)));
    v["exr_low"] = nibble_hex(low);
    v["exr_high"] = nibble_hex(high);
    v["exr_low_bits"] = nibble_bits(low);
    v["exr_high_bits"] = nibble_bits(high);
    v["exr_out_bits"] = nibble_bits(rotated);
    v["exr_out"] = nibble_hex(rotated);

    // The 90-minute plan, from the sheet's own minutes for a class line of 8.
    const std::vector<worksheet::section_time> times = worksheet::section_times(8);
    auto minutes = [&times](int first, int last) {
        int total = 0;
        for (const worksheet::section_time& section : times) {
            total += section.number >= first && section.number <= last ? section.minutes : 0;
        }
        return total;
    };
    const int groups[][2] = {{1, 3}, {4, 5}, {6, 7}, {8, 9}};
    const char* what[] = {
        ("worksheet sections 1–3: the key window, the key in two parts, the remainder digits "
         "(phases 1 and 2)"),
        "sections 4 and 5: the pool draws, the forward and backward tables (phase 3)",
        "sections 6 and 7: the line as bytes and as a ring, the keystream (phases 4 and 5)",
        "sections 8 and 9: two substitution steps, one rotation (phase 5)"};
    std::string lab = "| minutes | what | with |\n| --- | --- | --- |\n"
                      "| 0–10 | \"What you need first\": hex, XOR and mod 16, a warm-up | this "
                      "handout |\n";
    int at = 10;
    for (std::size_t g = 0; g < 4; ++g) {
        const int end = at + minutes(groups[g][0], groups[g][1]);
        lab += "| " + std::to_string(at) + "–" + std::to_string(end) + " | " + what[g] +
               " | the worksheet, a calculator, this handout |\n";
        at = end;
    }
    if (at > 80) {
        throw std::runtime_error("handout: the sheet's core no longer fits the plan");
    }
    lab += "| " + std::to_string(at) +
           "–80 | check each section with `nibring` (the run's lines "
           "hold most answers, so only now); mend what differs | `nibring`, the page |\n"
           "| 80–88 | extensions for who is done: section 10 (one inverse step), exercises 1 to 8 "
           "| the worksheet |\n| 88–90 | hand in the worksheets | |";
    v["plan_table"] = lab;
    v["core_minutes"] = std::to_string(minutes(1, 9));
    v["ext_minutes"] = std::to_string(minutes(11, 11));

    // The avalanche exercise's answer: the tool's own table for this run.
    diffusion::plan plan;
    plan.fixed_key = true;
    plan.key = diffusion::read_key_text(KEY_LINE);
    plan.fixed_line = true;
    plan.line.assign(LINE.begin(), LINE.end());
    const std::string table = diffusion::format_table(plan, diffusion::run_plan(plan));
    std::string indented;
    for (const std::string& line : lines_of(table)) {
        indented += line.empty() ? "\n" : "   " + line + "\n";
    }
    v["diffusion_table"] = "   ```\n" + indented + "   ```";
}

} // namespace

std::map<std::string, std::string> diagrams() {
    const worksheet::run_values v = worksheet::work_out(KEY_LINE, LINE);
    if (!worksheet::complete(v)) {
        throw std::runtime_error("handout: the worksheet's run did not complete");
    }
    const worksheet::bytes before = worksheet::substituted_1(v);
    const worksheet::bytes after = worksheet::encryption_texts(v)[1];
    const int low = worksheet::ring_nibble(before, 0);
    const int high = worksheet::ring_nibble(before, 1);
    const int rotated = worksheet::ring_nibble(after, 0);
    return {{"cycle.svg", worksheet::cycle_svg(&v.forward)},
            {"ring.svg", worksheet::ring_svg(static_cast<int>(v.line.size()), &v.line)},
            {"rotation.svg", worksheet::rotation_svg(&low, &high, &rotated)}};
}

std::map<std::string, std::string> placeholders() {
    const worked_run run = work_out(KEY_LINE, LINE);
    std::map<std::string, std::string> v;
    v["key_line"] = std::string(KEY_LINE);
    v["line"] = std::string(LINE);
    check_line_numbers(run.out);
    v["transcript"] = numbered(run.out, 1, lines_of(run.out).size());
    v["blank_ended"] = blank_ended(run.out);
    v["status"] = std::to_string(run.status);
    add_key(v, run);
    add_remainder(v, run);
    add_tables(v, run);
    add_pool(v, run);
    add_ring(v, run);
    add_keystream(v, run);
    add_substitution(v, run);
    add_rotation(v, run);
    add_result(v, run);
    add_strength(v);
    add_search(v);
    add_exercises(v, run);
    add_lab(v, run);
    return v;
}

std::string fill(std::string_view template_text, const std::map<std::string, std::string>& values) {
    std::string out;
    std::set<std::string> used;
    std::size_t at = 0;
    for (std::size_t open = template_text.find("{{"); open != std::string_view::npos;
         open = template_text.find("{{", at)) {
        const std::size_t close = template_text.find("}}", open);
        if (close == std::string_view::npos) {
            throw std::runtime_error("handout template: {{ without }}");
        }
        const std::string name(template_text.substr(open + 2, close - open - 2));
        const auto value = values.find(name);
        if (value == values.end()) {
            throw std::runtime_error("handout template: no value for {{" + name + "}}");
        }
        out.append(template_text.substr(at, open - at));
        out += value->second;
        used.insert(name);
        at = close + 2;
    }
    out.append(template_text.substr(at));
    std::string unused;
    for (const auto& [name, text] : values) {
        // The per-entry lookups are offered whole; the text picks the few it needs.
        const bool entry = name.size() == 2 && (name[0] == 'F' || name[0] == 'B');
        if (used.count(name) == 0 && !entry) {
            unused += " {{" + name + "}}";
        }
    }
    if (!unused.empty()) {
        throw std::runtime_error("handout template: never used:" + unused);
    }
    return out;
}

} // namespace handout
