// The four renderings through which a reader follows the key schedule and
// the text.
#include "console/console.hpp"

namespace nibring {

void print_table(const table& t) {
    std::fputs("\n", console());
    for (const std::uint32_t entry : t) {
        std::fprintf(console(), " %x", entry);
    }
    std::fputs("\n", console());
}

void print_cycle(const table& t) {
    std::fputs("\n", console());
    std::uint32_t v = t[0];
    for (int step = 0; step < 16; ++step) {
        std::fprintf(console(), " %x", v);
        v = t[v];
    }
    std::fputs("\n", console());
}

void dump_hex(const std::uint8_t* text, int n) {
    for (int i = 0; i < n; ++i) {
        // The byte widened as signed shows 0x80..0xff as ffffff80..ffffffff;
        // only the last two of the eight digits are printed.
        const std::int32_t widened = static_cast<std::int8_t>(text[i]);
        char digits[9];
        std::snprintf(digits, sizeof digits, "%8.8x", static_cast<std::uint32_t>(widened));
        std::fprintf(console(), "|%c%c", digits[6], digits[7]);
    }
    std::fputs("|\n", console());
}

void dump_chars(const std::uint8_t* text, int n) {
    for (int i = 0; i < n; ++i) {
        std::fprintf(console(), "%c|", text[i]);
    }
    std::fputs("\n", console());
}

} // namespace nibring
