// The four renderings through which a reader follows the key schedule and
// the text.
#include "console/console.hpp"

namespace nibring {
namespace {

constexpr char HEX_DIGITS[] = "0123456789abcdef";

// A dump line is collected here and written in one piece: a byte-at-a-time
// printf was most of what a run costs. NUL bytes go out like any other.
using line_text = std::array<char, 3 * MAX_LINE + 2>;

// Writes what is collected once it cannot take `more` further characters.
void make_room(std::FILE* out, line_text& line, std::size_t& used, std::size_t more) {
    if (used + more > line.size()) {
        std::fwrite(line.data(), 1, used, out);
        used = 0;
    }
}

void write_line(std::FILE* out, const line_text& line, std::size_t used) {
    std::fwrite(line.data(), 1, used, out);
}

} // namespace

void print_table(std::FILE* out, const table& t) {
    std::fputs("\n", out);
    for (const std::uint32_t entry : t) {
        std::fprintf(out, " %x", static_cast<unsigned>(entry));
    }
    std::fputs("\n", out);
}

void print_cycle(std::FILE* out, const table& t) {
    std::fputs("\n", out);
    std::uint32_t v = t[0];
    for (int step = 0; step < 16; ++step) {
        std::fprintf(out, " %x", static_cast<unsigned>(v));
        v = t[v];
    }
    std::fputs("\n", out);
}

void dump_hex(std::FILE* out, const std::uint8_t* text, int n) {
    line_text line;
    std::size_t used = 0;
    for (int i = 0; i < n; ++i) {
        // The last two of the eight digits of the sign-widened byte are the
        // byte's own two lowercase digits, for 0x80..0xff as for the rest.
        make_room(out, line, used, 3);
        line[used++] = '|';
        line[used++] = HEX_DIGITS[text[i] >> 4];
        line[used++] = HEX_DIGITS[text[i] & 15];
    }
    make_room(out, line, used, 2);
    line[used++] = '|';
    line[used++] = '\n';
    write_line(out, line, used);
}

void dump_chars(std::FILE* out, const std::uint8_t* text, int n) {
    line_text line;
    std::size_t used = 0;
    for (int i = 0; i < n; ++i) {
        make_room(out, line, used, 2);
        line[used++] = static_cast<char>(text[i]);
        line[used++] = '|';
    }
    make_room(out, line, used, 1);
    line[used++] = '\n';
    write_line(out, line, used);
}

} // namespace nibring
