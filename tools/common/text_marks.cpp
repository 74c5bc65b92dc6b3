// The marked characters and the UTF-8 reading behind every name and line a
// tool or the page shows.
#include "text_marks.hpp"

#include <algorithm>
#include <array>
#include <cstdio>

namespace toolsupport {
namespace {

// Unicode 15.1, categories Cc, Cf, Zl, Zp and Zs (U+0020 left out).
constexpr std::array<mark_range, 25> MARKED = {{
    {0x0000, 0x001F},   {0x007F, 0x00A0},   {0x00AD, 0x00AD},   {0x0600, 0x0605},
    {0x061C, 0x061C},   {0x06DD, 0x06DD},   {0x070F, 0x070F},   {0x0890, 0x0891},
    {0x08E2, 0x08E2},   {0x1680, 0x1680},   {0x180E, 0x180E},   {0x2000, 0x200F},
    {0x2028, 0x202F},   {0x205F, 0x2064},   {0x2066, 0x206F},   {0x3000, 0x3000},
    {0xFEFF, 0xFEFF},   {0xFFF9, 0xFFFB},   {0x110BD, 0x110BD}, {0x110CD, 0x110CD},
    {0x13430, 0x1343F}, {0x1BCA0, 0x1BCA3}, {0x1D173, 0x1D17A}, {0xE0001, 0xE0001},
    {0xE0020, 0xE007F},
}};

// The code point of a valid sequence of size bytes at text[at], or -1.
long decode_one(std::string_view text, std::size_t at, std::size_t size) {
    const auto lead = static_cast<unsigned char>(text[at]);
    if (at + size > text.size()) {
        return -1;
    }
    unsigned long cp = size == 2 ? (lead & 0x1FU) : size == 3 ? (lead & 0x0FU) : (lead & 0x07U);
    for (std::size_t i = 1; i < size; ++i) {
        const auto next = static_cast<unsigned char>(text[at + i]);
        if ((next & 0xC0U) != 0x80U) {
            return -1;
        }
        cp = (cp << 6U) | (next & 0x3FU);
    }
    // The shortest form only, no surrogate, nothing past U+10FFFF.
    constexpr unsigned long least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < least[size] || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) {
        return -1;
    }
    return static_cast<long>(cp);
}

} // namespace

std::span<const mark_range> marked_ranges() {
    return MARKED;
}

bool is_marked(char32_t cp) {
    const auto* const after =
        std::upper_bound(MARKED.begin(), MARKED.end(), cp,
                         [](char32_t c, const mark_range& r) { return c < r.first; });
    return after != MARKED.begin() && cp <= (after - 1)->last;
}

std::string mark_name(char32_t cp) {
    char name[16];
    if (cp < 0x20 || cp == 0x7F) {
        std::snprintf(name, sizeof name, "^%c", static_cast<char>(cp ^ 0x40U));
    } else {
        std::snprintf(name, sizeof name, "<U+%04X>", static_cast<unsigned>(cp));
    }
    return name;
}

std::vector<utf8_char> decode_utf8(std::string_view text) {
    std::vector<utf8_char> chars;
    std::size_t at = 0;
    while (at < text.size()) {
        const auto lead = static_cast<unsigned char>(text[at]);
        const std::size_t size = lead < 0x80U              ? 1
                                 : (lead & 0xE0U) == 0xC0U ? 2
                                 : (lead & 0xF0U) == 0xE0U ? 3
                                 : (lead & 0xF8U) == 0xF0U ? 4
                                                           : 0;
        const long cp = size == 1 ? lead : size == 0 ? -1 : decode_one(text, at, size);
        if (cp < 0) {
            chars.push_back({U'\uFFFD', at, 1, false});
            ++at;
        } else {
            chars.push_back({static_cast<char32_t>(cp), at, size, true});
            at += size;
        }
    }
    return chars;
}

std::string utf8_of(char32_t cp) {
    std::string out;
    const auto c = static_cast<unsigned long>(cp);
    auto put = [&out](unsigned long byte) { out += static_cast<char>(byte); };
    if (c < 0x80) {
        put(c);
    } else if (c < 0x800) {
        put(0xC0U | (c >> 6U));
        put(0x80U | (c & 0x3FU));
    } else if (c < 0x10000) {
        put(0xE0U | (c >> 12U));
        put(0x80U | ((c >> 6U) & 0x3FU));
        put(0x80U | (c & 0x3FU));
    } else {
        put(0xF0U | (c >> 18U));
        put(0x80U | ((c >> 12U) & 0x3FU));
        put(0x80U | ((c >> 6U) & 0x3FU));
        put(0x80U | (c & 0x3FU));
    }
    return out;
}

} // namespace toolsupport
