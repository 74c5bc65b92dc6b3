#include "diffusion.hpp"

#include "cipher/cipher.hpp"
#include "console/console.hpp"
#include "schedule/schedule.hpp"

#include <algorithm>
#include <bit>
#include <cstdarg>
#include <cstdio>
#include <stdexcept>
#include <utility>

namespace diffusion {
namespace {

[[gnu::format(printf, 2, 3)]] void appendf(std::string& out, const char* format, ...) {
    char chunk[512];
    va_list args;
    va_start(args, format);
    const int size = std::vsnprintf(chunk, sizeof chunk, format, args);
    va_end(args);
    if (size < 0) {
        throw std::runtime_error("cannot format output");
    }
    if (static_cast<std::size_t>(size) < sizeof chunk) {
        out.append(chunk, static_cast<std::size_t>(size));
        return;
    }
    std::string long_text(static_cast<std::size_t>(size) + 1, '\0');
    va_start(args, format);
    std::vsnprintf(long_text.data(), long_text.size(), format, args);
    va_end(args);
    long_text.pop_back();
    out += long_text;
}

// ---- The recorder behind the stage report ------------------------------------

// An encryption reports seven stages; the tool keeps five of them. The sixth
// (entry to the last keystream pass) repeats the text after pass 3.
constexpr int REPORTS = 7;
constexpr std::array<std::pair<nibring::stage, unsigned>, REPORTS> REPORT_ORDER{{
    {nibring::stage::keystream_in, 0},
    {nibring::stage::keystream_out, 0},
    {nibring::stage::pass_done, 1},
    {nibring::stage::pass_done, 2},
    {nibring::stage::pass_done, 3},
    {nibring::stage::keystream_in, 0},
    {nibring::stage::keystream_out, 0},
}};
constexpr std::array<int, STAGES> KEPT_REPORT{1, 2, 3, 4, 6};

struct recording {
    std::array<bytes, REPORTS> seen{};
    int count = 0;
    bool out_of_order = false;
};

recording* active = nullptr;

// Runs inside the cipher, which is built without exceptions: it only notes
// what it sees, and the caller judges afterwards.
void record(nibring::stage at, unsigned pass, const std::uint8_t* text, int n) {
    if (active == nullptr) {
        return;
    }
    if (active->count >= REPORTS ||
        REPORT_ORDER[static_cast<std::size_t>(active->count)] != std::make_pair(at, pass)) {
        active->out_of_order = true;
        return;
    }
    active->seen[static_cast<std::size_t>(active->count++)].assign(text, text + n);
}

// Installs the recorder for one encryption and makes the cipher silent again
// afterwards, also when the caller leaves by an exception.
struct recorder_scope {
    explicit recorder_scope(recording& r) {
        active = &r;
        nibring::set_stage_report(record);
    }
    recorder_scope(const recorder_scope&) = delete;
    recorder_scope& operator=(const recorder_scope&) = delete;
    ~recorder_scope() {
        nibring::set_stage_report(nullptr);
        active = nullptr;
    }
};

int nibble_of(const bytes& text, std::size_t k) {
    const unsigned byte = text[k / 2];
    return static_cast<int>(k % 2 == 0 ? byte & 15U : byte >> 4);
}

} // namespace

const std::array<const char*, STAGES> STAGE_NAMES{
    "first keystream pass", "after pass 1", "after pass 2", "after pass 3", "last keystream pass"};

// ---- Key -----------------------------------------------------------------------

key_pair window_key(std::int64_t number) {
    key_pair k;
    k.entered = nibring::key_entered_of(number);
    k.used = nibring::key_used_of(k.entered);
    return k;
}

key_pair read_key_text(std::string_view text) {
    return window_key(
        nibring::read_key_text(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

void use_key(std::int64_t used) {
    if (used < nibring::KEY_WINDOW_FLOOR ||
        used >= nibring::KEY_WINDOW_FLOOR + nibring::KEY_WINDOW_SIZE) {
        throw std::out_of_range("key used outside the key window");
    }
    nibring::schedule_key(used);
}

// ---- Silent encryption -------------------------------------------------------

std::string length_refusal(std::size_t n) {
    std::string why;
    if (n < MIN_LENGTH) {
        appendf(why, "a line of %zu characters is refused: encryption takes %zu or more", n,
                MIN_LENGTH);
    } else if (n > MAX_LENGTH) {
        appendf(why, "a line of %zu characters is too long: the run would cut it to %zu", n,
                MAX_LENGTH);
    }
    return why;
}

stage_texts encrypt_stages(const bytes& line) {
    const std::string refusal = length_refusal(line.size());
    if (!refusal.empty()) {
        // encrypt_line would end the process on a short line: refuse it here.
        throw std::length_error(refusal);
    }
    nibring::line_buffer buffer{};
    std::copy(line.begin(), line.end(), nibring::text_of(buffer));
    recording r;
    {
        const recorder_scope scope(r);
        nibring::encrypt_line(nibring::text_of(buffer), static_cast<std::uint32_t>(line.size()));
    }
    if (r.out_of_order || r.count != REPORTS) {
        throw std::logic_error("the cipher reported its stages in an unexpected order");
    }
    stage_texts kept;
    for (std::size_t s = 0; s < STAGES; ++s) {
        kept[s] = std::move(r.seen[static_cast<std::size_t>(KEPT_REPORT[s])]);
    }
    return kept;
}

// ---- The analysis --------------------------------------------------------------

void summary::add(double value) {
    sum += value;
    min = std::min(min, value);
    max = std::max(max, value);
    ++count;
}

analysis::analysis(std::size_t length) : n_(length) {
    const std::string refusal = length_refusal(length);
    if (!refusal.empty()) {
        throw std::length_error(refusal);
    }
    for (auto& h : heat_) {
        h.assign(2 * n_ * 8 * n_, 0);
    }
}

void analysis::add_sample(const key_pair& key, const bytes& line) {
    if (line.size() != n_) {
        throw std::length_error("sample line of another length");
    }
    const std::size_t bits = 8 * n_;
    const std::size_t nibbles = 2 * n_;
    use_key(key.used);
    const stage_texts base = encrypt_stages(line);

    std::array<std::vector<bool>, STAGES> reached;
    for (std::size_t j = 0; j < nibbles; ++j) {
        for (auto& r : reached) {
            r.assign(nibbles, false);
        }
        for (std::size_t b = 4 * j; b < 4 * j + 4; ++b) {
            bytes flipped = line;
            flipped[b / 8] = static_cast<std::uint8_t>(flipped[b / 8] ^ (1U << (b % 8)));
            const stage_texts other = encrypt_stages(flipped);
            for (std::size_t s = 0; s < STAGES; ++s) {
                unsigned changed = 0;
                for (std::size_t k = 0; k < nibbles; ++k) {
                    const auto d =
                        static_cast<unsigned>(nibble_of(base[s], k) ^ nibble_of(other[s], k));
                    const auto c = static_cast<unsigned>(std::popcount(d));
                    heat_[s][k * bits + b] += c;
                    changed += c;
                    if (d != 0) {
                        reached[s][k] = true;
                    }
                }
                stages_[s].bits.add(static_cast<double>(changed) / static_cast<double>(bits));
                stages_[s].one_bit += changed == 1 ? 1U : 0U;
            }
        }
        for (std::size_t s = 0; s < STAGES; ++s) {
            const auto count = std::count(reached[s].begin(), reached[s].end(), true);
            stages_[s].reach.add(static_cast<double>(count) / static_cast<double>(nibbles));
        }
    }

    for (int kb = 0; kb < KEY_BITS; ++kb) {
        const key_pair flipped = window_key(key.entered ^ (std::int64_t{1} << kb));
        use_key(flipped.used);
        const bytes result = encrypt_stages(line)[STAGES - 1];
        unsigned changed = 0;
        unsigned nibbles_changed = 0;
        for (std::size_t k = 0; k < nibbles; ++k) {
            const auto d =
                static_cast<unsigned>(nibble_of(base[STAGES - 1], k) ^ nibble_of(result, k));
            changed += static_cast<unsigned>(std::popcount(d));
            nibbles_changed += d != 0 ? 1U : 0U;
        }
        key_.bits.add(static_cast<double>(changed) / static_cast<double>(bits));
        key_.one_bit += changed == 1 ? 1U : 0U;
        key_.reach.add(static_cast<double>(nibbles_changed) / static_cast<double>(nibbles));
    }
    use_key(key.used);
    ++samples_;
}

double analysis::heat(int s, std::size_t nibble, std::size_t bit) const {
    if (samples_ == 0) {
        return 0;
    }
    const auto sum = heat_[static_cast<std::size_t>(s)][nibble * 8 * n_ + bit];
    return static_cast<double>(sum) / (4.0 * static_cast<double>(samples_));
}

// ---- Sampling ------------------------------------------------------------------

analysis run_plan(const plan& p) {
    const std::size_t n = p.fixed_line ? p.line.size() : p.length;
    analysis a(n);
    std::mt19937_64 draw(p.seed);
    const std::size_t samples = p.fixed_key && p.fixed_line ? 1 : p.samples;
    for (std::size_t i = 0; i < samples; ++i) {
        const key_pair key =
            p.fixed_key ? p.key : window_key(static_cast<std::int64_t>(draw() >> 24));
        bytes line = p.line;
        if (!p.fixed_line) {
            line.resize(n);
            for (auto& byte : line) {
                byte = static_cast<std::uint8_t>(draw() >> 56);
            }
        }
        a.add_sample(key, line);
    }
    return a;
}

// ---- The table -----------------------------------------------------------------

namespace {

std::string hex_dump(const bytes& text) {
    std::string out = "|";
    for (const auto byte : text) {
        appendf(out, "%02x|", static_cast<unsigned>(byte));
    }
    return out;
}

void append_row(std::string& out, const char* name, const stage_figures& f) {
    appendf(out, "%-24s %6.4f %6.4f %6.4f     %6.4f %6.4f %6.4f     %6.4f\n", name, f.bits.mean(),
            f.bits.min, f.bits.max, f.reach.mean(), f.reach.min, f.reach.max, f.one_bit_share());
}

unsigned long long as_hex(std::int64_t k) {
    return static_cast<unsigned long long>(k);
}

} // namespace

std::string format_table(const plan& p, const analysis& a) {
    const std::size_t n = a.length();
    std::string out;
    appendf(out, "nibring-diffusion: lines of %zu bytes (%zu bits, %zu nibbles), %zu sample%s\n", n,
            8 * n, 2 * n, a.samples(), a.samples() == 1 ? "" : "s");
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
    out += "                         output bits changed      output nibbles reached   still one\n";
    out += "stage                    mean   min    max        mean   min    max        bit\n";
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

// ---- The picture ---------------------------------------------------------------

namespace {

struct rgb {
    double r, g, b;
};

// Viridis at nine evenly spaced points: perceptually even, and readable for
// the common kinds of colour blindness.
constexpr std::array<rgb, 9> RAMP{{{0x44, 0x01, 0x54},
                                   {0x47, 0x2d, 0x7b},
                                   {0x3b, 0x52, 0x8b},
                                   {0x2c, 0x72, 0x8e},
                                   {0x21, 0x91, 0x8c},
                                   {0x28, 0xae, 0x80},
                                   {0x5e, 0xc9, 0x62},
                                   {0xad, 0xdc, 0x30},
                                   {0xfd, 0xe7, 0x25}}};

std::string colour_at(double v) {
    v = std::clamp(v, 0.0, 1.0) * static_cast<double>(RAMP.size() - 1);
    const auto i = std::min(static_cast<std::size_t>(v), RAMP.size() - 2);
    const double t = v - static_cast<double>(i);
    const auto mix = [t](double a, double b) {
        return static_cast<unsigned>(a + (b - a) * t + 0.5);
    };
    std::string out;
    appendf(out, "#%02x%02x%02x", mix(RAMP[i].r, RAMP[i + 1].r), mix(RAMP[i].g, RAMP[i + 1].g),
            mix(RAMP[i].b, RAMP[i + 1].b));
    return out;
}

// Cells are drawn in this many shades; a cell that never changed stays white.
constexpr int LEVELS = 64;

int level_of(double v) {
    if (v <= 0) {
        return 0;
    }
    return std::clamp(static_cast<int>(v * LEVELS + 0.5), 1, LEVELS);
}

// The smallest step from the list that gives at most `most` ticks.
std::size_t tick_step(std::size_t range, std::size_t most) {
    constexpr std::size_t STEPS[] = {1, 2, 4, 8, 16, 32, 40, 64, 80, 128, 160, 320};
    for (const std::size_t step : STEPS) {
        if (range / step <= most) {
            return step;
        }
    }
    return range;
}

constexpr double MAP_W = 512;
constexpr double MAP_H = 192;
constexpr double LEFT = 78;  // y-axis title and tick labels
constexpr double GAP = 40;   // right of a map
constexpr double TOP = 96;   // the picture's title block
constexpr double ABOVE = 30; // a panel's title
constexpr double BELOW = 58; // x-axis ticks and title
constexpr double SPACE = 18; // between rows
constexpr double COL_W = LEFT + MAP_W + GAP;
constexpr double ROW_H = ABOVE + MAP_H + BELOW + SPACE;
constexpr int COLUMNS = 2;
constexpr int ROWS = 3;
constexpr double WIDTH = 20 + COLUMNS * COL_W;
constexpr double HEIGHT = TOP + ROWS * ROW_H + 10;

const std::array<const char*, STAGES> PANEL_TITLES{
    "1. after the first keystream pass", "2. after pass 1", "3. after pass 2", "4. after pass 3",
    "5. after the last keystream pass"};

void render_panel(std::string& out, const analysis& a, int s, double x0, double y0) {
    const std::size_t n = a.length();
    const std::size_t bits = 8 * n;
    const std::size_t nibbles = 2 * n;
    const double cw = MAP_W / static_cast<double>(bits);
    const double ch = MAP_H / static_cast<double>(nibbles);
    const double mx = x0 + LEFT;
    const double my = y0 + ABOVE;

    appendf(out, "<g>\n<text x=\"%g\" y=\"%g\" class=\"panel\">%s</text>\n", mx, my - 10,
            PANEL_TITLES[static_cast<std::size_t>(s)]);
    appendf(out,
            "<text x=\"%g\" y=\"%g\" class=\"note\" text-anchor=\"end\">mean %.3f of the "
            "bits change</text>\n",
            mx + MAP_W, my - 10, a.stage(s).bits.mean());
    appendf(out, "<rect x=\"%g\" y=\"%g\" width=\"%g\" height=\"%g\" fill=\"#ffffff\"/>\n", mx, my,
            MAP_W, MAP_H);

    // One path per shade, runs of equal cells along a row merged.
    std::array<std::string, LEVELS + 1> paths;
    for (std::size_t k = 0; k < nibbles; ++k) {
        std::size_t b = 0;
        while (b < bits) {
            const int level = level_of(a.heat(s, k, b));
            std::size_t end = b + 1;
            while (end < bits && level_of(a.heat(s, k, end)) == level) {
                ++end;
            }
            if (level > 0) {
                appendf(paths[static_cast<std::size_t>(level)], "M%zu %zuh%zuv1h-%zuz", b, k,
                        end - b, end - b);
            }
            b = end;
        }
    }
    appendf(out, "<g transform=\"translate(%g %g) scale(%g %g)\" shape-rendering=\"crispEdges\">\n",
            mx, my, cw, ch);
    for (int level = 1; level <= LEVELS; ++level) {
        const auto& d = paths[static_cast<std::size_t>(level)];
        if (!d.empty()) {
            appendf(out, "<path fill=\"%s\" d=\"%s\"/>\n",
                    colour_at(static_cast<double>(level) / LEVELS).c_str(), d.c_str());
        }
    }
    out += "</g>\n";
    appendf(out,
            "<rect x=\"%g\" y=\"%g\" width=\"%g\" height=\"%g\" fill=\"none\" stroke=\"#444\"/>\n",
            mx, my, MAP_W, MAP_H);

    // Axes: ticks at cell centres, labelled with the bit and nibble numbers.
    const std::size_t xs = tick_step(bits, 8);
    for (std::size_t b = 0; b < bits; b += xs) {
        const double x = mx + (static_cast<double>(b) + 0.5) * cw;
        appendf(out, "<line x1=\"%g\" y1=\"%g\" x2=\"%g\" y2=\"%g\" class=\"tick\"/>\n", x,
                my + MAP_H, x, my + MAP_H + 5);
        appendf(out, "<text x=\"%g\" y=\"%g\" class=\"label\" text-anchor=\"middle\">%zu</text>\n",
                x, my + MAP_H + 18, b);
    }
    appendf(out,
            "<text x=\"%g\" y=\"%g\" class=\"axis\" text-anchor=\"middle\">input bit "
            "flipped (bit b is bit b %% 8 of byte b / 8)</text>\n",
            mx + MAP_W / 2, my + MAP_H + 38);
    const std::size_t ys = tick_step(nibbles, 8);
    for (std::size_t k = 0; k < nibbles; k += ys) {
        const double y = my + (static_cast<double>(k) + 0.5) * ch;
        appendf(out, "<line x1=\"%g\" y1=\"%g\" x2=\"%g\" y2=\"%g\" class=\"tick\"/>\n", mx - 5, y,
                mx, y);
        appendf(out,
                "<text x=\"%g\" y=\"%g\" class=\"label\" text-anchor=\"end\" "
                "dominant-baseline=\"middle\">%zu</text>\n",
                mx - 8, y, k);
    }
    appendf(out,
            "<text class=\"axis\" text-anchor=\"middle\" transform=\"translate(%g %g) "
            "rotate(-90)\">output nibble</text>\n",
            x0 + 30, my + MAP_H / 2);
    out += "</g>\n";
}

void render_legend(std::string& out, const plan& p, const analysis& a, double x0, double y0) {
    const double lx = x0 + LEFT;
    const double ly = y0 + ABOVE;
    const double bar_w = 400;
    const double bar_h = 20;
    appendf(out,
            "<g>\n<text x=\"%g\" y=\"%g\" class=\"panel\">Colour: share of the output "
            "nibble's 4 bits that change</text>\n",
            lx, ly - 10);
    for (int i = 0; i < LEVELS; ++i) {
        appendf(out,
                "<rect x=\"%g\" y=\"%g\" width=\"%g\" height=\"%g\" fill=\"%s\" "
                "shape-rendering=\"crispEdges\"/>\n",
                lx + bar_w * i / LEVELS, ly + 8, bar_w / LEVELS + 0.3, bar_h,
                colour_at((i + 0.5) / LEVELS).c_str());
    }
    appendf(out,
            "<rect x=\"%g\" y=\"%g\" width=\"%g\" height=\"%g\" fill=\"none\" stroke=\"#444\"/>\n",
            lx, ly + 8, bar_w, bar_h);
    for (const double v : {0.0, 0.25, 0.5, 0.75, 1.0}) {
        const double x = lx + bar_w * v;
        appendf(out, "<line x1=\"%g\" y1=\"%g\" x2=\"%g\" y2=\"%g\" class=\"tick\"/>\n", x,
                ly + 8 + bar_h, x, ly + 8 + bar_h + 5);
        appendf(out, "<text x=\"%g\" y=\"%g\" class=\"label\" text-anchor=\"middle\">%g%s</text>\n",
                x, ly + 8 + bar_h + 18, v, v == 0.5 ? " ideal" : "");
    }
    const double sy = ly + 70;
    appendf(
        out,
        "<rect x=\"%g\" y=\"%g\" width=\"20\" height=\"14\" fill=\"#ffffff\" "
        "stroke=\"#444\"/>\n<text x=\"%g\" y=\"%g\" class=\"note\">white: never changes</text>\n",
        lx, sy, lx + 28, sy + 11);

    const std::size_t n = a.length();
    const double ty = sy + 40;
    std::string lines[4];
    appendf(lines[0], "Each column flips one of the %zu bits of a line of %zu bytes and", 8 * n, n);
    appendf(lines[1], "each row is one of its %zu nibbles, in ring order low(0), high(0), ...",
            2 * n);
    if (p.fixed_key && p.fixed_line) {
        appendf(lines[2], "One key, one line: every cell is 0, 1/4, 1/2, 3/4 or 1.");
    } else {
        appendf(lines[2], "Averaged over %zu samples (%s, %s; seed %llu).", a.samples(),
                p.fixed_key ? "one key" : "random keys", p.fixed_line ? "one line" : "random lines",
                static_cast<unsigned long long>(p.seed));
    }
    appendf(lines[3], "One flipped key bit changes %.3f of the result's bits on average.",
            a.key_flips().bits.mean());
    for (std::size_t i = 0; i < 4; ++i) {
        appendf(out, "<text x=\"%g\" y=\"%g\" class=\"note\">%s</text>\n", lx,
                ty + 20 * static_cast<double>(i), lines[i].c_str());
    }
    out += "</g>\n";
}

} // namespace

std::string render_svg(const plan& p, const analysis& a) {
    const std::size_t n = a.length();
    std::string out;
    appendf(out,
            "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%g\" height=\"%g\" "
            "viewBox=\"0 0 %g %g\" font-family=\"DejaVu Sans, Verdana, Arial, sans-serif\">\n",
            WIDTH, HEIGHT, WIDTH, HEIGHT);
    out += "<style>\n"
           ".title { font-size: 22px; font-weight: bold; fill: #222; }\n"
           ".subtitle { font-size: 14px; fill: #444; }\n"
           ".panel { font-size: 15px; font-weight: bold; fill: #222; }\n"
           ".note { font-size: 13px; fill: #333; }\n"
           ".axis { font-size: 12px; fill: #333; }\n"
           ".label { font-size: 11px; fill: #333; }\n"
           ".tick { stroke: #444; stroke-width: 1; }\n"
           "</style>\n";
    appendf(out, "<rect width=\"%g\" height=\"%g\" fill=\"#fafafa\"/>\n", WIDTH, HEIGHT);
    appendf(out,
            "<text x=\"%g\" y=\"36\" class=\"title\">How nibring spreads a one-bit change"
            "</text>\n",
            20 + LEFT);
    std::string sub;
    appendf(sub,
            "Flip one bit of a line of %zu bytes, encrypt both lines with the same key, and "
            "compare them after each stage",
            n);
    appendf(out, "<text x=\"%g\" y=\"60\" class=\"subtitle\">%s</text>\n", 20 + LEFT, sub.c_str());
    std::string sub2;
    if (p.fixed_key) {
        appendf(sub2, "key used %011llX; ", as_hex(p.key.used));
    }
    appendf(sub2, "%s", p.fixed_line ? "one given line" : "random lines of every byte value");
    if (!(p.fixed_key && p.fixed_line)) {
        appendf(sub2, "%s; %zu samples, seed %llu", p.fixed_key ? "" : ", random keys", a.samples(),
                static_cast<unsigned long long>(p.seed));
    }
    appendf(out, "<text x=\"%g\" y=\"80\" class=\"subtitle\">%s</text>\n", 20 + LEFT, sub2.c_str());
    for (int s = 0; s < STAGES; ++s) {
        const double x0 = 20 + (s % COLUMNS) * COL_W;
        const double y0 = TOP + (s / COLUMNS) * ROW_H;
        render_panel(out, a, s, x0, y0);
    }
    render_legend(out, p, a, 20 + (STAGES % COLUMNS) * COL_W, TOP + (STAGES / COLUMNS) * ROW_H);
    out += "</svg>\n";
    return out;
}

} // namespace diffusion
