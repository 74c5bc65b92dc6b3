// The marked characters and the UTF-8 reading: code points the Unicode
// character database puts in Cc, Cf, Zl, Zp or Zs (all but the space) are
// marked and named, everything else is shown as it is; every malformed byte
// is a replacement character of its own.
#include "text_marks.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

using toolsupport::decode_utf8;
using toolsupport::is_marked;
using toolsupport::mark_name;

struct mark_case {
    char32_t cp;
    const char* name; // nullptr: shown as it is
};

// Expected from the Unicode character database: the category of each code
// point, and the caret form a terminal gives the C0 controls and DEL.
TEST(text_marks, marked_code_points_and_their_names) {
    const mark_case cases[] = {
        {0x0000, "^@"},         {0x0009, "^I"},       {0x000E, "^N"},       {0x001F, "^_"},
        {0x0020, nullptr},      {0x0041, nullptr},    {0x007E, nullptr},    {0x007F, "^?"},
        {0x0085, "<U+0085>"},   {0x009F, "<U+009F>"}, {0x00A0, "<U+00A0>"}, {0x00A1, nullptr},
        {0x00AD, "<U+00AD>"},   {0x00E9, nullptr},    {0x061C, "<U+061C>"}, {0x0660, nullptr},
        {0x1680, "<U+1680>"},   {0x200A, "<U+200A>"}, {0x200B, "<U+200B>"}, {0x200D, "<U+200D>"},
        {0x200E, "<U+200E>"},   {0x200F, "<U+200F>"}, {0x2010, nullptr},    {0x2027, nullptr},
        {0x2028, "<U+2028>"},   {0x2029, "<U+2029>"}, {0x202A, "<U+202A>"}, {0x202E, "<U+202E>"},
        {0x202F, "<U+202F>"},   {0x2030, nullptr},    {0x205F, "<U+205F>"}, {0x2065, nullptr},
        {0x2066, "<U+2066>"},   {0x2069, "<U+2069>"}, {0x3000, "<U+3000>"}, {0x3001, nullptr},
        {0xFEFF, "<U+FEFF>"},   {0xFFFD, nullptr},    {0x1F600, nullptr},   {0xE0001, "<U+E0001>"},
        {0xE0041, "<U+E0041>"}, {0xE0080, nullptr},   {0x10FFFF, nullptr},
    };
    for (const mark_case& c : cases) {
        char shown[16];
        std::snprintf(shown, sizeof shown, "U+%04X", static_cast<unsigned>(c.cp));
        EXPECT_EQ(is_marked(c.cp), c.name != nullptr) << shown;
        if (c.name != nullptr) {
            EXPECT_EQ(mark_name(c.cp), c.name) << shown;
        }
    }
}

TEST(text_marks, ranges_are_in_order_and_apart) {
    char32_t after = 0;
    bool first = true;
    for (const toolsupport::mark_range& r : toolsupport::marked_ranges()) {
        EXPECT_LE(r.first, r.last);
        if (!first) {
            EXPECT_GT(r.first, after + 1) << "touching ranges would be one";
        }
        after = r.last;
        first = false;
    }
}

struct decode_case {
    const char* text;
    std::u32string code_points; // U+FFFD where a byte is malformed
    std::string invalid;        // the malformed bytes' offsets, as digits
};

// Expected from UTF-8's definition: the shortest form only, no surrogates,
// nothing beyond U+10FFFF, and a cut sequence is malformed.
TEST(text_marks, utf8_read_with_each_malformed_byte_apart) {
    const decode_case cases[] = {
        {"caf\xc3\xa9", U"caf\u00e9", ""},
        {"\xef\xbb\xbfZo\xc3\xab", U"\uFEFFZo\u00eb", ""},
        {"\xf0\x9f\x98\x80!", U"\U0001F600!", ""},
        {"a\xc3", U"a\uFFFD", "1"},
        {"\x80x", U"\uFFFDx", "0"},
        {"\xc0\xaf", U"\uFFFD\uFFFD", "01"},
        {"\xed\xa0\x80", U"\uFFFD\uFFFD\uFFFD", "012"},
        {"\xf4\x90\x80\x80", U"\uFFFD\uFFFD\uFFFD\uFFFD", "0123"},
        {"\xe2\x80z", U"\uFFFD\uFFFDz", "01"},
        {"\xff", U"\uFFFD", "0"},
    };
    for (const decode_case& c : cases) {
        std::u32string got;
        std::string invalid;
        std::size_t next = 0;
        for (const toolsupport::utf8_char& ch : decode_utf8(c.text)) {
            got += ch.code_point;
            EXPECT_EQ(ch.offset, next) << c.text;
            next += ch.size;
            if (!ch.valid) {
                invalid += static_cast<char>('0' + ch.offset);
            }
        }
        EXPECT_EQ(next, std::string(c.text).size()) << c.text;
        EXPECT_TRUE(got == c.code_points) << c.text;
        EXPECT_EQ(invalid, c.invalid) << c.text;
    }
}

TEST(text_marks, utf8_written_back) {
    EXPECT_EQ(toolsupport::utf8_of(U'A'), "A");
    EXPECT_EQ(toolsupport::utf8_of(U'\u00e9'), "\xc3\xa9");
    EXPECT_EQ(toolsupport::utf8_of(U'\u200b'), "\xe2\x80\x8b");
    EXPECT_EQ(toolsupport::utf8_of(U'\U0001F600'), "\xf0\x9f\x98\x80");
}

} // namespace
