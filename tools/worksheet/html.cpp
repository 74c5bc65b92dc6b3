// The worksheet and its answer sheet as one self-contained printable HTML
// document (well-formed XML, so that any XML reader takes it). A worksheet
// holds the key line, the line and the blank tables; an answer sheet the same
// tables filled in with the values one run of the program recorded.
// g++ 12 reports -Wrestrict inside std::string's operator+ on short strings
// (GCC bug 105329); this file builds its text by concatenation.
#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ == 12
#pragma GCC diagnostic ignored "-Wrestrict"
#endif

#include "worksheet.hpp"

#include "common.hpp"

#include <algorithm>
#include <cstdio>

namespace worksheet {
namespace {

constexpr const char* STYLE = R"(
body { font-family: sans-serif; font-size: 11pt; margin: 1.5em; color: #000; }
h1 { font-size: 16pt; margin: 0 0 0.3em; }
h2 { font-size: 12.5pt; margin: 1.1em 0 0.3em; border-bottom: 1px solid #999; }
p { margin: 0.3em 0; }
code, .mono { font-family: monospace; }
table { border-collapse: collapse; margin: 0.3em 0; }
th, td { border: 1px solid #555; padding: 0.15em 0.45em; text-align: center; }
th { background: #eee; font-weight: normal; }
td.blank { min-width: 2.2em; height: 1.5em; }
td.wide { min-width: 16em; }
td.answer { font-family: monospace; font-weight: bold; }
.given { border: 1px solid #555; padding: 0.4em 0.7em; background: #f6f6f6; }
.byterow span { display: inline-block; min-width: 1.8em; height: 1.4em; border: 1px solid #555;
  margin: 0 1px 2px 0; text-align: center; font-family: monospace; vertical-align: middle; }
.diagram { display: block; margin: 0.4em 0; max-width: 100%; height: auto; }
.pair { display: flex; flex-wrap: wrap; gap: 1.5em; align-items: flex-start; }
.sheet + .sheet { break-before: page; page-break-before: always; }
section { break-inside: avoid; page-break-inside: avoid; }
pre { font-family: monospace; background: #f6f6f6; padding: 0.4em; white-space: pre-wrap; }
@page { margin: 1.5cm; }
@media print { body { margin: 0; } }
)";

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
        char piece[4];
        std::snprintf(piece, sizeof piece, "%02x|", static_cast<unsigned>(byte));
        out += piece;
    }
    return out;
}

// What a cell shows: the value on an answer sheet, nothing on a worksheet.
struct writer {
    std::string out;
    bool answers;

    void cell(const std::string& value, bool wide = false) {
        if (answers) {
            out += "<td class=\"answer\">" + value + "</td>";
        } else {
            out += wide ? "<td class=\"blank wide\"></td>" : "<td class=\"blank\"></td>";
        }
    }
    void given(const std::string& value) { out += "<td>" + value + "</td>"; }
    void header(const std::string& value) { out += "<th>" + value + "</th>"; }
    void row_of(const std::string& name, const std::string& value, bool wide = false) {
        out += "<tr>";
        header(name);
        cell(value, wide);
        out += "</tr>\n";
    }
    // One box per byte, as the dump shows them.
    void bytes_row(const bytes& text) {
        out += "<div class=\"byterow\">";
        for (std::uint8_t byte : text) {
            char piece[4];
            std::snprintf(piece, sizeof piece, "%02x", static_cast<unsigned>(byte));
            out += "<span>" + (answers ? std::string(piece) : std::string()) + "</span>";
        }
        out += "</div>\n";
    }
};

void key_section(writer& w, const run_values& v) {
    w.out += "<section><h2>1. The key window</h2>\n"
             "<p>The key entered is the number read, cut to its low 40 bits (ten hex digits). "
             "A key entered below the floor <code>183BBBABFF</code> is moved up by "
             "2<sup>40</sup> = <code>10000000000</code> hex; one at the floor or above stays.</p>\n"
             "<table>\n";
    w.row_of("key entered (10 hex digits)", toolsupport::hex_of(v.entered, 10), true);
    w.row_of("below the floor? (yes / no)", v.entered < nibring::KEY_WINDOW_FLOOR ? "yes" : "no");
    w.row_of("key used (11 hex digits)", toolsupport::hex_of(v.used, 11), true);
    w.row_of("key used in decimal", std::to_string(v.used), true);
    w.out += "</table></section>\n";
}

void remainder_section(writer& w, const run_values& v) {
    w.out += "<section><h2>2. The remainder digits</h2>\n"
             "<p>Divide the key used by 15: the remainder is digit 0. Divide the quotient by 14: "
             "digit 1; and so on down to 2, then twice by 1. Digit i times its weight (the "
             "radices of digits 0 to i&#8722;1 multiplied together), summed, gives the key used "
             "back.</p>\n<table>\n<tr><th>digit i</th><th>radix</th><th>weight</th>"
             "<th>digit R[i]</th></tr>\n";
    std::uint64_t weight = 1;
    for (int i = 0; i < 16; ++i) {
        const int radix = i < 14 ? 15 - i : 1;
        w.out += "<tr>";
        w.given(std::to_string(i));
        w.given(std::to_string(radix));
        w.given(std::to_string(weight));
        w.cell(hex1(v.remainder[static_cast<std::size_t>(i)]));
        w.out += "</tr>\n";
        weight *= static_cast<std::uint64_t>(radix);
    }
    w.out += "</table></section>\n";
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

void pool_section(writer& w, const run_values& v) {
    w.out += "<section><h2>3. The pool draws</h2>\n"
             "<p>The pool starts as 1, 2, &#8230;, f. At each draw, r = R mod n (n the pool's "
             "length); the entry at position r (counted from 0) is the next value on the cycle, "
             "and the pool's first entry moves into its place. The last value left closes the "
             "cycle back at 0.</p>\n<table>\n<tr><th>draw</th><th>n</th><th>digit R</th>"
             "<th>r = R mod n</th><th>pool before the draw</th><th>chosen</th></tr>\n";
    for (unsigned j = 0; j < 15; ++j) {
        const draw* d = j < v.draws.size() ? &v.draws[j] : nullptr;
        const std::string pool = pool_text(d);
        w.out += "<tr>";
        w.given(std::to_string(j + 1));
        w.given(std::to_string(15 - j));
        if (j < 14) {
            w.cell(d != nullptr ? hex1(v.remainder[j]) : "");
            w.cell(d != nullptr ? std::to_string(d->pick) : "");
        } else {
            w.given("&#8212;");
            w.given("0");
        }
        if (j == 0) {
            w.given("<span class=\"mono\">1 2 3 4 5 6 7 8 9 a b c d e f</span>");
        } else {
            w.cell("<span class=\"mono\">" + pool + "</span>", true);
        }
        w.cell(d != nullptr ? hex1(d->chosen) : "");
        w.out += "</tr>\n";
    }
    w.out += "</table></section>\n";
}

void tables_section(writer& w, const run_values& v) {
    w.out += "<section><h2>4. The forward and backward tables</h2>\n"
             "<p>F[x] is the value after x on the cycle, B[x] the one before it. nibring prints "
             "both as cycles from 0; here they are lookup tables, entry x in column x.</p>\n"
             "<table>\n<tr><th>x</th>";
    for (int x = 0; x < 16; ++x) {
        w.header(hex1(static_cast<std::uint32_t>(x)));
    }
    w.out += "</tr>\n<tr><th>F[x]</th>";
    for (std::uint32_t f : v.forward) {
        w.cell(hex1(f));
    }
    w.out += "</tr>\n<tr><th>B[x]</th>";
    for (std::uint32_t b : v.backward) {
        w.cell(hex1(b));
    }
    w.out += "</tr>\n</table>\n<p>The cycle as a circle, from 0 clockwise:</p>\n";
    w.out += cycle_svg(w.answers ? &v.forward : nullptr);
    w.out += "</section>\n";
}

void line_section(writer& w, const run_values& v) {
    const int n = static_cast<int>(v.line.size());
    w.out += "<section><h2>5. The line as bytes and as a ring</h2>\n"
             "<p>Write each character's byte in hex. The ring of 2n nibbles runs low(0), high(0), "
             "low(1), &#8230;: low(i) is the right-hand hex digit of byte i.</p>\n<table>\n"
             "<tr><th>byte i</th><th>character</th><th>hex</th><th>low(i), position 2i</th>"
             "<th>high(i), position 2i+1</th></tr>\n";
    for (int i = 0; i < n; ++i) {
        const std::uint8_t byte = v.line[static_cast<std::size_t>(i)];
        w.out += "<tr>";
        w.given(std::to_string(i));
        w.given("<code>" + escape(std::string(1, static_cast<char>(byte))) + "</code>");
        char hex[4];
        std::snprintf(hex, sizeof hex, "%02x", static_cast<unsigned>(byte));
        w.cell(hex);
        w.cell(hex1(byte & 15U));
        w.cell(hex1(byte >> 4U));
        w.out += "</tr>\n";
    }
    w.out += "</table>\n";
    w.out += ring_svg(n, w.answers ? &v.line : nullptr);
    w.out +=
        "<p>The ring closes between high(n&#8722;1) and low(0), and the text is kept as a "
        "row of bytes, so each walk crosses that seam from one side. Seam 1: encryption "
        "walks up from k = 0, and its last step, k = 2n&#8722;1, reads the new low(0) as "
        "its right neighbour. Seam 2: decryption walks down from k = 2n&#8722;1, and its "
        "last step, k = 0, reads the restored high(n&#8722;1) as its left neighbour. The "
        "rotations bridge the same seam: rotating right keeps a copy of low(0) in the byte "
        "behind the text, rotating left a copy of high(n&#8722;1) in the byte before it.</p>\n";
    w.out += "</section>\n";
}

void keystream_section(writer& w, const run_values& v) {
    const int n = static_cast<int>(v.line.size());
    const int count = std::min(6, 2 * n - 1);
    const std::vector<int> stream = first_stream(v, count);
    const int a = ring_nibble(v.line, 0);
    const std::uint32_t fa = v.forward[static_cast<std::size_t>(a)];
    const std::uint32_t ffa = v.forward[fa & 15U];
    w.out += "<section><h2>6. The first keystream values</h2>\n"
             "<p>a = low(0). s0 = F[a] XOR F[F[a]], then s(j+1) = F[s(j)]. Position 2n&#8722;1 "
             "(high(n&#8722;1)) is XORed with s0, the position below it with s1, and so on down "
             "to position 1; position 0 keeps its value.</p>\n<table>\n";
    w.row_of("a = low(0)", hex1(static_cast<std::uint32_t>(a)));
    w.row_of("F[a]", hex1(fa) + " = " + bits4(static_cast<int>(fa)));
    w.row_of("F[F[a]]", hex1(ffa) + " = " + bits4(static_cast<int>(ffa)));
    w.out += "</table>\n<table>\n<tr><th>j</th><th>position</th><th>s(j)</th></tr>\n";
    for (int j = 0; j < count; ++j) {
        w.out += "<tr>";
        w.given(std::to_string(j));
        w.given(std::to_string(2 * n - 1 - j));
        w.cell(hex1(static_cast<std::uint32_t>(stream[static_cast<std::size_t>(j)])));
        w.out += "</tr>\n";
    }
    w.out += "</table>\n<p>The text after the first keystream pass, byte by byte:</p>\n";
    w.bytes_row(encryption_texts(v).front());
    w.out += "</section>\n";
}

const nibring::substitution_step& first_step(const run_values& v, bool inverse) {
    const auto found = std::find_if(
        v.steps.begin(), v.steps.end(),
        [inverse](const nibring::substitution_step& s) { return s.inverse == inverse; });
    return found != v.steps.end() ? *found : v.steps.front();
}

void substitution_section(writer& w, const run_values& v) {
    const nibring::substitution_step& s = first_step(v, false);
    const int mixed = s.left ^ s.in;
    w.out += "<section><h2>7. One substitution step</h2>\n"
             "<p>Pass 1, position k = 0, on the text after the first keystream pass: "
             "y = F[(right + (left XOR x)) mod 16], where x is the nibble at k, left the one at "
             "k&#8722;1 (for k = 0 that is high(n&#8722;1)) and right the one at k+1.</p>\n"
             "<table>\n";
    w.row_of("left = high(n&#8722;1)", hex1(static_cast<std::uint32_t>(s.left)));
    w.row_of("x = low(0)", hex1(static_cast<std::uint32_t>(s.in)));
    w.row_of("right = high(0)", hex1(static_cast<std::uint32_t>(s.right)));
    w.row_of("left XOR x", hex1(static_cast<std::uint32_t>(mixed)));
    w.row_of("right + (left XOR x), decimal", std::to_string(s.right + mixed));
    w.row_of("mod 16", hex1(s.index));
    w.row_of("y = F[that]", hex1(static_cast<std::uint32_t>(s.out)));
    w.out += "</table></section>\n";
}

void rotation_section(writer& w, const run_values& v) {
    const bytes before = substituted_1(v);
    const bytes after = encryption_texts(v)[1];
    const int low = ring_nibble(before, 0);
    const int high = ring_nibble(before, 1);
    const int rotated = ring_nibble(after, 0);
    w.out += "<section><h2>8. The rotation of one pair</h2>\n"
             "<p>After pass 1's substitution the whole text turns right by 2 bits, read as one "
             "little-endian number (byte 0 lowest). On the ring, position k takes its own two "
             "high bits and the two low bits of position k+1. Work it for k = 0, with the "
             "nibbles that the substitution left at positions 0 and 1.</p>\n<table>\n";
    w.row_of("position 0 after the substitution, in bits", bits4(low));
    w.row_of("position 1 after the substitution, in bits", bits4(high));
    w.row_of("position 0 after the rotation, in bits", bits4(rotated));
    w.row_of("position 0 after the rotation, hex", hex1(static_cast<std::uint32_t>(rotated)));
    w.out += "</table>\n";
    w.out +=
        w.answers ? rotation_svg(&low, &high, &rotated) : rotation_svg(nullptr, nullptr, nullptr);
    w.out += "</section>\n";
}

void inverse_section(writer& w, const run_values& v) {
    const nibring::substitution_step& s = first_step(v, true);
    const std::uint32_t b = v.backward[static_cast<std::size_t>(s.in & 15)];
    const int diff = s.left ^ s.out;
    w.out += "<section><h2>9. One inverse step</h2>\n"
             "<p>Decryption's first inverse pass rotates the text left by 2 bits, then walks "
             "down from k = 2n&#8722;1: x = left XOR ((B[y] &#8722; right) mod 16), y the nibble "
             "at k, right the already restored one at k+1 (for k = 2n&#8722;1: low(0)), left "
             "the one at k&#8722;1. A difference below 0 takes 16 more (&#8722;6 mod 16 = 10 = "
             "a), as the low 4 bits of the difference do.</p>\n<table>\n";
    w.row_of("k", std::to_string(s.position));
    w.row_of("y", hex1(static_cast<std::uint32_t>(s.in)));
    w.row_of("B[y]", hex1(b));
    w.row_of("right", hex1(static_cast<std::uint32_t>(s.right)));
    w.row_of("(B[y] &#8722; right) mod 16", hex1(static_cast<std::uint32_t>(diff)));
    w.row_of("left", hex1(static_cast<std::uint32_t>(s.left)));
    w.row_of("x = left XOR that", hex1(static_cast<std::uint32_t>(s.out)));
    w.out += "</table></section>\n";
}

void results_section(writer& w, const run_values& v) {
    const std::vector<bytes> texts = encryption_texts(v);
    w.out += "<section><h2>10. The passes and the result</h2>\n";
    const char* names[] = {"after pass 1", "after pass 2", "after pass 3",
                           "encrypted (after the last keystream pass)"};
    for (std::size_t i = 0; i < 4; ++i) {
        w.out += std::string("<p>") + names[i] + ":</p>\n";
        w.bytes_row(texts[i + 1]);
    }
    w.out += "</section>\n";
}

// The lines nibring prints for this run, as it prints them.
void printed_section(writer& w, const run_values& v) {
    const std::vector<bytes> texts = encryption_texts(v);
    std::string digits;
    for (std::uint32_t r : v.remainder) {
        digits.append(" ").append(hex1(r));
    }
    w.out += "<section><h2>What nibring prints for this run</h2>\n<pre>";
    w.out += " key entered is " + toolsupport::hex_of(v.entered, 10) + "\n";
    w.out += " key used is   " + toolsupport::hex_of(v.used, 11) + "\n";
    w.out += "  THE REMAINDER TABLE\n" + digits + "\n";
    w.out += " THE FORWARD TABLE\n" + toolsupport::cycle_text(v.forward) + "\n";
    w.out += " THE BACKWARD TABLE\n" + toolsupport::cycle_text(v.backward) + "\n";
    w.out += " after  Morv " + dump(texts[0]) + "\n";
    for (unsigned p = 1; p <= 3; ++p) {
        w.out += "after pass " + std::to_string(p) + dump(texts[p]) + "\n";
    }
    w.out += "  encrypted " + dump(texts[4]) + "\n</pre></section>\n";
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

void sheet_body(std::string& out, const run_values& v, bool answers, const sheet_label& label) {
    writer w{"", answers};
    w.out += "<div class=\"sheet\">\n<h1>" + escape(label.title) +
             (answers ? " &#8212; answers" : "") + "</h1>\n<div class=\"given\">\n";
    w.out += "<p>Name: " +
             (label.student.empty() ? std::string("______________________________")
                                    : "<strong>" + escape(label.student) + "</strong>") +
             "</p>\n";
    if (!label.seed.empty()) {
        w.out += "<p>Class set seed: <code>" + escape(label.seed) + "</code></p>\n";
    }
    w.out += "<p>Key line: <code>" + escape(v.key_line) + "</code></p>\n";
    w.out += "<p>Line to encrypt: <code>" + escape(std::string(v.line.begin(), v.line.end())) +
             "</code> (n = " + std::to_string(v.line.size()) + " characters)</p>\n";
    if (!v.key_digit) {
        w.out += "<p>The key line does not start with a hex digit (after white space and a "
                 "sign), so the key is 0 and this line becomes the line to encrypt.</p>\n";
    }
    w.out += "<p>Run it: <code>printf '%s\\n%s\\n' " + escape(shell_quoted(v.key_line)) + " " +
             escape(shell_quoted(v.text_line)) + " | nibring</code></p>\n</div>\n";
    key_section(w, v);
    remainder_section(w, v);
    pool_section(w, v);
    tables_section(w, v);
    line_section(w, v);
    keystream_section(w, v);
    substitution_section(w, v);
    rotation_section(w, v);
    inverse_section(w, v);
    results_section(w, v);
    if (answers) {
        printed_section(w, v);
    }
    w.out += "</div>\n";
    out += w.out;
}

} // namespace

std::string escape(std::string_view text) {
    std::string out;
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            if (byte < 0x20 || byte > 0x7e) {
                char piece[8];
                std::snprintf(piece, sizeof piece, "\\x%02x", static_cast<unsigned>(byte));
                out += piece;
            } else {
                out += c;
            }
        }
    }
    return out;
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

std::string hex1(std::uint32_t v) {
    char text[12];
    std::snprintf(text, sizeof text, "%x", static_cast<unsigned>(v));
    return text;
}

} // namespace worksheet
