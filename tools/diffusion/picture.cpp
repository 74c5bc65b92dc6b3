// The picture: one heat map per stage, as a standalone SVG document.
#include "diffusion.hpp"

#include "common.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

namespace diffusion {

namespace {

struct rgb {
    double r, g, b;
};

// Diverging around the ideal 0.5 (ColorBrewer RdYlBu, readable for the
// common kinds of colour blindness): pale yellow at 0.5, darker blue the fewer
// bits change, darker red the more, so the distance from the ideal is the
// depth of the colour.
constexpr std::array<rgb, 11> RAMP{{{0x31, 0x36, 0x95},
                                    {0x45, 0x75, 0xb4},
                                    {0x74, 0xad, 0xd1},
                                    {0xab, 0xd9, 0xe9},
                                    {0xe0, 0xf3, 0xf8},
                                    {0xff, 0xff, 0xbf},
                                    {0xfe, 0xe0, 0x90},
                                    {0xfd, 0xae, 0x61},
                                    {0xf4, 0x6d, 0x43},
                                    {0xd7, 0x30, 0x27},
                                    {0xa5, 0x00, 0x26}}};

// Where a share sits on the ramp: the square root of its distance from 0.5
// spreads the few hundredths that tell a near miss from the ideal over a
// visible stretch of colour.
double ramp_position(double v) {
    const double d = std::clamp(v, 0.0, 1.0) - 0.5;
    const double stretched = std::sqrt(2 * std::abs(d)) / 2;
    return d < 0 ? 0.5 - stretched : 0.5 + stretched;
}

// The colour at a position 0..1 along the ramp.
std::string colour_at(double position) {
    const double v = std::clamp(position, 0.0, 1.0) * static_cast<double>(RAMP.size() - 1);
    const auto i = std::min(static_cast<std::size_t>(v), RAMP.size() - 2);
    const double t = v - static_cast<double>(i);
    const auto mix = [t](double a, double b) {
        return static_cast<unsigned>(std::lround(a + (b - a) * t));
    };
    std::string out;
    appendf(out, "#%02x%02x%02x", mix(RAMP[i].r, RAMP[i + 1].r), mix(RAMP[i].g, RAMP[i + 1].g),
            mix(RAMP[i].b, RAMP[i + 1].b));
    return out;
}

// Cells are drawn in this many shades along the ramp; a cell that never
// changed stays white.
constexpr int LEVELS = 64;

int level_of(double v) {
    if (v <= 0) {
        return 0;
    }
    return std::clamp(static_cast<int>(std::lround(ramp_position(v) * LEVELS)), 1, LEVELS);
}

// The smallest step from the list that gives at most `most` ticks.
std::size_t tick_step(std::size_t range, std::size_t most) {
    constexpr std::size_t STEPS[] = {1, 2, 4, 8, 16, 32, 40, 64, 80, 128, 160, 320};
    const auto* const fits = std::find_if(std::begin(STEPS), std::end(STEPS),
                                          [&](std::size_t step) { return range / step <= most; });
    return fits != std::end(STEPS) ? *fits : range;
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

void render_panel(std::string& out, const analysis& a, int s, double x0, double y0) {
    const std::size_t n = a.length();
    const std::size_t bits = 8 * n;
    const std::size_t nibbles = 2 * n;
    const double cw = MAP_W / static_cast<double>(bits);
    const double ch = MAP_H / static_cast<double>(nibbles);
    const double mx = x0 + LEFT;
    const double my = y0 + ABOVE;

    appendf(out, "<g>\n<text x=\"%g\" y=\"%g\" class=\"panel\">%d. %s</text>\n", mx, my - 10, s + 1,
            STAGE_NAMES[static_cast<std::size_t>(s)]);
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
        // cppcheck-suppress containerOutOfBounds ; paths holds LEVELS + 1, and level stops at
        // LEVELS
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
    for (const double v : {0.0, 0.25, 0.4, 0.5, 0.6, 0.75, 1.0}) {
        const double x = lx + bar_w * ramp_position(v);
        appendf(out, "<line x1=\"%g\" y1=\"%g\" x2=\"%g\" y2=\"%g\" class=\"tick\"/>\n", x,
                ly + 8 + bar_h, x, ly + 8 + bar_h + 5);
        appendf(out, "<text x=\"%g\" y=\"%g\" class=\"label\" text-anchor=\"middle\">%g%s</text>\n",
                x, ly + 8 + bar_h + 18, v, v == 0.5 ? " ideal" : "");
    }
    appendf(out,
            "<text x=\"%g\" y=\"%g\" class=\"note\">the deeper the blue, the fewer bits change; "
            "the deeper the red, the more</text>\n",
            lx, ly + 66);
    const double sy = ly + 78;
    appendf(
        out,
        "<rect x=\"%g\" y=\"%g\" width=\"20\" height=\"14\" fill=\"#ffffff\" "
        "stroke=\"#444\"/>\n<text x=\"%g\" y=\"%g\" class=\"note\">white: never changes</text>\n",
        lx, sy, lx + 28, sy + 11);

    const std::size_t n = a.length();
    std::vector<std::string> lines(8);
    appendf(lines[0],
            "Columns: the %zu bits of a line of %zu bytes; bit b is bit b %% 8 of byte b / 8.",
            8 * n, n);
    appendf(lines[1], "Rows: its %zu nibbles in ring order low(0), high(0), low(1), ...;", 2 * n);
    appendf(lines[2],
            "nibble 0 is the low hex digit of byte 0: byte 61 gives nibble 0 = 1, nibble 1 = 6.");
    appendf(lines[3], "The last row, high(%zu), is dark after pass 1: the rotation moves the",
            n - 1);
    appendf(lines[4], "two low bits of low(0) to its top across the seam, and the pass set low(0)");
    appendf(lines[5], "before it read later nibbles: at most 2 of those 4 bits change there.");
    if (p.fixed_key && p.fixed_line) {
        appendf(lines[6], "One key, one line: every cell is 0, 1/4, 1/2, 3/4 or 1.");
    } else {
        appendf(lines[6], "Averaged over %s (%s, %s; seed %llu).",
                toolsupport::counted(a.samples(), "sample", "samples").c_str(),
                p.fixed_key ? "one key" : "random keys", p.fixed_line ? "one line" : "random lines",
                static_cast<unsigned long long>(p.seed));
    }
    appendf(lines[7], "One flipped key bit changes %.3f of the result's bits on average.",
            a.key_flips().bits.mean());
    const double ty = sy + 38;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        appendf(out, "<text x=\"%g\" y=\"%g\" class=\"note\">%s</text>\n", lx,
                ty + 18 * static_cast<double>(i), lines[i].c_str());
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
        appendf(sub2, "key entered %010llX, key used %011llX; ",
                static_cast<unsigned long long>(p.key.entered),
                static_cast<unsigned long long>(p.key.used));
    } else {
        appendf(sub2, "a random key entered per sample; ");
    }
    appendf(sub2, "%s", p.fixed_line ? "one given line" : "random lines of every byte value");
    if (!(p.fixed_key && p.fixed_line)) {
        appendf(sub2, "; %s, seed %llu",
                toolsupport::counted(a.samples(), "sample", "samples").c_str(),
                static_cast<unsigned long long>(p.seed));
    }
    appendf(out, "<text x=\"%g\" y=\"80\" class=\"subtitle\">%s</text>\n", 20 + LEFT, sub2.c_str());
    for (int s = 0; s < STAGES; ++s) {
        const int column = s % COLUMNS;
        const int row = s / COLUMNS;
        const double x0 = 20 + column * COL_W;
        const double y0 = TOP + row * ROW_H;
        render_panel(out, a, s, x0, y0);
    }
    constexpr int LEGEND_COLUMN = STAGES % COLUMNS;
    constexpr int LEGEND_ROW = STAGES / COLUMNS;
    render_legend(out, p, a, 20 + LEGEND_COLUMN * COL_W, TOP + LEGEND_ROW * ROW_H);
    out += "</svg>\n";
    return out;
}

} // namespace diffusion
