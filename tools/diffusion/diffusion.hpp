// Avalanche view of the cipher: flip one input bit or one key bit, encrypt
// both texts with the run's own key schedule and cipher, and count which
// output bits differ after each stage.
//
// One job per file: analysis.cpp (the key, silent encryption, the figures,
// the sampling), table.cpp (the text table), picture.cpp (the SVG picture),
// format.cpp (the text formatting both share), main.cpp (the command line).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio> // under mingw, __MINGW_PRINTF_FORMAT
#include <functional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace diffusion {

using bytes = std::vector<std::uint8_t>;

// ---- Key ---------------------------------------------------------------------

inline constexpr int KEY_BITS = 40;

// The key entered and the key used, as the run's first phase derives them.
struct key_pair {
    std::int64_t entered = 0; // the number read, masked to 40 bits
    std::int64_t used = 0;    // the key entered moved into the window
};

// The run's key window: keep the low 40 bits, then move a key below the floor
// up by 2^40.
key_pair window_key(std::int64_t number);

// Reads text with the run's own key grammar, as if it were typed at the key
// prompt (a text without a digit leaves the key at its start value, 0).
key_pair read_key_text(std::string_view text);

// Builds the program-wide remainder, forward and backward tables for a key
// used; the cipher reads them from there.
void use_key(std::int64_t used);

// ---- Silent encryption -----------------------------------------------------

// The stages the tool compares, in the order the cipher reaches them, named
// as the console names them: the text after the first keystream pass (its
// " after  Morv " line), after passes 1 to 3, and after the second keystream
// pass, which is the encrypted text.
inline constexpr int STAGES = 5;
extern const std::array<const char*, STAGES> STAGE_NAMES;

inline constexpr std::size_t MIN_LENGTH = 4;
inline constexpr std::size_t MAX_LENGTH = 80;

// Empty when encryption takes a line of this length; else why not, in words
// meant for the user (the run refuses a short line and cuts a long one).
std::string length_refusal(std::size_t n);

using stage_texts = std::array<bytes, STAGES>;

// Encrypts line with the tables in place, recording the text after the first
// keystream pass, after passes 1 to 3 and after the last keystream pass.
// Nothing is printed. Throws std::length_error when length_refusal objects.
stage_texts encrypt_stages(const bytes& line);

// ---- The analysis ------------------------------------------------------------

// Mean, minimum and maximum of a series of fractions.
struct summary {
    double sum = 0;
    double min = 1;
    double max = 0;
    std::size_t count = 0;
    void add(double value);
    double mean() const { return count == 0 ? 0 : sum / static_cast<double>(count); }
};

struct stage_figures {
    summary bits;  // fraction of the 8n output bits changed by one input-bit flip
    summary reach; // fraction of the 2n output nibbles changed by any flip in one input nibble
    std::size_t one_bit = 0; // flips after which exactly one output bit differs
    double one_bit_share() const {
        return bits.count == 0 ? 0 : static_cast<double>(one_bit) / static_cast<double>(bits.count);
    }
};

class analysis {
  public:
    explicit analysis(std::size_t length);

    // One sample: every input-bit flip of line under key (all stages), then
    // every key-bit flip of the key entered (the final result only).
    void add_sample(const key_pair& key, const bytes& line);

    std::size_t length() const { return n_; }
    std::size_t samples() const { return samples_; }
    const stage_figures& stage(int s) const { return stages_[static_cast<std::size_t>(s)]; }
    const stage_figures& key_flips() const { return key_; }

    // Mean fraction of the four bits of output nibble `nibble` (ring position)
    // that change when input bit `bit` (bit of the text's integer view) is
    // flipped, over all samples.
    double heat(int s, std::size_t nibble, std::size_t bit) const;

  private:
    std::size_t n_;
    std::size_t samples_ = 0;
    std::array<stage_figures, STAGES> stages_{};
    stage_figures key_{};
    // Per stage, 2n rows of 8n columns: bits changed, summed over samples.
    std::array<std::vector<std::uint32_t>, STAGES> heat_{};
};

// ---- Sampling and output -----------------------------------------------------

// What the samples hold fixed and what they draw.
struct plan {
    bool fixed_key = false;
    key_pair key{};
    bool fixed_line = false;
    bytes line{};
    std::size_t length = 16;
    std::uint64_t seed = 1;
    std::size_t samples = 100;
};

// Told after each sample how many of how many are done; may be empty.
using progress_report = std::function<void(std::size_t done, std::size_t total)>;

// Runs the plan: each sample draws, from one generator seeded with the plan's
// seed, a 40-bit key (unless fixed) and then a line of every byte value
// (unless fixed). With both fixed there is one sample.
analysis run_plan(const plan& p, const progress_report& report = {});

// The plain-text summary table.
std::string format_table(const plan& p, const analysis& a);

// The heat maps as a standalone SVG document: one panel per stage under the
// console's name for it, the key entered beside the key used, and a legend
// with the colour scale (diverging around the ideal 0.5), the nibble order
// and the dark row that pass 1's rotation leaves at the seam.
std::string render_svg(const plan& p, const analysis& a);

// ---- Text formatting ---------------------------------------------------------

// The format checker that matches the C library's vsnprintf; under mingw the
// plain printf checker is msvcrt's, which knows no %zu.
#if defined(__MINGW32__)
#define DIFFUSION_PRINTF_FORMAT(f, a) [[gnu::format(__MINGW_PRINTF_FORMAT, f, a)]]
#else
#define DIFFUSION_PRINTF_FORMAT(f, a) [[gnu::format(printf, f, a)]]
#endif

// Appends the printf-style formatted text to out, whatever its length.
// Throws std::runtime_error when the C library cannot format it.
DIFFUSION_PRINTF_FORMAT(2, 3) void appendf(std::string& out, const char* format, ...);

} // namespace diffusion
