// The worksheet and its answer sheet as one self-contained printable HTML
// document (well-formed XML, so that any XML reader takes it). A worksheet
// holds the key line, the line, the blank tables and each section's check
// value; an answer sheet the same tables filled in with the values one run of
// the program recorded, each answer cell marked with its name (data-v).
// g++ 12 reports -Wrestrict inside std::string's operator+ on short strings
// (GCC bug 105329); this file builds its text by concatenation.
#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ == 12
#pragma GCC diagnostic ignored "-Wrestrict"
#endif

#include "worksheet.hpp"

#include "common.hpp"
#include "text_marks.hpp"

#include <algorithm>
#include <cstdio>
#include <numeric>

namespace worksheet {
namespace {

constexpr const char* STYLE = R"(
body { font-family: sans-serif; font-size: 9.5pt; margin: 1.2em; color: #000; }
h1 { font-size: 14pt; margin: 0 0 0.2em; }
h2 { font-size: 11pt; margin: 0.5em 0 0.15em; border-bottom: 1px solid #999; }
h2 .time { font-weight: normal; font-size: 9.5pt; color: #333; }
p { margin: 0.2em 0; }
code, .mono { font-family: monospace; }
table { border-collapse: collapse; margin: 0.25em 0; break-inside: avoid; page-break-inside: avoid; }
tr { break-inside: avoid; page-break-inside: avoid; }
thead { display: table-header-group; }
th, td { border: 1px solid #555; padding: 0.05em 0.35em; text-align: center; font-size: 9pt; }
th { background: #eee; font-weight: normal; }
td.blank { min-width: 1.8em; height: 1.3em; }
td.wide { min-width: 10em; }
td.answer { font-family: monospace; font-weight: bold; }
.given { border: 1px solid #555; padding: 0.2em 0.6em; background: #f6f6f6; }
.given p { margin: 0.1em 0; }
.check { border: 1px dashed #555; padding: 0.1em 0.5em; margin: 0.25em 0; }
.mark { font-family: monospace; border: 1px solid #999; border-radius: 2px; padding: 0 1px;
  background: #ffd; }
.note { font-size: 9pt; }
.byterow span { display: inline-block; min-width: 1.8em; height: 1.3em; border: 1px solid #555;
  margin: 0 1px 2px 0; text-align: center; font-family: monospace; vertical-align: middle; }
.diagram { display: block; margin: 0.3em 0; max-width: 100%; height: auto; }
.pair { display: flex; gap: 1.5em; align-items: flex-start; }
.pair .diagram { flex: none; }
.ascii td, .ascii th { padding: 0 0.25em; font-family: monospace; font-size: 9pt; }
.page + .page, .sheet + .sheet { break-before: page; page-break-before: always; }
.pagehead { font-size: 8.5pt; color: #333; border-bottom: 1px solid #ccc; margin-bottom: 0.4em; }
section { break-inside: avoid; page-break-inside: avoid; }
section.long { break-inside: auto; page-break-inside: auto; }
pre { font-family: monospace; font-size: 9pt; background: #f6f6f6; padding: 0.4em;
  white-space: pre-wrap; }
.roster { break-inside: auto; page-break-inside: auto; }
.roster td, .roster th { font-size: 8pt; padding: 0 0.25em; }
.roster td code { white-space: nowrap; }
@page { margin: 1.2cm; }
@media print { body { margin: 0; } }
)";

std::string hex2(unsigned byte) {
    char piece[4];
    std::snprintf(piece, sizeof piece, "%02x", byte & 0xFFU);
    return piece;
}

std::string bits4(int v) {
    std::string out;
    for (int b = 3; b >= 0; --b) {
        out += ((v >> b) & 1) != 0 ? '1' : '0';
    }
    return out;
}

std::string dump(const bytes& text) {
    std::string out = "|";
    for (std::uint8_t byte : text) {
        out += hex2(byte) + "|";
    }
    return out;
}

std::string hexn(int v) {
    return hex1(static_cast<std::uint32_t>(v));
}

// A mark's name for HTML: <U+200B> holds two of its specials.
std::string escape_name(const std::string& name) {
    std::string out;
    for (char c : name) {
        out += c == '<' ? std::string("&lt;") : c == '>' ? std::string("&gt;") : std::string(1, c);
    }
    return out;
}

// What a cell shows: the value on an answer sheet, nothing on a worksheet.
struct writer {
    std::string out;
    bool answers;

    void cell(const std::string& id, const std::string& value, bool wide = false) {
        if (answers) {
            out += "<td class=\"answer\" data-v=\"" + id + "\">" + value + "</td>";
        } else {
            out += std::string("<td class=\"blank") + (wide ? " wide" : "") + "\"></td>";
        }
    }
    void given(const std::string& value) { out += "<td>" + value + "</td>"; }
    // A given value the student works from, named (data-g) for the tests.
    void given(const std::string& id, const std::string& value) {
        out += "<td data-g=\"" + id + "\">" + value + "</td>";
    }
    void header(const std::string& value) { out += "<th>" + value + "</th>"; }
    void row_of(const std::string& name, const std::string& id, const std::string& value,
                bool wide = false) {
        out += "<tr>";
        header(name);
        cell(id, value, wide);
        out += "</tr>\n";
    }
    // One box per byte, as the dump shows them.
    void bytes_row(const std::string& id, const bytes& text) {
        out += "<div class=\"byterow\">";
        for (std::size_t i = 0; i < text.size(); ++i) {
            out += answers ? "<span data-v=\"" + id + "." + std::to_string(i) + "\">" +
                                 hex2(text[i]) + "</span>"
                           : std::string("<span></span>");
        }
        out += "</div>\n";
    }
    void heading(const section_time& t) {
        out += "<h2>" + std::to_string(t.number) + ". " + t.title + " <span class=\"time\">(" +
               (t.core ? "core" : "extension") + ", about <span data-g=\"time." +
               std::to_string(t.number) + "\">" + std::to_string(t.minutes) + "</span> minutes" +
               (t.number == 12 ? " a key" : "") + ")</span></h2>\n";
    }
    // The section's check value: printed on both sheets, a sum of several of
    // its answers, so that it gives none of them away.
    void check(int number, const std::string& rule, const std::string& value) {
        out += "<p class=\"check\">Check: " + rule +
               " = <strong class=\"checkvalue\" data-check=\"" + std::to_string(number) + "\">" +
               value + "</strong>. If yours differs, look again " + "before you go on.</p>\n";
    }
};

int sum_mod(const std::vector<int>& values, int modulus) {
    return std::accumulate(values.begin(), values.end(), 0) % modulus;
}

// The two parts of the key used: its first five and its last six hex digits.
constexpr std::int64_t LOW_PART = std::int64_t{1} << 24U; // 16^6 = 16777216

struct division_row {
    std::int64_t high, low, carry, joined;
    unsigned digit;
};

// The remainder digits as the sheet has them worked, in two parts; each row's
// digit is the run's own (the renderer only lays out the arithmetic that leads
// to it, which the tests hold to the model).
std::vector<division_row> division_rows(const run_values& v) {
    std::vector<division_row> rows;
    std::int64_t high = v.used / LOW_PART;
    std::int64_t low = v.used % LOW_PART;
    for (int i = 0; i < 14; ++i) {
        const std::int64_t radix = 15 - i;
        const std::int64_t carry = high % radix;
        const std::int64_t joined = carry * LOW_PART + low;
        rows.push_back({high, low, carry, joined, v.remainder[static_cast<std::size_t>(i)]});
        high /= radix;
        low = joined / radix;
    }
    return rows;
}

std::vector<section_time> times_of(const run_values& v) {
    return section_times(static_cast<int>(v.line.size()));
}

void key_section(writer& w, const run_values& v, const section_time& t) {
    w.heading(t);
    w.out += "<p>The key entered is the number the key line holds, cut to its last ten hex "
             "digits (40 bits). A key entered below the floor <code>183BBBABFF</code> is moved up "
             "by 2<sup>40</sup>, that is, a digit <code>1</code> is written in front of its ten "
             "digits; one at the floor or above stays, with a <code>0</code> in front. Compare "
             "the ten digits from the left.</p>\n<table>\n";
    w.row_of("key entered (10 hex digits)", "key.entered", toolsupport::hex_of(v.entered, 10),
             true);
    w.row_of("below the floor? (yes / no)", "key.below",
             v.entered < nibring::KEY_WINDOW_FLOOR ? "yes" : "no");
    w.row_of("key used (11 hex digits)", "key.used", toolsupport::hex_of(v.used, 11), true);
    w.out += "</table>\n";
    int digits = 0;
    for (std::int64_t rest = v.used; rest != 0; rest >>= 4U) {
        digits += static_cast<int>(rest & 15);
    }
    w.check(1, "the key used's eleven hex digits, summed, mod 16", hexn(digits % 16));
}

void split_section(writer& w, const run_values& v, const section_time& t) {
    w.heading(t);
    w.out +=
        "<p>The key used has 12 or 13 decimal digits, more than a 10-digit calculator holds, so "
        "it is worked in two parts: H, its first five hex digits, and L, its last six. "
        "The key used is H &#215; 16777216 + L (16777216 = 16<sup>6</sup>). Turn each part "
        "into decimal on the calculator: start at 0; for each hex digit from the left, "
        "multiply by 16 and add the digit (a = 10, b = 11, c = 12, d = 13, e = 14, "
        "f = 15). Neither part has more than 8 decimal digits.</p>\n<table>\n";
    w.row_of("H: first five hex digits, in decimal", "split.H", std::to_string(v.used / LOW_PART),
             true);
    w.row_of("L: last six hex digits, in decimal", "split.L", std::to_string(v.used % LOW_PART),
             true);
    w.out += "</table>\n";
    w.check(2, "the last decimal digit of H + L",
            std::to_string((v.used / LOW_PART + v.used % LOW_PART) % 10));
}

void remainder_section(writer& w, const run_values& v, const section_time& t) {
    w.heading(t);
    w.out +=
        "<p>Divide the key used by 15: the remainder is digit R[0]; divide the quotient by "
        "14: R[1]; and so on down to radix 2. In two parts, row by row: c = H mod r (the "
        "remainder of H &#247; r); M = c &#215; 16777216 + L (at most 9 digits); R[i] = "
        "M mod r, written as one hex digit. The next row's H is (H &#8722; c) &#247; r and its "
        "L is (M &#8722; R[i]) &#247; r. On a calculator, x mod r = x &#8722; r &#215; "
        "(x &#247; r with its fraction dropped). Row 0 starts from section 2's H and L. "
        "From the row where H is 0, c is 0 and M is L.</p>\n<table>\n"
        "<thead><tr><th>i</th><th>radix r (decimal)</th><th>H (decimal)</th>"
        "<th>L (decimal)</th><th>c = H mod r (decimal)</th><th>M (decimal)</th>"
        "<th>R[i] = M mod r (hex)</th></tr></thead>\n";
    const std::vector<division_row> rows = division_rows(v);
    std::vector<int> digits;
    for (int i = 0; i < 14; ++i) {
        const std::string at = std::to_string(i);
        w.out += "<tr>";
        w.given(at);
        const division_row& r = rows[static_cast<std::size_t>(i)];
        w.given("div.r" + at, std::to_string(15 - i));
        w.cell("div.H" + at, std::to_string(r.high));
        w.cell("div.L" + at, std::to_string(r.low), true);
        w.cell("div.c" + at, std::to_string(r.carry));
        w.cell("div.M" + at, std::to_string(r.joined), true);
        w.cell("div.R" + at, hex1(r.digit));
        digits.push_back(static_cast<int>(r.digit));
        w.out += "</tr>\n";
    }
    w.out += "</table>\n<p>R[14] and R[15] have radix 1: every remainder of a division by 1 is "
             "0.</p>\n";
    w.check(3, "R[0] + R[1] + &#8230; + R[13], mod 16", hexn(sum_mod(digits, 16)));
}

std::string pool_text(const draw* d) {
    std::string pool;
    if (d != nullptr) {
        for (std::uint32_t candidate : d->pool) {
            pool.append(pool.empty() ? "" : " ").append(hex1(candidate));
        }
    }
    return pool;
}

void pool_section(writer& w, const run_values& v, const section_time& t) {
    w.heading(t);
    w.out += "<p>The pool starts as 1, 2, &#8230;, f. At draw j, copy R = R[j&#8722;1] from "
             "section 3 and take r = R mod n (n the pool's length, in decimal; R and r are "
             "never above 14). Count the pool's entries from 0: the entry at position r is "
             "<em>chosen</em>, the next value on the cycle. Then the pool's first entry moves "
             "into the chosen one's place and the first place is dropped; when r = 0 the first "
             "entry is the chosen one and is simply dropped. Write the pool that is left in the "
             "next row. The one value left at draw 15 is chosen last.</p>\n<table>\n"
             "<thead><tr><th>draw j</th><th>n (decimal)</th><th>R (hex)</th>"
             "<th>r = R mod n (decimal)</th><th>pool before the draw (hex, in pool order)</th>"
             "<th>chosen (hex)</th></tr></thead>\n";
    std::vector<int> check;
    for (unsigned j = 0; j < 15; ++j) {
        const std::string at = std::to_string(j + 1);
        const draw* d = j < v.draws.size() ? &v.draws[j] : nullptr;
        w.out += "<tr>";
        w.given(at);
        w.given("pool.n" + at, std::to_string(15 - j));
        if (j < 14) {
            w.cell("pool.R" + at, d != nullptr ? hex1(v.remainder[j]) : "");
            w.cell("pool.r" + at, d != nullptr ? std::to_string(d->pick) : "");
        } else {
            w.given("&#8212;");
            w.given("0");
        }
        if (j == 0) {
            w.given("<span class=\"mono\">1 2 3 4 5 6 7 8 9 a b c d e f</span>");
        } else {
            w.cell("pool.before" + at, "<span class=\"mono\">" + pool_text(d) + "</span>", true);
        }
        w.cell("pool.chosen" + at, d != nullptr ? hex1(d->chosen) : "");
        w.out += "</tr>\n";
        if (d != nullptr && j < 7) {
            check.push_back(static_cast<int>(d->chosen));
        }
    }
    w.out += "</table>\n";
    w.check(4, "the chosen values of draws 1 to 7, summed, mod 16", hexn(sum_mod(check, 16)));
}

void tables_section(writer& w, const run_values& v, const section_time& t) {
    w.heading(t);
    w.out += "<p>The cycle is 0, then the chosen values of draws 1 to 15 in order, then back "
             "to 0. F[x] is the value after x on the cycle, B[x] the one before it: for each "
             "row x, find x on the cycle. The circle is there to write the cycle on if it helps "
             "(it is not counted in the minutes).</p>\n";
    // The lookup tables stand upright beside the circle, so that both fit one page.
    w.out += "<div class=\"pair\"><table>\n<thead><tr><th>x (hex)</th><th>F[x] (hex)</th>"
             "<th>B[x] (hex)</th></tr></thead>\n";
    for (std::size_t x = 0; x < 16; ++x) {
        const std::string at = hexn(static_cast<int>(x));
        w.out += "<tr>";
        w.header(at);
        w.cell("F" + at, hex1(v.forward[x]));
        w.cell("B" + at, hex1(v.backward[x]));
        w.out += "</tr>\n";
    }
    w.out += "</table>\n" + cycle_svg(w.answers ? &v.forward : nullptr) + "</div>\n";
    std::vector<int> check;
    for (std::size_t x = 0; x < 8; ++x) {
        check.push_back(static_cast<int>(v.forward[x] + v.backward[x]));
    }
    w.check(5, "F[0] + &#8230; + F[7] + B[0] + &#8230; + B[7], mod 16", hexn(sum_mod(check, 16)));
}

// The printable ASCII characters, 20 to 7e: row the high hex digit, column
// the low one.
void ascii_table(writer& w) {
    w.out += "<table class=\"ascii\">\n<tr><th>high \\ low</th>";
    for (int low = 0; low < 16; ++low) {
        w.header(hexn(low));
    }
    w.out += "</tr>\n";
    for (int high = 2; high < 8; ++high) {
        w.out += "<tr><th>" + hexn(high) + "</th>";
        for (int low = 0; low < 16; ++low) {
            const int c = high * 16 + low;
            w.given(c == 0x20   ? std::string("space")
                    : c == 0x7F ? std::string("&#8212;")
                                : escape(std::string(1, static_cast<char>(c))));
        }
        w.out += "</tr>\n";
    }
    w.out += "</table>\n";
}

// The character column of byte i: a printable ASCII character as it is; for
// any other byte its character as written and which byte of it this is, the
// byte's hex given, since no ASCII table holds it.
struct byte_shown {
    std::string character;
    bool hex_given;
};

std::vector<byte_shown> bytes_shown(const bytes& line) {
    const std::string text(line.begin(), line.end());
    std::vector<byte_shown> shown(line.size());
    for (const toolsupport::utf8_char& c : toolsupport::decode_utf8(text)) {
        if (c.size == 1 && c.valid && !toolsupport::is_marked(c.code_point)) {
            shown[c.offset] = {c.code_point == U' '
                                   ? std::string("(space)")
                                   : "<code>" + escape(text.substr(c.offset, 1)) + "</code>",
                               false};
            continue;
        }
        const std::string character = as_written(text.substr(c.offset, c.size));
        for (std::size_t b = 0; b < c.size; ++b) {
            std::string words = character;
            if (!c.valid) {
                words += " not UTF-8, its byte given";
            } else if (c.size > 1) {
                char where[96];
                std::snprintf(where, sizeof where, " U+%04X, byte %zu of %zu, given",
                              static_cast<unsigned>(c.code_point), b + 1, c.size);
                words += where;
            } else {
                words += " a control character, its byte given";
            }
            shown[c.offset + b] = {words, true};
        }
    }
    return shown;
}

void line_section(writer& w, const run_values& v, const section_time& t) {
    const int n = static_cast<int>(v.line.size());
    w.out += "<section class=\"long\">";
    w.heading(t);
    w.out += "<p>Write each character's byte in hex from the ASCII table (row: the first hex "
             "digit, column: the second; a character outside it has its bytes given). Each byte "
             "has a low nibble low(i), its right-hand hex digit, and a high nibble high(i), its "
             "left-hand one. The ring of 2n nibbles runs low(0), high(0), low(1), &#8230;, "
             "high(n&#8722;1): position 2i holds low(i), position 2i+1 holds high(i).</p>\n";
    ascii_table(w);
    const std::vector<byte_shown> shown = bytes_shown(v.line);
    std::vector<int> check;
    for (int start = 0; start < n; start += 16) {
        w.out += "<table>\n<thead><tr><th>byte i</th><th>character</th><th>byte (hex)</th>"
                 "<th>low(i), position 2i (hex)</th><th>high(i), position 2i+1 (hex)</th>"
                 "</tr></thead>\n";
        for (int i = start; i < std::min(n, start + 16); ++i) {
            const std::uint8_t byte = v.line[static_cast<std::size_t>(i)];
            const std::string at = std::to_string(i);
            w.out += "<tr>";
            w.given(at);
            w.given(shown[static_cast<std::size_t>(i)].character);
            if (shown[static_cast<std::size_t>(i)].hex_given) {
                w.given("line.hex" + at, "<code>" + hex2(byte) + "</code>");
            } else {
                w.cell("line.hex" + at, hex2(byte));
            }
            w.cell("line.low" + at, hex1(byte & 15U));
            w.cell("line.high" + at, hex1(byte >> 4U));
            w.out += "</tr>\n";
            check.push_back(static_cast<int>(byte & 15U));
            check.push_back(static_cast<int>(byte >> 4U));
        }
        w.out += "</table>\n";
    }
    w.out += "<p>The ring as a circle, position 0 at the top, then clockwise: write its "
             "nibbles in if it helps (not counted in the minutes).</p>\n";
    w.out += ring_svg(n, w.answers ? &v.line : nullptr);
    w.check(6, "all 2n nibbles of the ring, summed, mod 16", hexn(sum_mod(check, 16)));
    w.out += "</section>\n";
}

void keystream_section(writer& w, const run_values& v, const section_time& t) {
    const int n = static_cast<int>(v.line.size());
    const int count = 2 * n - 1;
    const std::vector<int> stream = first_stream(v, count);
    const bytes& before = v.line;
    const bytes after = encryption_texts(v).front();
    const int a = ring_nibble(before, 0);
    const std::uint32_t fa = v.forward[static_cast<std::size_t>(a)];
    const std::uint32_t ffa = v.forward[fa & 15U];
    w.out += "<section class=\"long\">";
    w.heading(t);
    w.out += "<p>The keystream pass XORs every nibble of the ring but position 0 with a stream "
             "of values drawn from a = low(0): s0 = F[a] XOR F[F[a]], then s(j+1) = F[s(j)]. "
             "Position 2n&#8722;1 (high(n&#8722;1)) is XORed with s0, the position below it with "
             "s1, and so on down: position p takes s(2n&#8722;1&#8722;p), and position 1 the last, "
             "s(2n&#8722;2). Position 0 keeps its value. XOR the nibbles bit by bit: a bit is 1 "
             "where the two bits differ.</p>\n<table>\n";
    w.row_of("a = low(0) (hex)", "ks.a", hexn(a));
    w.row_of("F[a] (hex, and in bits)", "ks.Fa", hex1(fa) + " = " + bits4(static_cast<int>(fa)));
    w.row_of("F[F[a]] (hex, and in bits)", "ks.FFa",
             hex1(ffa) + " = " + bits4(static_cast<int>(ffa)));
    w.out += "</table>\n";
    for (int start = 0; start < count; start += 16) {
        w.out += "<table>\n<tr><th>j (decimal)</th>";
        for (int j = start; j < std::min(count, start + 16); ++j) {
            w.header(std::to_string(j));
        }
        w.out += "</tr>\n<tr><th>position 2n&#8722;1&#8722;j (decimal)</th>";
        for (int j = start; j < std::min(count, start + 16); ++j) {
            w.out += "<th data-g=\"ks.pos" + std::to_string(j) + "\">" + std::to_string(count - j) +
                     "</th>";
        }
        w.out += "</tr>\n<tr><th>s(j) (hex)</th>";
        for (int j = start; j < std::min(count, start + 16); ++j) {
            w.cell("ks.s" + std::to_string(j), hexn(stream[static_cast<std::size_t>(j)]));
        }
        w.out += "</tr>\n</table>\n";
    }
    w.out += "<p>The three nibbles the next section needs, after the pass: each is the nibble "
             "from section 6 XOR its stream value.</p>\n<table>\n";
    w.row_of("position 2n&#8722;1 after the pass: high(n&#8722;1) XOR s0 (hex)",
             "ks.p" + std::to_string(count), hexn(ring_nibble(after, count)));
    w.row_of("position 1 after the pass: high(0) XOR s(2n&#8722;2) (hex)", "ks.p1",
             hexn(ring_nibble(after, 1)));
    w.row_of("position 2 after the pass: low(1) XOR s(2n&#8722;3) (hex)", "ks.p2",
             hexn(ring_nibble(after, 2)));
    w.out += "</table>\n";
    w.check(7, "s0 + s1 + &#8230; + s(2n&#8722;2), mod 16", hexn(sum_mod(stream, 16)));
    w.out += "</section>\n";
}

// The empty step, for a run that reported none.
const nibring::substitution_step NO_STEP{};

const nibring::substitution_step& step_or_none(const run_values& v, bool inverse, unsigned pass,
                                               int position) {
    const nibring::substitution_step* s = step_at(v, inverse, pass, position);
    return s != nullptr ? *s : NO_STEP;
}

void substitution_section(writer& w, const run_values& v, const section_time& t) {
    w.heading(t);
    w.out += "<p>Pass 1 replaces the nibbles one after the other, k = 0, 1, 2, &#8230;, each by "
             "y = F[(right + (left XOR x)) mod 16]: x is the nibble at k, left the one at "
             "k&#8722;1 and right the one at k+1, as they stand at that moment. It starts on the "
             "text the keystream pass left (section 7). At k = 0, left is position 2n&#8722;1 "
             "(its position before 0) and right is position 1; x is low(0), which the keystream "
             "pass kept. At k = 1, left is the y just written at k = 0, x is position 1 and right "
             "position 2. Add in decimal; mod 16 takes away 16 when the sum is 16 or more.</p>\n"
             "<table>\n<thead><tr><th>k</th><th>left (hex)</th><th>x (hex)</th><th>right (hex)</th>"
             "<th>left XOR x (hex)</th><th>right + (left XOR x) (decimal)</th>"
             "<th>that mod 16 (hex)</th><th>y = F[that] (hex)</th></tr></thead>\n";
    std::vector<int> check;
    for (int k = 0; k < 2; ++k) {
        const nibring::substitution_step& s = step_or_none(v, false, 1, k);
        const int mixed = s.left ^ s.in;
        const std::string at = std::to_string(k);
        w.out += "<tr>";
        w.given(at);
        w.cell("sub.left" + at, hexn(s.left));
        w.cell("sub.x" + at, hexn(s.in));
        w.cell("sub.right" + at, hexn(s.right));
        w.cell("sub.xor" + at, hexn(mixed));
        w.cell("sub.sum" + at, std::to_string(s.right + mixed));
        w.cell("sub.mod" + at, hex1(s.index));
        w.cell("sub.y" + at, hexn(s.out));
        w.out += "</tr>\n";
        check.push_back(mixed);
        check.push_back(s.out);
    }
    w.out += "</table>\n";
    w.check(8, "both rows' left XOR x and y, all four summed, mod 16", hexn(sum_mod(check, 16)));
}

void rotation_section(writer& w, const run_values& v, const section_time& t) {
    const bytes before = substituted_1(v);
    const bytes after = encryption_texts(v)[1];
    const int low = ring_nibble(before, 0);
    const int high = ring_nibble(before, 1);
    const int rotated = ring_nibble(after, 0);
    w.heading(t);
    w.out += "<p>After pass 1's substitution the whole text turns right by 2 bits. On the ring, "
             "each position k takes its own two high bits as its two low bits, and the two low "
             "bits of position k+1 as its two high bits: new k = (k &gt;&gt; 2) | ((k+1 &amp; 3) "
             "&lt;&lt; 2). Work it for k = 0 with the y values of section 8: position 0 holds y "
             "of k = 0, position 1 holds y of k = 1 (the steps after k = 1 change neither).</p>\n"
             "<table>\n";
    w.row_of("position 0 after the substitution, in bits", "rot.low", bits4(low));
    w.row_of("position 1 after the substitution, in bits", "rot.high", bits4(high));
    w.row_of("position 0 after the rotation, in bits", "rot.after", bits4(rotated));
    w.row_of("position 0 after the rotation (hex)", "rot.hex", hexn(rotated));
    w.out += "</table>\n";
    w.out +=
        w.answers ? rotation_svg(&low, &high, &rotated) : rotation_svg(nullptr, nullptr, nullptr);
    // One unknown value: a check of it must not tell it, so it only narrows it to a third.
    w.check(9, "the rotated nibble, as a decimal number, mod 3", std::to_string(rotated % 3));
}

void inverse_section(writer& w, const run_values& v, const section_time& t) {
    // Decryption's last inverse pass undoes pass 1; its step at k = 1 undoes
    // section 8's second step.
    const nibring::substitution_step& s = step_or_none(v, true, 3, 1);
    const std::uint32_t b = v.backward[static_cast<std::size_t>(s.in & 15)];
    const int diff = s.left ^ s.out;
    w.heading(t);
    w.out += "<p>Decryption undoes a substitution walking down, k = 2n&#8722;1, &#8230;, 1, 0: "
             "x = left XOR ((B[y] &#8722; right) mod 16), with y the nibble at k, right the nibble "
             "at k+1 and left the nibble at k&#8722;1, as they stand at that moment. Going down, "
             "the nibble at k+1 has just been restored, but for the first step, k = 2n&#8722;1, "
             "whose right is position 0: the walk restores position 0 last, so that step takes "
             "it as it stands. The nibble at k&#8722;1 is not restored yet (at k = 0 it is "
             "position 2n&#8722;1, restored first). A difference below 0 takes 16 more: "
             "(&#8722;6) mod 16 = 10 = a.</p>\n"
             "<p>Undo section 8's step k = 1, as decryption's last inverse pass does: y is y of "
             "k = 1; right is position 2 as it was before the substitution (the walk has "
             "restored it); left is position 0 as the substitution left it, y of k = 0. The x you "
             "find must be section 8's x of k = 1.</p>\n<table>\n";
    w.row_of("y (hex)", "inv.y", hexn(s.in));
    w.row_of("B[y] (hex)", "inv.B", hex1(b));
    w.row_of("right (hex)", "inv.right", hexn(s.right));
    w.row_of("(B[y] &#8722; right) mod 16 (hex)", "inv.diff", hexn(diff));
    w.row_of("left (hex)", "inv.left", hexn(s.left));
    w.row_of("x = left XOR that (hex)", "inv.x", hexn(s.out));
    w.out += "</table>\n";
    // The step's one lookup is its one unknown; x itself must come out as section 8's.
    w.check(10, "B[y], as a decimal number, mod 3 (and x must be section 8's x of k = 1)",
            std::to_string(b % 3));
}

void results_section(writer& w, const run_values& v, const section_time& t) {
    const std::vector<bytes> texts = encryption_texts(v);
    w.out += "<section class=\"long\">";
    w.heading(t);
    w.out += "<p>Encryption is five stages; sections 7 to 9 worked a piece of the first two. "
             "(1) The keystream pass of section 7 on every position: XOR positions 1 to "
             "2n&#8722;1 with their stream values. (2) Pass 1: the substitution of section 8 on "
             "every position k = 0 to 2n&#8722;1 in order, where the last step, k = 2n&#8722;1, "
             "takes as its right the new position 0; then the rotation of section 9 on every "
             "position, where position 2n&#8722;1 takes the two low bits of position 0 as it "
             "stood before the rotation. (3) and (4) Passes 2 and 3 do the same to what the pass "
             "before left. (5) A keystream pass again, drawn from the new low(0): a new a, a new "
             "s0, a new stream. Write each stage's text as bytes, byte 0 first, each byte high "
             "digit first (high(i) then low(i)), as nibring prints its dumps.</p>\n";
    const char* names[] = {"after the first keystream pass", "after pass 1", "after pass 2",
                           "after pass 3", "encrypted (after the last keystream pass)"};
    const char* ids[] = {"text.ks", "text.p1", "text.p2", "text.p3", "text.enc"};
    std::vector<int> check;
    for (std::size_t i = 0; i < 5; ++i) {
        w.out += std::string("<p>") + names[i] + " (hex):</p>\n";
        w.bytes_row(ids[i], texts[i]);
    }
    for (std::uint8_t byte : texts[4]) {
        check.push_back(byte % 16);
        check.push_back(byte / 16);
    }
    w.check(11, "the encrypted bytes' 2n hex digits, summed, mod 16", hexn(sum_mod(check, 16)));
    w.out += "</section>\n";
}

void attack_section(writer& w, const run_values& v, const section_time& t) {
    const attack a = attack_for(v);
    w.heading(t);
    w.out += "<p class=\"attack\">Someone encrypted the line <code data-g=\"attack.line\">" +
             escape(a.line) +
             "</code> with a key of their own and got the bytes <code "
             "data-g=\"attack.encrypted\">" +
             dump(a.encrypted) +
             "</code>. Its first nine hex digits are <code data-g=\"attack.prefix\">" + a.prefix +
             "</code>: the key entered is one of the 16 keys <code>" + a.prefix +
             "0</code> to <code>" + a.prefix +
             "F</code>. For each, "
             "work sections 1 to 5 and section 11 for that line, and compare the encrypted bytes; "
             "a key fits when they are the same. Share the 16 keys out in a group, one or two "
             "each. Keys next to each other differ in R[0] and seldom in R[1], so the remainder "
             "digits of one give the others'. More than one key may fit.</p>\n<table>\n";
    std::string fitting;
    for (const std::string& key : a.fitting) {
        fitting.append(fitting.empty() ? "" : " ").append(key);
    }
    w.row_of("every key entered of the window that fits (10 hex digits)", "attack.fits", fitting,
             true);
    w.out += "</table>\n";
}

// The run's standard output as it is: the answer sheet's "What nibring prints".
void printed_section(writer& w, const run_values& v) {
    w.out += "<section class=\"long\"><h2>What nibring prints for this run</h2>\n"
             "<p>The run's standard output, quoted byte for byte. Lines 3 and 4 (and others) end "
             "in a blank you cannot see; a byte that is no printable character is shown marked, "
             "by its name or as &#65533;.</p>\n<pre data-v=\"transcript\">" +
             as_written(v.transcript, nullptr, true) + "</pre></section>\n";
}

// text as one shell word in single quotes, a quote in it as '\''.
std::string shell_quoted(const std::string& text) {
    std::string out = "'";
    for (char c : text) {
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return out + "'";
}

void open_document(std::string& out, const std::string& title) {
    out += "<!DOCTYPE html>\n<html xmlns=\"http://www.w3.org/1999/xhtml\" lang=\"en\">\n<head>\n"
           "<meta charset=\"utf-8\"/>\n<title>" +
           title + "</title>\n<style>" + STYLE + "</style>\n</head>\n<body>\n";
}

std::string notes_html(const std::vector<std::string>& notes) {
    std::string out;
    for (const std::string& note : notes) {
        out += "<p class=\"note\">" + note + "</p>\n";
    }
    return out;
}

void given_box(writer& w, const run_values& v, const sheet_label& label, bool with_run) {
    std::vector<std::string> notes;
    w.out +=
        "<div class=\"given\">\n<p>Name: " +
        (label.student.empty() ? std::string("______________________________")
                               : "<strong>" + as_written(label.student, &notes) + "</strong>") +
        "</p>\n";
    if (!label.seed.empty()) {
        w.out += "<p>Class set seed: <code>" + escape(label.seed) + "</code></p>\n";
    }
    w.out += "<p>Key line: <code>" + as_written(v.key_line, &notes) + "</code></p>\n";
    w.out += "<p>Line to encrypt: <code>" +
             as_written(std::string(v.line.begin(), v.line.end()), &notes) +
             "</code> (n = " + std::to_string(v.line.size()) + " bytes)</p>\n";
    if (!v.key_digit) {
        w.out += "<p>The key line does not start with a hex digit (after white space and a "
                 "sign), so the key is 0 and this line becomes the line to encrypt.</p>\n";
    }
    w.out += notes_html(notes);
    if (with_run) {
        w.out += "<p>Run it: <code>printf '%s\\n%s\\n' " + escape(shell_quoted(v.key_line)) + " " +
                 escape(shell_quoted(v.text_line)) + " | nibring</code></p>\n";
    }
    const std::vector<section_time> times = times_of(v);
    int core = 0;
    int extension = 0;
    for (const section_time& t : times) {
        (t.core ? core : extension) += t.number == 12 ? 0 : t.minutes;
    }
    w.out += "<p>Sections 1 to 9 are the core, about <span data-g=\"time.core\">" +
             std::to_string(core) +
             "</span> minutes; sections 10 to 12 are extensions (10 and 11 about <span "
             "data-g=\"time.extensions\">" +
             std::to_string(extension) + "</span>" +
             " minutes). Every value a blank needs is on this sheet "
             "or asked for in an earlier section. Work in the order given, and use nibring only "
             "to check your work once a section is done.</p>\n</div>\n";
}

// The sheet's pages: each a list of sections, so that a student's pages are
// known before printing and padded to an even count.
using section_fn = void (*)(writer&, const run_values&, const section_time&);

void sheet_body(std::string& out, const run_values& v, bool answers, const sheet_label& label) {
    writer w{"", answers};
    const std::vector<section_time> times = times_of(v);
    const std::vector<std::vector<section_fn>> pages = {
        {key_section, split_section, remainder_section},
        {pool_section, tables_section},
        {line_section},
        {keystream_section, substitution_section},
        {rotation_section, inverse_section},
        {results_section, attack_section},
    };
    std::size_t count = pages.size() + (answers || label.with_run ? 1 : 0);
    const bool pad = label.paged && count % 2 == 1;
    count += pad ? 1 : 0;
    std::size_t section = 0;
    std::string who =
        label.student.empty() ? std::string() : as_written(label.student) + " &#183; ";
    auto open_page = [&](std::size_t p) {
        w.out += "<div class=\"page\">\n";
        if (label.paged) {
            w.out += "<p class=\"pagehead\">" + who + escape(label.title) +
                     (answers ? " &#8212; answers" : "") + " &#183; page " + std::to_string(p + 1) +
                     " of " + std::to_string(count) + "</p>\n";
        }
    };
    for (std::size_t p = 0; p < pages.size(); ++p) {
        open_page(p);
        if (p == 0) {
            w.out += "<h1>" + escape(label.title) + (answers ? " &#8212; answers" : "") + "</h1>\n";
            given_box(w, v, label, answers || label.with_run);
        }
        for (section_fn fn : pages[p]) {
            fn(w, v, times[section]);
            ++section;
        }
        w.out += "</div>\n";
    }
    std::size_t p = pages.size();
    if (answers || label.with_run) {
        open_page(p++);
        printed_section(w, v);
        w.out += "</div>\n";
    }
    if (pad) {
        open_page(p);
        w.out += "<p>This page is left blank for two-sided printing.</p>\n</div>\n";
    }
    out += "<div class=\"sheet\">\n" + w.out + "</div>\n";
}

} // namespace

std::string as_written(std::string_view text, std::vector<std::string>* notes, bool keep_newlines) {
    std::string out;
    for (const toolsupport::utf8_char& c : toolsupport::decode_utf8(text)) {
        const std::string_view piece = text.substr(c.offset, c.size);
        if (c.valid && c.code_point == U'\n' && keep_newlines) {
            out += '\n';
        } else if (!c.valid || toolsupport::is_marked(c.code_point) || c.code_point == 0xFFFE ||
                   c.code_point == 0xFFFF) {
            // U+FFFE and U+FFFF are no characters XML may hold: named too.
            std::string hex;
            for (char byte : piece) {
                hex += hex2(static_cast<unsigned char>(byte));
            }
            const std::string name =
                c.valid ? escape_name(toolsupport::mark_name(c.code_point)) : "&#65533;";
            out.append("<span class=\"mark\" data-b=\"").append(hex).append("\">");
            out.append(name).append("</span>");
            if (!c.valid && notes != nullptr) {
                notes->push_back("&#65533; stands for the byte " + hex + " (hex), byte " +
                                 std::to_string(c.offset + 1) + " of <code>" + as_written(text) +
                                 "</code>, which is not UTF-8.");
            }
        } else if (piece == "&") {
            out += "&amp;";
        } else if (piece == "<") {
            out += "&lt;";
        } else if (piece == ">") {
            out += "&gt;";
        } else if (piece == "\"") {
            out += "&quot;";
        } else {
            out += piece;
        }
    }
    return out;
}

std::string escape(std::string_view text) {
    return as_written(text);
}

std::string refusal(const run_values& v) {
    if (v.status < 0) {
        return "the run could not be started";
    }
    if (!complete(v)) {
        // The line the run read, which a key line without a digit makes the key line itself.
        const std::string line(v.line.begin(), v.line.end());
        return "the line the run read, \"" + toolsupport::escaped(line) + "\" (" +
               std::to_string(v.line.size()) + (v.line.size() == 1 ? " character" : " characters") +
               "), is too short: the cipher takes 4 to 80 characters";
    }
    return {};
}

std::string render_document(const run_values& v, bool answers, const sheet_label& label) {
    return render_set({{&v, label}}, answers, label.title + (answers ? " (answers)" : ""));
}

std::string render_set(const std::vector<sheet>& sheets, bool answers, std::string_view title) {
    std::string out;
    open_document(out, escape(title));
    for (const sheet& s : sheets) {
        sheet_body(out, *s.values, answers, s.label);
    }
    out += "</body>\n</html>\n";
    return out;
}

std::string render_roster(const std::vector<sheet>& sheets, std::string_view title) {
    std::string out;
    open_document(out, escape(title));
    out += "<h1>" + escape(title) +
           "</h1>\n<p>Each student's key and line, the encrypted "
           "bytes, and the answers quickest to mark: the key used (section 1), y of k = 0 "
           "(section 8), the rotated nibble (section 9) and F[0] to F[f] (section 5).</p>\n"
           "<table class=\"roster\">\n<thead><tr><th>name</th><th>key line</th><th>line</th>"
           "<th>key used</th><th>F[0..f]</th><th>y, k = 0</th><th>rotated</th>"
           "<th>encrypted (hex)</th></tr></thead>\n";
    for (const sheet& s : sheets) {
        const run_values& v = *s.values;
        std::string forward;
        for (std::uint32_t f : v.forward) {
            forward += hex1(f);
        }
        const nibring::substitution_step& step = step_or_none(v, false, 1, 0);
        const int rotated = ring_nibble(encryption_texts(v)[1], 0);
        out += "<tr><td data-r=\"name\">" + as_written(s.label.student) +
               "</td><td data-r=\"key\"><code>" + as_written(v.key_line) +
               "</code></td><td data-r=\"line\"><code>" +
               as_written(std::string(v.line.begin(), v.line.end())) +
               "</code></td><td data-r=\"used\"><code>" + toolsupport::hex_of(v.used, 11) +
               "</code></td><td data-r=\"F\"><code>" + forward +
               "</code></td><td data-r=\"y0\"><code>" + hexn(step.out) +
               "</code></td><td data-r=\"rot\"><code>" + hexn(rotated) +
               "</code></td><td data-r=\"enc\"><code>" + dump(encryption_texts(v).back()) +
               "</code></td></tr>\n";
    }
    out += "</table>\n</body>\n</html>\n";
    return out;
}

std::string hex1(std::uint32_t v) {
    char text[12];
    std::snprintf(text, sizeof text, "%x", static_cast<unsigned>(v));
    return text;
}

} // namespace worksheet
