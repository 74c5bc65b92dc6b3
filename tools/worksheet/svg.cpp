// The worksheet's diagrams as inline SVG: the key's cycle as a circle, the
// ring of nibbles with its positions and seams, and the 2-bit rotation in bits.
// Blank slots on a worksheet, the run's values on an answer sheet.
// g++ 12 reports -Wrestrict inside std::string's operator+ on short strings
// (GCC bug 105329); this file builds its text by concatenation.
#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ == 12
#pragma GCC diagnostic ignored "-Wrestrict"
#endif

#include "worksheet.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace worksheet {
namespace {

constexpr double PI = 3.14159265358979323846;

// Appends one formatted piece; every piece of a diagram is a short line.
template <typename... Values> void add(std::string& out, const char* format, Values... values) {
    char piece[512];
    const int size = std::snprintf(piece, sizeof piece, format, values...);
    if (size > 0) {
        out.append(piece, std::min(static_cast<std::size_t>(size), sizeof piece - 1));
    }
}

// Point on a circle; angle 0 is the top, growing clockwise.
struct point {
    double x, y;
};
point on_circle(double cx, double cy, double r, double turns) {
    const double a = 2 * PI * turns;
    return {cx + r * std::sin(a), cy - r * std::cos(a)};
}

void open_svg(std::string& out, double width, double height, const char* label) {
    add(out,
        "<svg xmlns=\"http://www.w3.org/2000/svg\" class=\"diagram\" role=\"img\" "
        "viewBox=\"0 0 %.0f %.0f\" width=\"%.0f\" height=\"%.0f\" aria-label=\"%s\">\n",
        width, height, width, height, label);
}

// A slot of a diagram; a value in it carries its name (data-v, or data-g for
// the strong one every sheet gives), so that the tests read every value shown.
void slot(std::string& out, point p, double r, const std::string& text, bool strong,
          const std::string& id) {
    add(out, "<circle cx=\"%.1f\" cy=\"%.1f\" r=\"%.1f\" fill=\"#fff\" stroke=\"#333\"/>\n", p.x,
        p.y, r);
    if (!text.empty()) {
        add(out,
            "<text x=\"%.1f\" y=\"%.1f\" text-anchor=\"middle\" dominant-baseline=\"central\" "
            "font-family=\"monospace\" font-size=\"%.0f\"%s %s=\"%s\">%s</text>\n",
            p.x, p.y, r, strong ? " font-weight=\"bold\"" : "", strong ? "data-g" : "data-v",
            id.c_str(), text.c_str());
    }
}

void label(std::string& out, point p, double size, const std::string& text,
           const char* anchor = "middle") {
    add(out,
        "<text x=\"%.1f\" y=\"%.1f\" text-anchor=\"%s\" dominant-baseline=\"central\" "
        "font-family=\"sans-serif\" font-size=\"%.0f\" fill=\"#333\">%s</text>\n",
        p.x, p.y, anchor, size, text.c_str());
}

// A line with its head drawn in place, not as a marker: a document holds many
// diagrams, and a marker would need an id of its own in each.
void arrow(std::string& out, point from, point to, const char* colour = "#333") {
    const double len = std::hypot(to.x - from.x, to.y - from.y);
    const double ux = (to.x - from.x) / len;
    const double uy = (to.y - from.y) / len;
    const double head = std::min(6.0, len / 2);
    const point back{to.x - ux * head, to.y - uy * head};
    add(out, "<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"%s\"/>\n", from.x,
        from.y, back.x, back.y, colour);
    add(out, "<path d=\"M %.1f %.1f L %.1f %.1f L %.1f %.1f z\" fill=\"%s\"/>\n", to.x, to.y,
        back.x - uy * head / 2, back.y + ux * head / 2, back.x + uy * head / 2,
        back.y - ux * head / 2, colour);
}

// A point on the chord from a towards b, d along it.
point toward(point a, point b, double d) {
    const double len = std::hypot(b.x - a.x, b.y - a.y);
    return {a.x + (b.x - a.x) * d / len, a.y + (b.y - a.y) * d / len};
}

} // namespace

std::string cycle_svg(const nibring::table* forward) {
    std::string out;
    open_svg(out, 320, 320, "The key's cycle as a circle: 0 and its fifteen successors");
    const double cx = 160;
    const double cy = 160;
    const double r = 120;
    const double slot_r = 15;
    std::uint32_t v = 0; // the value in slot j: 0, then its successors
    for (int j = 0; j < 16; ++j) {
        const point p = on_circle(cx, cy, r, j / 16.0);
        const point next = on_circle(cx, cy, r, (j + 1) / 16.0);
        arrow(out, toward(p, next, slot_r + 1), toward(next, p, slot_r + 2));
        const bool shown = j == 0 || forward != nullptr;
        slot(out, p, slot_r, shown ? hex1(v) : "", j == 0, "cycle.c" + std::to_string(j));
        label(out, on_circle(cx, cy, r + 28, j / 16.0), 10,
              j == 0 ? std::string("start") : std::string("c").append(std::to_string(j)));
        if (forward != nullptr) {
            v = (*forward)[v & 15U];
        }
    }
    label(out, {cx, cy - 10}, 12, "F: one step clockwise");
    label(out, {cx, cy + 10}, 12, "B: one step back");
    out += "</svg>\n";
    return out;
}

