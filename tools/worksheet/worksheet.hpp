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
    std::string transcript;                        // what the run printed, byte for byte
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

// The step a run reported: the pass (1..3, as the passes ran), the position,
// and whether it was an inverse step; null when the run made none such.
const nibring::substitution_step* step_at(const run_values& v, bool inverse, unsigned pass,
                                          int position);

// ---- The attack worked by hand (values.cpp) ------------------------------------

// A known pair under another key than the sheet's, and a window of 16 keys
// entered: the first nine hex digits of that key and each last digit.
struct attack {
    std::string prefix;               // nine hex digits, uppercase
    std::string line;                 // the known line, 4 characters
    bytes encrypted;                  // the line encrypted under the hidden key
    std::vector<std::string> fitting; // every key entered of the window that gives the same bytes
};

// The attack of a sheet, drawn from its key used and line alone, each key of
// the window scheduled and the line encrypted through the program's own code.
attack attack_for(const run_values& v);

// ---- The time a section takes ----------------------------------------------

// The seconds one operation is reckoned at (one lookup, one copy, one
// calculator step or one nibble XORed, with its writing down), and the minute
// each section adds for reading it.
inline constexpr int SECONDS_AN_OPERATION = 15;
inline constexpr int READING_MINUTES = 1;

// A section's operations for a line of n characters (they depend on n alone,
// so that a worksheet tells nothing of the key), and its minutes.
struct section_time {
    int number;
    const char* title;
    bool core;
    int operations;
    int minutes;
};
std::vector<section_time> section_times(int n);

// ---- Rendering (html.cpp, svg.cpp) ---------------------------------------------

// A nibble, a table entry or a digit as the console prints it: lowercase hex.
std::string hex1(std::uint32_t v);

struct sheet_label {
    std::string student; // empty: a line for the name
    std::string seed;    // empty: no seed line
    std::string title = "nibring worksheet";
    bool with_run = false; // a worksheet carries the run command and the whole run too
    bool paged = false;    // each page headed with the name and its number, padded to an even count
};

// One self-contained printable HTML document. answers false: the blank
// worksheet, which holds the key line and the line but no value computed
// from them (but each section's check value); answers true: the same tables
// filled in from the run, every answer cell marked data-v="ID" with its value.
std::string render_document(const run_values& v, bool answers, const sheet_label& label = {});

// Several sheets in one printable document, a page break between them.
struct sheet {
    const run_values* values;
    sheet_label label;
};
std::string render_set(const std::vector<sheet>& sheets, bool answers, std::string_view title);

// The one-page roster of a class set: each student's name, key, line,
// encrypted bytes and the answers quickest to mark.
std::string render_roster(const std::vector<sheet>& sheets, std::string_view title);

// A refusal in words when the run cannot make a worksheet (a line the cipher
// refuses), else empty.
std::string refusal(const run_values& v);

// The diagrams, as inline SVG. With values null the slots are left blank.
std::string cycle_svg(const nibring::table* forward);
std::string ring_svg(int n, const bytes* text);
// The 2-bit rotation of ring positions k and k + 1 into position k, in bits;
// with before null the bit boxes are blank.
std::string rotation_svg(const int* low_before, const int* high_before, const int* after);

// Text as written, for HTML: UTF-8 shown as its characters, & < > " escaped,
// every marked character (text_marks.hpp) as its visible name and every byte
// that is no UTF-8 as U+FFFD, each of those in <span class="mark"
// data-b="HEX"> with the bytes it stands for. A newline stays a newline when
// keep_newlines. notes, when given, gets one sentence for each such byte.
std::string as_written(std::string_view text, std::vector<std::string>* notes = nullptr,
                       bool keep_newlines = false);

// Text made safe for HTML: as_written's rendering without notes.
std::string escape(std::string_view text);

// The test vectors of a run, from its recorded values: key line, key entered,
// key used, the cycle, the line, the first keystream pass's stream, the text
// after each stage and the encrypted bytes; as JSON and as CSV.
std::string vectors_json(const run_values& v);
std::string vectors_csv(const run_values& v);

// ---- A class set (class_set.cpp) -----------------------------------------------

struct student_run {
    std::string name;
    std::string key_line;
    std::string text_line;
};

// One key (ten hex digits) and one line per name, each drawn from the seed
// and the name alone (a name that comes again is numbered in list order,
// "Ann (2)", and drawn with its number), so that adding or removing a
// student leaves every other student's key and line as they were.
std::vector<student_run> draw_class(const std::vector<std::string>& names, std::uint64_t seed);

// The names of a class list: one a line, a byte-order mark at the start,
// blanks around a name and empty lines dropped, a carriage return before the
// newline ignored.
std::vector<std::string> names_of(std::string_view list);

// What a class set takes: a list file of at most 256 KiB, names of at most
// 100 bytes, and at most 1000 of them (some 60 MB of sheets and answers).
constexpr std::size_t MAX_CLASS_LIST_BYTES = std::size_t{256} * 1024;
constexpr std::size_t MAX_NAME_BYTES = 100;
constexpr std::size_t MAX_CLASS_SIZE = 1000;

// Empty when names fit a class set, else why not, in words an error line can
// end with (the first name too long is quoted by its start).
std::string names_refusal(const std::vector<std::string>& names);

// A file name for a student's own files: the name's letters and digits
// (invisible and bidi characters, bytes that are no UTF-8 and any other
// character a '_'), never empty, never hidden.
std::string file_name_of(std::string_view name);

} // namespace worksheet
