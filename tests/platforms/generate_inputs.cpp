// Writes COUNT standard inputs for whole runs into DIR, drawn from SEED:
// key lines and lines to encrypt of every shape, bytes of every value, the
// line ends LF, CR LF, CR CR LF and a lone CR, 0x1A, and the end of input
// anywhere. The cross-platform check feeds them to every build.
//
// usage: generate_inputs SEED COUNT DIR
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// splitmix64: the same stream from the same seed on every standard library.
struct generator {
    std::uint64_t state;
    std::uint64_t next() {
        std::uint64_t z = (state += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30U)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27U)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31U);
    }
    // 0 .. bound-1
    unsigned below(unsigned bound) { return static_cast<unsigned>(next() % bound); }
    bool one_in(unsigned n) { return below(n) == 0; }
};

// Bytes that the C runtimes and the program's own readers treat apart.
constexpr unsigned char SPECIAL[] = {0x00, '\n', '\r', 0x1A, ' ', '\t', '\v', '\f',
                                     0x7F, 0x80, 0xFF, '"',  '|', '%',  '\\', 0x04};

unsigned char any_byte(generator& g) {
    if (g.one_in(3)) {
        return SPECIAL[g.below(sizeof SPECIAL)];
    }
    return static_cast<unsigned char>(g.below(256));
}

const char* line_end(generator& g) {
    switch (g.below(8)) {
    case 0:
        return "\r\n";
    case 1:
        return "\r\r\n";
    case 2:
        return "\r";
    case 3:
        return "";
    default:
        return "\n";
    }
}

void blank_lines(generator& g, std::string& out) {
    const unsigned count = g.one_in(2) ? 0 : g.below(4);
    for (unsigned i = 0; i < count; ++i) {
        if (g.one_in(2)) {
            out += static_cast<char>(" \t\v\f"[g.below(4)]);
        }
        out += line_end(g);
    }
}

void key_line(generator& g, std::string& out) {
    blank_lines(g, out);
    if (g.one_in(4)) {
        out += g.one_in(2) ? '-' : '+';
    }
    if (g.one_in(3)) {
        out += g.one_in(2) ? "0x" : "0X";
    }
    // Mostly ten digits; sometimes none, few, or far more than fit.
    unsigned digits = 10;
    switch (g.below(5)) {
    case 0:
        digits = g.below(10);
        break;
    case 1:
        digits = 10 + g.below(61);
        break;
    default:
        break;
    }
    for (unsigned i = 0; i < digits; ++i) {
        out += "0123456789abcdefABCDEF"[g.below(22)];
    }
    // The rest of the key line is ignored, whatever it holds.
    const unsigned junk = g.one_in(2) ? 0 : g.below(12);
    for (unsigned i = 0; i < junk; ++i) {
        const unsigned char c = any_byte(g);
        if (c != '\n') {
            out += static_cast<char>(c);
        }
    }
    out += g.one_in(10) ? "" : line_end(g);
}

void text_line(generator& g, std::string& out) {
    blank_lines(g, out);
    // Lengths around the limits of 4 and 80 characters, and past 80.
    unsigned length = 0;
    switch (g.below(6)) {
    case 0:
        length = g.below(6);
        break;
    case 1:
        length = 78 + g.below(5);
        break;
    case 2:
        length = 81 + g.below(40);
        break;
    default:
        length = 4 + g.below(77);
        break;
    }
    for (unsigned i = 0; i < length; ++i) {
        const unsigned char c = any_byte(g);
        // Keep most newlines out, so that most lines reach their length.
        out += static_cast<char>(c == '\n' && !g.one_in(8) ? 0x1A : c);
    }
    out += line_end(g);
    if (g.one_in(4)) {
        out += "trailing\r\n";
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fputs("usage: generate_inputs SEED COUNT DIR\n", stderr);
        return 2;
    }
    generator g{std::strtoull(argv[1], nullptr, 10)};
    const unsigned long count = std::strtoul(argv[2], nullptr, 10);
    for (unsigned long i = 0; i < count; ++i) {
        std::string input;
        if (g.one_in(20)) {
            // Bytes of every value with no shape at all.
            const unsigned size = g.below(200);
            for (unsigned j = 0; j < size; ++j) {
                input += static_cast<char>(any_byte(g));
            }
        } else {
            key_line(g, input);
            text_line(g, input);
        }
        // The end of input anywhere: inside the key, the line, or its end.
        if (g.one_in(8) && !input.empty()) {
            input.resize(g.below(static_cast<unsigned>(input.size())));
        }
        char name[64];
        std::snprintf(name, sizeof name, "/gen-%05lu.in", i);
        const std::string path = std::string(argv[3]) + name;
        std::FILE* f = std::fopen(path.c_str(), "wb");
        if (f == nullptr || std::fwrite(input.data(), 1, input.size(), f) != input.size() ||
            std::fclose(f) != 0) {
            std::perror(path.c_str());
            return 1;
        }
    }
    return 0;
}
