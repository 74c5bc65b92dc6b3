// nibring-worksheet: a printable worksheet for one run of nibring, with blank
// tables to fill in by hand, and its answer sheet. Every value on an answer
// sheet is recorded from one run of the program's own code; the renderer only
// lays them out. No files and no command line here, so that the page can
// compile the same renderer into its module.
#pragma once

#include "cipher/cipher.hpp"
#include "schedule/schedule.hpp"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace worksheet {

using bytes = std::vector<std::uint8_t>;

// ---- The run's values (values.cpp) ---------------------------------------------

// One draw of the cycle as the schedule made it.
struct draw {
    unsigned digit = 0;     // 0..14
    unsigned pool_size = 0; // 15 - digit
    std::uint32_t pick = 0; // the digit reduced modulo the pool size
    std::uint32_t chosen = 0;
    std::vector<std::uint32_t> pool; // before the draw, in pool order
};

// The text at one stage report of the run.
struct stage_text {
    bool decrypting = false;
    nibring::stage at = nibring::stage::keystream_in;
    unsigned pass = 0;
    bytes text;
};

struct run_values {
    std::string key_line;   // as typed
    std::string text_line;  // as typed
    bool key_digit = false; // the key read took a digit
    std::int64_t entered = 0;
    std::int64_t used = 0;
    nibring::table remainder{}; // as the schedule leaves it
    nibring::table forward{};
    nibring::table backward{};
    std::vector<draw> draws;                       // 15, in the order drawn
    bytes line;                                    // what the run took as the line to encrypt
    std::string refusal;                           // what a refused check printed, else empty
    int status = -1;                               // the run's exit status
    std::vector<stage_text> stages;                // every stage report, in order
    std::vector<nibring::substitution_step> steps; // every step, in order
};

// One whole run on the key line and the text line as typed, recorded through
// the run's listeners.
run_values work_out(std::string_view key_line, std::string_view text_line);

// Whether the run encrypted and decrypted its line (the cipher refuses
// lines shorter than 4 characters).
bool complete(const run_values& v);

// The text after the first keystream pass, after pass 1..3 and after the last
// keystream pass of encryption: 5 texts. Needs a complete run.
std::vector<bytes> encryption_texts(const run_values& v);

// The keystream values s0, s1, ... of encryption's first keystream pass, as
// the pass applied them (count at most 2n - 1).
std::vector<int> first_stream(const run_values& v, int count);

// Pass 1's text after its substitution, before its rotation, from its steps.
bytes substituted_1(const run_values& v);

// The nibble at ring position k of text.
int ring_nibble(const bytes& text, int k);

// ---- Rendering (html.cpp, svg.cpp) ---------------------------------------------

// A nibble, a table entry or a digit as the console prints it: lowercase hex.
std::string hex1(std::uint32_t v);

struct sheet_label {
    std::string student; // empty: a line for the name
    std::string seed;    // empty: no seed line
    std::string title = "nibring worksheet";
};

// One self-contained printable HTML document. answers false: the blank
// worksheet, which holds the key line and the line but no value computed
// from them; answers true: the same tables filled in from the run.
std::string render_document(const run_values& v, bool answers, const sheet_label& label = {});

// Several sheets in one printable document, a page break between them.
struct sheet {
    const run_values* values;
    sheet_label label;
};
std::string render_set(const std::vector<sheet>& sheets, bool answers, std::string_view title);

// A refusal in words when the run cannot make a worksheet (a line the cipher
// refuses), else empty.
std::string refusal(const run_values& v);

// The diagrams, as inline SVG. With values null the slots are left blank.
std::string cycle_svg(const nibring::table* forward);
std::string ring_svg(int n, const bytes* text);
// The 2-bit rotation of ring positions k and k + 1 into position k, in bits;
// with before null the bit boxes are blank.
std::string rotation_svg(const int* low_before, const int* high_before, const int* after);

// Text made safe for HTML: & < > " escaped, bytes outside printable ASCII as \xNN.
std::string escape(std::string_view text);

// ---- A class set (class_set.cpp) -----------------------------------------------

struct student_run {
    std::string name;
    std::string key_line;
    std::string text_line;
};

// One key (ten hex digits, distinct within the set) and one line per name,
// drawn from seed alone: the same seed and names give the same set.
std::vector<student_run> draw_class(const std::vector<std::string>& names, std::uint64_t seed);

// The names of a class list: one a line, blanks around a name and empty
// lines dropped, a carriage return before the newline ignored.
std::vector<std::string> names_of(std::string_view list);

// What a class set takes: a list file of at most 256 KiB, names of at most
// 100 bytes, and at most 1000 of them (some 60 MB of sheets and answers).
constexpr std::size_t MAX_CLASS_LIST_BYTES = std::size_t{256} * 1024;
constexpr std::size_t MAX_NAME_BYTES = 100;
constexpr std::size_t MAX_CLASS_SIZE = 1000;

// Empty when names fit a class set, else why not, in words an error line can
// end with (the first name too long is quoted by its start).
std::string names_refusal(const std::vector<std::string>& names);

} // namespace worksheet
