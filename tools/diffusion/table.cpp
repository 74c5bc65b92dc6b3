// The plain-text summary table.
#include "diffusion.hpp"

#include "common.hpp"

namespace diffusion {
namespace {

std::string hex_dump(const bytes& text) {
    std::string out = "|";
    for (const auto byte : text) {
        appendf(out, "%02x|", static_cast<unsigned>(byte));
    }
    return out;
}

void append_row(std::string& out, const char* name, const stage_figures& f) {
    appendf(out, "%-28s %6.4f %6.4f %6.4f     %6.4f %6.4f %6.4f     %6.4f\n", name, f.bits.mean(),
            f.bits.min, f.bits.max, f.reach.mean(), f.reach.min, f.reach.max, f.one_bit_share());
}

unsigned long long as_hex(std::int64_t k) {
    return static_cast<unsigned long long>(k);
}

} // namespace

std::string format_table(const plan& p, const analysis& a) {
    const std::size_t n = a.length();
    std::string out;
    appendf(out, "nibring-diffusion: lines of %zu bytes (%zu bits, %zu nibbles), %s\n", n, 8 * n,
            2 * n, toolsupport::counted(a.samples(), "sample", "samples").c_str());
    if (p.fixed_key) {
        appendf(out, "key:  entered %010llX, used %011llX\n", as_hex(p.key.entered),
                as_hex(p.key.used));
    } else {
        appendf(out, "key:  a random 40-bit key entered per sample (seed %llu)\n",
                static_cast<unsigned long long>(p.seed));
    }
    if (p.fixed_line) {
        appendf(out, "line: %s\n", hex_dump(p.line).c_str());
    } else {
        appendf(out, "line: a random line of every byte value per sample (seed %llu)\n",
                static_cast<unsigned long long>(p.seed));
    }
    out += "\n";
    out += "                             output bits changed      output nibbles reached   still "
           "one\n";
    out += "stage                        mean   min    max        mean   min    max        bit\n";
    for (int s = 0; s < STAGES; ++s) {
        append_row(out, STAGE_NAMES[static_cast<std::size_t>(s)], a.stage(s));
    }
    append_row(out, "key bit flip (result)", a.key_flips());
    out += "\n";
    appendf(out,
            "bits changed: the share of the %zu output bits that differ when one input bit is\n"
            "  flipped, over every input bit of every sample; last row: one of the %d key bits of\n"
            "  the key entered (then moved into the key window), against the encrypted result.\n",
            8 * n, KEY_BITS);
    appendf(out,
            "nibbles reached: the share of the %zu output nibbles that differ when any bit of one\n"
            "  input nibble is flipped; last row: when one key bit is flipped.\n",
            2 * n);
    out += "still one bit: the share of the flips after which exactly one output bit differs.\n";
    out += "ideal for a good cipher: one half of the bits (0.5) for every single flip, every\n"
           "  nibble reached (1.0; one flip alone leaves a nibble as it was with chance 1/16 even\n"
           "  then, so 0.94 in the last row), and no flip left at one bit (0).\n";
    return out;
}

} // namespace diffusion