std::string ring_svg(int n, const bytes* text) {
    const int positions = 2 * n;
    const double slot_r = positions <= 24 ? 14 : 9;
    const double r = std::max(110.0, positions * (slot_r * 2 + 6) / (2 * PI));
    const double size = 2 * r + 150;
    const double cx = size / 2;
    const double cy = size / 2;
    std::string out;
    open_svg(out, size, size,
             "The ring of nibbles: positions 0 to 2n-1, low(i) and high(i), and its seams");
    for (int k = 0; k < positions; ++k) {
        const double turn = (k + 0.5) / positions;
        const point p = on_circle(cx, cy, r, turn);
        if (k + 1 < positions) {
            const point next = on_circle(cx, cy, r, (k + 1.5) / positions);
            arrow(out, toward(p, next, slot_r + 1), toward(next, p, slot_r + 2), "#999");
        }
        slot(out, p, slot_r,
             text != nullptr ? hex1(static_cast<std::uint32_t>(ring_nibble(*text, k))) : "", false,
             "ring." + std::to_string(k));
        std::string name = std::to_string(k);
        if (positions <= 24) {
            name += (k % 2 == 0 ? " low(" : " high(") + std::to_string(k / 2) + ")";
        }
        label(out, on_circle(cx, cy, r + slot_r + (positions <= 24 ? 30 : 12), turn),
              positions <= 24 ? 10 : 8, name);
    }
    // The seam: where the ring closes, high(n-1) before low(0). The buffer
    // holds the ring as a row of bytes, so each end is bridged by a copy.
    const point inner = on_circle(cx, cy, r - 40, 0);
    const point outer = on_circle(cx, cy, r + 40, 0);
    add(out,
        "<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"#c00\" "
        "stroke-width=\"3\" stroke-dasharray=\"6 3\"/>\n",
        inner.x, inner.y, outer.x, outer.y);
    label(out, {cx + 8, cy - r + 50}, 10, "seam 1", "start");
    label(out, {cx - 8, cy - r + 50}, 10, "seam 2", "end");
    label(out, {cx, cy}, 11, "k = 0, 1, 2, ... clockwise");
    out += "</svg>\n";
    return out;
}

std::string rotation_svg(const int* low_before, const int* high_before, const int* after) {
    std::string out;
    open_svg(out, 540, 240, "The 2-bit rotation of one pair of nibbles, in bits");
    const double box = 34;
    const double left = 60;
    const double top = 40;
    const double bottom = 150;
    auto bit = [](const int* nibble, int b) {
        return nibble != nullptr ? std::to_string((*nibble >> b) & 1) : std::string();
    };
    auto cell = [&](double x, double y, const std::string& text, const char* fill,
                    const std::string& id) {
        add(out,
            "<rect x=\"%.1f\" y=\"%.1f\" width=\"%.1f\" height=\"%.1f\" fill=\"%s\" "
            "stroke=\"#333\"/>\n",
            x, y, box, box, fill);
        if (!text.empty()) {
            add(out,
                "<text x=\"%.1f\" y=\"%.1f\" text-anchor=\"middle\" dominant-baseline=\"central\" "
                "font-family=\"monospace\" font-size=\"18\" data-v=\"%s\">%s</text>\n",
                x + box / 2, y + box / 2, id.c_str(), text.c_str());
        }
    };
    // Top row: nibble k + 1 (bits 3..0), then nibble k (bits 3..0).
    for (int c = 0; c < 8; ++c) {
        const int b = 3 - c % 4;
        cell(left + c * box, top, c < 4 ? bit(high_before, b) : bit(low_before, b),
             c < 4 ? "#eef" : "#efe", (c < 4 ? "rotd.high" : "rotd.low") + std::to_string(b));
    }
    label(out, {left + 2 * box, top - 14}, 11, "position k+1 before");
    label(out, {left + 6 * box, top - 14}, 11, "position k before");
    // Bottom row: the new nibble k, under the four columns it lands in.
    for (int c = 4; c < 8; ++c) {
        cell(left + c * box, bottom, bit(after, 7 - c), c < 6 ? "#eef" : "#efe",
             "rotd.after" + std::to_string(7 - c));
    }
    label(out, {left + 6 * box, bottom + box + 14}, 11, "position k after");
    for (int c = 2; c < 6; ++c) {
        arrow(out, {left + c * box + box / 2, top + box}, {left + (c + 2) * box + box / 2, bottom});
    }
    label(out, {left + box, top + box + 14}, 10, "bits 3, 2: into new k+1");
    label(out, {left + 8 * box + 8, top + box / 2}, 11, "bits 1, 0 of k: into new k-1", "start");
    label(out, {left, bottom + box + 36}, 11, "new k = (k &gt;&gt; 2) | ((k+1 &amp; 3) &lt;&lt; 2)",
          "start");
    out += "</svg>\n";
    return out;
}

} // namespace worksheet
