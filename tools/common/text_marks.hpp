// The characters a sheet or the page shows by a visible name instead of
// as they are (invisible, control, separator and bidi characters), one list
// for every place that shows a name or a line, and the UTF-8 reading that
// finds them.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace toolsupport {

// A run of code points, first and last included.
struct mark_range {
    char32_t first;
    char32_t last;
};

// Every code point shown by name, in order and apart: Unicode 15.1's
// categories Cc, Cf, Zl, Zp, and Zs but for U+0020. The bidi controls
// (U+061C, U+200E, U+200F, U+202A..U+202E, U+2066..U+2069) are all Cf.
std::span<const mark_range> marked_ranges();

// Whether cp is in marked_ranges().
bool is_marked(char32_t cp);

// The visible name of a marked code point: ^@ .. ^_ for U+0000..U+001F and
// ^? for U+007F (a terminal's caret form), <U+XXXX> (four to six uppercase
// hex digits) for every other.
std::string mark_name(char32_t cp);

// One character of a UTF-8 text: where its bytes start, how many, and the
// code point; a byte that starts no valid sequence (a stray continuation,
// an overlong form, a surrogate, beyond U+10FFFF, cut short) is a character
// of its own, size 1, U+FFFD, valid false.
struct utf8_char {
    char32_t code_point;
    std::size_t offset;
    std::size_t size;
    bool valid;
};
std::vector<utf8_char> decode_utf8(std::string_view text);

// cp as UTF-8 (cp must be a scalar value).
std::string utf8_of(char32_t cp);

} // namespace toolsupport
